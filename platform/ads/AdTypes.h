// Words shared by the three ad networks: formats, the kinds of errors their SDKs report, a
// reward, a show result, and what an ad request carries.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ads {

enum class AdFormat { Interstitial, Rewarded, Banner };

// What a failed load or show reports. Names are what the log shows.
enum class AdErrorKind {
  NoFill,          // the network had no ad to give
  Network,         // the network could not be reached
  InvalidRequest,  // a bad unit id or request
  Internal,        // the SDK broke
  NotInitialised,  // asked before initialise
  NotReady,        // show asked with no ad loaded
};
std::string_view errorKindName(AdErrorKind kind);
// The message an SDK gives with it ("No fill", "Network Error", ...).
std::string_view errorKindSdkText(AdErrorKind kind);

struct AdError {
  AdErrorKind kind = AdErrorKind::Internal;
  std::string message;  // the SDK's own words, for the log
};

struct Reward {
  std::string type = "coins";
  double amount = 1;
};

// Network C's report at the end of a show; the numbers are the SDK's.
enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

// Where a banner sits on the screen.
enum class BannerPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

enum class Gender { Unknown, Male, Female };

// Network A's request builder, as data: one request passes to each load.
struct AdRequest {
  std::vector<std::string> testDevices;
  std::vector<std::string> keywords;
  Gender gender = Gender::Unknown;
  std::optional<std::string> birthday;  // "1985-01-01"
  std::optional<bool> childDirected;
  std::map<std::string, std::string> extras;
};

}  // namespace platform::ads
