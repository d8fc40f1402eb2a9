// The title-data table: key, how its value is read, which flags it sets.
#include "services/TitleData.h"

#include <cctype>
#include <charconv>
#include <functional>
#include <locale>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

namespace services {

namespace {

// Numbers are read in the C locale whatever the player's: "2.5", never "2,5". (A stream, as
// the browser build's standard library has no floating-point from_chars.)
std::optional<float> parseFloat(std::string_view text) {
  // The stream alone would skip leading blanks and accept a plus sign, so " 2.5" and "+2.5" are
  // refused before it sees them.
  if (text.empty() || text.front() == '+' || std::isspace(static_cast<unsigned char>(text.front())))
    return std::nullopt;
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  float value = 0;
  in >> value;
  // The whole text must be used up: "2.5s" leaves "s" unread and is refused. peek() also reports
  // the end on a failed stream, so fail() has to be asked as well.
  if (in.fail() || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
  return value;
}

std::optional<int> parseInt(std::string_view text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not fit, so the end check refuses "5x"; a
  // number too large for int comes back as an error in ec.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Cut at every "_"; only the first two pieces are ever used.
std::vector<std::string> splitUnderscore(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = text.find('_', from);
    // "yes_5" gives "yes" and "5", "yes" gives one piece, and "yes_" gives "yes" and an empty one,
    // so callers can tell a missing underscore from an empty piece.
    parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

// Shared by the rules of one pass: a rule can look up a second key in data or ask for the download
// through outcome. It holds only references, so it must not outlive applyTitleData().
struct Reading {
  const TitleDataMap& data;
  RemoteFlagTarget& flags;
  TitleDataOutcome& outcome;
};

// Applies one present value; answers why it is malformed, or nothing when applied.
using Apply = std::function<std::optional<std::string>(const std::string& value, Reading& r)>;

// The lambda keeps the bare pointer, so field must live as long as the rule table, as a string
// literal does.
Apply asText(const char* field) {
  return [field](const std::string& value, Reading& r) -> std::optional<std::string> {
    r.flags.setText(field, value);
    return std::nullopt;
  };
}

Apply asSeconds(const char* field, bool restartsCooldown = false) {
  return [=](const std::string& value, Reading& r) -> std::optional<std::string> {
    auto seconds = parseFloat(value);
    if (!seconds) return "\"" + value + "\" is not a number";
    r.flags.setNumber(field, *seconds);
    if (restartsCooldown) r.flags.restartCooldown(*seconds);
    return std::nullopt;
  };
}

std::optional<std::string> needRate(const std::string& value, Reading& r) {
  auto parts = splitUnderscore(value);
  if (parts.size() < 2) return "\"" + value + "\" has no \"_\" before the step number";
  auto step = parseInt(parts[1]);
  if (!step) return "\"" + parts[1] + "\" is not a whole number";
  // Set only after the step has parsed, so a malformed value leaves both flags untouched. "yes_5"
  // sets NeedRate to "yes" and RateAtNum to 5.
  r.flags.setText("NeedRate", parts[0]);
  r.flags.setInteger("RateAtNum", *step);
  return std::nullopt;
}

std::optional<std::string> showExternalAd(const std::string& value, Reading& r) {
  auto parts = splitUnderscore(value);
  if (parts.size() < 2) return "\"" + value + "\" has no \"_\" before the package id";
  // Set before the image is looked up, so both flags stay set even when the missing image stops
  // the reading.
  r.flags.setText("needExternalAd", parts[0]);
  r.flags.setText("MenuAdUrl", parts[1]);
  if (parts[0] != "yes") return std::nullopt;
  auto image = r.data.find("externalimage");
  if (image == r.data.end())
    return std::string("the promotion is on but \"externalimage\" is absent");
  r.flags.setText("MenuAdImage", image->second);
  r.outcome.downloadImage = true;
  return std::nullopt;
}

struct KeyRule {
  const char* key;
  Apply apply;
};

const std::vector<KeyRule>& rules() {
  static const std::vector<KeyRule> table = {
      {"needMenuAd", asText("NeedMenuAd")},
      {"showexternalad2", asText("MenuAd2Url")},
      {"downloadgame", asText("GameToDownload")},
      {"forceOpen", asText("forceOpen")},
      {"adddelay", asSeconds("AddDelay")},
      {"AddDelay_lf", asSeconds("AddDelay_lf")},
      {"AddDelay_ls", asSeconds("AddDelay_ls")},
      {"AddtoAddDelay", asSeconds("MAddDelay", true)},
      {"externalwelcome", asText("externalwelcome")},
      {"isinSale", asText("isinSale")},
      {"showads", asText("showads")},
      {"NeedRate", needRate},
      {"showexternalad", showExternalAd},
  };
  return table;
}

}  // namespace

TitleDataOutcome applyTitleData(const TitleDataMap& data, RemoteFlagTarget& flags) {
  TitleDataOutcome outcome;
  Reading reading{data, flags, outcome};
  for (const KeyRule& rule : rules()) {
    auto found = data.find(rule.key);
    // An absent key is no error: its flag keeps what it held.
    if (found == data.end()) continue;
    if (auto why = rule.apply(found->second, reading)) {
      outcome.complete = false;
      outcome.stoppedAt = rule.key;
      outcome.why = *why;
      // Keeps a stopped reading from asking for a download, whatever order the table has.
      outcome.downloadImage = false;
      return outcome;
    }
  }
  return outcome;
}

}  // namespace services
