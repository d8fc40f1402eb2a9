// Pictures from outside are decoded by the system's PNG and JPEG libraries, which are kept
// safe against hostile files by their maintainers.
#include "platform/net/PictureCodecs.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

namespace platform::codecs {

bool decodePng(std::string_view bytes, int maxSide, Pixels& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    out.error = image.message;
    return false;
  }
  if (image.width == 0 || image.height == 0 || image.width > unsigned(maxSide) ||
      image.height > unsigned(maxSide)) {
    png_image_free(&image);
    out.error = "its size is not what its header says";
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  out.width = int(image.width);
  out.height = int(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    out.error = image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

namespace {

// A progressive picture of thousands of tiny scans takes minutes to decode; real ones have
// about ten.
constexpr int kMostScans = 256;

struct JpegErrors {
  jpeg_error_mgr base{};
  std::jmp_buf escape{};
  char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void jpegFail(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  errors->base.format_message(cinfo, errors->message);
  std::longjmp(errors->escape, 1);
}

// Warnings (data cut short, stray bytes) would go to stderr; the picture decodes as far as it
// can, as a browser shows it.
void jpegQuiet(j_common_ptr, int) {}

void jpegProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->progressive_mode && d->input_scan_number > kMostScans) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    std::snprintf(errors->message, sizeof errors->message, "it has over %d scans", kMostScans);
    std::longjmp(errors->escape, 1);
  }
}

// Everything the library touches lives here, outside the frame that jumps back, so nothing the
// jump skips has a destructor or a value held only in a register.
struct JpegRead {
  jpeg_decompress_struct cinfo{};
  JpegErrors errors;
  jpeg_progress_mgr progress{};
};

bool readJpeg(JpegRead& r, std::string_view bytes, int maxSide, Pixels& out) {
  r.cinfo.err = jpeg_std_error(&r.errors.base);
  r.errors.base.error_exit = jpegFail;
  r.errors.base.emit_message = jpegQuiet;
  if (setjmp(r.errors.escape)) {
    out.error = r.errors.message;
    return false;
  }
  jpeg_create_decompress(&r.cinfo);
  r.progress.progress_monitor = jpegProgress;
  r.cinfo.progress = &r.progress;
  r.cinfo.mem->max_memory_to_use = 256L << 20;
  jpeg_mem_src(&r.cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&r.cinfo, TRUE);
  if (r.cinfo.image_width == 0 || r.cinfo.image_height == 0 ||
      r.cinfo.image_width > unsigned(maxSide) || r.cinfo.image_height > unsigned(maxSide)) {
    std::snprintf(r.errors.message, sizeof r.errors.message,
                  "its size is not what its header says");
    std::longjmp(r.errors.escape, 1);
  }
  r.cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&r.cinfo);
  out.width = int(r.cinfo.output_width);
  out.height = int(r.cinfo.output_height);
  out.rgba.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
  while (r.cinfo.output_scanline < r.cinfo.output_height) {
    JSAMPROW row = out.rgba.data() + std::size_t(r.cinfo.output_scanline) * out.width * 4;
    jpeg_read_scanlines(&r.cinfo, &row, 1);
  }
  jpeg_finish_decompress(&r.cinfo);
  return true;
}

}  // namespace

bool decodeJpeg(std::string_view bytes, int maxSide, Pixels& out) {
  JpegRead read;
  const bool ok = readJpeg(read, bytes, maxSide, out);
  jpeg_destroy_decompress(&read.cinfo);
  return ok;
}

}  // namespace platform::codecs
