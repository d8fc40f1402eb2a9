// The class names scene files use for movie playback.
#include "platform/movie/Register.h"

#include "engine/core/Reflect.h"
#include "platform/movie/MovieImage.h"

namespace platform::movie {

void registerMovieClasses() {
  engine::ClassRegistry::instance().add<MovieImage>("MovieImage");
}

}  // namespace platform::movie
