// The start-up login with the backend: log in with "a" + the device id, read the title data
// into the remote flags, then hand over to the ad scheduler and let the start-up scene go on.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/backend/BackendService.h"
#include "shell/StartupStep.h"

namespace platform {
class MainQueue;
}

namespace services {

class RemoteConfigManager : public shell::StartupService {
 public:
  static inline std::string BackendUserID;
  static inline bool IsNetAvailable = false;
  // The one instance while it is registered.
  static inline RemoteConfigManager* mee = nullptr;

  std::string mBackendId;  // the title id, from the settings

  // Starts the promotion picture's download; `next` leads on when the promotion is done. Left
  // empty, the start-up goes on at once.
  using PromotionStart =
      std::function<void(const std::string& imageUrl, std::function<void()> next)>;

  explicit RemoteConfigManager(std::unique_ptr<platform::BackendService> backend);
  ~RemoteConfigManager() override;

  std::string name() const override { return "backend"; }
  void begin(engine::World& world, std::function<void()> done) override;
  void leaving() override;

  void callBackend();
  void OnLoginSuccess(const platform::LoginResult& result);
  void OnLoginFailure(const std::string& error);
  void ClientGetTitleData();
  void GetingBackendIdForUser();
  void SetUserData();
  void GetUserData();

  void setPromotionStart(PromotionStart start) { promotion_ = std::move(start); }
  platform::BackendService& backend() { return *backend_; }

 private:
  void onTitleData(const platform::BackendReply<platform::TextMap>& reply);
  void startAdNetworks(const std::string& why);
  // The start-up scene may go on; only the first call counts.
  void goOn();

  std::unique_ptr<platform::BackendService> backend_;
  std::function<void()> done_;
  PromotionStart promotion_;
};

// Registers the backend start-up with the shell when the settings name a backend; otherwise
// the shell keeps its no-services step. Results arrive through `results`, which must outlive
// removeOnlineServices().
void installOnlineServices(platform::MainQueue& results);
void removeOnlineServices();

}  // namespace services
