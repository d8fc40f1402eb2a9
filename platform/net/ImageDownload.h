// Downloading a sprite: the decoded picture, or on any failure the error picture and one
// warning naming the address (without its query) and the reason.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/render/Picture.h"
#include "platform/net/ImageDecode.h"
#include "platform/net/WebDownload.h"

namespace platform {

class ImageDownload {
 private:
  struct Key {};

 public:
  using Callback = std::function<void(const ImageDownload&)>;

  explicit ImageDownload(Key) {}

  const std::string& url() const { return request_->url(); }
  bool done() const { return request_->done(); }
  bool ok() const { return request_->ok(); }
  // Null until done; then the picture, or errorPicture() when anything went wrong.
  const engine::PicturePtr& image() const { return image_; }
  const std::string& error() const { return request_->error(); }

 private:
  friend std::shared_ptr<ImageDownload> downloadImage(WebDownloader&, std::string,
                                                      ImageDownload::Callback, const ImageLimits&);
  void complete(const WebRequest& request);

  WebRequestPtr request_;
  std::shared_ptr<engine::PicturePtr> decoded_;  // written on the worker before completion
  engine::PicturePtr image_;
  Callback onDone_;
};

// Dropping the returned handle cancels the download; the callback then never runs.
std::shared_ptr<ImageDownload> downloadImage(WebDownloader& downloader, std::string url,
                                             ImageDownload::Callback onDone = {},
                                             const ImageLimits& limits = {});

}  // namespace platform
