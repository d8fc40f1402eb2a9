// Names of the error kinds for log lines, and the words an SDK reports them with.
#include "platform/ads/AdTypes.h"

namespace platform::ads {

namespace {

struct KindWords {
  AdErrorKind kind;
  std::string_view name;
  std::string_view sdkText;
};
constexpr KindWords kKinds[] = {
    {AdErrorKind::NoFill, "no fill", "No fill"},
    {AdErrorKind::Network, "network error", "Network Error"},
    {AdErrorKind::InvalidRequest, "invalid request", "Invalid request"},
    {AdErrorKind::Internal, "internal error", "Internal error"},
    {AdErrorKind::NotInitialised, "not initialised", "Not initialised"},
    {AdErrorKind::NotReady, "not ready", "Not ready"},
};

const KindWords& wordsOf(AdErrorKind kind) {
  for (const auto& k : kKinds)
    if (k.kind == kind) return k;
  return kKinds[3];
}

}  // namespace

std::string_view errorKindName(AdErrorKind kind) {
  return wordsOf(kind).name;
}

std::string_view errorKindSdkText(AdErrorKind kind) {
  return wordsOf(kind).sdkText;
}

}  // namespace platform::ads
