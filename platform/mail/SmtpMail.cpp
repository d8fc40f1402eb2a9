// One connection per message (never reused: a reused connection is where STARTTLS has had its
// flaws), the password read just before the login and wiped after, and no line of the session
// ever logged.
#include "platform/mail/SmtpMail.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/log/Log.h"
#include "platform/events/MainQueue.h"
#include "platform/mail/MailPassword.h"
#include "platform/mail/MailText.h"
#include "platform/mail/RelayMail.h"
#include "platform/net/CurlTrust.h"
#include "platform/net/TrustFile.h"

namespace platform {
namespace {

// Delivers queued mail one message at a time on a worker thread through libcurl. send() adds a job
// under the mutex and wakes run(), which takes it out and calls deliver() with the lock released,
// then posts the outcome and the caller's callback to the main queue. stopping_ is read by the
// wait, the loop and curl's progress callback, so setting it ends an idle wait as well as a
// running transfer. makeMailService() chooses between this service and the relay by which of the
// two is configured.
struct EasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Read position in a message text owned by deliver(); the text must stay alive and unchanged until
// the transfer ends.
struct Upload {
  const std::string* text;
  std::size_t sent = 0;
};

// Curl asks at least once a second; a game that quits does not wait for a slow server.
int keepGoing(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A nonzero return makes curl abort the transfer, and curl_easy_perform() then returns an error.
  return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto& upload = *static_cast<Upload*>(user);
  // Returning 0 once the text is used up is what tells curl the upload is complete. With a
  // 16384-byte buffer and a 20000-byte text the calls return 16384, 3616 and 0.
  const std::size_t n = std::min(size * count, upload.text->size() - upload.sent);
  std::memcpy(buffer, upload.text->data() + upload.sent, n);
  upload.sent += n;
  return n;
}

// The password leaves memory on every way out of a send.
struct Wiped {
  std::string& secret;
  ~Wiped() {
    // Writes through a volatile pointer may not be optimised away, as a plain fill of a string
    // about to be dropped could be. The clear comes last because the loop needs the old size.
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
  }
};

// A server may echo what it was sent; the password must not leave through an error text.
std::string scrubbed(std::string text, const std::string& secret) {
  // An empty string is found at position 0 of every text, so the loop below would never end.
  if (secret.empty()) return text;
  for (std::size_t at; (at = text.find(secret)) != std::string::npos;)
    text.replace(at, secret.size(), "***");
  return text;
}

// The host is pasted into a URL, so characters with a meaning there, such as ':', '/', '@' and
// spaces, are refused. "mail.example.org" passes, "mail.example.org:25" does not.
bool plainHost(const std::string& host) {
  return !host.empty() && host.size() <= 253 &&
         host.find_first_not_of(
             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
             std::string::npos;
}

}  // namespace

SmtpMail::SmtpMail(MailConfig config, MainQueue& results)
    : config_(std::move(config)), results_(results) {
  // Read once, here on the main thread before the worker starts, and then gone from the
  // environment: no child process inherits it and no later reader finds it there.
  password_ = readMailPassword(config_.passwordFile, passwordError_);
  dropSecretsFromEnvironment();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  worker_ = std::thread([this] { run(); });
}

SmtpMail::~SmtpMail() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  worker_.join();
  curl_global_cleanup();
  if (password_) std::fill(password_->begin(), password_->end(), '\0');
}

void SmtpMail::send(MailMessage message, Done done) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(message), std::move(done)});
  }
  wake_.notify_all();
}

void SmtpMail::run() {
  while (true) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs without the lock, so send() never waits for the network.
    MailResult result = deliver(job.message);
    // A message that finishes during shutdown is not reported: nothing is posted once stopping_ is
    // set.
    if (stopping_) return;
    results_.post([result = std::move(result), done = std::move(job.done)] {
      if (!result.ok) engine::log::warning("mail not sent: " + result.error);
      if (done) done(result);
    });
  }
}

MailResult SmtpMail::deliver(const MailMessage& message) {
  MailResult result;
  std::string error;
  const auto text = buildMailText(message, std::chrono::system_clock::now(), error);
  if (!text) {
    result.error = error;
    return result;
  }
  if (!plainHost(config_.host) || config_.port <= 0 || config_.port > 65535) {
    result.error = "the mail server must be a host name and a port";
    return result;
  }
  std::optional<std::string> password = password_;
  if (!password) {
    result.error = passwordError_;
    return result;
  }
  const Wiped wiped{*password};

  std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
  std::unique_ptr<curl_slist, ListCleanup> recipients(
      curl_slist_append(nullptr, ("<" + message.to + ">").c_str()));
  if (!easy || !recipients) {
    result.error = "could not set up the mail transfer";
    return result;
  }
  CURL* e = easy.get();
  const std::string url = "smtp://" + config_.host + ":" + std::to_string(config_.port);
  const std::string from = "<" + message.from + ">";
  Upload upload{&*text};
  char errorText[CURL_ERROR_SIZE] = {};
  // Read here, not by the TLS library inside the transfer, where a pipe would stall it.
  std::string trust;
  if (!config_.caFile.empty()) {
    auto pem = readTrustFile(config_.caFile, error);
    if (!pem) {
      result.error = error;
      return result;
    }
    trust = std::move(*pem);
  }
  const CURLcode codes[] = {
      curl_easy_setopt(e, CURLOPT_URL, url.c_str()),
      curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "smtp"),
      // Refuse to go on in the clear: no STARTTLS, no mail.
      curl_easy_setopt(e, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL)),
      curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L),
      curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L),
      trust.empty() ? CURLE_OK : setTrust(e, trust),
      curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L),
      curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L),
      curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>(config_.connectTimeout.count())),
      curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(config_.totalTimeout.count())),
      curl_easy_setopt(e, CURLOPT_USERNAME, config_.user.c_str()),
      curl_easy_setopt(e, CURLOPT_PASSWORD, password->c_str()),
      curl_easy_setopt(e, CURLOPT_MAIL_FROM, from.c_str()),
      curl_easy_setopt(e, CURLOPT_MAIL_RCPT, recipients.get()),
      curl_easy_setopt(e, CURLOPT_UPLOAD, 1L),
      curl_easy_setopt(e, CURLOPT_READFUNCTION, &readUpload),
      curl_easy_setopt(e, CURLOPT_READDATA, &upload),
      curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText),
      curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L),
      curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &keepGoing),
      curl_easy_setopt(e, CURLOPT_XFERINFODATA, &stopping_),
  };
  for (CURLcode code : codes) {
    if (code != CURLE_OK) {
      result.error = std::string("could not set up the mail transfer: ") + curl_easy_strerror(code);
      return result;
    }
  }
  const CURLcode code = curl_easy_perform(e);
  if (code == CURLE_OK) {
    result.ok = true;
    return result;
  }
  result.error = curl_easy_strerror(code);
  if (errorText[0] != '\0') result.error += std::string(": ") + errorText;
  result.error = scrubbed(result.error, *password);
  return result;
}

}  // namespace platform

namespace platform {

// SMTP wins when both are configured. With neither, the result is null and the caller has to cope
// without a mail service.
std::unique_ptr<MailService> makeMailService(const MailConfig& smtp, const RelayConfig& relay,
                                             MainQueue& results) {
  if (!smtp.host.empty()) return std::make_unique<SmtpMail>(smtp, results);
  if (!relay.url.empty()) return std::make_unique<RelayMail>(relay, results);
  return nullptr;
}

}  // namespace platform
