// The delayed review mail through the review mailbox's service.
#include "services/MailHandler.h"

#include "engine/log/Log.h"
#include "services/RateManager.h"
#include "services/ReviewMail.h"

// Queues review texts and passes them on after a delay: SendMail stores the body and sets a
// one-second timer by method name, and SendMyMail takes the oldest body and hands it to the mail
// service, whose result is just logged.
void MailHandler::describe(engine::ClassBuilder& c) {
  c.method("SendMail", &MailHandler::SendMail);
  c.method("SendMyMail", &MailHandler::SendMyMail);
}

void MailHandler::awake() {
  mee = this;
}

void MailHandler::SendMail(std::string bodymsg) {
  waiting_.push_back(std::move(bodymsg));
  invoke("SendMyMail", 1.0f);
}

void MailHandler::SendMyMail() {
  if (waiting_.empty()) return;
  std::string body = std::move(waiting_.front());
  waiting_.pop_front();
  platform::MailService* mail = services::reviewMail();
  if (!mail) {
    engine::log::warning(
        "review mail not sent: no mail server or relay is configured (mail.smtpHost, "
        "mail.relayUrl)");
    return;
  }
  mail->send(services::reviewMessage(RateManager::RateCountt, body),
             [](const platform::MailResult& result) {
               // A failure was logged by the mail service already, with its reason.
               if (result.ok) engine::log::info("success");
             });
}
