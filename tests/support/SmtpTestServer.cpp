// Starting tests/mail/smtp_server.py with the system interpreter, and reading what it kept.
#include "tests/support/SmtpTestServer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace testing_support {

// Makes the certificates if ca.pem is missing, starts the server and blocks until it is ready or
// start-up has failed. If the certificates fail, server_ stays null and log() returns why_
// instead. inbox() and withoutCrlf() then turn what the server stored into values a test can
// compare.
SmtpTestServer::SmtpTestServer(std::filesystem::path dir, const std::string& password,
                               bool starttls)
    : dir_(std::move(dir)) {
  if (!std::filesystem::exists(caFile()) && !makeTestCertificates(dir_, why_)) return;
  std::filesystem::create_directories(dir_ / "inbox");
  // The server reads the password it expects from its environment, never from its arguments.
  ::setenv("TEST_SMTP_PASSWORD", password.c_str(), 1);
  std::vector<std::string> argv = {
      kSystemPython, std::string(FLETCH_TEST_SOURCE_DIR) + "/tests/mail/smtp_server.py",
      "--cert",      (dir_ / "server.pem").string(),
      "--key",       (dir_ / "server.key").string(),
      "--user",      kUser,
      "--out",       (dir_ / "inbox").string()};
  if (!starttls) argv.push_back("--no-starttls");
  // The child gets its environment at the spawn, so the password has to be set before this.
  server_ =
      std::make_unique<ServerProcess>(std::move(argv), "smtp-test-server listening on ", logFile());
}

std::vector<nlohmann::json> SmtpTestServer::inbox() const {
  std::vector<nlohmann::json> out;
  // Reads 001.json, 002.json and so on up to the first number missing, so an empty inbox gives an
  // empty list.
  for (int i = 1;; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.json", i);
    std::ifstream in(dir_ / "inbox" / name);
    if (!in) return out;
    out.push_back(nlohmann::json::parse(in));
  }
}

std::string withoutCrlf(std::string text) {
  // Drops the CR and keeps the LF: "a\r\nb" becomes "a\nb", while a CR with no LF after it stays.
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

}  // namespace testing_support
