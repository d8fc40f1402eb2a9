// The ad test world: fakes behind the real adapters, the real scheduler component.
#include "tests/services/AdsWorld.h"

#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "platform/ads/NetworkA.h"
#include "platform/ads/NetworkB.h"
#include "platform/ads/NetworkC.h"

namespace servicestest {

// Wires three fake ad sources to their networks over one queue and puts a fresh QlData on an
// object kept across scene loads. The constructor goes through rebuild(), so a rebuild in mid-test
// takes the same path as a new fixture. frame() then drives the fakes, the queue and the world in
// that order.
AdsWorld::AdsWorld() {
  rebuild();
}

void AdsWorld::rebuild() {
  if (QlData::mee) {
    // The old manager is destroyed and flushed before the networks are released and before a
    // second QlData is added.
    QlData::mee->object().destroy();
    game.world().flushEndOfFrame();
  }
  nets.reset();
  fakeA = std::make_shared<FakeAdSource>();
  fakeB = std::make_shared<FakeAdSource>();
  fakeC = std::make_shared<FakeAdSource>();
  auto n = std::make_unique<AdNetworks>();
  n->a = platform::ads::makeNetworkA(fakeA, queue);
  n->b = platform::ads::makeNetworkB(fakeB, queue);
  n->c = platform::ads::makeNetworkC(fakeC, queue);
  nets = std::make_unique<ScopedAdNetworks>(std::move(n));
  engine::SceneObject* holder = game.world().createObject("QlData");
  game.world().keepOnLoad(*holder);
  ql = holder->addComponent<QlData>();
  ql->AppId = "app-a";
  ql->NetAId = "unit-interstitial";
  ql->NetA_bannerId = "unit-banner";
  ql->RewardBasedVideo_Id = "unit-rewarded";
  ql->NetBId = "key-b";
  ql->NetCId = "game-c";
  // The ids are set by now, so the manager's first frame already sees them.
  frame();
}

AdsWorld::~AdsWorld() {
  // The handlers die with the manager, before the networks they are registered on.
  if (QlData::mee) {
    QlData::mee->object().destroy();
    game.world().flushEndOfFrame();
  }
}

void AdsWorld::frame(int n) {
  for (int i = 0; i < n; ++i) {
    fakeA->advance();
    fakeB->advance();
    fakeC->advance();
    // Pumping after the fakes advance delivers what they queued in the same frame, ahead of the
    // world's step.
    queue.pump();
    game.step();
  }
}

void AdsWorld::adsOn() {
  QlData::isinSale = "yes";
  QlData::showads = "yes";
  engine::prefs().setString("adsbuyed", "no");
  engine::prefs().setString("rated", "false");
}

}  // namespace servicestest
