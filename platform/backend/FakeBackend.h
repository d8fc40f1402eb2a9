// A backend for tests of the game side: answers are scripted, calls are recorded, and every
// answer still arrives through the main queue, never inside the call.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/BackendService.h"

namespace platform {

class MainQueue;

class FakeBackend : public BackendService {
 public:
  explicit FakeBackend(MainQueue& results) : results_(results) {}

  // The script. An error text set here makes that call fail with it.
  std::string playerId = "FAKEPLAYER1";
  std::optional<std::string> loginError;
  TextMap titleData;
  std::optional<std::string> titleDataError;
  std::map<std::string, AccountInfo> accountsByName;
  UserDataMap userData;
  std::optional<std::string> userDataError;
  // A backend that never answers: calls are recorded and nothing comes back.
  bool silent = false;

  // What the game asked, one line per call: "login a123 create", "title-data", ...
  std::vector<std::string> calls;
  std::string titleId;

  void setTitleId(std::string id) override { titleId = std::move(id); }
  void loginWithCustomId(std::string customId, bool createAccount, Done<LoginResult> done) override;
  void getTitleData(std::vector<std::string> keys, Done<TextMap> done) override;
  void getAccountInfo(AccountQuery query, Done<AccountInfo> done) override;
  void getUserData(std::string playerId, std::vector<std::string> keys,
                   Done<UserDataMap> done) override;
  void updateUserData(TextMap data, DataPermission permission, Done<Written> done) override;
  bool loggedIn() const override { return loggedIn_; }

 private:
  template <class T>
  void answer(Done<T> done, BackendReply<T> reply);

  MainQueue& results_;
  bool loggedIn_ = false;
};

}  // namespace platform
