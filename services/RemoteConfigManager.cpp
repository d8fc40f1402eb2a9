// Login, title data and the user-data operations over the backend client.
#include "services/RemoteConfigManager.h"

#include <algorithm>
#include <chrono>

#include "engine/log/Log.h"
#include "platform/backend/HttpBackend.h"
#include "platform/net/JsonAnswer.h"
#include "platform/settings/Settings.h"
#include "services/GamePromotion.h"
#include "services/LoadImageData.h"
#include "services/PushManager.h"
#include "services/QlData.h"
#include "services/RemoteFlags.h"
#include "services/ReviewMail.h"
#include "services/TitleData.h"
#include "shell/GetDeviceId.h"
#include "shell/MyToast.h"

namespace services {

// Runs the start-up as a chain of backend replies: begin() keeps the shell's callback and logs in,
// a successful login asks for the title data, and the title data fills the remote flags. The
// chain's ends meet in goOn(), which releases the start-up scene; when a promotion picture is
// started, that call is left to the promotion. Ad networks are started apart from this, after the
// title data or at the latest from leaving(). The static user id and the `mee` pointer are how
// code outside the chain, such as the review mail, reaches the login. The install and remove
// functions at the end wire the services to the settings and the result queue.
RemoteConfigManager::RemoteConfigManager(std::unique_ptr<platform::BackendService> backend)
    : mBackendId(platform::settings().text("backend.titleId")), backend_(std::move(backend)) {
  mee = this;
}

RemoteConfigManager::~RemoteConfigManager() {
  // A replacement may be constructed before the old instance is destroyed; `mee` then already
  // points at the new one and must stay.
  if (mee == this) mee = nullptr;
}

void RemoteConfigManager::begin(engine::World&, std::function<void()> done) {
  // Stored before the login is sent, because a reply ends in goOn(), which needs it.
  done_ = std::move(done);
  callBackend();
}

void RemoteConfigManager::leaving() {
  // A stalled picture, a failed title data request or a start-up that timed out: the run still
  // gets its networks, once.
  startAdNetworks("the start-up is over");
}

void RemoteConfigManager::startAdNetworks(const std::string& why) {
  // With no QlData in the scene the warning is given only while the networks have not started, so
  // a later call after a successful start stays quiet.
  if (QlData* data = QlData::mee.get())
    data->startNetworks(why);
  else if (!QlData::networksStarted)
    engine::log::warning("backend: no QlData in the start-up scene to start the ad networks on");
}

void RemoteConfigManager::goOn() {
  // The exchange empties `done_` before the callback runs, so a second end of the chain, or a
  // callback that comes back here, finds nothing to call.
  if (auto done = std::exchange(done_, nullptr)) done();
}

void RemoteConfigManager::callBackend() {
  // The title id goes in first, since the login that follows is made for that title.
  backend_->setTitleId(mBackendId);
  backend_->loginWithCustomId("a" + shell::deviceId(), true,
                              [this](const platform::BackendReply<platform::LoginResult>& reply) {
                                if (reply.ok())
                                  OnLoginSuccess(*reply.value);
                                else
                                  OnLoginFailure(reply.error);
                              });
}

void RemoteConfigManager::OnLoginSuccess(const platform::LoginResult& result) {
  engine::log::info("Congratulations, you made your first successful API call! " + result.playerId);
  IsNetAvailable = true;
  // Set before the title data is requested; reviewMessage() puts this id at the top of its body.
  BackendUserID = result.playerId;
  ClientGetTitleData();
}

void RemoteConfigManager::OnLoginFailure(const std::string& error) {
  MyToast::show("error " + error);
  // With no title data the promotion is off: this only hides the logo and leads on, without
  // the ad networks (not logged in).
  if (GamePromotion* promotion = GamePromotion::mee.get()) promotion->ShowMenuAd();
  goOn();
}

void RemoteConfigManager::ClientGetTitleData() {
  backend_->getTitleData(
      {}, [this](const platform::BackendReply<platform::TextMap>& reply) { onTitleData(reply); });
}

void RemoteConfigManager::onTitleData(const platform::BackendReply<platform::TextMap>& reply) {
  // On a failed request the flags are left untouched and the scheduler's initialisation is not
  // run; the networks are left to leaving().
  if (!reply.ok()) {
    engine::log::info("Got error getting titleData:");
    engine::log::info(reply.error);
    goOn();
    return;
  }
  RemoteFlagTarget& flags = remoteFlags();
  TitleDataOutcome outcome = applyTitleData(*reply.value, flags);
  // Keys read before the malformed one keep their new values, but the scheduler is not initialised
  // from this half-read set and the promotion is not started.
  if (!outcome.complete) {
    engine::log::warning("title data: the value of \"" + outcome.stoppedAt + "\" is malformed (" +
                         outcome.why + "); it and the keys after it are not applied");
    goOn();
    return;
  }
  const std::string url = flags.text("MenuAdUrl");
  engine::log::info(url + " got data: " + flags.text("needExternalAd") + " :: " + url);
  // Comes after applyTitleData() so that the scheduler initialises with the flags just read.
  flags.StartIntilizeAds();
  // Here the scene waits: goOn() is passed on as the promotion's next step, and the networks are
  // not started on this path. With no promotion starter set, the code falls through and goes on at
  // once.
  if (outcome.downloadImage && promotion_) {
    promotion_(flags.text("MenuAdImage"), [this] { goOn(); });
    return;
  }
  startAdNetworks("title data read");
  goOn();
}

void RemoteConfigManager::GetingBackendIdForUser() {
  platform::AccountQuery query;
  query.username = platform::settings().text("backend.lookupUserName");
  // The callback captures nothing, so it does not depend on this object still existing when the
  // reply comes; a failed lookup logs "id A".
  backend_->getAccountInfo(query, [](const platform::BackendReply<platform::AccountInfo>& reply) {
    engine::log::info(reply.ok() ? "id " + reply.value->playerId : std::string("id A"));
  });
}

void RemoteConfigManager::SetUserData() {
  // Only these two keys are written; the player's other user data keeps its values.
  backend_->updateUserData(
      {{"Ancestor", "Arthur"}, {"Successor", "Fred"}}, platform::DataPermission::Public,
      [](const platform::BackendReply<platform::Written>& reply) {
        if (reply.ok())
          engine::log::info("Successfully updated user data ");
        else
          engine::log::info("Got error setting user data Ancestor to Arthur " + reply.error);
      });
}

void RemoteConfigManager::GetUserData() {
  // The logged-in player's own data.
  backend_->getUserData({}, {}, [](const platform::BackendReply<platform::UserDataMap>& reply) {
    if (!reply.ok()) {
      engine::log::info("Got error retrieving user data:");
      engine::log::info(reply.error);
      return;
    }
    engine::log::info("Got user data:");
    // A player without the key is a normal case, not an error: it logs "No Ancestor".
    auto ancestor = reply.value->find("Ancestor");
    engine::log::info(ancestor == reply.value->end() ? std::string("No Ancestor")
                                                     : "Ancestor: " + ancestor->second.value);
  });
}

void installOnlineServices(platform::MainQueue& results) {
  // Mail, picture loading and push are set up before the backend address is looked at, so the
  // early returns below leave them installed.
  setReviewMail(reviewMailFromSettings(results));
  LoadImageData::setResultQueue(&results);
  installPushService(results);
  const platform::Settings& s = platform::settings();
  platform::BackendConfig config;
  config.baseUrl = s.text("backend.url");
  if (config.baseUrl.empty()) return;
  if (std::string why; !platform::serviceAddressAllowed(config.baseUrl, why)) {
    engine::log::error("backend.url \"" + platform::urlForLog(config.baseUrl) +
                       "\" is not used: " + why + "; the game starts without its backend");
    return;
  }
  config.titleId = s.text("backend.titleId");
  config.caFile = s.text("backend.caFile");
  // Clamped in seconds, then converted: a missing setting gives 10000 ms, 0 gives 100 ms and 1000
  // gives 600000 ms.
  const double seconds = std::clamp(s.number("backend.timeoutSeconds", 10.0), 0.1, 600.0);
  config.totalTimeout = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  // Keeps the connect limit from exceeding the limit for the whole request when the setting is
  // short.
  config.connectTimeout = std::min(config.connectTimeout, config.totalTimeout);
  shell::setStartupService(std::make_unique<RemoteConfigManager>(
      std::make_unique<platform::HttpBackend>(config, results)));
}

void removeOnlineServices() {
  setReviewMail(nullptr);
  LoadImageData::setResultQueue(nullptr);
  removePushService();
  // `mee` is null when no backend was installed, and the shell's own step is then left alone.
  if (RemoteConfigManager::mee) shell::setStartupService(nullptr);
}

}  // namespace services
