// The ad scheduler's remote flags as the title data sets them, by the scheduler's field names.
// The scheduler registers itself here; until it does, a null target logs and keeps nothing.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace services {

class RemoteFlagTarget {
 public:
  virtual ~RemoteFlagTarget() = default;
  virtual std::string name() const = 0;
  // Text flags ("NeedMenuAd", "MenuAdUrl", ...), by field name.
  virtual void setText(std::string_view field, std::string value) = 0;
  virtual std::string text(std::string_view field) const = 0;
  // "AddDelay", "AddDelay_lf", "AddDelay_ls", "MAddDelay".
  virtual void setNumber(std::string_view field, float value) = 0;
  // "RateAtNum".
  virtual void setInteger(std::string_view field, int value) = 0;
  // The running interstitial cool-down starts again at this many seconds.
  virtual void restartCooldown(float seconds) = 0;
  // Hands over to the scheduler's first-run initialisation.
  virtual void StartIntilizeAds() = 0;
};

RemoteFlagTarget& remoteFlags();
// Nothing puts back the null target.
void setRemoteFlags(std::unique_ptr<RemoteFlagTarget> target);

}  // namespace services
