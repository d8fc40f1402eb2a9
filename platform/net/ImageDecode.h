// PNG / JPEG bytes to an engine picture, refusing corrupt or oversized input with a reason,
// plus the engine's stand-in picture shown wherever a picture could not be had.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/render/Picture.h"

namespace platform {

struct ImageLimits {
  int maxSide = 4096;                       // widest and tallest picture accepted, in pixels
  std::size_t maxBytes = 16 * 1024 * 1024;  // largest encoded input accepted
};

struct DecodedImage {
  engine::PicturePtr image;  // null on failure
  std::string error;         // why, when image is null

  bool ok() const { return image != nullptr; }
};

// Safe on any thread. Only PNG and JPEG are accepted, whatever else the decoder could read.
DecodedImage decodeImage(std::string_view bytes, const ImageLimits& limits = {});

// A 64x64 magenta and black checkerboard of 8-pixel squares, the same object every call.
engine::PicturePtr errorPicture();

}  // namespace platform
