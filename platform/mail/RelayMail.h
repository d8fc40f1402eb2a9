// Review mail through the backend's mail endpoint, for a build that cannot open a mail
// connection itself (the browser): one JSON POST per message, the answer on the main thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/mail/MailService.h"
#include "platform/net/WebDownload.h"

namespace platform {

struct RelayConfig {
  std::string url;      // the endpoint, e.g. https://backend.example/mail/review
  std::string titleId;  // the game's title at the backend
  std::string caFile;   // extra trust for a private server (the desktop build only)
  // The backend login's session, asked at each send: the server takes mail only from a
  // logged-in game. Never logged.
  std::function<std::string()> session;
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::milliseconds totalTimeout{30'000};
};

class RelayMail : public MailService {
 public:
  // The queue must outlive this.
  RelayMail(RelayConfig config, MainQueue& results);
  // Cancels what is in flight; those callbacks never run.
  ~RelayMail() override;

  // The server decides sender and recipient (its own review mailbox): only the subject and
  // the body travel. A subject with a line break is refused before anything is sent.
  void send(MailMessage message, Done done = {}) override;

 private:
  RelayConfig config_;
  MainQueue& results_;
  WebDownloader web_;
  std::vector<WebRequestPtr> inFlight_;  // kept until answered: dropping one cancels it
};

// The review mail service a build can use: SMTP where the build speaks it and a server is
// named, else the relay where one is named; nothing when neither is configured.
std::unique_ptr<MailService> makeMailService(const MailConfig& smtp, const RelayConfig& relay,
                                             MainQueue& results);

}  // namespace platform
