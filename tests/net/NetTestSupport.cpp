// Encodes test pictures with stb_image_write (the implementation comes from the shared library).
#include "tests/net/NetTestSupport.h"

#include <stb/stb_image_write.h>

#include <thread>

#include "tests/support/PumpUntil.h"

namespace net_test {
namespace {

void append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

}  // namespace

const std::vector<std::uint8_t> kSixPixels = {
    255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
    255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 128,
};

std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::string out;
  stbi_write_png_to_func(&append, &out, width, height, 4, rgba.data(), width * 4);
  return out;
}

std::string encodeJpeg(int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::string out;
  stbi_write_jpg_to_func(&append, &out, width, height, 4, rgba.data(), 95);
  return out;
}

std::string sixPixelPng() {
  return encodePng(3, 2, kSixPixels);
}

bool pumpUntil(platform::WebDownloader& downloader, const std::function<bool()>& condition,
               std::chrono::milliseconds limit) {
  return testing_support::pumpUntil([&] { downloader.pump(); }, condition, limit);
}

}  // namespace net_test
