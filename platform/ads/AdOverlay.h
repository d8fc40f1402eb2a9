// A full-screen ad over the game: the ad movie on black, "Ad" and the network's name, a
// countdown, and a close button once it runs out. Rewarded videos also offer an early close,
// which pays nothing. Times are real time: ads play over a paused game too.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "platform/ads/AdSource.h"

namespace engine {
class SceneObject;
class World;
}  // namespace engine
namespace engine::ui {
class Text;
}

namespace platform::ads {

struct OverlayLook {
  bool rewarded = false;
  std::string label;
  std::string movie;
  double closeAfterSeconds = 5;
  double rewardAfterSeconds = 5;
  double skipAfterSeconds = 2;
  Reward reward;
};

class AdOverlay : public engine::Component {
 public:
  using Reporter = std::function<void(Report, const Reward&)>;

  // Builds the overlay (a canvas over everything, kept through scene changes) and starts it.
  static AdOverlay* open(engine::World& world, const OverlayLook& look, Reporter report);
  // A banner strip: "Ad" and the label, where the banner was asked for.
  static engine::SceneObject* openBanner(engine::World& world, const std::string& label,
                                         BannerPosition position);

  // The close button and the early close call this.
  void closeClicked();
  double elapsed() const { return elapsed_; }
  bool closeShown() const;
  const OverlayLook& look() const { return look_; }
  bool earlyCloseShown() const;

 protected:
  void update() override;
  void onDestroy() override;

 private:
  void say(Report what);
  void refresh();

  OverlayLook look_;
  Reporter report_;
  engine::Ref<engine::ui::Text> countdown_;
  engine::Ref<engine::SceneObject> close_;
  engine::Ref<engine::SceneObject> skip_;
  double elapsed_ = 0;
  bool ended_ = false;
  bool closed_ = false;
  bool heldSound_ = false;
};

}  // namespace platform::ads
