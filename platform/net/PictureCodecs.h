// The decoders behind decodeImage: PNG or JPEG bytes, whose header has already been read and
// whose declared size is within the limits, to 8-bit RGBA rows from the top.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::codecs {

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  std::string error;  // why, when decoding failed
};

// False with `out.error` set when the bytes cannot be decoded or turn out larger than maxSide.
bool decodePng(std::string_view bytes, int maxSide, Pixels& out);
bool decodeJpeg(std::string_view bytes, int maxSide, Pixels& out);

}  // namespace platform::codecs
