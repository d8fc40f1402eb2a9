// Web downloads: one worker thread drives every transfer through a curl multi handle, so any
// number of GETs share it and stopping never waits on a blocked call.
#include "platform/net/WebDownload.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

#include "platform/events/MainQueue.h"
#include "platform/net/CurlTrust.h"
#include "platform/net/TrustFile.h"

namespace platform {
namespace {

// Idle wake-up of the worker: how soon it notices a request whose handle was dropped.
constexpr int kIdlePollMs = 50;

struct EasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyPtr = std::unique_ptr<CURL, EasyCleanup>;

struct HeaderListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListFree>;

struct BodySink {
  std::size_t maxBytes = 0;
  std::string body;
  bool overCap = false;
};

// Curl calls this for each piece of the body. Returning fewer bytes than were given makes curl
// abort with a write error; overCap lets conclude() name the size limit instead. A body of exactly
// maxBytes still passes.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<BodySink*>(user);
  const std::size_t bytes = size * count;
  // Servers that send no length (or lie about it) get past the size option; this catches them.
  if (sink.body.size() + bytes > sink.maxBytes) {
    sink.overCap = true;
    return 0;
  }
  sink.body.append(data, bytes);
  return bytes;
}

}  // namespace

// Curl keeps raw pointers to sink, errorText and the header list, so a Transfer must stay at one
// address while its easy handle is in use. The unique_ptr can move into the active map without
// moving the object.
struct WebDownloader::Transfer {
  std::weak_ptr<WebRequest> request;
  MainQueue::Owed owed;
  WorkerStep step;
  EasyPtr easy;
  HeaderList headers;
  BodySink sink;
  char errorText[CURL_ERROR_SIZE] = {};
};

struct WebDownloader::Worker {
  CURLM* multi = nullptr;
  std::atomic<bool> stopping{false};
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> active;  // touched by the worker only

  Worker() : multi(curl_multi_init()) {
    if (multi == nullptr) throw std::runtime_error("web downloads: curl_multi_init failed");
  }
  ~Worker() {
    for (auto& [easy, transfer] : active) curl_multi_remove_handle(multi, easy);
    active.clear();
    curl_multi_cleanup(multi);
  }
};

WebDownloader::WebDownloader(DownloadLimits limits, MainQueue* results)
    : limits_(std::move(limits)), results_(results) {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    throw std::runtime_error("web downloads: curl_global_init failed");
  worker_ = std::make_unique<Worker>();
  thread_ = std::thread([this] { run(); });
  openAnswerChannel();
}

WebDownloader::~WebDownloader() {
  closeAnswerChannel();
  // Set before the wake-up, so a worker roused from its poll sees it and leaves the loop. worker_
  // may go only after the join, since run() uses it to the end.
  worker_->stopping = true;
  curl_multi_wakeup(worker_->multi);
  thread_.join();
  worker_.reset();
  curl_global_cleanup();
}

WebRequestPtr WebDownloader::send(WebCall call, WebRequest::Callback onDone, WorkerStep step) {
  auto request = std::make_shared<WebRequest>(WebRequest::Key{}, call.url, std::move(onDone));
  if (heldForReplay(request, step)) return request;
  // The job carries only a weak reference, so the returned pointer is what keeps the call wanted:
  // a caller that drops it cancels the call.
  Job job{request, std::move(call), std::move(step), std::chrono::steady_clock::now(), {}};
  if (results_ != nullptr && results_->headless() && job.call.startAfter.count() > 0) {
    // Held back on the run's own clock: a headless run waits for no wall-clock pause.
    const auto delay = std::chrono::duration<double>(job.call.startAfter);
    // The queue serves the delay, so it is cleared here; otherwise queue() would count it again in
    // the time it expects the answer.
    job.call.startAfter = {};
    std::weak_ptr<bool> alive = alive_;
    auto held = std::make_shared<Job>(std::move(job));
    // The task can outlive this downloader. alive_ dies with it, so a failed lock keeps the task
    // from touching this, and a call dropped during the wait is not queued.
    results_->postAfter(delay, [this, alive, held] {
      if (alive.lock() && !held->request.expired()) queue(std::move(*held));
    });
    return request;
  }
  job.notBefore += job.call.startAfter;
  queue(std::move(job));
  return request;
}

