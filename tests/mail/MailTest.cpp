// Review mail through a real submission server (aiosmtpd with STARTTLS and a login, a CA made
// by the test): what arrives, what is refused, and that the password shows up nowhere.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "engine/log/Log.h"
#include "platform/events/MainQueue.h"
#include "platform/mail/MailPassword.h"
#include "platform/mail/RelayMail.h"
#include "platform/mail/SmtpMail.h"
#include "platform/net/JsonAnswer.h"
#include "platform/net/WebDownload.h"
#include "tests/support/DevBackend.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/TempDir.h"

using namespace platform;
using namespace std::chrono_literals;
using testing_support::pumpUntil;
using testing_support::TempDir;

namespace {

// The arrival checks compare sender and recipient with this constant while review() spells the
// address out as a literal, so changing one means changing the other.
constexpr const char* kUser = testing_support::SmtpTestServer::kUser;
// The same text is the login the server expects and the needle expectPasswordNowhere searches for,
// so it has to be something that would not turn up in a log by chance.
constexpr const char* kPassword = "c0rrect-h0rse-7731";

// Fixture that holds the queue, the log capture and the mail server. Services post their results
// to the queue from elsewhere, and a callback runs when the test's own thread pumps it, which
// sendAndWait does. The tests build the services as locals, so these are destroyed before the
// queue and the other members they rely on.
class MailTest : public ::testing::Test {
 protected:
  // Making an SmtpMail removes the password from the environment, so each test has to start by
  // putting it back.
  void SetUp() override {
    engine::log::setConsole(engine::log::Console::Off);
    ::setenv(kSmtpPasswordVariable, kPassword, 1);
  }

  // The old server is destroyed before the new one is made, because both work in the same
  // directory. A failed ASSERT here leaves this helper but not the test that called it.
  void startServer(bool starttls = true) {
    server.reset();
    server = std::make_unique<testing_support::SmtpTestServer>(dir.path(), kPassword, starttls);
    ASSERT_TRUE(server->ready()) << server->log();
  }

  // Reads the port and CA file from the running server, so startServer has to come first. The
  // password is left out on purpose: SmtpMail then takes it from the environment set in SetUp.
  MailConfig config() const {
    MailConfig c;
    c.host = "localhost";
    c.port = server->port();
    c.user = kUser;
    c.caFile = server->caFile().string();
    c.totalTimeout = 10s;
    return c;
  }

  // Turns the asynchronous send into a blocking call by pumping the queue until the callback has
  // stored a result. The 30 s wait is longer than the 10 s limit in config(), so a stalled mail
  // ends with the service's own timeout error and not with this wait running out.
  MailResult sendAndWait(MailService& mail, MailMessage message) {
    std::optional<MailResult> result;
    std::thread::id thread;
    mail.send(std::move(message), [&](const MailResult& r) {
      result = r;
      thread = std::this_thread::get_id();
    });
    EXPECT_TRUE(pumpUntil(
        queue, [&] { return result.has_value(); }, 30s));
    // Callbacks have to run on the thread that pumps the queue, not on a worker. If the callback
    // never ran, the id is still the default one and this fails too.
    EXPECT_EQ(thread, std::this_thread::get_id());
    // A missing answer becomes an ordinary failed result, so callers can read ok and error without
    // checking for an empty optional.
    return result.value_or(MailResult{false, "never answered"});
  }

  std::vector<nlohmann::json> received() const { return server->inbox(); }

  // The relay takes mail only from a logged-in game: a session of the backend's own login.
  std::string loginSession(const testing_support::DevBackend& backend) {
    // Shares the fixture's queue, so the login answer arrives through the same pumping as mail
    // results do.
    WebDownloader web(serviceLimits(10s, 10s, 16 * 1024), &queue);
    const nlohmann::json body = {{"title_id", testing_support::DevBackend::kTitleId},
                                 {"custom_id", "a-mail-test"},
                                 {"create_account", true}};
    std::string session;
    bool done = false;
    WebRequestPtr call =
        web.send(jsonPost(backend.url() + "/login", body, backend.caFile().string()),
                 [&](const WebRequest& answer) {
                   // A body that is not a JSON object leaves the session empty, yet done is still
                   // set. The wait then ends at once and the check below fails with the backend's
                   // log, instead of a timeout that explains nothing.
                   std::string why;
                   if (auto json = parseJsonAnswer(answer.body(), why); json && json->is_object())
                     session = textMember(*json, "session").value_or("");
                   done = true;
                 });
    EXPECT_TRUE(pumpUntil(queue, [&] { return done; }));
    EXPECT_FALSE(session.empty()) << backend.log();
    return session;
  }

