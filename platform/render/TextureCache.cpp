// Texture upload, caching by image identity, and downscaling of oversized images.
#include "platform/render/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log/Log.h"

namespace platform::gl {
namespace {

// Two pointers share an owner when neither orders before the other by control block. The test
// needs no lock and still holds once the weak pointer has expired.
bool sameOwner(const std::weak_ptr<const engine::Picture>& a, const engine::PicturePtr& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

std::string dims(int w, int h) {
  return std::to_string(w) + "x" + std::to_string(h);
}

}  // namespace

// A miss, another owner or an expired entry all lead to upload, which fills the slot for that
// address. Broken images keep an entry too, with usable false, so they answer null on later calls
// without being tried or warned about again.
const Texture* TextureCache::get(const engine::PicturePtr& image) {
  if (!image) return nullptr;
  auto it = entries_.find(image.get());
  // A dead image's address may come back for a new one: identity is the owner, not the address.
  Entry& entry =
      it != entries_.end() && sameOwner(it->second.image, image) && !it->second.image.expired()
          ? it->second
          : upload(image);
  // The pointer leads into the map's node, which a rehash does not move; it holds until collect
  // erases the entry or upload refills it.
  return entry.usable ? &entry.texture : nullptr;
}

TextureCache::Entry& TextureCache::upload(const engine::PicturePtr& image) {
  Entry& entry = entries_[image.get()];
  // Resetting puts usable back to false, so each early return below leaves an entry that get
  // reports as null.
  entry = Entry{};
  entry.image = image;
  const engine::Picture* source = image.get();
  if (!source->valid()) {
    engine::log::warning("texture skipped: the image's pixel data does not match its size " +
                         dims(source->width, source->height));
    return entry;
  }
  // Declared outside the branch because source may point at it until the pixels have been handed
  // to GL.
  engine::Picture shrunk;
  if (source->width > maxSize_ || source->height > maxSize_) {
    shrunk = shrinkToFit(*source, maxSize_);
    engine::log::warning("texture " + dims(source->width, source->height) +
                         " is larger than the GPU allows (" + std::to_string(maxSize_) +
                         "); downscaled to " + dims(shrunk.width, shrunk.height));
    source = &shrunk;
  }

  bool translucent = false;
  // Alpha is each fourth byte, starting at index 3. The scan reads the shrunk copy if there is
  // one, and its result decides whether drawUi can call the image opaque.
  for (std::size_t i = 3; i < source->rgba.size(); i += 4) {
    if (source->rgba[i] != 255) {
      translucent = true;
      break;
    }
  }

  entry.name = makeTexture();
  glBindTexture(GL_TEXTURE_2D, entry.name.get());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Rows go up as they are stored, so texture coordinate v=0 is the image's top row.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, source->width, source->height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, source->rgba.data());
  // The minifying filter below reads mipmaps; without the full chain the texture would be
  // incomplete and not sample properly.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (std::string e = takeError(); !e.empty()) {
    engine::log::warning("texture " + dims(source->width, source->height) +
                         " could not be uploaded (" + e + ")");
    entry.name.reset();
    return entry;
  }
  ++uploads_;
  entry.texture = {entry.name.get(), source->width, source->height, translucent};
  entry.usable = true;
  return entry;
}

void TextureCache::collect() {
  std::erase_if(entries_, [](const auto& kv) { return kv.second.image.expired(); });
}

engine::Picture shrinkToFit(const engine::Picture& image, int maxSize) {
  maxSize = std::max(maxSize, 1);
  // The larger ratio rules both sides: 4096x1024 with a limit of 2048 gives a factor of 2 and
  // 2048x512. The clamp below keeps a thin side alive: 8192x2 gives a factor of 4, and a height of
  // 0.5 floors to 0 but becomes 1.
  double factor = std::max(double(image.width) / maxSize, double(image.height) / maxSize);
  engine::Picture out;
  out.width = std::clamp(int(std::floor(image.width / factor)), 1, maxSize);
  out.height = std::clamp(int(std::floor(image.height / factor)), 1, maxSize);
  out.rgba.resize(std::size_t(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y) {
    int y0 = int(std::size_t(y) * image.height / out.height);
    int y1 = std::max(y0 + 1, int(std::size_t(y + 1) * image.height / out.height));
    for (int x = 0; x < out.width; ++x) {
      int x0 = int(std::size_t(x) * image.width / out.width);
      // Neighbouring boxes meet without gaps: 3 columns shrunk to 2 read columns 0 to 1 and 1 to
      // 3, ends excluded. The max keeps a box at least one texel wide, so n is not zero.
      int x1 = std::max(x0 + 1, int(std::size_t(x + 1) * image.width / out.width));
      std::uint64_t sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const std::uint8_t* row = &image.rgba[(std::size_t(sy) * image.width + x0) * 4];
        for (int sx = x0; sx < x1; ++sx, row += 4) {
          for (int c = 0; c < 4; ++c) sum[c] += row[c];
        }
      }
      std::uint64_t n = std::uint64_t(y1 - y0) * std::uint64_t(x1 - x0);
      std::uint8_t* dst = &out.rgba[(std::size_t(y) * out.width + x) * 4];
      // Adding half of n rounds to nearest: a sum of 510 over 4 texels gives 512 / 4 = 128, where
      // plain division would give 127.
      for (int c = 0; c < 4; ++c) dst[c] = std::uint8_t((sum[c] + n / 2) / n);
    }
  }
  return out;
}

}  // namespace platform::gl
