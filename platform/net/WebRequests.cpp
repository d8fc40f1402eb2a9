// The transport-free side of web calls: address checks, completing requests on the main
// thread, and addresses fit for a log. The transfers themselves are curl's on the desktop
// (WebDownload.cpp) and the browser's fetch in the browser build.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "engine/io/BoundedRead.h"
#include "engine/log/Log.h"
#include "platform/events/MainQueue.h"
#include "platform/net/WebDownload.h"

namespace platform {

namespace {

using Json = nlohmann::json;

// Names of values an answer must not carry into a recording (a login's session): written as
// "recorded", which a replay, making no calls, takes as well as the real one.
bool secretName(const std::string& key) {
  // Matched in lower case and anywhere in the name, so accessToken and SessionId count as well as
  // token.
  std::string k = key;
  std::transform(k.begin(), k.end(), k.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* word : {"session", "token", "password", "secret", "ticket"})
    if (k.find(word) != std::string::npos) return true;
  return false;
}

// Works in place: a string under a secret name is replaced, other values are searched deeper, so
// the token in {"user":{"token":"x"}} is found one level down.
void redact(Json& j, int depth) {
  if (depth > 16) return;
  if (j.is_object()) {
    for (auto& [key, value] : j.items()) {
      if (secretName(key) && value.is_string())
        value = "recorded";
      else
        redact(value, depth + 1);
    }
  } else if (j.is_array()) {
    for (Json& v : j) redact(v, depth + 1);
  }
}

// Decides whether a body can go into a recording as text. The lead byte tells how many bytes must
// follow, each starting with the bits 10: C3 A9 passes, a lone C3 is cut short and a lone A9
// cannot lead. An empty body passes.
bool validUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int extra = c < 0x80           ? 0
                      : (c >> 5) == 0x6  ? 1
                      : (c >> 4) == 0xE  ? 2
                      : (c >> 3) == 0x1E ? 3
                                         : -1;
    if (extra < 0 || (extra > 0 && i + static_cast<std::size_t>(extra) >= s.size())) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four letters of six bits each; one or two left over are padded with =. So Man
// gives TWFu, Ma gives TWE= and M gives TQ==.
std::string toBase64(const std::string& in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v =
        (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    out += {kBase64[v >> 18], kBase64[(v >> 12) & 63], kBase64[(v >> 6) & 63], kBase64[v & 63]};
  }
  if (i + 1 == in.size()) {
    const unsigned v = (unsigned char)in[i] << 16;
    out += {kBase64[v >> 18], kBase64[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
    out += {kBase64[v >> 18], kBase64[(v >> 12) & 63], kBase64[(v >> 6) & 63], '='};
  }
  return out;
}

std::optional<std::string> fromBase64(const std::string& in) {
  if (in.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(in.size() / 4 * 3);
  for (std::size_t i = 0; i < in.size(); i += 4) {
    unsigned v = 0;
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = in[i + k];
      // strchr also finds the terminating zero of kBase64, so without the check for it below a
      // zero byte in the input would count as value 64.
      const char* at = std::strchr(kBase64, c);
      // Padding may stand only in the last two places of the last group, and nothing else may
      // follow it: TQ== is read, TQ=A is refused.
      if (c == '=' && i + 4 == in.size() && k >= 2) {
        ++pad;
        v <<= 6;
      } else if (c != '\0' && at && !pad) {
        v = v << 6 | unsigned(at - kBase64);
      } else {
        return std::nullopt;
      }
    }
    out += char(v >> 16);
    if (pad < 2) out += char((v >> 8) & 255);
    if (pad < 1) out += char(v & 255);
  }
  return out;
}

}  // namespace

// The scheme must match as a whole, so HTTPS passes while a leading space or a missing :// is
// refused.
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
    // Swapped out under the lock, completed without it: a callback may send another call, and
    // queue() takes the same mutex.
    std::lock_guard lock(mutex_);
    outcomes.swap(ready_);
  }
  for (Outcome& outcome : outcomes) complete(outcome);
}

bool WebDownloader::complete(Outcome& outcome) {
  // The strong reference is held to the end, so a callback that drops the caller's last one does
  // not destroy the request while it runs. The fields are filled first because the callback reads
  // them.
  WebRequestPtr request = outcome.request.lock();
  if (!request) return false;
  request->done_ = true;
  request->ok_ = outcome.ok;
  request->status_ = outcome.status;
  request->body_ = std::move(outcome.body);
  request->error_ = std::move(outcome.error);
  // Moved out so it runs once and its captures are released with it.
  WebRequest::Callback callback = std::move(request->onDone_);
  request->onDone_ = nullptr;
  if (callback) callback(*request);
  return true;
}

bool WebDownloader::hasResults() const {
  std::lock_guard lock(mutex_);
  return !ready_.empty();
}

void WebDownloader::finished(Outcome outcome, MainQueue::Owed owed) {
  if (results_ != nullptr) {
    // The task holds only the request's weak reference, so it is safe to run after this
    // downloader is gone: a dropped request simply completes nothing.
    WebRequestPtr request = outcome.request.lock();
    const std::uint64_t serial = request ? request->serial_ : 0;
    request.reset();
    // Shared by both callables below. complete() moves the body and error out, so the payload has
    // to be made before it runs.
    auto shared = std::make_shared<Outcome>(std::move(outcome));
    results_->postAnswer(
        channel_, [serial, shared] { return answerPayload(serial, *shared); },
        [shared] { return complete(*shared); }, std::move(owed));
    return;
  }
  std::lock_guard lock(mutex_);
  ready_.push_back(std::move(outcome));
}

Json WebDownloader::answerPayload(std::uint64_t serial, const Outcome& o) {
  Json j{{"call", serial}, {"ok", o.ok}, {"status", o.status}, {"error", o.error}};
  if (!validUtf8(o.body)) {
    // JSON strings must be UTF-8, so other bytes, such as a picture, travel as base64 and come
    // back through fromBase64().
    j["body64"] = toBase64(o.body);
    return j;
  }
  // A JSON answer is written with its secrets left out.
  engine::io::JsonResult parsed = engine::io::parseJson(o.body, false, 16);
  if (parsed.ok() && (parsed.value.is_object() || parsed.value.is_array())) {
    redact(parsed.value, 0);
    // The recording holds rewritten JSON, not the server's own text: a body with token "a" and n 1
    // is kept as {"n":1,"token":"recorded"}. The replace handler substitutes bad UTF-8 where dump
    // would otherwise throw.
    j["body"] = parsed.value.dump(-1, ' ', false, Json::error_handler_t::replace);
  } else if (!parsed.ok() && o.body.find_first_of("{[") != std::string::npos) {
    // Too deep or broken to look into: it might hold a secret, so it stays out.
    j["ok"] = false;
    j["error"] = "the answer could not be read, and is left out of the recording";
  } else {
    j["body"] = o.body;
  }
  return j;
}

void WebDownloader::openAnswerChannel() {
  if (!results_) return;
  channel_ = results_->openChannel("web", [this](const Json& payload) { replay(payload); });
}

void WebDownloader::closeAnswerChannel() {
  // The channel's handler captures this, so the destructor closes it before anything else. Without
  // a queue channel_ is empty and there is nothing to close.
  if (results_ && !channel_.empty()) results_->closeChannel(channel_);
}

bool WebDownloader::heldForReplay(const WebRequestPtr& request, WorkerStep& step) {
  // Numbered from 1 with or without a replay, so the third call of a replay meets the answer
  // recorded for the third, provided calls are sent in the same order. step is moved from only
  // when this returns true; otherwise send() still needs it.
  request->serial_ = ++sends_;
  if (!results_ || !results_->replaying()) return false;
  held_[request->serial_] = {request, std::move(step)};
  return true;
}

void WebDownloader::replay(const Json& p) {
  try {
    replayAnswer(p);
  } catch (const Json::exception&) {
    engine::log::warning("web: a recorded answer of the wrong shape is left out");
  }
}

void WebDownloader::replayAnswer(const Json& p) {
  auto call = p.find("call");
  if (!p.is_object() || call == p.end() || !call->is_number_unsigned()) return;
  auto it = held_.find(call->get<std::uint64_t>());
  if (it == held_.end()) return;
  // Taken out before complete(), whose callback may send again and add to held_; a second answer
  // with the same number then finds nothing.
  Held held = std::move(it->second);
  held_.erase(it);
  Outcome o;
  o.request = held.request;
  o.ok = p.value("ok", false);
  o.status = p.value("status", 0L);
  o.error = p.value("error", std::string());
  if (auto b = p.find("body"); b != p.end() && b->is_string()) {
    o.body = b->get<std::string>();
  } else if (auto b64 = p.find("body64"); b64 != p.end() && b64->is_string()) {
    auto bytes = fromBase64(b64->get<std::string>());
    if (!bytes) {
      o.ok = false;
      o.error = "the recorded answer is damaged";
    } else {
      o.body = std::move(*bytes);
    }
  }
  // What the worker did with the body (decoding a picture) is done again, here.
  if (o.ok && held.step) {
    try {
      o.error = held.step(o.body);
    } catch (const std::exception& e) {
      o.error = e.what();
    }
    if (!o.error.empty()) o.ok = false;
  }
  complete(o);
}

std::string urlForLog(std::string_view url) {
  std::size_t schemeEnd = url.find("://");
  std::size_t authorityStart = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
  // Only '/' ends the authority here, so a stray '?' inside a password cannot leak it.
  std::size_t authorityEnd = url.find('/', authorityStart);
  if (authorityEnd == std::string_view::npos) authorityEnd = url.size();
  std::string_view authority = url.substr(authorityStart, authorityEnd - authorityStart);

  std::string out(url.substr(0, authorityStart));
  // For example u:p@host/a?k=1 comes out as host/a. The last @ is taken, so one inside a password
  // does not leave part of it behind.
  std::size_t at = authority.rfind('@');
  out += at == std::string_view::npos ? authority : authority.substr(at + 1);
  out += url.substr(authorityEnd);
  out.resize(std::min(out.size(), out.find_first_of("?#", authorityStart)));
  return out;
}

}  // namespace platform
