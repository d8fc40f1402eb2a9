// The browser build's mail: a page cannot open a mail connection, so a review goes to the
// backend's mail endpoint when the settings name one, and is otherwise not made at all.
#include <utility>

#include "engine/log/Log.h"
#include "platform/events/MainQueue.h"
#include "platform/mail/RelayMail.h"
#include "platform/mail/SmtpMail.h"

namespace platform {

SmtpMail::SmtpMail(MailConfig config, MainQueue& results)
    : config_(std::move(config)), results_(results) {}

SmtpMail::~SmtpMail() = default;

// Nothing in the page makes one (see makeMailService); should anything, it fails like a dead
// server would, on the next frame.
void SmtpMail::send(MailMessage, Done done) {
  const std::string why = "the browser build cannot reach a mail server";
  engine::log::warning("mail not sent: " + why);
  if (done) results_.post([done = std::move(done), why] { done(MailResult{false, why}); });
}

std::unique_ptr<MailService> makeMailService(const MailConfig&, const RelayConfig& relay,
                                             MainQueue& results) {
  if (relay.url.empty()) return nullptr;
  return std::make_unique<RelayMail>(relay, results);
}

}  // namespace platform
