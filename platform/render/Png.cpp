// PNG output through stb_image_write.
#include "platform/render/Png.h"

#include <stb/stb_image_write.h>

namespace platform {

// Rejects an invalid picture before its size and pixels reach the encoder, then reports either
// failure through the optional error text.
bool writePng(const engine::Picture& image, const std::string& path, std::string* error) {
  if (!image.valid()) {
    if (error) *error = "cannot write " + path + ": the image is empty or inconsistent";
    return false;
  }
  // Rows are packed RGBA: 100 pixels make a 400-byte stride.
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                      image.width * 4)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace platform
