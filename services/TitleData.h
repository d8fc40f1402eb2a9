// Reading the backend's title data into the remote flags: the known keys in their fixed order,
// each parsed strictly; a malformed value stops the reading at its key.
#pragma once

#include <map>
#include <string>

#include "services/RemoteFlags.h"

namespace services {

using TitleDataMap = std::map<std::string, std::string>;

struct TitleDataOutcome {
  bool complete = true;        // false: stopped at `stoppedAt`, later keys not applied
  std::string stoppedAt;       // the key whose value was malformed
  std::string why;             // what was wrong with it, for the log
  bool downloadImage = false;  // "showexternalad" switched the promotion on
};

TitleDataOutcome applyTitleData(const TitleDataMap& data, RemoteFlagTarget& flags);

}  // namespace services