  // Every line the game logged and everything the server wrote.
  void expectPasswordNowhere() {
    // The server's log file is read as well, so this has to run before the server is reset.
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find(kPassword), std::string::npos);
    std::ifstream serverLog(server->logFile());
    const std::string text{std::istreambuf_iterator<char>(serverLog), {}};
    EXPECT_EQ(text.find(kPassword), std::string::npos);
  }

  static MailMessage review(std::string subject, std::string body) {
    return {"reviews@fletch.test", "reviews@fletch.test", std::move(subject), std::move(body)};
  }

  // Declared first and so destroyed last: the server, which works in this directory, is gone
  // before the directory is.
  TempDir dir;
  MainQueue queue;
  engine::log::Capture log;
  std::unique_ptr<testing_support::SmtpTestServer> server;
};

TEST_F(MailTest, ReviewsArriveWithTheirExactSubjectAndBody) {
  startServer();
  SmtpMail mail(config(), queue);
  // SMTP limits a line to 998 characters plus its line end, so a 1500 character line arrives
  // unchanged only if the body is encoded for transport.
  const std::string longLine(1500, 'x');
  // Each message holds something that transport could alter: spaces before a line break, an empty
  // first line, a leading dot (which SMTP doubles on the wire), an overlong line, and accented
  // letters in the body or in the subject.
  const MailMessage messages[] = {
      review("Fletch Review : 5", "8EB601A8751A84FF\nNo Issues \n Rated stars : 5"),
      review("Fletch Review : 2", "\n.a line that starts with a dot\nTrès bien, mais " + longLine +
                                      " \n Rated stars : 2"),
      review("Flèche Review : 3", "P\nok \n Rated stars : 3"),
  };
  for (const MailMessage& m : messages) {
    const MailResult result = sendAndWait(mail, m);
    EXPECT_TRUE(result.ok) << result.error;
  }
  const auto mails = received();
  // Has to stop the test on a mismatch, since the loop uses the same index for both lists.
  ASSERT_EQ(mails.size(), std::size(messages));
  for (std::size_t i = 0; i < mails.size(); ++i) {
    SCOPED_TRACE(i);
    std::string crlf;
    // Mail lines end in CRLF, so the expected body has each bare line feed widened: "P\nok" is
    // compared as "P\r\nok". Nothing else is normalised, so a lost trailing space would show.
    for (char c : messages[i].body) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(mails[i]["subject"], messages[i].subject);
    EXPECT_EQ(mails[i]["body"], crlf);
    EXPECT_EQ(mails[i]["from"], kUser);
    EXPECT_EQ(mails[i]["to"], kUser);
    EXPECT_EQ(mails[i]["mail_from"], kUser);
    EXPECT_EQ(mails[i]["rcpt_tos"], nlohmann::json::array({kUser}));
  }
  expectPasswordNowhere();
}

TEST_F(MailTest, AnUntrustedServerAWrongPasswordOrNoStarttlsSendNothing) {
  // Holds a second CA that did not sign the server's certificate, so trusting it must make the TLS
  // handshake fail.
  TempDir strangers;
  std::string why;
  ASSERT_TRUE(testing_support::makeTestCertificates(strangers.path(), why)) << why;
  // One way for a send to fail, with a piece of the error text that shows it failed for that
  // reason and not for another.
  struct Case {
    const char* name;
    bool starttls;
    std::string caFile;  // "" keeps the test CA
    const char* password;
    const char* error;
  };
  const Case cases[] = {
      {"unknown CA", true, (strangers.path() / "ca.pem").string(), kPassword, "certificate"},
      {"system store only", true, "-", kPassword, "certificate"},
      {"wrong password", true, "", "not-the-password", "Login denied"},
      {"no STARTTLS offered", false, "", kPassword, "SSL level"},
      // Read before connecting: a pipe would stall the worker inside the TLS library.
      {"a pipe for trust", true, (strangers.path() / "pipe.pem").string(), kPassword,
       "is a named pipe"},
      {"a device for trust", true, "/dev/zero", kPassword, "is a device"},
  };
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang. The row
  // passes only if the file's type is checked first.
  ASSERT_EQ(::mkfifo((strangers.path() / "pipe.pem").c_str(), 0600), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // STARTTLS is chosen when the server is made, so each row needs a new one.
    startServer(c.starttls);
    ::setenv(kSmtpPasswordVariable, c.password, 1);
    MailConfig cfg = config();
    // The mark "-" clears the path, so that the test CA is not named and the server's certificate
    // has to be refused.
    if (!c.caFile.empty()) cfg.caFile = c.caFile == "-" ? "" : c.caFile;
    SmtpMail mail(cfg, queue);
    const MailResult result = sendAndWait(mail, review("Fletch Review : 4", "P\nNo Issues"));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, "mail not sent: " + result.error));
    EXPECT_TRUE(received().empty());
    // Looks for the password this row used, because expectPasswordNowhere knows just the correct
    // one and would miss "not-the-password".
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find(c.password), std::string::npos);
    expectPasswordNowhere();
    // Comes last in the row, since the inbox and log checks above still need the server.
    server.reset();
  }
}

