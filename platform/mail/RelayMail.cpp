// The relay's request and answer (platform/backend/PROTOCOL.md, "Review mail").
#include "platform/mail/RelayMail.h"

#include "engine/log/Log.h"
#include "platform/events/MainQueue.h"
#include "platform/net/JsonAnswer.h"

namespace platform {

namespace {
// The server's answers are small; anything bigger is not one of them.
constexpr std::size_t kMaxAnswerBytes = 16 * 1024;

bool oneLine(const std::string& text) {
  return text.find_first_of("\r\n") == std::string::npos;
}
}  // namespace

// web_ is built from config_, not from the moved-from parameter, so config_ must stay declared
// before web_ in the class.
RelayMail::RelayMail(RelayConfig config, MainQueue& results)
    : config_(std::move(config)),
      results_(results),
      web_(serviceLimits(config_.connectTimeout, config_.totalTimeout, kMaxAnswerBytes), &results) {
}

RelayMail::~RelayMail() = default;

void RelayMail::send(MailMessage message, Done done) {
  auto finish = [done](MailResult result) {
    if (!result.ok) engine::log::warning("mail not sent: " + result.error);
    if (done) done(result);
  };
  if (!oneLine(message.subject)) {
    results_.post([finish] { finish({false, "the subject holds a line break"}); });
    return;
  }
  const nlohmann::json body = {
      {"title_id", config_.titleId}, {"subject", message.subject}, {"body", message.body}};
  auto onDone = [this, finish](const WebRequest& answer) {
    MailResult result{answer.ok(), answer.error()};
    if (answer.ok() && answer.status() == 200) {
      // Sent only when the server says so in its own words: a page from a proxy or a captive
      // portal with status 200 is not a sent mail.
      std::string why;
      auto json = parseJsonAnswer(answer.body(), why);
      const bool said = json && json->is_object() &&
                        ((json->contains("sent") && (*json)["sent"] == true) ||
                         !textMember(*json, "stored").value_or("").empty());
      if (!said) result = {false, "the relay's answer does not say the mail was sent"};
    } else if (answer.ok()) {
      result = {false, "the relay answered with status " + std::to_string(answer.status())};
    } else {
      // The server's own words say more than a bare status.
      std::string why;
      if (auto json = parseJsonAnswer(answer.body(), why); json && json->is_object())
        if (auto it = json->find("error"); it != json->end() && it->is_object())
          if (auto text = textMember(*it, "message")) result.error += ": " + *text;
    }
    std::erase_if(inFlight_, [&](const WebRequestPtr& r) { return r.get() == &answer; });
    finish(result);
  };
  const std::string session = config_.session ? config_.session() : std::string();
  inFlight_.push_back(
      web_.send(jsonPost(config_.url, body, config_.caFile, session), std::move(onDone)));
}

}  // namespace platform
