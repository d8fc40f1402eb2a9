// The review mailbox: the mail service the rating prompt sends through, and the message it
// sends. Set up from the settings; with no mail server configured nothing is sent.
#pragma once

#include <memory>
#include <string>

#include "platform/mail/MailService.h"

namespace platform {
class MainQueue;
}

namespace services {

// Nothing when no mail server is configured.
platform::MailService* reviewMail();
void setReviewMail(std::unique_ptr<platform::MailService> mail);
// The review mail service of the settings: SMTP (mail.smtp*) where the build speaks it, else
// the backend's relay (mail.relayUrl); nothing when neither is configured.
std::unique_ptr<platform::MailService> reviewMailFromSettings(platform::MainQueue& results);

// From and To the review mailbox; subject the game's name + " Review : " + stars; body the
// backend player id + "\n" + the message.
platform::MailMessage reviewMessage(int stars, const std::string& message);

}  // namespace services
