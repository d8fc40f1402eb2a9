// The backend spoken to over JSON and HTTP(S), as PROTOCOL.md tells it: calls run on the web
// worker and complete on the main thread through the frame loop's queue.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/BackendService.h"
#include "platform/net/WebDownload.h"

namespace platform {

class MainQueue;

class HttpBackend : public BackendService {
 public:
  // The queue must outlive this; dropping this cancels every call in flight (no callback runs).
  HttpBackend(BackendConfig config, MainQueue& results);
  ~HttpBackend() override;

  void setTitleId(std::string titleId) override;
  void loginWithCustomId(std::string customId, bool createAccount, Done<LoginResult> done) override;
  void getTitleData(std::vector<std::string> keys, Done<TextMap> done) override;
  void getAccountInfo(AccountQuery query, Done<AccountInfo> done) override;
  void getUserData(std::string playerId, std::vector<std::string> keys,
                   Done<UserDataMap> done) override;
  void updateUserData(TextMap data, DataPermission permission, Done<Written> done) override;
  bool loggedIn() const override { return !session_.empty(); }
  std::string session() const override { return session_; }

 private:
  // Reads the answer of one call; on a malformed one returns nothing and says why.
  template <class T>
  using Reader = std::function<std::optional<T>(const nlohmann::json&, std::string& why)>;

  template <class T>
  void call(const char* path, nlohmann::json body, bool needsSession, Reader<T> read, Done<T> done);
  void forget(const WebRequest& finished);

  BackendConfig config_;
  MainQueue& results_;
  std::string session_;  // bearer secret of the login; never logged
  WebDownloader web_;
  std::vector<WebRequestPtr> inFlight_;
};

}  // namespace platform
