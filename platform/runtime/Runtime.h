// How a windowed run is hosted on this platform: what must be ready before the game starts, the
// window settings it starts from, and the frame loop (a blocking loop here, the page's in a
// browser).
#pragma once

#include <functional>

#include "platform/render/Window.h"

namespace platform {

// Before anything opens a store or a file: the browser mounts its saved storage here.
void prepareRuntime();

// The window the game asks for on this platform. Quality settings picked per platform (smoothing,
// render scale) start from here.
WindowOptions defaultWindowOptions();

// Calls frame() once per frame until it returns false. `paced` keeps real time at 60 frames per
// second; unpaced runs step as fast as they can (screenshots after a fixed frame count).
// The desktop loop returns when the frames end. The browser's loop belongs to the page: this
// returns at once there and the frames run afterwards, so frame() must own everything it uses.
void runFrameLoop(std::function<bool()> frame, bool paced);

}  // namespace platform
