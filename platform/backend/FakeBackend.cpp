// The fake's answers follow the same rules as the real client: not logged in fails the data
// calls, key filters filter, and a write merges into the existing user data.
#include "platform/backend/FakeBackend.h"

#include "platform/events/MainQueue.h"

namespace platform {
namespace {

// An empty key list means no filter, so the whole map comes back. Otherwise keys missing from the
// map are skipped without an error: keys {"a", "x"} on {a: 1, b: 2} give {a: 1}.
template <class Map>
Map filtered(const Map& all, const std::vector<std::string>& keys) {
  if (keys.empty()) return all;
  Map out;
  for (const auto& key : keys) {
    auto it = all.find(key);
    if (it != all.end()) out.insert(*it);
  }
  return out;
}

// The error wins over the value, so a reply holds one or the other. Callers may therefore build
// the value before they know whether the call succeeds.
template <class T>
BackendReply<T> replyOf(const std::optional<std::string>& error, T value) {
  if (error) return {std::nullopt, *error};
  return {std::move(value), {}};
}

}  // namespace

// The reply is captured when the call is made, so changing the script before the queue runs does
// not alter an answer already posted.
template <class T>
void FakeBackend::answer(Done<T> done, BackendReply<T> reply) {
  if (silent) return;
  results_.post([done = std::move(done), reply = std::move(reply)] {
    if (done) done(reply);
  });
}

void FakeBackend::loginWithCustomId(std::string customId, bool createAccount,
                                    Done<LoginResult> done) {
  calls.push_back("login " + customId + (createAccount ? " create" : ""));
  // Takes effect inside the call, before the answer is delivered, so data calls made right after a
  // login already pass. A login that fails or stays silent also ends an earlier session.
  loggedIn_ = !loginError && !silent;
  answer(std::move(done), replyOf(loginError, LoginResult{playerId, false}));
}

void FakeBackend::getTitleData(std::vector<std::string> keys, Done<TextMap> done) {
  calls.push_back("title-data");
  const std::optional<std::string> error =
      loggedIn_ ? titleDataError : std::optional<std::string>("not logged in to the backend");
  answer(std::move(done), replyOf(error, filtered(titleData, keys)));
}

void FakeBackend::getAccountInfo(AccountQuery query, Done<AccountInfo> done) {
  calls.push_back("account-info " + query.username + query.playerId);
  auto it = accountsByName.find(query.username);
  std::optional<std::string> error;
  // The login check comes first, so its error hides an unknown account name.
  if (!loggedIn_)
    error = "not logged in to the backend";
  else if (it == accountsByName.end())
    error = "backend account-info failed: no such account";
  answer(std::move(done), replyOf(error, it == accountsByName.end() ? AccountInfo{} : it->second));
}

void FakeBackend::getUserData(std::string id, std::vector<std::string> keys,
                              Done<UserDataMap> done) {
  // The id is only recorded; whatever it is, the same userData is read.
  calls.push_back("user-data/get " + id);
  const std::optional<std::string> error =
      loggedIn_ ? userDataError : std::optional<std::string>("not logged in to the backend");
  answer(std::move(done), replyOf(error, filtered(userData, keys)));
}

void FakeBackend::updateUserData(TextMap data, DataPermission permission, Done<Written> done) {
  calls.push_back("user-data/update");
  std::optional<std::string> error =
      loggedIn_ ? userDataError : std::optional<std::string>("not logged in to the backend");
  // The write lands during the call, so even a silent backend keeps it. An existing key gets both
  // the new value and the new permission.
  if (!error) {
    for (auto& [key, value] : data) userData[key] = {value, permission};
  }
  answer(std::move(done), replyOf(error, Written{}));
}

}  // namespace platform