TEST_F(MailTest, AServerThatNeverGreetsTimesOutAndDoesNotHoldUpQuitting) {
  // Accepts the connection and then says nothing, as a stalled mail server would.
  testing_support::HttpTestServer silent;
  // Filled in by hand because config() reads from the SMTP server, which this test does not start.
  MailConfig cfg;
  cfg.host = "127.0.0.1";
  cfg.port = silent.port();
  cfg.user = kUser;
  cfg.totalTimeout = 500ms;
  {
    SmtpMail mail(cfg, queue);
    // Read once as the service is made, and gone from the environment from then on.
    EXPECT_EQ(std::getenv(kSmtpPasswordVariable), nullptr);
    const MailResult result = sendAndWait(mail, review("Fletch Review : 5", "P\nNo Issues"));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("Timeout"), std::string::npos) << result.error;
  }
  // Much longer than the 10 s bound checked below: if the destructor waited for the transfer to
  // time out, the test would take about 60 s and fail. The password is set again because the first
  // service removed it from the environment.
  cfg.totalTimeout = 60s;
  ::setenv(kSmtpPasswordVariable, kPassword, 1);
  const auto start = std::chrono::steady_clock::now();
  {
    SmtpMail mail(cfg, queue);
    mail.send(review("Fletch Review : 5", "P\nNo Issues"), [](const MailResult&) {
      ADD_FAILURE() << "no result after the mail service is gone";
    });
    // Gives the worker time to connect and start waiting for the greeting, so that the service is
    // destroyed in the middle of a transfer.
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  // A result posted late would sit in the queue unnoticed. Pumping once more after a short wait
  // would run its callback, which fails the test.
  std::this_thread::sleep_for(100ms);
  queue.pump();
}

TEST_F(MailTest, HeaderFieldsWithLineBreaksAreRefusedBeforeConnecting) {
  startServer();
  SmtpMail mail(config(), queue);
  // Covers a CRLF and a lone line feed in the subject, then a CRLF in the sender and in the
  // recipient. The last message has no line break and must be refused because its sender is not an
  // address.
  const MailMessage bad[] = {
      review("Fletch Review : 5\r\nBcc: victim@example.com", "P\nbody"),
      review("Fletch Review : 5\nX-Injected: 1", "P\nbody"),
      {"reviews@fletch.test\r\nBcc: victim@example.com", kUser, "s", "b"},
      {kUser, "victim@example.com>\r\nRCPT TO:<other@example.com", "s", "b"},
      {"not an address", kUser, "s", "b"},
  };
  for (const MailMessage& m : bad) {
    SCOPED_TRACE(m.subject + " / " + m.from + " / " + m.to);
    const MailResult result = sendAndWait(mail, m);
    EXPECT_FALSE(result.ok);
  }
  EXPECT_TRUE(received().empty());
}

