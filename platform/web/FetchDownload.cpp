// Web calls in the browser build: the browser's fetch instead of curl on a worker. Fetch runs
// on the main thread and calls back there, so results go straight to completion. The browser
// decides what the desktop sets by hand: trusted certificates (no private CA file), redirects,
// and which other sites may be called at all (same-origin rules).
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <map>

#include "platform/net/WebDownload.h"

namespace platform {
namespace {

// One call in flight or waiting for its start time. Fetch callbacks carry a token, never a
// pointer, so one arriving after its downloader is gone finds nothing and does nothing.
struct Flight {
  WebDownloader* owner = nullptr;
  WebCall call;
  std::vector<const char*> headerPointers;  // name, value, ..., null: what fetch reads
  std::vector<std::string> headerParts;
  emscripten_fetch_t* fetch = nullptr;
  long timer = 0;
  bool closing = false;
};

std::map<std::uintptr_t, Flight>& flights() {
  static std::map<std::uintptr_t, Flight> all;
  return all;
}
std::uintptr_t g_nextToken = 1;

void* asUserData(std::uintptr_t token) {
  return reinterpret_cast<void*>(token);
}
std::uintptr_t tokenOf(void* userData) {
  return reinterpret_cast<std::uintptr_t>(userData);
}

}  // namespace

// The tokens of this downloader's calls, so the destructor can cancel them.
struct WebDownloader::Worker {
  std::map<std::uintptr_t, Job> jobs;
};

WebDownloader::WebDownloader(DownloadLimits limits, MainQueue* results)
    : limits_(std::move(limits)), results_(results), worker_(std::make_unique<Worker>()) {
  openAnswerChannel();
}

WebDownloader::~WebDownloader() {
  closeAnswerChannel();
  for (auto& [token, job] : worker_->jobs) {
    auto it = flights().find(token);
    if (it == flights().end()) continue;
    Flight& flight = it->second;
    flight.closing = true;
    if (flight.timer != 0) emscripten_clear_timeout(flight.timer);
    // Closing an unfinished fetch aborts it and reports the abort at once; closing marks it.
    if (flight.fetch != nullptr) emscripten_fetch_close(flight.fetch);
    flights().erase(it);
  }
}

WebRequestPtr WebDownloader::send(WebCall call, WebRequest::Callback onDone, WorkerStep step) {
  auto request = std::make_shared<WebRequest>(WebRequest::Key{}, call.url, std::move(onDone));
  if (heldForReplay(request, step)) return request;
  const std::uintptr_t token = g_nextToken++;
  const auto delay = call.startAfter;
  Flight& flight = flights()[token];
  flight.owner = this;
  worker_->jobs[token] = Job{request, std::move(call), std::move(step), {}, {}};
  if (delay.count() > 0) {
    flight.timer = emscripten_set_timeout(
        [](void* user) {
          auto it = flights().find(tokenOf(user));
          if (it == flights().end()) return;
          it->second.timer = 0;
          it->second.owner->run();
        },
        static_cast<double>(delay.count()), asUserData(token));
  } else {
    run();
  }
  return request;
}

// Starts the fetches of every call whose start time has come (no worker here: called directly).
void WebDownloader::run() {
  for (auto& [token, job] : worker_->jobs) {
    Flight& flight = flights()[token];
    if (flight.fetch != nullptr || flight.timer != 0 || flight.closing) continue;
    const WebCall& call = job.call;
    if (!isWebAddress(call.url)) {
      const std::uintptr_t gone = token;
      Outcome outcome{job.request, false, 0, {}, "only http and https addresses are allowed"};
      worker_->jobs.erase(gone);
      flights().erase(gone);
      finished(std::move(outcome));
      return run();  // the loop's iterator is spent
    }
    flight.call = call;
    for (const std::string& header : flight.call.headers) {
      const auto colon = header.find(':');
      if (colon == std::string::npos) continue;
      flight.headerParts.push_back(header.substr(0, colon));
      const auto valueStart = header.find_first_not_of(' ', colon + 1);
      flight.headerParts.push_back(valueStart == std::string::npos ? ""
                                                                   : header.substr(valueStart));
    }
    for (const std::string& part : flight.headerParts)
      flight.headerPointers.push_back(part.c_str());
    flight.headerPointers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, flight.call.method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs =
        static_cast<unsigned>(call.totalTimeout.value_or(limits_.totalTimeout).count());
    attr.requestHeaders = flight.headerPointers.data();
    if (flight.call.method == "POST") {
      attr.requestData = flight.call.body.data();
      attr.requestDataSize = flight.call.body.size();
    }
    attr.userData = asUserData(token);
    // Success and failure end the same way: the outcome is judged from the status.
    attr.onsuccess = attr.onerror = [](emscripten_fetch_t* fetch) {
      auto it = flights().find(tokenOf(fetch->userData));
      if (it == flights().end() || it->second.closing) return;
      WebDownloader& owner = *it->second.owner;
      auto jobIt = owner.worker_->jobs.find(it->first);
      Outcome outcome;
      outcome.request = jobIt->second.request;
      outcome.status = fetch->status;
      const auto bytes = static_cast<std::size_t>(fetch->numBytes);
      if (fetch->status == 0) {
        outcome.error = "no answer (unreachable, timed out, or refused by the browser)";
      } else if (bytes > owner.limits_.maxBytes) {
        outcome.error = "response larger than " + std::to_string(owner.limits_.maxBytes) + " bytes";
      } else {
        outcome.body.assign(fetch->data, bytes);
        if (fetch->status < 200 || fetch->status > 299) {
          outcome.error = "HTTP status " + std::to_string(fetch->status);
        } else if (jobIt->second.step) {
          try {
            outcome.error = jobIt->second.step(outcome.body);
          } catch (const std::exception& e) {
            outcome.error = e.what();
          }
        }
        outcome.ok = outcome.error.empty();
      }
      owner.worker_->jobs.erase(jobIt);
      flights().erase(it);
      emscripten_fetch_close(fetch);
      owner.finished(std::move(outcome));
    };
    flight.fetch = emscripten_fetch(&attr, flight.call.url.c_str());
  }
}

}  // namespace platform
