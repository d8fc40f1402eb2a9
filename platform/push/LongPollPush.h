// The push service on desktop: the device registers with the push server and keeps one
// long-poll open on the web worker; what it brings is handed to the game on the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/WebDownload.h"
#include "platform/push/PushBase.h"
#include "platform/push/RetryDelay.h"

namespace platform {

class MainQueue;

// Filled by the game from its settings and its device id.
struct PushConfig {
  std::string serverUrl;  // http(s) address the paths of PROTOCOL.md are appended to
  std::string deviceId;
  std::string caFile;  // extra trust for a private deployment or a test CA
  std::chrono::milliseconds connectTimeout{5'000};
  std::chrono::milliseconds requestTimeout{10'000};  // registration and posting
  std::chrono::milliseconds pollWait{25'000};        // how long the server may hold a poll
  std::chrono::milliseconds retryAfter{5'000};       // pause after a failed call
  std::chrono::milliseconds retryCeiling{120'000};   // the pause doubles up to this
  std::size_t maxAnswerBytes = 256 * 1024;
};

class LongPollPush : public PushBase {
 public:
  // The queue must outlive this; dropping this ends the poll and cancels every call.
  LongPollPush(PushConfig config, MainQueue& results);
  ~LongPollPush() override;

  void endInit() override;
  void postNotification(nlohmann::json request, AnswerCallback onSuccess,
                        AnswerCallback onFailure) override;

 private:
  WebCall callTo(const char* path, const nlohmann::json& body, const std::string& token = {}) const;
  void registerDevice(std::chrono::milliseconds after);
  void poll(std::chrono::milliseconds after);
  void polled(const WebRequest& request);

  PushConfig config_;
  WebDownloader web_;
  WebRequestPtr registering_;
  WebRequestPtr polling_;
  std::vector<WebRequestPtr> posts_;
  MainQueue& results_;
  std::int64_t cursor_ = 0;
  // Refused registrations, failed polls and forgotten tokens in a row: each waits longer.
  RetryDelay retry_;
  std::string epoch_;  // of the last answer; none yet is the empty one an old server sends
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
