// Mail submission over SMTP on a worker thread: STARTTLS required, the server's certificate
// checked, a login on every message, and the result posted to the main queue.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/mail/MailService.h"

namespace platform {

class MainQueue;

class SmtpMail : public MailService {
 public:
  // The queue must outlive this.
  SmtpMail(MailConfig config, MainQueue& results);
  // Stops the message being sent within about a second; ones not started are dropped and
  // their callbacks never run.
  ~SmtpMail() override;
  SmtpMail(const SmtpMail&) = delete;
  SmtpMail& operator=(const SmtpMail&) = delete;

  void send(MailMessage message, Done done = {}) override;

 private:
  struct Job {
    MailMessage message;
    Done done;
  };
  void run();
  MailResult deliver(const MailMessage& message);

  MailConfig config_;
  std::optional<std::string> password_;  // never logged; wiped when this goes
  std::string passwordError_;
  MainQueue& results_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::atomic<bool> stopping_{false};
  std::thread worker_;
};

}  // namespace platform
