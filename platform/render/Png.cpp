// PNG output through stb_image_write.
#include "platform/render/Png.h"

#include <stb/stb_image_write.h>

#include <string>

#include "engine/io/BoundedRead.h"

namespace platform {

bool writePng(const engine::Picture& image, const std::string& path, std::string* error) {
  if (!image.valid()) {
    if (error) *error = "cannot write " + path + ": the image is empty or inconsistent";
    return false;
  }
  // Encoded in memory, then written by a writer that never waits on a pipe at the path.
  std::string bytes;
  auto append = [](void* into, void* data, int size) {
    static_cast<std::string*>(into)->append(static_cast<const char*>(data),
                                            static_cast<std::size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &bytes, image.width, image.height, 4, image.rgba.data(),
                              image.width * 4)) {
    if (error) *error = "cannot write " + path + ": the picture could not be encoded";
    return false;
  }
  std::string problem;
  if (!engine::io::writeFile(path, bytes, problem)) {
    if (error) *error = "cannot write " + path + ": it " + problem;
    return false;
  }
  return true;
}

}  // namespace platform
