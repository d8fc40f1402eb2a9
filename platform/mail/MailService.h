// What the game asks of mail: send one plain-text message, later, and hear whether it went.
// The answer always arrives on the main thread; no caller waits for the server.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace platform {

struct MailMessage {
  std::string from;     // a bare address, user@host
  std::string to;       // one bare address
  std::string subject;  // one line
  std::string body;     // any text; line ends become CRLF on the wire
};

struct MailResult {
  bool ok = false;
  std::string error;  // why it was not sent; never holds the password
};

// Filled by the game from its settings. The password is not here: it comes only from the
// environment or an owner-only file (see MailPassword.h).
struct MailConfig {
  std::string host;
  int port = 587;
  std::string user;
  std::string caFile;        // extra trust for a private server or a test CA
  std::string passwordFile;  // read when FLETCH_SMTP_PASSWORD is not set
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::milliseconds totalTimeout{30'000};
};

class MailService {
 public:
  using Done = std::function<void(const MailResult&)>;
  virtual ~MailService() = default;
  virtual void send(MailMessage message, Done done = {}) = 0;
};

}  // namespace platform
