// The intro movie: from its first frame it plays full screen on black with no controls, on game
// time. The file is a setting; a missing or broken one leaves the screen black (with a warning)
// and the intro goes on for its usual time.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "platform/movie/MovieImage.h"

class splashVideo : public engine::Component {
 public:
  // The full-screen movie element; the one on this object when not set.
  engine::Ref<platform::movie::MovieImage> screen;

  static constexpr const char* kDefaultMovie = "movies/intro.webm";

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;
};
