// The slot for the ad scheduler's remote flags, with a null target until one is registered.
#include "services/RemoteFlags.h"

#include "engine/log/Log.h"

namespace services {

namespace {

// Keeps one owned flag target in a function-local static that starts out filled, so remoteFlags()
// has an object to answer with before a scheduler registers. Writes go to whichever target is in
// the slot at that moment; the null target drops them with a log line and reads back empty text.
// Changing the target copies no values across.
class NoScheduler : public RemoteFlagTarget {
 public:
  std::string name() const override { return "none"; }
  void setText(std::string_view field, std::string) override { dropped(field); }
  std::string text(std::string_view) const override { return {}; }
  void setNumber(std::string_view field, float) override { dropped(field); }
  void setInteger(std::string_view field, int) override { dropped(field); }
  void restartCooldown(float) override {}
  void StartIntilizeAds() override {
    engine::log::info("no ad scheduler in this build: the first-run initialisation is skipped");
  }

 private:
  static void dropped(std::string_view field) {
    engine::log::info("no ad scheduler in this build: remote flag " + std::string(field) +
                      " is not kept");
  }
};

std::unique_ptr<RemoteFlagTarget>& slot() {
  static std::unique_ptr<RemoteFlagTarget> target = std::make_unique<NoScheduler>();
  return target;
}

}  // namespace

RemoteFlagTarget& remoteFlags() {
  return *slot();
}

// The previous target is destroyed here, so a reference kept from remoteFlags() must not be used
// afterwards.
void setRemoteFlags(std::unique_ptr<RemoteFlagTarget> target) {
  slot() = target ? std::move(target) : std::make_unique<NoScheduler>();
}

}  // namespace services