TEST_F(MailTest, PasswordComesFromTheEnvironmentOrAnOwnerOnlyFile) {
  const auto file = dir.path() / "smtp-password";
  // The line feed belongs to the file and not to the password: the rows below expect
  // "from-the-file" without it.
  std::ofstream(file) << "from-the-file\n";
  const auto pipe = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto link = dir.path() / "link";
  // Points at the valid password file, so a refusal can only be about the link itself.
  std::filesystem::create_symlink(file, link);
  // The mode is applied to the regular password file whatever path the row names, so it matters
  // just for the rows that read that file.
  struct Case {
    const char* env;  // nullptr: unset
    std::string file;
    mode_t mode;
    std::optional<std::string> password;
    const char* error;
  };
  // The first row shows the environment winning over a readable file. Modes 0640 and 0604 each add
  // a single read bit, for the group and for others, and either one is enough for a refusal.
  const Case cases[] = {
      {"from-the-env", file.string(), 0600, "from-the-env", ""},
      {nullptr, file.string(), 0600, "from-the-file", ""},
      {"", file.string(), 0400, "from-the-file", ""},
      {nullptr, file.string(), 0640, std::nullopt, "readable by its owner alone (chmod 600)"},
      {nullptr, file.string(), 0604, std::nullopt, "readable by its owner alone (chmod 600)"},
      {nullptr, (dir.path() / "missing").string(), 0600, std::nullopt, "cannot be opened"},
      {nullptr, pipe.string(), 0600, std::nullopt, "is a named pipe"},
      {nullptr, link.string(), 0600, std::nullopt, "is a symbolic link"},
      {nullptr, "/dev/zero", 0600, std::nullopt, "is a device"},
      {nullptr, dir.path().string(), 0600, std::nullopt, "is a directory"},
      {nullptr, "", 0600, std::nullopt, "set FLETCH_SMTP_PASSWORD or name a password file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.env ? c.env : "(unset)") + " " + c.file);
    // Set or cleared afresh for each row, so that no value left from the row before can answer for
    // the file.
    if (c.env) {
      ::setenv(kSmtpPasswordVariable, c.env, 1);
    } else {
      ::unsetenv(kSmtpPasswordVariable);
    }
    ::chmod(file.c_str(), c.mode);
    std::string error;
    EXPECT_EQ(readMailPassword(c.file, error), c.password);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // An error may name the file and its problem but must not quote what is in it.
    EXPECT_EQ(error.find("from-the-file"), std::string::npos);
  }

  // The whole way: a mail sent with the password only in the file.
  ::unsetenv(kSmtpPasswordVariable);
  // The last row left the mode at 0600, so the file can be opened for writing again.
  std::ofstream(file, std::ios::trunc) << kPassword << "\n";
  ::chmod(file.c_str(), 0600);
  startServer();
  MailConfig cfg = config();
  cfg.passwordFile = file.string();
  SmtpMail mail(cfg, queue);
  const MailResult result = sendAndWait(mail, review("Fletch Review : 5", "P\nNo Issues"));
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(received().size(), 1u);
  expectPasswordNowhere();
}

// The browser build's way: the review mail posted to the backend, which keeps it or relays it
// over SMTP with STARTTLS. Sender and recipient are always the server's own review mailbox.
TEST_F(MailTest, TheBackendKeepsOrRelaysAReviewMailExactly) {
  startServer();
  const MailMessage sent = review("Flèche Review : 2", "P\ntoo hard \n.dot\n Rated stars : 2");
  const std::string kept = (dir.path() / "kept").string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool relays;
  };
  // The relaying row needs the SMTP server's port and CA file, so startServer has to run before
  // this table is built.
  const Case cases[] = {
      {"kept", {"--review-mailbox", kUser, "--mail-dir", kept}, false},
      {"relayed",
       {"--review-mailbox", kUser, "--smtp-host", "localhost", "--smtp-port",
        std::to_string(server->port()), "--smtp-ca", server->caFile().string()},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::DevBackend backend("{}", c.args);
    ASSERT_TRUE(backend.ready()) << backend.log();
    const std::string session = loginSession(backend);
    RelayConfig relay;
    relay.url = backend.url() + "/mail/review";
    relay.titleId = testing_support::DevBackend::kTitleId;
    relay.caFile = backend.caFile().string();
    relay.session = [session] { return session; };
    RelayMail mail(relay, queue);
    // A sender or recipient of the game's own choosing never reaches the server.
    MailMessage asked = sent;
    // Differs from what the checks below expect: the mail that arrives must still be addressed to
    // kUser.
    asked.to = "someone.else@example.com";
    const MailResult result = sendAndWait(mail, asked);
    ASSERT_TRUE(result.ok) << result.error << "\n" << backend.log();
    nlohmann::json got;
    if (c.relays) {
      const auto mails = received();
      // The SMTP server runs through both rows, so a count of one also shows that the "kept" row
      // sent nothing to it; otherwise there would be two.
      ASSERT_EQ(mails.size(), 1u);
      got = mails[0];
      EXPECT_EQ(got["rcpt_tos"], nlohmann::json::array({kUser}));
    } else {
      // Just one row stores mail in this directory, and it sends a single mail, hence the first
      // number.
      std::ifstream in(std::filesystem::path(kept) / "001.json");
      ASSERT_TRUE(in) << backend.log();
      got = nlohmann::json::parse(in);
    }
    EXPECT_EQ(got["subject"], sent.subject);
    // Line ends are brought back to bare line feeds before comparing, so one expected body serves
    // both the stored and the relayed mail.
    EXPECT_EQ(testing_support::withoutCrlf(got["body"].get<std::string>()), sent.body);
    EXPECT_EQ(got["from"], kUser);
    EXPECT_EQ(got["to"], kUser);
    // The backend writes a log of its own, which expectPasswordNowhere does not read.
    std::ifstream backendLog(backend.dir() / "server.log");
    const std::string text{std::istreambuf_iterator<char>(backendLog), {}};
    EXPECT_EQ(text.find(kPassword), std::string::npos);
  }
  expectPasswordNowhere();
}

TEST_F(MailTest, ABackendThatTakesNoMailOrAnotherTitleRefusesIt) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* title;
    bool loggedIn;
    const char* error;
  };
  const std::vector<std::string> takesMail = {"--review-mailbox", kUser, "--mail-dir",
                                              (dir.path() / "k").string()};
  // Each row gets one thing wrong and the rest right, so the expected error points to a single
  // check in the backend. No SMTP server is started, so expectPasswordNowhere, which reads its
  // log, cannot be used here.
  const Case cases[] = {
      {"no mailbox", {}, testing_support::DevBackend::kTitleId, true, "takes no mail"},
      {"another title", takesMail, "OTHER", true, "unknown title"},
      {"not logged in", takesMail, testing_support::DevBackend::kTitleId, false, "log in first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::DevBackend backend("{}", c.args);
    ASSERT_TRUE(backend.ready()) << backend.log();
    const std::string session = c.loggedIn ? loginSession(backend) : std::string();
    RelayConfig relay;
    relay.url = backend.url() + "/mail/review";
    relay.titleId = c.title;
    relay.caFile = backend.caFile().string();
    relay.session = [session] { return session; };
    RelayMail mail(relay, queue);
    const MailResult result = sendAndWait(mail, review("Fletch Review : 4", "P\nNo Issues"));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, "mail not sent: "));
  }
}

}  // namespace

