// The scheduler's remote flags as the backend's title data reaches them: by field name, onto
// the shared flags of QlData, and the hand-over to its first-run initialisation.
#pragma once

#include "services/RemoteFlags.h"

namespace services {

class QlDataFlags : public RemoteFlagTarget {
 public:
  std::string name() const override { return "QlData"; }
  void setText(std::string_view field, std::string value) override;
  std::string text(std::string_view field) const override;
  void setNumber(std::string_view field, float value) override;
  void setInteger(std::string_view field, int value) override;
  void restartCooldown(float seconds) override;
  void StartIntilizeAds() override;
};

}  // namespace services
