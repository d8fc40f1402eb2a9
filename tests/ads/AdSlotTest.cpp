// The slot lets through exactly one answer per load and one of each report per show, and
// nothing stale, whatever order the SDK reports in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/AdSlot.h"

using platform::ads::AdReport;
using platform::ads::AdSlot;
using platform::ads::Report;

namespace {

// Steps: 'L' begin a load (ticket 1, then 2...), 'S' begin a show, or a report with the current
// ticket ("loaded", ...), or one with a stale ticket ("old:rewarded").
struct Case {
  const char* name;
  std::vector<std::string> steps;
  std::string accepted;  // one letter per report step: y accepted, n dropped
  AdSlot::State end;
};

Report reportOf(const std::string& s) {
  static const std::pair<const char*, Report> names[] = {
      {"loaded", Report::Loaded},        {"failed", Report::LoadFailed}, {"opened", Report::Opened},
      {"rewarded", Report::Rewarded},    {"ended", Report::Ended},       {"closed", Report::Closed},
      {"showfailed", Report::ShowFailed}};
  for (auto& [n, r] : names)
    if (s == n) return r;
  ADD_FAILURE() << s;
  return Report::Loaded;
}

TEST(AdSlot, OneAnswerPerLoadAndOneOfEachReportPerShow) {
  const Case cases[] = {
      {"normal rewarded show",
       {"L", "loaded", "S", "opened", "rewarded", "closed"},
       "yyyy",
       AdSlot::State::Empty},
      {"everything twice",
       {"L", "loaded", "loaded", "S", "opened", "opened", "rewarded", "rewarded", "closed",
        "closed"},
       "ynynynyn",
       AdSlot::State::Empty},
      {"reward after close",
       {"L", "loaded", "S", "closed", "rewarded"},
       "yyn",
       AdSlot::State::Empty},
      {"reward without a show", {"L", "loaded", "rewarded", "closed"}, "ynn", AdSlot::State::Ready},
      {"loaded after failing", {"L", "failed", "loaded"}, "yn", AdSlot::State::Empty},
      {"answer to an old load",
       {"L", "failed", "L", "old:loaded", "loaded"},
       "yny",
       AdSlot::State::Ready},
      {"old show's reward in a new show",
       {"L", "loaded", "S", "closed", "L", "loaded", "S", "old:rewarded", "rewarded"},
       "yyyny",
       AdSlot::State::Showing},
      {"show failed ends the show",
       {"L", "loaded", "S", "showfailed", "closed"},
       "yyn",
       AdSlot::State::Empty},
      {"a second load while loading", {"L", "L", "loaded"}, "y", AdSlot::State::Ready},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdSlot slot;
    std::uint64_t ticket = 0;
    std::uint64_t previous = 0;
    std::string got;
    for (const std::string& step : c.steps) {
      if (step == "L") {
        if (slot.beginLoad(ticket + 1)) {
          previous = ticket;
          ++ticket;
        }
      } else if (step == "S") {
        EXPECT_EQ(slot.beginShow(), ticket);
      } else {
        const bool old = step.rfind("old:", 0) == 0;
        AdReport r;
        r.what = reportOf(old ? step.substr(4) : step);
        r.ticket = old ? previous : ticket;
        got += slot.accept(r) ? 'y' : 'n';
      }
    }
    EXPECT_EQ(got, c.accepted);
    EXPECT_EQ(slot.state(), c.end);
  }
}

TEST(AdSlot, ShowsOnlyWhatIsReady) {
  AdSlot slot;
  EXPECT_EQ(slot.beginShow(), 0u);
  EXPECT_FALSE(slot.beginLoad(0));
  ASSERT_TRUE(slot.beginLoad(7));
  EXPECT_EQ(slot.beginShow(), 0u);  // still loading
}

}  // namespace
