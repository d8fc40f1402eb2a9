// The class names scene files use for movie playback.
#pragma once

namespace platform::movie {

void registerMovieClasses();

}  // namespace platform::movie
