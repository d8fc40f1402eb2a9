// Picture decoding. The declared size is read from the header first, so a huge picture is
// refused, with that reason, before any pixel memory is allocated; the decoders come after.
#include "platform/net/ImageDecode.h"

#include <climits>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/net/PictureCodecs.h"

namespace platform {
namespace {

bool isPng(std::string_view b) {
  return b.size() >= 8 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n";
}
bool isJpeg(std::string_view b) {
  return b.size() >= 3 && b.substr(0, 3) == "\xff\xd8\xff";
}

struct Size {
  int width = 0;
  int height = 0;
};

unsigned byteAt(std::string_view b, std::size_t i) {
  return static_cast<unsigned char>(b[i]);
}
unsigned be16(std::string_view b, std::size_t i) {
  return byteAt(b, i) << 8 | byteAt(b, i + 1);
}

// Read here so a picture too large is refused with that reason before a decoder sees it.
std::optional<Size> pngSize(std::string_view b) {
  if (b.size() < 24 || b.substr(12, 4) != "IHDR") return std::nullopt;
  auto be32 = [&](std::size_t i) { return std::uint64_t{be16(b, i)} << 16 | be16(b, i + 2); };
  const std::uint64_t w = be32(16), h = be32(20);
  if (w > INT_MAX || h > INT_MAX) return Size{INT_MAX, INT_MAX};
  return Size{static_cast<int>(w), static_cast<int>(h)};
}

std::optional<Size> jpegSize(std::string_view b) {
  std::size_t pos = 2;
  while (pos + 4 <= b.size()) {
    if (byteAt(b, pos) != 0xFF) return std::nullopt;
    const unsigned marker = byteAt(b, pos + 1);
    pos += marker == 0xFF ? 1 : 2;  // fill bytes may pad a marker
    if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // data before any frame header
    const std::size_t length = be16(b, pos);
    const bool frameHeader =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frameHeader) {
      if (length < 7 || pos + 7 > b.size()) return std::nullopt;
      return Size{static_cast<int>(be16(b, pos + 5)), static_cast<int>(be16(b, pos + 3))};
    }
    if (length < 2) return std::nullopt;
    pos += length;
  }
  return std::nullopt;
}

// The browser build's decoder fills a Huffman table's 256 code slots with as many codes as the
// table's sixteen counts add up to, up to 4080, without comparing: more than 256 writes past the
// table. Every table the decoder would read, wherever it sits, is looked at the way the decoder
// finds it: segments by their lengths, bytes between them skipped to the next 0xFF, and a scan's
// coded data up to the first marker other than a stuffed zero or a restart.
bool jpegHuffmanTablesFit(std::string_view b) {
  std::size_t pos = 2;
  bool inScan = false;
  while (pos < b.size()) {
    if (byteAt(b, pos) != 0xFF) {
      ++pos;
      continue;
    }
    while (pos < b.size() && byteAt(b, pos) == 0xFF) ++pos;
    if (pos >= b.size()) return true;
    const unsigned marker = byteAt(b, pos++);
    if (inScan && (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7))) continue;
    inScan = false;
    // The markers the decoder takes without a length end the picture or make it give up.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) return true;
    if (pos + 2 > b.size()) return true;
    const std::size_t length = be16(b, pos);
    if (length < 2) return true;
    if (marker == 0xC4) {
      std::size_t at = pos + 2;
      const std::size_t end = pos + length;
      while (at < end) {
        // Past the end the decoder reads zeros, so a table cut short counts what is there.
        std::size_t codes = 0;
        for (std::size_t i = at + 1; i <= at + 16 && i < b.size(); ++i) codes += byteAt(b, i);
        if (codes > 256) return false;
        at += 17 + codes;
        if (at >= b.size()) return true;
      }
    }
    pos += length;
    if (marker == 0xDA) inScan = true;
  }
  return true;
}

// The browser build's decoder grows its buffer for the compressed data by a chunk's declared length
// before it reads the chunk, so a few bytes claiming a chunk of a gigabyte cost gigabytes. Every
// chunk must lie inside the file.
bool pngChunksFit(std::string_view b) {
  std::uint64_t pos = 8;
  while (pos + 8 <= b.size()) {
    const std::uint64_t length = std::uint64_t{be16(b, pos)} << 16 | be16(b, pos + 2);
    if (pos + 12 + length > b.size()) return false;
    if (b.substr(pos + 4, 4) == "IEND") return true;
    pos += 12 + length;
  }
  return true;
}

std::shared_ptr<engine::Picture> makeErrorPicture() {
  constexpr int kSize = 64;
  constexpr int kSquare = 8;
  auto image = std::make_shared<engine::Picture>();
  image->width = kSize;
  image->height = kSize;
  image->rgba.resize(static_cast<std::size_t>(kSize) * kSize * 4);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const bool magenta = ((x / kSquare) + (y / kSquare)) % 2 == 0;
      std::uint8_t* p = &image->rgba[(static_cast<std::size_t>(y) * kSize + x) * 4];
      p[0] = magenta ? 255 : 0;
      p[1] = 0;
      p[2] = magenta ? 255 : 0;
      p[3] = 255;
    }
  }
  return image;
}

}  // namespace

DecodedImage decodeImage(std::string_view bytes, const ImageLimits& limits) {
  if (bytes.empty()) return {nullptr, "empty picture data"};
  if (bytes.size() > limits.maxBytes || bytes.size() > static_cast<std::size_t>(INT_MAX))
    return {nullptr, "picture data of " + std::to_string(bytes.size()) + " bytes is over the " +
                         std::to_string(limits.maxBytes) + " byte limit"};
  if (!isPng(bytes) && !isJpeg(bytes)) return {nullptr, "not a PNG or JPEG picture"};

  const std::optional<Size> declared = isPng(bytes) ? pngSize(bytes) : jpegSize(bytes);
  if (!declared || declared->width <= 0 || declared->height <= 0)
    return {nullptr, "corrupt picture: no size in its header"};
  if (declared->width > limits.maxSide || declared->height > limits.maxSide)
    return {nullptr, "picture of " + std::to_string(declared->width) + "x" +
                         std::to_string(declared->height) + " is over the " +
                         std::to_string(limits.maxSide) + "x" + std::to_string(limits.maxSide) +
                         " limit"};

  if (isPng(bytes) && !pngChunksFit(bytes))
    return {nullptr, "corrupt picture: a chunk runs past the end of the data"};
  if (isJpeg(bytes) && !jpegHuffmanTablesFit(bytes))
    return {nullptr, "corrupt picture: a Huffman table holds more than 256 codes"};

  codecs::Pixels pixels;
  const bool decoded = isPng(bytes) ? codecs::decodePng(bytes, limits.maxSide, pixels)
                                    : codecs::decodeJpeg(bytes, limits.maxSide, pixels);
  if (!decoded) return {nullptr, "corrupt picture: " + pixels.error};

  auto image = std::make_shared<engine::Picture>();
  image->width = pixels.width;
  image->height = pixels.height;
  image->rgba = std::move(pixels.rgba);
  return {std::move(image), {}};
}

engine::PicturePtr errorPicture() {
  // Immutable once built, so sharing one copy across threads is safe.
  static const engine::PicturePtr picture = makeErrorPicture();
  return picture;
}

}  // namespace platform
