// Intro movie start.
#include "shell/splashVideo.h"

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "platform/settings/Settings.h"

// Settles the movie element first and the file second, then starts playback; without an element it
// warns and returns before the setting is read.
void splashVideo::describe(engine::ClassBuilder& c) {
  c.field("screen", &splashVideo::screen);
}

void splashVideo::start() {
  if (!screen) screen = object().getComponent<platform::movie::MovieImage>();
  platform::movie::MovieImage* movie = screen.get();
  if (!movie) {
    engine::log::warning("splashVideo: no movie element; the intro stays black");
    return;
  }
  const std::string file = platform::settings().text("movie.intro", kDefaultMovie);
  engine::log::info("splashVideo: playing " + file);
  movie->play(file);
}
