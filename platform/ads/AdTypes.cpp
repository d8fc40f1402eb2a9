// Names of the error kinds, for log lines.
#include "platform/ads/AdTypes.h"

namespace platform::ads {

std::string_view errorKindName(AdErrorKind kind) {
  switch (kind) {
    case AdErrorKind::NoFill:
      return "no fill";
    case AdErrorKind::Network:
      return "network error";
    case AdErrorKind::InvalidRequest:
      return "invalid request";
    case AdErrorKind::Internal:
      return "internal error";
    case AdErrorKind::NotInitialised:
      return "not initialised";
    case AdErrorKind::NotReady:
      return "not ready";
  }
  return "unknown";
}

}  // namespace platform::ads
