// Picture decoding: PNG and JPEG accepted, everything corrupt, foreign or oversized refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/ImageDecode.h"
#include "tests/net/NetTestSupport.h"

using namespace platform;

namespace {

// A PNG whose header claims another size; stb_image skips CRCs, so only the header matters.
std::string pngDeclaring(std::uint32_t width, std::uint32_t height) {
  std::string png = net_test::sixPixelPng();
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  return png;
}

// A JPEG whose frame header claims another size.
std::string jpegDeclaring(std::uint16_t width, std::uint16_t height) {
  std::string jpeg = net_test::encodeJpeg(2, 2, std::vector<std::uint8_t>(16, 200));
  std::size_t sof = jpeg.find("\xff\xc0");
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width);
  return jpeg;
}

}  // namespace

TEST(NetImageDecode, PngKeepsEveryPixelWithRowsTopToBottom) {
  DecodedImage decoded = decodeImage(net_test::sixPixelPng());
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(decoded.image->width, 3);
  EXPECT_EQ(decoded.image->height, 2);
  EXPECT_TRUE(decoded.image->valid());
  EXPECT_EQ(decoded.image->rgba, net_test::kSixPixels);
}

TEST(NetImageDecode, JpegDecodesToOpaqueRgba) {
  std::vector<std::uint8_t> orange;
  for (int i = 0; i < 16 * 8; ++i) orange.insert(orange.end(), {240, 120, 20, 255});
  DecodedImage decoded = decodeImage(net_test::encodeJpeg(16, 8, orange));
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  ASSERT_EQ(decoded.image->width, 16);
  ASSERT_EQ(decoded.image->height, 8);
  const std::uint8_t* mid = &decoded.image->rgba[(4 * 16 + 8) * 4];
  EXPECT_NEAR(mid[0], 240, 6);
  EXPECT_NEAR(mid[1], 120, 6);
  EXPECT_NEAR(mid[2], 20, 6);
  EXPECT_EQ(mid[3], 255);
}

// A table of 16 counts adding up to 16 x 255 codes, the most a table can claim.
std::string overfullHuffmanTable() {
  std::string table("\xff\xc4\x00\x13\x00", 5);  // a DC table: 2 + 17 bytes, no codes listed
  table.append(16, '\xff');
  return table;
}

TEST(NetImageDecode, RefusesBadInputWithAReason) {
  const std::string png = net_test::sixPixelPng();
  const std::string jpeg = net_test::encodeJpeg(8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 200));
  const std::size_t firstTable = jpeg.find("\xff\xc4");
  ASSERT_NE(firstTable, std::string::npos);
  std::string overfullInHeader = jpeg;
  for (std::size_t i = 5; i < 21; ++i) overfullInHeader[firstTable + i] = '\xff';
  // Tables may also come between scans, after the coded data.
  std::string overfullAfterScan = jpeg;
  overfullAfterScan.insert(jpeg.size() - 2, overfullHuffmanTable());
  // Cut off within its counts: the decoder reads zeros for the rest and keeps what it has.
  const std::string cutInCounts = jpeg.substr(0, firstTable + 5) + std::string(3, '\xff');
  struct Case {
    const char* name;
    std::string bytes;
    ImageLimits limits;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", "", {}, "empty"},
      {"gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00;", {}, "not a PNG or JPEG"},
      {"text", "<html>not found</html>", {}, "not a PNG or JPEG"},
      {"png signature then junk", png.substr(0, 8) + std::string(64, 'x'), {}, "corrupt"},
      {"png cut after header", png.substr(0, 40), {}, "corrupt"},
      {"png chunk claiming a gigabyte",
       png.substr(0, 33) + std::string("\x40\x00\x00\x00IDAT", 8) + png.substr(33),
       {},
       "a chunk runs past the end"},
      {"jpeg signature then junk", "\xff\xd8\xff" + std::string(64, '\0'), {}, "corrupt"},
      {"declares 100000x100000", pngDeclaring(100000, 100000), {}, "over the 4096x4096 limit"},
      {"declares 4097x1", pngDeclaring(4097, 1), {}, "4097x1 is over"},
      {"declares 1x4097", pngDeclaring(1, 4097), {}, "1x4097 is over"},
      {"jpeg declares 65535x65535", jpegDeclaring(65535, 65535), {}, "65535x65535 is over"},
      {"jpeg declares 5000x10", jpegDeclaring(5000, 10), {}, "5000x10 is over"},
      {"jpeg declares 0x10", jpegDeclaring(0, 10), {}, "corrupt"},
      {"jpeg table of more than 256 codes", overfullInHeader, {}, "more than 256 codes"},
      {"jpeg table of more than 256 codes after a scan",
       overfullAfterScan,
       {},
       "more than 256 codes"},
      {"jpeg table of more than 256 codes cut off in its counts",
       cutInCounts,
       {},
       "more than 256 codes"},
      {"jpeg segment too short", std::string("\xff\xd8\xff\xe0\x00\x01", 6), {}, "corrupt"},
      {"over the side limit", png, {.maxSide = 2}, "3x2 is over the 2x2 limit"},
      {"over the byte limit", png, {.maxBytes = 16}, "byte limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedImage decoded = decodeImage(c.bytes, c.limits);
    EXPECT_FALSE(decoded.ok());
    EXPECT_NE(decoded.error.find(c.reason), std::string::npos) << decoded.error;
  }
}

TEST(NetImageDecode, ErrorPictureIsOneSharedMagentaBlackCheckerboard) {
  engine::PicturePtr picture = errorPicture();
  ASSERT_TRUE(picture && picture->valid());
  EXPECT_EQ(picture, errorPicture());
  ASSERT_EQ(picture->width, 64);
  ASSERT_EQ(picture->height, 64);
  auto rgb = [&](int x, int y) {
    const std::uint8_t* p = &picture->rgba[(y * 64 + x) * 4];
    EXPECT_EQ(p[3], 255);
    return std::vector<int>{p[0], p[1], p[2]};
  };
  const std::vector<int> magenta{255, 0, 255}, black{0, 0, 0};
  EXPECT_EQ(rgb(0, 0), magenta);
  EXPECT_EQ(rgb(7, 7), magenta);
  EXPECT_EQ(rgb(8, 0), black);
  EXPECT_EQ(rgb(0, 8), black);
  EXPECT_EQ(rgb(8, 8), magenta);
  EXPECT_EQ(rgb(63, 0), black);
  EXPECT_EQ(rgb(63, 63), magenta);
}