void WebDownloader::queue(Job job) {
  if (results_ != nullptr) {
    // The answer is owed within the call's own time limit, plus a moment for the worker.
    const auto total = job.call.totalTimeout.value_or(limits_.totalTimeout);
    // With the default 30 s limit and a startAfter of 2 s, the answer is expected within 33 s.
    job.owed = results_->expect(job.call.startAfter + total + std::chrono::seconds(1));
  }
  {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(job));
  }
  curl_multi_wakeup(worker_->multi);
}

// Runs on the worker. A failure before the handover to curl goes through finished(), and the
// half-built Transfer frees its handle and headers on return.
void WebDownloader::start(Job job) {
  const WebCall& call = job.call;
  if (!isWebAddress(call.url)) {
    finished({job.request, false, 0, {}, "only http and https addresses are allowed"}, job.owed);
    return;
  }
  auto transfer = std::make_unique<Transfer>();
  transfer->request = job.request;
  transfer->owed = job.owed;
  transfer->step = std::move(job.step);
  transfer->sink.maxBytes = limits_.maxBytes;
  transfer->easy.reset(curl_easy_init());
  CURL* easy = transfer->easy.get();
  if (easy == nullptr) {
    finished({job.request, false, 0, {}, "could not start the transfer (curl_easy_init failed)"},
             job.owed);
    return;
  }

  for (const std::string& header : call.headers) {
    // A failed append returns null and leaves the old list owned by the Transfer. On success grown
    // contains the old nodes, so ownership is released first, or the reset would free the list it
    // is about to hold.
    curl_slist* grown = curl_slist_append(transfer->headers.get(), header.c_str());
    if (grown == nullptr) {
      finished({job.request, false, 0, {}, "could not set up the transfer (out of memory)"},
               job.owed);
      return;
    }
    transfer->headers.release();
    transfer->headers.reset(grown);
  }
  std::string trust;
  if (!call.caFile.empty()) {
    std::string error;
    auto pem = readTrustFile(call.caFile, error);
    if (!pem) {
      finished({job.request, false, 0, {}, error});
      return;
    }
    trust = std::move(*pem);
  }
  const bool post = call.method == "POST";
  const auto total = call.totalTimeout.value_or(limits_.totalTimeout);
  // The braces evaluate in order, and the POST options depend on it: COPYPOSTFIELDS copies as many
  // bytes as POSTFIELDSIZE_LARGE says, so without the size first a body would be cut at a zero
  // byte. Curl copies the URL and body, so they may go with the job; the header list it does not
  // copy.
  const CURLcode codes[] = {
      curl_easy_setopt(easy, CURLOPT_URL, call.url.c_str()),
      curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L),
      curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"),
      curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"),
      curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L),
      curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(limits_.maxRedirects)),
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>(limits_.connectTimeout.count())),
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count())),
      curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBytes)),
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody),
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer->sink),
      curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText),
      curl_easy_setopt(easy, CURLOPT_USERAGENT, "Fletch/0.1"),
      // A lookup stuck in the resolver must not hold up cancelling or shutting down.
      curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L),
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers.get()),
      trust.empty() ? CURLE_OK : setTrust(easy, trust),
      post ? curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                              static_cast<curl_off_t>(call.body.size()))
           : CURLE_OK,
      post ? curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, call.body.c_str()) : CURLE_OK,
  };
  for (CURLcode code : codes) {
    if (code != CURLE_OK) {
      finished({job.request,
                false,
                0,
                {},
                std::string("could not set up the transfer: ") + curl_easy_strerror(code)},
               job.owed);
      return;
    }
  }
  if (curl_multi_add_handle(worker_->multi, easy) != CURLM_OK) {
    finished({job.request, false, 0, {}, "could not start the transfer"}, job.owed);
    return;
  }
  worker_->active.emplace(easy, std::move(transfer));
}

