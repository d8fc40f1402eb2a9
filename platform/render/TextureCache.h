// GPU textures for shared images: each image is uploaded once and freed when the last owner of
// the image lets it go. Images over the GPU's size limit are shrunk to fit, with a warning.
#pragma once

#include <memory>
#include <unordered_map>

#include "engine/render/Picture.h"
#include "platform/render/GlObjects.h"

namespace platform::gl {

struct Texture {
  GLuint id = 0;
  int width = 0;
  int height = 0;
  bool translucent = false;  // some texel has alpha below 255
};

class TextureCache {
 public:
  explicit TextureCache(int maxSize) : maxSize_(maxSize) {}

  // Null for a null or broken image (warned about once; the draw goes on untextured).
  const Texture* get(const engine::PicturePtr& image);
  // Frees the textures whose images are gone; cheap, call once a frame.
  void collect();

  std::size_t size() const { return entries_.size(); }
  long uploads() const { return uploads_; }

 private:
  struct Entry {
    std::weak_ptr<const engine::Picture> image;
    Name name;
    Texture texture;
    bool usable = false;
  };
  Entry& upload(const engine::PicturePtr& image);

  int maxSize_;
  long uploads_ = 0;
  std::unordered_map<const engine::Picture*, Entry> entries_;
};

// Box-filtered copy that fits within maxSize on both sides, keeping the aspect.
engine::Picture shrinkToFit(const engine::Picture& image, int maxSize);

}  // namespace platform::gl
