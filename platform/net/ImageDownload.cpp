// Sprite downloads: decoding runs as the worker step, so a big picture never stalls a frame.
#include "platform/net/ImageDownload.h"

#include "engine/log/Log.h"

namespace platform {

void ImageDownload::complete(const WebRequest& request) {
  if (request.ok()) {
    image_ = std::move(*decoded_);
  } else {
    image_ = errorPicture();
    engine::log::warning("Image download failed: " + urlForLog(request.url()) + ": " +
                         request.error());
  }
  decoded_.reset();
  Callback callback = std::move(onDone_);
  onDone_ = nullptr;
  if (callback) callback(*this);
}

std::shared_ptr<ImageDownload> downloadImage(WebDownloader& downloader, std::string url,
                                             ImageDownload::Callback onDone,
                                             const ImageLimits& limits) {
  auto download = std::make_shared<ImageDownload>(ImageDownload::Key{});
  download->onDone_ = std::move(onDone);
  download->decoded_ = std::make_shared<engine::PicturePtr>();

  auto decoded = download->decoded_;
  auto decode = [decoded, limits](const std::string& body) -> std::string {
    DecodedImage result = decodeImage(body, limits);
    *decoded = std::move(result.image);
    return result.error;
  };
  // The request lives inside the download, so a weak link back is enough and makes no cycle.
  std::weak_ptr<ImageDownload> weak = download;
  download->request_ = downloader.get(
      std::move(url),
      [weak](const WebRequest& request) {
        if (auto self = weak.lock()) self->complete(request);
      },
      std::move(decode));
  return download;
}

}  // namespace platform
