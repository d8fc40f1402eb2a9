// Each call is one POST of a JSON object; the answer is checked field by field before the
// game sees it, so a broken or hostile server gives an error text and never a crash.
#include "platform/backend/HttpBackend.h"

#include <algorithm>
#include <utility>

#include "platform/events/MainQueue.h"
#include "platform/net/JsonAnswer.h"

namespace platform {
namespace {

using nlohmann::json;

// Ids and values the backend hands out are short; anything longer is a broken answer.
constexpr std::size_t kMaxIdLength = 256;

// Absent, empty and over-long ids all fail; exactly 256 bytes still passes.
bool goodId(const std::optional<std::string>& id) {
  return id && !id->empty() && id->size() <= kMaxIdLength;
}

// The server's own reason for refusing, when it gave one in the documented form.
std::string refusal(const std::string& body) {
  // The parse error is dropped on purpose: a body that is not JSON just means no reason was given,
  // and call() then falls back to the request's own error.
  std::string ignored;
  auto answer = parseJsonAnswer(body, ignored);
  if (!answer) return {};
  auto it = answer->find("error");
  if (it == answer->end()) return {};
  auto message = textMember(*it, "message");
  auto code = textMember(*it, "code");
  std::string text = message.value_or("");
  // With message "no such account" and code "not_found" the text becomes "no such account
  // [not_found]"; with a code alone it is "[not_found]", without a leading space.
  if (code) text += (text.empty() ? "" : " ") + ("[" + *code + "]");
  // The server picks this text, so its length is capped before it goes into an error.
  return text.substr(0, 300);
}

// All or nothing: one value that is not text rejects the whole map, and `why` names the key, so
// the game never gets a partly read answer.
std::optional<TextMap> readTextMap(const json& object, const char* what, std::string& why) {
  if (!object.is_object()) {
    why = std::string(what) + " is not an object";
    return std::nullopt;
  }
  TextMap out;
  for (auto& [key, value] : object.items()) {
    if (!value.is_string()) {
      why = std::string(what) + " value of \"" + key + "\" is not text";
      return std::nullopt;
    }
    out.emplace(key, value.get<std::string>());
  }
  return out;
}

// These two words are also the only ones getUserData accepts when it reads permissions back.
const char* permissionName(DataPermission permission) {
  return permission == DataPermission::Public ? "public" : "private";
}

}  // namespace

// web_ takes its limits from config_, which works because config_ is declared before it and so is
// initialised first.
HttpBackend::HttpBackend(BackendConfig config, MainQueue& results)
    : config_(std::move(config)),
      results_(results),
      web_(serviceLimits(config_.connectTimeout, config_.totalTimeout, config_.maxAnswerBytes),
           &results) {
  config_.baseUrl = baseAddress(std::move(config_.baseUrl));
}

HttpBackend::~HttpBackend() = default;

// Setting the same title again keeps the session; a different one drops it, and data calls then
// fail until the next login.
void HttpBackend::setTitleId(std::string titleId) {
  if (titleId != config_.titleId) session_.clear();
  config_.titleId = std::move(titleId);
}

// Matches by address, since the completion callback gets only a reference to the request and not
// the pointer held in inFlight_.
void HttpBackend::forget(const WebRequest& finished) {
  std::erase_if(inFlight_, [&](const WebRequestPtr& r) { return r.get() == &finished; });
}

// The shared path of every call: it checks the session, sends the POST, then turns the outcome
// into one reply. `read` runs only on a successful request whose body parsed as JSON, and an empty
// result from it becomes a "malformed answer" error.
template <class T>
void HttpBackend::call(const char* path, json body, bool needsSession, Reader<T> read,
                       Done<T> done) {
  if (needsSession && session_.empty()) {
    // Still answered later, on the queue, so callers see one behaviour for every failure.
    results_.post([done = std::move(done)] {
      if (done) done({std::nullopt, "not logged in to the backend"});
    });
    return;
  }
  WebCall web = jsonPost(config_.baseUrl + path, body, config_.caFile,
                         needsSession ? session_ : std::string());

  // Drops the leading slash for the error text: "/user-data/get" gives "backend user-data/get".
  const std::string what = std::string("backend ") + (path[0] == '/' ? path + 1 : path);
  auto onDone = [this, what, read = std::move(read), done = std::move(done)](const WebRequest& r) {
    BackendReply<T> reply;
    if (!r.ok()) {
      // Status 0 means there was no HTTP answer, so there is no body to search for a reason. With
      // one, the text reads like "backend account-info failed: no such account [not_found] (...)",
      // the request's own error in the brackets.
      const std::string reason = r.status() != 0 ? refusal(r.body()) : std::string();
      reply.error =
          what + " failed: " + (reason.empty() ? r.error() : reason + " (" + r.error() + ")");
    } else if (auto answer = parseJsonAnswer(r.body(), reply.error)) {
      std::string why;
      reply.value = read(*answer, why);
      if (!reply.value) reply.error = what + ": malformed answer: " + why;
    } else {
      // Here reply.error already holds the parser's reason, which is wrapped rather than lost.
      reply.error = what + ": malformed answer: " + reply.error;
    }
    // Comes after the last use of the request and before the game's callback, so a callback that
    // starts another call finds this one already off the list.
    forget(r);
    if (done) done(reply);
  };
  inFlight_.push_back(web_.send(std::move(web), std::move(onDone)));
}

void HttpBackend::loginWithCustomId(std::string customId, bool createAccount,
                                    Done<LoginResult> done) {
  json body = {{"title_id", config_.titleId},
               {"custom_id", std::move(customId)},
               {"create_account", createAccount}};
  // The one reader that captures this, because it stores the session. It runs before `done`, so
  // the game can make data calls straight from its login callback.
  Reader<LoginResult> read = [this](const json& answer,
                                    std::string& why) -> std::optional<LoginResult> {
    auto player = textMember(answer, "player_id");
    auto session = textMember(answer, "session");
    // Both fields must be good before session_ is touched; a malformed answer leaves the player
    // logged out.
    if (!goodId(player) || !session || session->empty() || session->size() > kMaxIdLength) {
      why = "no player id and session";
      return std::nullopt;
    }
    session_ = *session;
    auto created = answer.find("newly_created");
    // This flag is optional: missing or not a boolean counts as false instead of failing the
    // login.
    return LoginResult{*player,
                       created != answer.end() && created->is_boolean() && created->get<bool>()};
  };
  // The old session ends as soon as a login starts. Data calls made before the answer fail as not
  // logged in, and a failed login does not bring the old session back.
  session_.clear();
  call<LoginResult>("/login", std::move(body), false, std::move(read), std::move(done));
}

void HttpBackend::getTitleData(std::vector<std::string> keys, Done<TextMap> done) {
  json body = json::object();
  if (!keys.empty()) body["keys"] = std::move(keys);
  Reader<TextMap> read = [](const json& answer, std::string& why) -> std::optional<TextMap> {
    // The contains check must come first: operator[] on a const json object has no defined result
    // for a missing key.
    if (!answer.is_object() || !answer.contains("data")) {
      why = "no data map";
      return std::nullopt;
    }
    return readTextMap(answer["data"], "title data", why);
  };
  call<TextMap>("/title-data", std::move(body), true, std::move(read), std::move(done));
}

void HttpBackend::getAccountInfo(AccountQuery query, Done<AccountInfo> done) {
  json body = json::object();
  // Only the filled fields are sent, so an empty one is never taken for a name or id to look up.
  if (!query.username.empty()) body["username"] = std::move(query.username);
  if (!query.playerId.empty()) body["player_id"] = std::move(query.playerId);
  Reader<AccountInfo> read = [](const json& answer,
                                std::string& why) -> std::optional<AccountInfo> {
    // json::value throws on anything but an object, hence the type check; a missing "account"
    // becomes null and is refused below for want of a player id.
    const json account = answer.is_object() ? answer.value("account", json()) : json();
    auto player = textMember(account, "player_id");
    if (!goodId(player)) {
      why = "no account with a player id";
      return std::nullopt;
    }
    // Only the player id is required; the other two fall back to empty text.
    return AccountInfo{*player, textMember(account, "username").value_or(""),
                       textMember(account, "created").value_or("")};
  };
  call<AccountInfo>("/account-info", std::move(body), true, std::move(read), std::move(done));
}

void HttpBackend::getUserData(std::string playerId, std::vector<std::string> keys,
                              Done<UserDataMap> done) {
  json body = json::object();
  if (!playerId.empty()) body["player_id"] = std::move(playerId);
  if (!keys.empty()) body["keys"] = std::move(keys);
  Reader<UserDataMap> read = [](const json& answer,
                                std::string& why) -> std::optional<UserDataMap> {
    const json data = answer.is_object() ? answer.value("data", json()) : json();
    if (!data.is_object()) {
      why = "no data map";
      return std::nullopt;
    }
    UserDataMap out;
    for (auto& [key, entry] : data.items()) {
      auto value = textMember(entry, "value");
      auto permission = textMember(entry, "permission");
      // An unknown permission word rejects the whole answer rather than being read as public or
      // private.
      if (!value || !permission || (*permission != "public" && *permission != "private")) {
        why = "user data entry \"" + key + "\" needs a text value and a permission";
        return std::nullopt;
      }
      out.emplace(key, UserDataValue{*value, *permission == "public" ? DataPermission::Public
                                                                     : DataPermission::Private});
    }
    return out;
  };
  call<UserDataMap>("/user-data/get", std::move(body), true, std::move(read), std::move(done));
}

void HttpBackend::updateUserData(TextMap data, DataPermission permission, Done<Written> done) {
  // One permission covers every key in this write; keys that need different ones take separate
  // calls.
  json body = {{"data", std::move(data)}, {"permission", permissionName(permission)}};
  // The content of the answer is not looked at: any JSON object confirms the write, and the empty
  // Written only marks the reply as ok.
  Reader<Written> read = [](const json& answer, std::string& why) -> std::optional<Written> {
    if (!answer.is_object()) {
      why = "not an object";
      return std::nullopt;
    }
    return Written{};
  };
  call<Written>("/user-data/update", std::move(body), true, std::move(read), std::move(done));
}

}  // namespace platform
