// What the game asks of its backend: a login with a custom id, title data, account info and
// user data. Every answer arrives later, on the main thread, as a value or an error text.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Filled by the game from its settings; nothing here has a built-in address or id.
struct BackendConfig {
  std::string baseUrl;  // http(s) address the request paths of PROTOCOL.md are appended to
  std::string titleId;
  std::string caFile;  // extra trust for a private deployment or a test CA; empty: system only
  std::chrono::milliseconds connectTimeout{5'000};
  std::chrono::milliseconds totalTimeout{10'000};
  std::size_t maxAnswerBytes = 256 * 1024;
};

template <class T>
struct BackendReply {
  std::optional<T> value;  // set exactly when the call succeeded
  std::string error;       // why it failed, readable by a person; never holds a secret
  bool ok() const { return value.has_value(); }
};

struct LoginResult {
  std::string playerId;
  bool newlyCreated = false;
};

struct AccountInfo {
  std::string playerId;
  std::string username;
  std::string created;  // UTC, ISO 8601
};

// An account looked up by exactly one of these.
struct AccountQuery {
  std::string username;
  std::string playerId;
};

enum class DataPermission { Private, Public };

struct UserDataValue {
  std::string value;
  DataPermission permission = DataPermission::Private;
};

using TextMap = std::map<std::string, std::string>;
using UserDataMap = std::map<std::string, UserDataValue>;
struct Written {};

class BackendService {
 public:
  template <class T>
  using Done = std::function<void(const BackendReply<T>&)>;

  virtual ~BackendService() = default;

  // The title every later call is for; a login for another title needs a new login.
  virtual void setTitleId(std::string titleId) = 0;
  // createAccount: an unknown custom id gets a new account instead of an error.
  virtual void loginWithCustomId(std::string customId, bool createAccount,
                                 Done<LoginResult> done) = 0;
  // No keys: every key of the title.
  virtual void getTitleData(std::vector<std::string> keys, Done<TextMap> done) = 0;
  virtual void getAccountInfo(AccountQuery query, Done<AccountInfo> done) = 0;
  // An empty player id reads the logged-in player's own data; another player's data shows only
  // its public keys. No keys: every key.
  virtual void getUserData(std::string playerId, std::vector<std::string> keys,
                           Done<UserDataMap> done) = 0;
  // Writes only the keys given; every other key of the player keeps its value.
  virtual void updateUserData(TextMap data, DataPermission permission, Done<Written> done) = 0;

  virtual bool loggedIn() const = 0;
  // The login's bearer secret, for a call of the same server made elsewhere (the mail relay);
  // empty when not logged in. Never logged.
  virtual std::string session() const { return {}; }
};

}  // namespace platform
