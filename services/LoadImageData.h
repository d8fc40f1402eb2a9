// Downloads the start-up promotion's picture with the web download facility (its time and size
// caps): whatever arrives, or the error picture when it fails, goes on this object's image and
// into the remote flags, and the promotion is shown.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/render/Picture.h"
#include "engine/time/Routine.h"

namespace platform {
class MainQueue;
class WebDownloader;
}  // namespace platform

class LoadImageData : public engine::Component {
 public:
  static inline engine::Ref<LoadImageData> mee;
  std::string url;  // from the setting promotion.placeholderImageUrl until the first download

  LoadImageData();
  ~LoadImageData() override;

  void LoadImageNow(std::string NewUrl, const engine::PicturePtr& SpriteObj);

  // Where downloads hand their results to the frame loop; null: this component pumps them.
  static void setResultQueue(platform::MainQueue* queue);

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;
  void update() override;
  void onDestroy() override;

 private:
  engine::Routine loadImage();
  platform::WebDownloader& downloader();

  std::unique_ptr<platform::WebDownloader> downloader_;
};