namespace {

// Only the protocol's own words count as sent: a relay (or something in front of it) that
// answers 200 with a page or other JSON has not taken the mail.
TEST_F(MailTest, ARelayAnswerCountsAsSentOnlyWhenItSaysSo) {
  struct Case {
    const char* name;
    testing_support::HttpResponse answer;
    bool sent;
  };
  const auto json = [](int status, const char* body) {
    testing_support::HttpResponse r = testing_support::HttpResponse::text(status, body);
    r.headers = {{"Content-Type", "application/json"}};
    return r;
  };
  // The 202 row carries the same body as the first row and still does not count as sent, so the
  // status and the body both have to match.
  const Case cases[] = {
      {"sent", json(200, R"({"sent": true})"), true},
      {"stored", json(200, R"({"stored": "001.json"})"), true},
      {"an HTML page", testing_support::HttpResponse::text(200, "<html>Welcome</html>"), false},
      {"other JSON", json(200, R"({"ok": true})"), false},
      {"sent false", json(200, R"({"sent": false, "stored": ""})"), false},
      {"accepted for later", json(202, R"({"sent": true})"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the RelayMail, so the service is destroyed while the server it talks to
    // still exists.
    testing_support::HttpTestServer relayServer;
    relayServer.route("/mail/review",
                      [&c](const testing_support::HttpRequest&) { return c.answer; });
    RelayConfig relay;
    relay.url = relayServer.url("/mail/review");
    relay.titleId = "T35T";
    relay.session = [] { return std::string("session-secret"); };
    RelayMail mail(relay, queue);
    // Without this, a warning from an earlier row would be counted again and the exact count of 0
    // or 1 below would not hold.
    log.clear();
    const MailResult result = sendAndWait(mail, review("Fletch Review : 4", "P\nNo Issues"));
    EXPECT_EQ(result.ok, c.sent) << result.error;
    EXPECT_EQ(log.count("mail not sent"), c.sent ? 0 : 1) << log.dump();
    const auto requests = relayServer.requests();
    // Exactly one request also means that a refused answer does not lead to a second attempt,
    // which could deliver the same review twice.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("authorization"), "Bearer session-secret");
    for (const auto& line : log.lines())
      EXPECT_EQ(line.text.find("session-secret"), std::string::npos);
  }
}

}  // namespace
