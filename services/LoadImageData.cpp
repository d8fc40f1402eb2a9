// The picture download as a timed routine of the frame loop; a stalled or refused download
// ends at the facility's own timeout, and leaving the start-up scene cancels it.
#include "services/LoadImageData.h"

#include <algorithm>
#include <chrono>

#include "engine/log/Log.h"
#include "engine/ui/Image.h"
#include "platform/net/ImageDownload.h"
#include "platform/net/WebDownload.h"
#include "platform/settings/Settings.h"
#include "services/GamePromotion.h"
#include "services/QlData.h"
#include "services/RemoteConfigManager.h"

namespace {

platform::MainQueue*& resultQueue() {
  static platform::MainQueue* queue = nullptr;
  return queue;
}

// A promotion picture is a few hundred kilobytes; anything far larger is not one.
constexpr std::size_t kMaxPictureBytes = 4 * 1024 * 1024;
constexpr int kMaxPictureSide = 2048;

std::string describePicture(const engine::PicturePtr& picture) {
  if (!picture) return "no picture";
  return "picture " + std::to_string(picture->width) + "x" + std::to_string(picture->height);
}

}  // namespace

LoadImageData::LoadImageData() : url(platform::settings().text("promotion.placeholderImageUrl")) {}

LoadImageData::~LoadImageData() = default;

void LoadImageData::setResultQueue(platform::MainQueue* queue) {
  resultQueue() = queue;
}

void LoadImageData::describe(engine::ClassBuilder& c) {
  c.field("url", &LoadImageData::url);
}

void LoadImageData::start() {
  mee = this;
}

void LoadImageData::update() {
  if (downloader_ && !resultQueue()) downloader_->pump();
}

void LoadImageData::onDestroy() {
  if (mee.get() == this) mee = nullptr;
}

platform::WebDownloader& LoadImageData::downloader() {
  if (!downloader_) {
    const double seconds = std::clamp(
        platform::settings().number("promotion.downloadTimeoutSeconds", 15.0), 0.1, 600.0);
    platform::DownloadLimits limits;
    limits.totalTimeout = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    limits.connectTimeout = std::min(limits.connectTimeout, limits.totalTimeout);
    limits.maxBytes = kMaxPictureBytes;
    downloader_ = std::make_unique<platform::WebDownloader>(limits, resultQueue());
  }
  return *downloader_;
}

void LoadImageData::LoadImageNow(std::string NewUrl, const engine::PicturePtr& SpriteObj) {
  url = std::move(NewUrl);
  engine::log::info(describePicture(SpriteObj) + "-----");
  startRoutine(loadImage());
}

engine::Routine LoadImageData::loadImage() {
  platform::ImageLimits limits;
  limits.maxBytes = kMaxPictureBytes;
  limits.maxSide = kMaxPictureSide;
  // A failed download already logged why and carries the error picture.
  auto download = platform::downloadImage(downloader(), url, {}, limits);
  // A plain frame loop: no temporary with a copy of the download lives in the awaited
  // expression, whose lifetime g++ 12's coroutines get wrong.
  while (!download->done()) co_await engine::nextFrame();
  const engine::PicturePtr picture = download->image();
  if (auto* image = object().getComponent<engine::ui::Image>()) image->sprite = picture;
  QlData::MenuAd_Image = picture;
  if (services::RemoteConfigManager::IsNetAvailable) {
    if (GamePromotion* promotion = GamePromotion::mee.get())
      promotion->ShowMenuAd();
    else
      engine::log::warning("LoadImageData: no GamePromotion in this scene to show the picture");
  }
}
