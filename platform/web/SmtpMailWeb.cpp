// The browser build's mail: a page cannot open a mail connection, so a review is dropped with a
// warning and its sender hears a failure on the next frame, as it would from a dead server.
#include <utility>

#include "engine/log/Log.h"
#include "platform/events/MainQueue.h"
#include "platform/mail/SmtpMail.h"

namespace platform {

SmtpMail::SmtpMail(MailConfig config, MainQueue& results)
    : config_(std::move(config)), results_(results) {}

SmtpMail::~SmtpMail() = default;

void SmtpMail::send(MailMessage, Done done) {
  const std::string why = "the browser build cannot reach a mail server";
  engine::log::warning("mail not sent: " + why);
  if (done) results_.post([done = std::move(done), why] { done(MailResult{false, why}); });
}

}  // namespace platform
