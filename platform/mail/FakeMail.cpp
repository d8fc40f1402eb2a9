// Recording happens at once; the answer waits for the next pump, as with a real server.
#include "platform/mail/FakeMail.h"

#include "platform/events/MainQueue.h"

namespace platform {

void FakeMail::send(MailMessage message, Done done) {
  sent.push_back(std::move(message));
  MailResult result{!failWith.has_value(), failWith.value_or("")};
  results_.post([result, done = std::move(done)] {
    if (done) done(result);
  });
}

}  // namespace platform
