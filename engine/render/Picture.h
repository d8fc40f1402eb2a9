// A decoded picture in memory (RGBA8, rows top to bottom), shared between loaders and the renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  bool valid() const {
    return width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * height * 4;
  }
};

using PicturePtr = std::shared_ptr<const Picture>;

}  // namespace engine
