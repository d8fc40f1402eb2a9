// A notification that cannot be read is skipped with its reason, so one bad entry does not
// hold back the others; an answer without its list or cursor is refused whole.
#include "platform/push/PollAnswer.h"

#include <algorithm>

#include "platform/net/JsonAnswer.h"

namespace platform {
namespace {

using nlohmann::json;
constexpr std::size_t kMaxIdLength = 256;
constexpr std::size_t kMaxEpochLength = 128;

bool goodEpoch(const std::string& epoch) {
  if (epoch.empty() || epoch.size() > kMaxEpochLength) return false;
  return std::all_of(epoch.begin(), epoch.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f; });
}

// The text in the player's language; English first, else the first by language code.
std::string inLanguage(const json& texts) {
  if (!texts.is_object() || texts.empty()) return {};
  if (auto en = textMember(texts, "en")) return *en;
  for (auto& [lang, text] : texts.items())
    if (text.is_string()) return text.get<std::string>();
  return {};
}

// The member `key` of an object, or null.
json member(const json& object, const char* key) {
  if (!object.is_object()) return json();
  auto it = object.find(key);
  return it == object.end() ? json() : *it;
}

std::optional<PushNotification> readNotification(const json& item, std::string& why) {
  PushNotification n;
  auto id = textMember(item, "id");
  if (!id || id->empty() || id->size() > kMaxIdLength) {
    why = "a notification without an id";
    return std::nullopt;
  }
  n.id = *id;
  n.body = inLanguage(member(item, "contents"));
  n.title = inLanguage(member(item, "headings"));
  const json data = member(item, "data");
  if (data.is_object() && !data.empty()) n.additionalData = data;
  const json buttons = member(item, "buttons");
  if (buttons.is_array()) {
    for (const json& b : buttons) {
      auto bid = textMember(b, "id");
      if (bid && !bid->empty()) n.buttons.push_back({*bid, textMember(b, "text").value_or(*bid)});
    }
  }
  return n;
}

}  // namespace

std::optional<PollAnswer> readPollAnswer(std::string_view body, std::string& why) {
  std::optional<json> answer = parseJsonAnswer(body, why);
  if (!answer) return std::nullopt;
  const json items = member(*answer, "notifications");
  const json next = member(*answer, "next");
  if (!items.is_array() || !next.is_number_integer() || next.get<std::int64_t>() < 0) {
    why = "no notification list or cursor";
    return std::nullopt;
  }
  PollAnswer result;
  result.next = next.get<std::int64_t>();
  const json epoch = member(*answer, "epoch");
  if (!epoch.is_null()) {
    if (!epoch.is_string() || !goodEpoch(epoch.get<std::string>())) {
      why = "the epoch is not 1 to 128 printable characters";
      return std::nullopt;
    }
    result.epoch = epoch.get<std::string>();
  }
  for (const json& item : items) {
    std::string skipped;
    if (auto n = readNotification(item, skipped)) {
      result.notifications.push_back(std::move(*n));
    } else {
      result.skipped.push_back(std::move(skipped));
    }
  }
  return result;
}

}  // namespace platform