// Turns curl's result into what the caller sees. The size check comes first because an abort by
// onBody() also arrives as a curl error, which would hide the real reason.
WebDownloader::Outcome WebDownloader::conclude(Transfer& transfer, int curlCode) {
  Outcome outcome;
  outcome.request = transfer.request;
  long status = 0;
  curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
  outcome.status = status;

  const auto code = static_cast<CURLcode>(curlCode);
  if (transfer.sink.overCap || code == CURLE_FILESIZE_EXCEEDED) {
    outcome.error = "response larger than " + std::to_string(transfer.sink.maxBytes) + " bytes";
    return outcome;
  }
  if (code != CURLE_OK) {
    outcome.error = curl_easy_strerror(code);
    if (transfer.errorText[0] != '\0') outcome.error += std::string(": ") + transfer.errorText;
    return outcome;
  }
  // Taken before the status check, so a 404 fails the request yet still hands over the body the
  // server sent.
  outcome.body = std::move(transfer.sink.body);
  if (status < 200 || status > 299) {
    outcome.error = "HTTP status " + std::to_string(status);
    return outcome;
  }
  // An exception that escaped the worker thread would end the whole process, so a throw becomes an
  // ordinary error text.
  if (transfer.step) {
    try {
      outcome.error = transfer.step(outcome.body);
    } catch (const std::exception& e) {
      outcome.error = e.what();
    }
    if (!outcome.error.empty()) return outcome;
  }
  outcome.ok = true;
  return outcome;
}

void WebDownloader::run() {
  Worker& worker = *worker_;
  while (!worker.stopping) {
    std::vector<Job> jobs;
    {
      // The lock covers only the move out of queued_; start() may read a trust file, and that must
      // not hold up a caller in queue().
      std::lock_guard lock(mutex_);
      const auto now = std::chrono::steady_clock::now();
      // Calls held back for later stay queued; the idle wake-up below brings the worker round.
      auto due = std::stable_partition(queued_.begin(), queued_.end(),
                                       [&](const Job& job) { return job.notBefore > now; });
      // Jobs still waiting are now at the front and due ones at the back, each group in its old
      // order: A later, B due, C later, D due becomes A, C, B, D, and the last two start now.
      std::move(due, queued_.end(), std::back_inserter(jobs));
      queued_.erase(due, queued_.end());
    }
    for (Job& job : jobs) {
      if (!job.request.expired()) start(std::move(job));
    }

    for (auto it = worker.active.begin(); it != worker.active.end();) {
      if (it->second->request.expired()) {
        curl_multi_remove_handle(worker.multi, it->first);
        it = worker.active.erase(it);
      } else {
        ++it;
      }
    }

    int running = 0;
    curl_multi_perform(worker.multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(worker.multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      // The message is no longer valid once its handle is removed, so handle and result are copied
      // first. The extracted node keeps the Transfer alive for conclude() and cleans up the handle
      // only after it has left the multi.
      CURL* easy = message->easy_handle;
      const CURLcode code = message->data.result;
      auto node = worker.active.extract(easy);
      curl_multi_remove_handle(worker.multi, easy);
      if (node.empty()) continue;
      if (!node.mapped()->request.expired())
        finished(conclude(*node.mapped(), code), node.mapped()->owed);
    }

    // Sleeps until a socket is ready, a wake-up comes or 50 ms pass. Unlike curl_multi_wait, it
    // also waits when there are no transfers, so an idle worker does not spin.
    curl_multi_poll(worker.multi, nullptr, 0, kIdlePollMs, nullptr);
  }
}

}  // namespace platform
