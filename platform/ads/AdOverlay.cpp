// The overlay's layout and its clock.
#include "platform/ads/AdOverlay.h"

#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectBox.h"
#include "engine/ui/Text.h"
#include "platform/movie/MovieImage.h"

namespace platform::ads {

namespace {

// Over every page of the game, toasts included.
constexpr int kOverlayOrder = 30000;
// Lower than kOverlayOrder, so a full-screen ad covers a banner that is still up.
constexpr int kBannerOrder = 20000;

// One point serves as both anchors and the pivot, so size is absolute and offset runs from that
// point of the parent to the same point of the box. With anchor {1, 1}, offset {-24, -16} puts the
// box's top right corner 24 left of and 16 below the parent's.
engine::SceneObject* box(engine::World& world, engine::SceneObject* parent, const char* name,
                         glm::vec2 anchor, glm::vec2 size, glm::vec2 offset) {
  engine::SceneObject* o = world.createObject(name, parent);
  o->setActive(false);  // placed from its fields when it wakes
  auto* r = o->addComponent<engine::ui::RectBox>();
  r->anchorMin = r->anchorMax = r->pivot = anchor;
  r->size = size;
  r->offset = offset;
  o->setActive(true);
  return o;
}

engine::ui::Text* label(engine::SceneObject* o, std::string text, float size, bool bold) {
  auto* t = o->addComponent<engine::ui::Text>();
  t->text = std::move(text);
  t->fontSize = size;
  t->bold = bold;
  t->color = {1, 1, 1, 1};
  return t;
}

// The button is returned inactive; refresh() decides when it appears.
engine::SceneObject* button(engine::World& world, engine::SceneObject* parent, const char* name,
                            glm::vec2 offset, glm::vec2 size, const char* text,
                            std::function<void()> onClick) {
  engine::SceneObject* o = box(world, parent, name, {1, 1}, size, offset);
  o->addComponent<engine::ui::Image>()->color = {0.1f, 0.1f, 0.12f, 0.85f};
  label(world.createObject("Label", o), text, 24, true);
  o->addComponent<engine::ui::Button>()->addListener(std::move(onClick));
  o->setActive(false);
  return o;
}

}  // namespace

// Opened and Started go out before this returns, so the reporter must cope with being called
// before its caller holds the overlay pointer. The closing refresh() sets the first countdown
// text, and would already report Ended if the time to wait were 0.
AdOverlay* AdOverlay::open(engine::World& world, const OverlayLook& look, Reporter report) {
  engine::SceneObject* root = world.createObject("AdOverlay");
  world.keepOnLoad(*root);
  root->addComponent<engine::ui::Canvas>()->sortOrder = kOverlayOrder;
  auto* self = root->addComponent<AdOverlay>();
  self->look_ = look;
  self->report_ = std::move(report);

  engine::SceneObject* screen = world.createObject("Movie", root);
  screen->addComponent<movie::MovieImage>()->unscaledTime = true;
  screen->getComponent<movie::MovieImage>()->play(look.movie);

  label(box(world, root, "Ad", {0, 1}, {420, 60}, {24, -16}), "Ad \xc2\xb7 " + look.label, 26,
        true);
  self->countdown_ =
      label(box(world, root, "Countdown", {1, 1}, {380, 60}, {-24, -16}), "", 26, true);
  self->close_ = button(world, root, "Close", {-24, -90}, {200, 64}, "Close",
                        [self] { self->closeClicked(); });
  // Sits in the same place as Close. The two never show together, since refresh() shows this one
  // only before the end and Close only after it. Without a reward skip_ stays null.
  if (look.rewarded)
    self->skip_ = button(world, root, "Skip", {-24, -90}, {320, 64}, "Close (no reward)",
                         [self] { self->closeClicked(); });

  // The game's sound holds while the ad plays, as it does when an ad covers the app.
  auto& audio = world.system<engine::AudioSystem>();
  // True only if the sound was not already held, so closing the ad releases its own hold and not
  // one that was there before.
  self->heldSound_ = !audio.appPaused();
  audio.setAppPaused(true);
  self->say(Report::Opened);
  self->say(Report::Started);
  self->refresh();
  return self;
}

engine::SceneObject* AdOverlay::openBanner(engine::World& world, const std::string& text,
                                           BannerPosition position) {
  engine::SceneObject* root = world.createObject("AdBanner");
  world.keepOnLoad(*root);
  root->addComponent<engine::ui::Canvas>()->sortOrder = kBannerOrder;
  // Anchor (and pivot) of the strip for each position, in the order of BannerPosition.
  static constexpr glm::vec2 kAnchors[] = {{0.5f, 1}, {0.5f, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0}};
  // The enum value is the index: BottomLeft is 4 and gives {0, 0}. Reordering BannerPosition means
  // reordering the table.
  const glm::vec2 anchor = kAnchors[static_cast<std::size_t>(position)];
  engine::SceneObject* strip = box(world, root, "Strip", anchor, {640, 72}, {0, 0});
  strip->addComponent<engine::ui::Image>()->color = {0.15f, 0.17f, 0.22f, 0.95f};
  label(world.createObject("Label", strip), "Ad \xc2\xb7 " + text + " \xc2\xb7 sample banner", 24,
        true);
  return root;
}

bool AdOverlay::closeShown() const {
  return close_ && close_->activeSelf();
}

bool AdOverlay::earlyCloseShown() const {
  return skip_ && skip_->activeSelf();
}

// The look's reward goes along with every kind of report, so a receiver must go by the kind and
// not by the reward being present.
void AdOverlay::say(Report what) {
  if (report_) report_(what, look_.reward);
}

void AdOverlay::update() {
  if (closed_) return;
  elapsed_ += world().time().unscaledDeltaTime;
  refresh();
}

void AdOverlay::refresh() {
  const double endAt = look_.rewarded ? look_.rewardAfterSeconds : look_.closeAfterSeconds;
  if (!ended_ && elapsed_ >= endAt) {
    // Latches the end, so later frames do not report it or pay the reward again.
    ended_ = true;
    say(Report::Ended);
    if (look_.rewarded) say(Report::Rewarded);
  }
  // Rounded up, so the last fraction of a second still reads 1 rather than 0.
  const int left = int(std::ceil(std::max(0.0, endAt - elapsed_)));
  if (countdown_)
    countdown_->text = ended_
                           ? (look_.rewarded ? "Reward earned" : "")
                           : (look_.rewarded ? "Reward in " : "Close in ") + std::to_string(left);
  if (close_) close_->setActive(ended_);
  if (skip_) skip_->setActive(!ended_ && elapsed_ >= look_.skipAfterSeconds);
}

// An early close comes through here before ended_ is set, so it reports Closed without Ended or
// Rewarded. Setting closed_ first keeps a second click, update() and onDestroy() from reporting
// anything more.
void AdOverlay::closeClicked() {
  if (closed_) return;
  closed_ = true;
  // Released before Closed is reported, so the receiver hears of the close with the hold already
  // gone.
  if (heldSound_) world().system<engine::AudioSystem>().setAppPaused(false);
  heldSound_ = false;
  say(Report::Closed);
  object().destroy();
}

void AdOverlay::onDestroy() {
  // Taken down some other way (the game shutting down): the show still ends, once.
  if (!closed_) {
    closed_ = true;
    say(Report::Closed);
  }
}

}  // namespace platform::ads
