// The browser build's picture decoders: the system's PNG and JPEG libraries are not built for
// it, so stb_image decodes there, behind the same header checks (chunk sizes, Huffman tables).
#include <stb/stb_image.h>

#include <climits>
#include <memory>

#include "platform/net/PictureCodecs.h"

namespace platform::codecs {

namespace {

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

bool decode(std::string_view bytes, int maxSide, Pixels& out) {
  if (bytes.size() > std::size_t(INT_MAX)) {
    out.error = "it is too large";
    return false;
  }
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()),
                            &width, &height, &channels, 4));
  if (!pixels) {
    out.error = stbi_failure_reason();
    return false;
  }
  if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) {
    out.error = "its size is not what its header says";
    return false;
  }
  out.width = width;
  out.height = height;
  out.rgba.assign(pixels.get(), pixels.get() + std::size_t(width) * std::size_t(height) * 4);
  return true;
}

}  // namespace

bool decodePng(std::string_view bytes, int maxSide, Pixels& out) {
  return decode(bytes, maxSide, out);
}
bool decodeJpeg(std::string_view bytes, int maxSide, Pixels& out) {
  return decode(bytes, maxSide, out);
}

}  // namespace platform::codecs
