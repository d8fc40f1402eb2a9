// The transport-free side of web calls: address checks, completing requests on the main
// thread, and addresses fit for a log. The transfers themselves are curl's on the desktop
// (WebDownload.cpp) and the browser's fetch in the browser build.
#include <algorithm>
#include <cctype>

#include "platform/events/MainQueue.h"
#include "platform/net/WebDownload.h"

namespace platform {

bool isWebAddress(std::string_view url) {
  std::size_t end = url.find("://");
  if (end == std::string_view::npos) return false;
  std::string scheme(url.substr(0, end));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme == "http" || scheme == "https";
}

WebRequestPtr WebDownloader::get(std::string url, WebRequest::Callback onDone, WorkerStep step) {
  WebCall call;
  call.url = std::move(url);
  return send(std::move(call), std::move(onDone), std::move(step));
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

void WebDownloader::finished(Outcome outcome, MainQueue::Owed owed) {
  if (results_ != nullptr) {
    // The task holds only the request's weak reference, so it is safe to run after this
    // downloader is gone: a dropped request simply completes nothing.
    MainQueue::Task task = [outcome = std::move(outcome)]() mutable { complete(outcome); };
    if (owed)
      owed.post(std::move(task));
    else
      results_->post(std::move(task));
    return;
  }
  std::lock_guard lock(mutex_);
  ready_.push_back(std::move(outcome));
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
