// The hand-over of a rewarded video's payout to the continue offer.
#include "progression/Resultmanager.h"

#include "engine/log/Log.h"
#include "progression/SaveMe.h"

// Passes a paid-out video reward on to the live continue offer: a call by name brings a plain int,
// which is cast to the reward enum and handed to VideoReward, while start publishes the component
// through mee.
void Resultmanager::describe(engine::ClassBuilder& c) {
  c.method("VideoReward", &Resultmanager::videoRewardByName);
}

void Resultmanager::start() {
  mee = this;
}

void Resultmanager::VideoReward(RewardAdCall::RewardType_enum Rtype) {
  if (Rtype != RewardAdCall::Health_reward) return;
  if (SaveMe* offer = SaveMe::mee.get())
    offer->giveReward();
  else
    engine::log::info("Resultmanager: video reward with no continue offer; dropped");
}

void Resultmanager::videoRewardByName(int Rtype) {
  VideoReward(static_cast<RewardAdCall::RewardType_enum>(Rtype));
}
