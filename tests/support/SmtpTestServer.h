// A submission server for one test (tests/mail/smtp_server.py): STARTTLS and a login required,
// certificates from a private CA made for the test, and every accepted message kept as JSON.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/ServerProcess.h"

namespace testing_support {

class SmtpTestServer {
 public:
  // The one account the server knows; its password is the one given to the constructor.
  static constexpr const char* kUser = "reviews@fletch.test";

  // Serves from dir, making ca.pem, server.pem and server.key there first when they are
  // missing; messages go to dir/inbox, the server's log to dir/smtp.log. Without STARTTLS the
  // server offers plain text only (a client must refuse it).
  SmtpTestServer(std::filesystem::path dir, const std::string& password, bool starttls = true);

  bool ready() const { return server_ && server_->ready(); }
  int port() const { return server_ ? server_->port() : 0; }
  std::string log() const { return server_ ? server_->log() : why_; }
  std::filesystem::path caFile() const { return dir_ / "ca.pem"; }
  std::filesystem::path logFile() const { return dir_ / "smtp.log"; }
  // Accepted messages in order: mail_from, rcpt_tos, from, to, subject, body (line ends as
  // sent), raw.
  std::vector<nlohmann::json> inbox() const;

 private:
  std::filesystem::path dir_;
  std::string why_;
  std::unique_ptr<ServerProcess> server_;
};

// A received body as it was written, before the wire's CRLF line ends.
std::string withoutCrlf(std::string text);

}  // namespace testing_support
