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
// An SMTP service from the settings (mail.*), or nothing when mail.smtpHost is empty.
std::unique_ptr<platform::MailService> reviewMailFromSettings(platform::MainQueue& results);

// From and To the review mailbox; subject the game's name + " Review : " + stars; body the
// backend player id + "\n" + the message.
platform::MailMessage reviewMessage(int stars, const std::string& message);

}  // namespace services
