// A UI element that plays a movie full size on black: the element itself is the black backdrop,
// and a child picture keeps the movie's shape in the middle of it. No controls.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Handle.h"
#include "engine/ui/Image.h"
#include "platform/movie/MoviePlayer.h"

namespace engine::ui {
class RectBox;
}

namespace platform::movie {

class MovieImage : public engine::ui::Image {
 public:
  // Looked up with findMovie(); played from the first frame the element is enabled.
  std::string file;
  bool autoPlay = true;
  // Ads run over a paused game (time scale 0) and still play; the intro follows game time.
  bool unscaledTime = false;

  static void describe(engine::ClassBuilder& c);

  // Starts `nameOrPath` from its first frame (stops what played before).
  void play(const std::string& nameOrPath);
  void stop();

  // Seconds of (game) time since play began; 0 when nothing plays.
  double playTime() const { return time_; }
  bool playing() const { return player_ != nullptr; }
  // The file was missing or broken: the element stays black. Warned about once per play.
  bool failed() const { return failed_; }
  // The movie's last frame has had its time (it stays up).
  bool ended() const;
  // Tests read the frame on screen through this.
  const engine::PicturePtr& picture() const;

  PlayerOptions options;

 protected:
  void awake() override;
  void onEnable() override;
  void update() override;
  void onDestroy() override;

 private:
  void showFrame();
  void fitPicture();

  std::unique_ptr<MoviePlayer> player_;
  engine::Ref<engine::ui::Image> frame_;
  engine::Ref<engine::ui::RectBox> frameBox_;
  std::string playing_;
  double time_ = 0;
  bool failed_ = false;
  bool firstShown_ = false;
};

}  // namespace platform::movie
