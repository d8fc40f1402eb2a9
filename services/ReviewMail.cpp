// The review mail's service slot and its message.
#include "services/ReviewMail.h"

#include <algorithm>
#include <chrono>

#include "platform/mail/RelayMail.h"
#include "platform/settings/Settings.h"
#include "services/QlData.h"
#include "services/RemoteConfigManager.h"

namespace services {

namespace {
// Holds the one review mail service in a function-local static, created on first use, which
// setReviewMail() replaces or empties and reviewMail() lends out as a plain pointer. That pointer
// is valid only until the next setReviewMail(). The service is built from the settings, while the
// message takes its player id from the start-up login.
std::unique_ptr<platform::MailService>& slot() {
  static std::unique_ptr<platform::MailService> mail;
  return mail;
}
}  // namespace

platform::MailService* reviewMail() {
  return slot().get();
}

void setReviewMail(std::unique_ptr<platform::MailService> mail) {
  slot() = std::move(mail);
}

std::unique_ptr<platform::MailService> reviewMailFromSettings(platform::MainQueue& results) {
  const platform::Settings& s = platform::settings();
  // A setting of 0.2 is raised to 1 second, so the timeout becomes 1000 ms; a missing one gives
  // 30000 ms.
  const double seconds = std::clamp(s.number("mail.timeoutSeconds", 30.0), 1.0, 600.0);
  const auto timeout = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  platform::MailConfig config;
  config.host = s.text("mail.smtpHost");
  // Kept within the valid port range: 70000 becomes 65535, and 0 becomes 1.
  config.port = static_cast<int>(std::clamp(s.number("mail.smtpPort", 587), 1.0, 65535.0));
  config.user = s.text("mail.smtpUser");
  config.caFile = s.text("mail.caFile");
  config.passwordFile = s.text("mail.passwordFile");
  config.totalTimeout = timeout;
  config.connectTimeout = std::min(config.connectTimeout, timeout);
  // The relay is the backend's own endpoint, so it is trusted as the backend is.
  platform::RelayConfig relay;
  relay.url = s.text("mail.relayUrl");
  relay.titleId = s.text("backend.titleId");
  relay.caFile = s.text("backend.caFile");
  // The relay takes mail only from a logged-in game: the start-up login's session.
  relay.session = [] {
    return RemoteConfigManager::mee ? RemoteConfigManager::mee->backend().session() : std::string();
  };
  relay.totalTimeout = timeout;
  relay.connectTimeout = std::min(relay.connectTimeout, timeout);
  return platform::makeMailService(config, relay, results);
}

platform::MailMessage reviewMessage(int stars, const std::string& message) {
  const std::string mailbox = platform::settings().text("mail.reviewMailbox");
  // Four stars give a subject ending in " Review : 4". Until a login has succeeded the id is empty
  // and the body starts with the line break.
  return {mailbox, mailbox, QlData::gameName() + " Review : " + std::to_string(stars),
          RemoteConfigManager::BackendUserID + "\n" + message};
}

}  // namespace services
