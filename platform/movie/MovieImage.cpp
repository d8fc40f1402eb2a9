// Drives a MoviePlayer from the frame clock and keeps the picture centred in its shape.
#include "platform/movie/MovieImage.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/RectBox.h"
#include "engine/ui/UiSystem.h"
#include "platform/movie/MovieFiles.h"

namespace platform::movie {

// Shows a movie by asking a MoviePlayer for the picture at a time this element counts itself.
// play() finds the file and creates the player; each update() then advances the time, and
// showFrame() hands a changed picture to the child image and fits it. The child is disabled
// whenever it has no picture, which leaves only the black element, so missing and broken files
// look the same on screen.
void MovieImage::describe(engine::ClassBuilder& c) {
  engine::ui::Image::describe(c);
  c.field("file", &MovieImage::file);
  c.field("autoPlay", &MovieImage::autoPlay);
  c.field("unscaledTime", &MovieImage::unscaledTime);
  c.method("play", &MovieImage::play);
  c.method("stop", &MovieImage::stop);
}

void MovieImage::awake() {
  engine::ui::Image::awake();
  color = {0, 0, 0, 1};
  engine::SceneObject* child = world().createObject("MoviePicture", &object());
  frameBox_ = child->addComponent<engine::ui::RectBox>();
  frame_ = child->addComponent<engine::ui::Image>();
  frame_->hitTarget = false;
  frame_->setEnabled(false);
}

void MovieImage::onEnable() {
  // With a player already there, enabling the element again carries on with the movie instead of
  // restarting it.
  if (autoPlay && !player_ && !file.empty()) play(file);
}

void MovieImage::play(const std::string& nameOrPath) {
  stop();
  playing_ = nameOrPath;
  failed_ = false;
  firstShown_ = false;
  time_ = 0;
  if (auto path = findMovie(nameOrPath)) {
    // The file is opened on the player's own thread, so a damaged one is not noticed here but
    // later, in showFrame().
    player_ = std::make_unique<MoviePlayer>(*path, options);
  } else {
    failed_ = true;
    engine::log::warning("movie \"" + nameOrPath +
                         "\": no such movie file; black is shown instead");
  }
}

void MovieImage::stop() {
  // Destroying the player joins its worker, so this can wait for a decoding step to finish.
  player_.reset();
  if (frame_) {
    frame_->sprite.reset();
    frame_->setEnabled(false);
  }
  time_ = 0;
}

bool MovieImage::ended() const {
  return player_ && player_->state() == MoviePlayer::State::Ended;
}

const engine::PicturePtr& MovieImage::picture() const {
  static const engine::PicturePtr none;
  return frame_ ? frame_->sprite : none;
}

void MovieImage::update() {
  if (!player_) return;
  // The first frame shows at time 0, in the frame play began or the first one after.
  if (firstShown_) {
    const auto& t = world().time();
    time_ += unscaledTime ? t.unscaledDeltaTime : t.deltaTime;
  }
  firstShown_ = true;
  showFrame();
}

void MovieImage::showFrame() {
  const MoviePlayer::Shown shown = player_->frameAt(time_);
  // failed_ doubles as the mark that the warning was given, so this logs once and not on every
  // update.
  if (player_->failed() && !failed_) {
    failed_ = true;
    engine::log::warning("movie \"" + playing_ + "\": " + player_->error() +
                         "; black is shown instead");
  }
  if (!frame_) return;
  // A movie that fails midway returns a null picture marked as changed, which clears the last
  // frame and disables the child below.
  if (shown.changed) frame_->sprite = shown.picture;
  frame_->setEnabled(frame_->sprite != nullptr);
  fitPicture();
}

void MovieImage::fitPicture() {
  if (!frameBox_ || !frame_->sprite) return;
  const auto& pic = *frame_->sprite;
  const glm::vec2 canvas = world().system<engine::ui::UiSystem>().canvasSize();
  const glm::vec2 area = engine::ui::shapeOf(object(), canvas).size;
  if (pic.width <= 0 || pic.height <= 0 || area.x <= 0 || area.y <= 0) return;
  // The smaller ratio fits the whole picture. A 640x480 movie in a 1920x1080 area gets min(3,
  // 2.25) = 2.25 and becomes 1440x1080, with black left at the sides.
  const float fit = std::min(area.x / pic.width, area.y / pic.height);
  frameBox_->size = {pic.width * fit, pic.height * fit};
}

void MovieImage::onDestroy() {
  player_.reset();
}

}  // namespace platform::movie
