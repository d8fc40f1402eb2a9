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

bool isWebAddress(std::string_view url) {
  std::size_t end = url.find("://");
  if (end == std::string_view::npos) return false;
  std::string scheme(url.substr(0, end));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme == "http" || scheme == "https";
}

struct BodySink {
  std::size_t maxBytes = 0;
  std::string body;
  bool overCap = false;
};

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

struct WebDownloader::Transfer {
  std::weak_ptr<WebRequest> request;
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
}

WebDownloader::~WebDownloader() {
  worker_->stopping = true;
  curl_multi_wakeup(worker_->multi);
  thread_.join();
  worker_.reset();
  curl_global_cleanup();
}

WebRequestPtr WebDownloader::get(std::string url, WebRequest::Callback onDone, WorkerStep step) {
  WebCall call;
  call.url = std::move(url);
  return send(std::move(call), std::move(onDone), std::move(step));
}

WebRequestPtr WebDownloader::send(WebCall call, WebRequest::Callback onDone, WorkerStep step) {
  auto request = std::make_shared<WebRequest>(WebRequest::Key{}, call.url, std::move(onDone));
  const auto notBefore = std::chrono::steady_clock::now() + call.startAfter;
  {
    std::lock_guard lock(mutex_);
    queued_.push_back({request, std::move(call), std::move(step), notBefore});
  }
  curl_multi_wakeup(worker_->multi);
  return request;
}

void WebDownloader::pump() {
  std::vector<Outcome> outcomes;
  {
    std::lock_guard lock(mutex_);
    outcomes.swap(ready_);
  }
  for (Outcome& outcome : outcomes) complete(outcome);
}

void WebDownloader::complete(Outcome& outcome) {
  WebRequestPtr request = outcome.request.lock();
  if (!request) return;
  request->done_ = true;
  request->ok_ = outcome.ok;
  request->status_ = outcome.status;
  request->body_ = std::move(outcome.body);
  request->error_ = std::move(outcome.error);
  // Moved out so it runs once and its captures are released with it.
  WebRequest::Callback callback = std::move(request->onDone_);
  request->onDone_ = nullptr;
  if (callback) callback(*request);
}

bool WebDownloader::hasResults() const {
  std::lock_guard lock(mutex_);
  return !ready_.empty();
}

void WebDownloader::finished(Outcome outcome) {
  if (results_ != nullptr) {
    // The task holds only the request's weak reference, so it is safe to run after this
    // downloader is gone: a dropped request simply completes nothing.
    results_->post([outcome = std::move(outcome)]() mutable { complete(outcome); });
    return;
  }
  std::lock_guard lock(mutex_);
  ready_.push_back(std::move(outcome));
}

void WebDownloader::start(Job job) {
  const WebCall& call = job.call;
  if (!isWebAddress(call.url)) {
    finished({job.request, false, 0, {}, "only http and https addresses are allowed"});
    return;
  }
  auto transfer = std::make_unique<Transfer>();
  transfer->request = job.request;
  transfer->step = std::move(job.step);
  transfer->sink.maxBytes = limits_.maxBytes;
  transfer->easy.reset(curl_easy_init());
  CURL* easy = transfer->easy.get();
  if (easy == nullptr) {
    finished({job.request, false, 0, {}, "could not start the transfer (curl_easy_init failed)"});
    return;
  }

  for (const std::string& header : call.headers) {
    curl_slist* grown = curl_slist_append(transfer->headers.get(), header.c_str());
    if (grown == nullptr) {
      finished({job.request, false, 0, {}, "could not set up the transfer (out of memory)"});
      return;
    }
    transfer->headers.release();
    transfer->headers.reset(grown);
  }
  const bool post = call.method == "POST";
  const auto total = call.totalTimeout.value_or(limits_.totalTimeout);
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
      call.caFile.empty() ? CURLE_OK : curl_easy_setopt(easy, CURLOPT_CAINFO, call.caFile.c_str()),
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
                std::string("could not set up the transfer: ") + curl_easy_strerror(code)});
      return;
    }
  }
  if (curl_multi_add_handle(worker_->multi, easy) != CURLM_OK) {
    finished({job.request, false, 0, {}, "could not start the transfer"});
    return;
  }
  worker_->active.emplace(easy, std::move(transfer));
}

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
  outcome.body = std::move(transfer.sink.body);
  if (status < 200 || status > 299) {
    outcome.error = "HTTP status " + std::to_string(status);
    return outcome;
  }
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
      std::lock_guard lock(mutex_);
      const auto now = std::chrono::steady_clock::now();
      // Calls held back for later stay queued; the idle wake-up below brings the worker round.
      auto due = std::stable_partition(queued_.begin(), queued_.end(),
                                       [&](const Job& job) { return job.notBefore > now; });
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
      CURL* easy = message->easy_handle;
      const CURLcode code = message->data.result;
      auto node = worker.active.extract(easy);
      curl_multi_remove_handle(worker.multi, easy);
      if (node.empty()) continue;
      if (!node.mapped()->request.expired()) finished(conclude(*node.mapped(), code));
    }

    curl_multi_poll(worker.multi, nullptr, 0, kIdlePollMs, nullptr);
  }
}

std::string urlForLog(std::string_view url) {
  std::size_t schemeEnd = url.find("://");
  std::size_t authorityStart = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
  // Only '/' ends the authority here, so a stray '?' inside a password cannot leak it.
  std::size_t authorityEnd = url.find('/', authorityStart);
  if (authorityEnd == std::string_view::npos) authorityEnd = url.size();
  std::string_view authority = url.substr(authorityStart, authorityEnd - authorityStart);

  std::string out(url.substr(0, authorityStart));
  std::size_t at = authority.rfind('@');
  out += at == std::string_view::npos ? authority : authority.substr(at + 1);
  out += url.substr(authorityEnd);
  out.resize(std::min(out.size(), out.find_first_of("?#", authorityStart)));
  return out;
}

}  // namespace platform
