// Asynchronous HTTP(S) calls on a worker thread, with results handed back on the main thread:
// through the frame loop's MainQueue when one is given, else through pump() once per frame.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/events/MainQueue.h"

namespace platform {

struct DownloadLimits {
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::milliseconds totalTimeout{30'000};
  std::size_t maxBytes = 8 * 1024 * 1024;
  int maxRedirects = 3;
};

// One call beyond a plain GET: the JSON services post bodies, send a session header, and
// long-polls wait longer than a download may.
struct WebCall {
  std::string url;
  std::string method = "GET";        // "GET" or "POST"
  std::string body;                  // sent with POST
  std::vector<std::string> headers;  // "Name: value"; never logged
  // Replaces the total timeout of the limits for this call (a long-poll outlasts a download).
  std::optional<std::chrono::milliseconds> totalTimeout;
  // Held back this long before it starts, so a caller can retry without busy-looping. With a
  // headless queue the wait counts the frames' time, like every other delay of the run.
  std::chrono::milliseconds startAfter{0};
  // Extra trust for a private deployment or a test CA; empty trusts the system store only.
  // Peer and host checks stay on either way.
  std::string caFile;
};

class WebDownloader;

// The caller's view of one GET. Only the main thread touches it, and only pump() changes it.
// Dropping the last reference cancels the transfer.
class WebRequest {
 private:
  friend class WebDownloader;
  struct Key {};  // only the downloader makes requests

 public:
  using Callback = std::function<void(const WebRequest&)>;

  WebRequest(Key, std::string url, Callback onDone)
      : url_(std::move(url)), onDone_(std::move(onDone)) {}

  const std::string& url() const { return url_; }
  bool done() const { return done_; }
  // Done, delivered with a 2xx status and every worker step passed.
  bool ok() const { return ok_; }
  // HTTP status of the last response; 0 when none came.
  long status() const { return status_; }
  const std::string& body() const { return body_; }
  // Why it failed, readable by a person; empty when ok.
  const std::string& error() const { return error_; }

 private:
  std::string url_;
  Callback onDone_;
  bool done_ = false;
  bool ok_ = false;
  long status_ = 0;
  std::string body_;
  std::string error_;
  std::uint64_t serial_ = 0;  // its place among its downloader's calls, for recordings
};

using WebRequestPtr = std::shared_ptr<WebRequest>;

class WebDownloader {
 public:
  // Runs on the worker once a body has arrived with a good status, so costly work (decoding)
  // stays off the frame loop. Returns an error text to fail the request, or an empty string.
  using WorkerStep = std::function<std::string(const std::string& body)>;

  // With a queue, finished requests complete through it and pump() has nothing to do.
  explicit WebDownloader(DownloadLimits limits = {}, MainQueue* results = nullptr);
  // Cancels whatever is in flight and joins the worker; pending callbacks of requests already
  // dropped never run.
  ~WebDownloader();
  WebDownloader(const WebDownloader&) = delete;
  WebDownloader& operator=(const WebDownloader&) = delete;

  // Starts a GET. Only http:// and https:// addresses are fetched, redirects included.
  WebRequestPtr get(std::string url, WebRequest::Callback onDone = {}, WorkerStep step = {});
  WebRequestPtr send(WebCall call, WebRequest::Callback onDone = {}, WorkerStep step = {});

  // Main thread, once per frame: completes finished requests and runs their callbacks.
  void pump();
  // Some finished request waits for the next pump().
  bool hasResults() const;

  const DownloadLimits& limits() const { return limits_; }

 private:
  struct Job {
    std::weak_ptr<WebRequest> request;
    WebCall call;
    WorkerStep step;
    std::chrono::steady_clock::time_point notBefore;
    MainQueue::Owed owed;  // released by the answer, or when the call is dropped
  };
  struct Outcome {
    std::weak_ptr<WebRequest> request;
    bool ok = false;
    long status = 0;
    std::string body;
    std::string error;
  };
  struct Worker;
  struct Transfer;

  void run();
  void start(Job job);
  void queue(Job job);
  Outcome conclude(Transfer& transfer, int curlCode);
  void finished(Outcome outcome, MainQueue::Owed owed = {});
  // True when the request was still wanted.
  static bool complete(Outcome& outcome);

  // Recordings keep each finished call as data on this downloader's answer channel; a replay
  // starts no transfer and completes the call with what was recorded instead.
  void openAnswerChannel();
  void closeAnswerChannel();
  // Numbers the call; true when a replay holds it (the caller then starts nothing).
  bool heldForReplay(const WebRequestPtr& request, WorkerStep& step);
  void replay(const nlohmann::json& payload);
  void replayAnswer(const nlohmann::json& payload);
  static nlohmann::json answerPayload(std::uint64_t serial, const Outcome& outcome);
  struct Held {
    std::weak_ptr<WebRequest> request;
    WorkerStep step;
  };
  std::string channel_;
  std::uint64_t sends_ = 0;
  std::map<std::uint64_t, Held> held_;

  DownloadLimits limits_;
  MainQueue* results_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<Job> queued_;
  std::vector<Outcome> ready_;
  std::unique_ptr<Worker> worker_;
  std::thread thread_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Only these are fetched: http:// and https:// (any case).
bool isWebAddress(std::string_view url);

// The address with its query, fragment and any user:password removed, fit for a log line.
std::string urlForLog(std::string_view url);

}  // namespace platform
