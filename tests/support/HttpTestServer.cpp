// Test HTTP/1.1 server: one thread accepts, one thread per connection, one request per connection.
// A self-pipe wakes every blocked wait at shutdown, so destruction never waits out a delay.
#include "tests/support/HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace testing_support {
namespace {

// A request over either of the first two limits is refused with a 400. The header limit is tested
// before each read, so the buffer can pass it by up to one 4096-byte read.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr std::size_t kMaxRequestBody = 16 * 1024 * 1024;
constexpr std::size_t kChunkBytes = 16 * 1024;

// Call it straight after the failing call, before anything else can overwrite errno.
[[noreturn]] void throwErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
  // above 127 would be where char is signed.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The result is a view into the caller's text and lives no longer than that text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

const char* reasonPhrase(int status) {
  struct Entry {
    int status;
    const char* text;
  };
  static constexpr Entry kReasons[] = {{100, "Continue"},
                                       {200, "OK"},
                                       {204, "No Content"},
                                       {301, "Moved Permanently"},
                                       {302, "Found"},
                                       {303, "See Other"},
                                       {307, "Temporary Redirect"},
                                       {308, "Permanent Redirect"},
                                       {400, "Bad Request"},
                                       {401, "Unauthorized"},
                                       {403, "Forbidden"},
                                       {404, "Not Found"},
                                       {500, "Internal Server Error"},
                                       {503, "Service Unavailable"}};
  for (const Entry& e : kReasons)
    if (e.status == status) return e.text;
  // Tests may answer with a status that is not in the table; it still needs some phrase on the
  // status line.
  return "Status";
}

// False when the peer is gone; MSG_NOSIGNAL keeps a hung-up client from raising SIGPIPE.
bool sendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // send may take just part of the data, so the loop drops what was taken and goes on with the
    // rest.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads one request; nullopt on a malformed or truncated one.
std::optional<HttpRequest> readRequest(int fd) {
  // Reads arrive in arbitrary pieces, so the buffer can end up holding the head and the first part
  // of the body as well.
  std::string buffer;
  std::size_t headerEnd = std::string::npos;
  char chunk[4096];
  while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > kMaxHeaderBytes) return std::nullopt;
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the client closed early; a negative result includes the receive timeout that
    // acceptLoop sets on the socket.
    if (n <= 0) return std::nullopt;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }

  HttpRequest request;
  // head and the views cut from it point into buffer, which must stay unchanged until the headers
  // are parsed.
  std::string_view head(buffer.data(), headerEnd);
  std::size_t lineEnd = head.find("\r\n");
  std::string_view requestLine = head.substr(0, lineEnd);
  std::size_t sp1 = requestLine.find(' ');
  // The target lies between the first and the last space. In "GET /a?b=1 HTTP/1.1" these are at 3
  // and 10, giving "/a?b=1", then path "/a" and query "b=1". With a single space both searches
  // find the same one and the line is refused.
  std::size_t sp2 = requestLine.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return std::nullopt;
  request.method = std::string(requestLine.substr(0, sp1));
  request.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
  std::size_t q = request.target.find('?');
  request.path = request.target.substr(0, q);
  if (q != std::string::npos) request.query = request.target.substr(q + 1);

  std::string_view rest = lineEnd == std::string_view::npos ? "" : head.substr(lineEnd + 2);
  while (!rest.empty()) {
    std::size_t end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? "" : rest.substr(end + 2);
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    // A repeated header keeps its last value. Names are stored in lower case because the lookups
    // compare exactly.
    request.headers[lower(trim(line.substr(0, colon)))] = std::string(trim(line.substr(colon + 1)));
  }

  std::size_t bodyLength = 0;
  if (auto it = request.headers.find("content-length"); it != request.headers.end()) {
    // stoul throws on text without a leading number and on values too large for it; both make the
    // request malformed.
    try {
      bodyLength = std::stoul(it->second);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (bodyLength > kMaxRequestBody) return std::nullopt;
  }
  // Such a client holds back its body until told to go on, so without this reply both sides could
  // sit waiting.
  if (bodyLength > 0 && lower(request.header("expect")) == "100-continue") {
    if (!sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n")) return std::nullopt;
  }
  // The 4 skips the blank line that ends the head; whatever follows was read along with it and
  // already belongs to the body.
  request.body = buffer.substr(headerEnd + 4);
  while (request.body.size() < bodyLength) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    request.body.append(chunk, static_cast<std::size_t>(n));
  }
  // Bytes beyond the announced length are dropped, as a connection carries one request. Without a
  // Content-Length the body comes out empty.
  request.body.resize(bodyLength);
  return request;
}

}  // namespace

// The name must be given in lower case. A missing header and one with an empty value both return
// an empty string.
std::string HttpRequest::header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

HttpResponse HttpResponse::text(int status, std::string body) {
  HttpResponse r;
  r.status = status;
  r.headers = {{"Content-Type", "text/plain"}};
  r.body = std::move(body);
  return r;
}

HttpResponse HttpResponse::redirect(std::string location, int status) {
  HttpResponse r;
  r.status = status;
  r.headers = {{"Location", std::move(location)}};
  return r;
}

// Each one lives on the heap through a unique_ptr, so the reference held by its thread stays valid
// when the list grows.
struct HttpTestServer::Connection {
  int fd = -1;  // closed and set to -1 under the server mutex, so shutdown never hits a reused fd
  std::thread thread;
};

HttpTestServer::HttpTestServer() {
  // The pipe's read end is polled next to the sockets, so one written byte can end waits in
  // several threads.
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throwErrno("pipe");
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];

  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throwErrno("socket");
  int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port; getsockname below finds out which one it was.
  addr.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throwErrno("bind");
  if (::listen(listenFd_, 64) != 0) throwErrno("listen");
  socklen_t len = sizeof addr;
  if (::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throwErrno("getsockname");
  port_ = ntohs(addr.sin_port);

  // The thread starts last because it uses the listening socket and the pipe at once.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
  // The flag is set before the byte is written, so a thread woken by the pipe already sees that
  // the server is stopping.
  stopping_ = true;
  // The byte is never read: the pipe stays readable and every poll on it returns at once.
  char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &byte, 1);
  // With the acceptor gone no connection can be added, so the joins below can walk the list
  // without the lock.
  acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    // Shutting the sockets down releases threads blocked in recv or send, which the pipe does not
    // wake.
    for (auto& c : connections_)
      if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
  }
  // The lock must be free here: each thread takes it in finish(), so joining while holding it
  // would deadlock. A handler still running is waited for.
  for (auto& c : connections_) c->thread.join();
  ::close(listenFd_);
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void HttpTestServer::route(const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  // Setting a path again replaces its handler, and the lock lets a test do so while requests are
  // being served.
  routes_[path] = std::move(handler);
}

void HttpTestServer::route(const std::string& path, HttpResponse fixed) {
  route(path, [fixed = std::move(fixed)](const HttpRequest&) { return fixed; });
}

std::string HttpTestServer::url(const std::string& pathAndQuery) const {
  return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
}

std::vector<HttpRequest> HttpTestServer::requests() const {
  std::lock_guard lock(mutex_);
  // The caller gets a copy, so later requests do not change it.
  return requests_;
}

int HttpTestServer::hits(const std::string& path) const {
  std::lock_guard lock(mutex_);
  // Requests that ended in a 404 count too, since dispatch records them before looking for a
  // route.
  return static_cast<int>(std::count_if(requests_.begin(), requests_.end(),
                                        [&](const HttpRequest& r) { return r.path == path; }));
}

void HttpTestServer::acceptLoop() {
  while (!stopping_) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    timeval timeout{10, 0};  // a stuck client must not pin a thread forever
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    // The lock covers both adding the entry and storing its thread. Entries stay in the list after
    // their connection has ended, because the destructor still has to join them.
    std::lock_guard lock(mutex_);
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    Connection& c = *connection;
    connections_.push_back(std::move(connection));
    c.thread = std::thread([this, &c] { serve(c); });
  }
}

// Returns true when the whole delay has passed, and false on a hang-up, a shutdown or a failed
// poll, after which serve sends nothing.
bool HttpTestServer::waitOrHangup(int fd, std::chrono::milliseconds delay) {
  auto deadline = std::chrono::steady_clock::now() + delay;
  while (!stopping_) {
    // The time left is worked out anew on each pass, so an interrupted poll does not lengthen the
    // delay. It is cut to whole milliseconds: 0.4 ms left counts as 0 and ends the wait.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    // POLLIN is not asked for on the client socket, as unread bytes would end every poll at once.
    // POLLRDHUP also fires when the client closes just its sending side, so that counts as a
    // hang-up.
    pollfd fds[2] = {{fd, POLLRDHUP, 0}, {wakeRead_, POLLIN, 0}};
    int n = ::poll(fds, 2, static_cast<int>(left.count()));
    if (n < 0 && errno != EINTR) return false;
    if (n > 0) {
      if (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) {
        ++hangups_;
        return false;
      }
      if (fds[1].revents != 0) return false;
    }
  }
  return false;
}

HttpResponse HttpTestServer::dispatch(const HttpRequest& request) {
  // The handler is copied under the lock and run outside it, so a slow one does not hold up other
  // connections and may itself call route() or requests(). The request is recorded first, so a
  // test can see it while its reply is still delayed.
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (auto it = routes_.find(request.path); it != routes_.end()) handler = it->second;
  }
  if (!handler) return HttpResponse::text(404, "not found\n");
  return handler(request);
}

void HttpTestServer::serve(Connection& connection) {
  const int fd = connection.fd;
  auto finish = [&] {
    std::lock_guard lock(mutex_);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
    connection.fd = -1;
  };

  std::optional<HttpRequest> request = readRequest(fd);
  if (!request) {
    // A malformed request gets this answer without reaching dispatch, so requests() and hits() do
    // not show it.
    if (!stopping_) sendAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    finish();
    return;
  }
  HttpResponse response = dispatch(*request);
  if (response.delay.count() > 0 && !waitOrHangup(fd, response.delay)) {
    finish();
    return;
  }

  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                     reasonPhrase(response.status) + "\r\nConnection: close\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  switch (response.framing) {
    case HttpResponse::Framing::ContentLength:
      // With a contentLength of 10 and a body of 5 bytes, the client is promised five bytes that
      // do not come before the connection closes.
      head += "Content-Length: " +
              std::to_string(response.contentLength.value_or(response.body.size())) + "\r\n";
      break;
    case HttpResponse::Framing::Chunked:
      head += "Transfer-Encoding: chunked\r\n";
      break;
    case HttpResponse::Framing::UntilClose:
      break;
  }
  head += "\r\n";

  bool sent = sendAll(fd, head);
  std::string_view body = response.body;
  // A HEAD reply carries no body, yet the Content-Length built above still gives the size the body
  // would have had.
  if (request->method == "HEAD") body = {};
  if (response.framing == HttpResponse::Framing::Chunked) {
    while (sent && !body.empty()) {
      // A body of 40000 bytes goes out as pieces of 16384, 16384 and 7232, with the sizes written
      // in hex as 4000, 4000 and 1c40.
      std::string_view piece = body.substr(0, kChunkBytes);
      body.remove_prefix(piece.size());
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
      sent = sendAll(fd, size) && sendAll(fd, piece) && sendAll(fd, "\r\n");
    }
    // A chunk of size zero marks the end; an empty body consists of this alone.
    sent = sent && sendAll(fd, "0\r\n\r\n");
  } else {
    sent = sent && sendAll(fd, body);
  }
  // A failed send counts as a hang-up unless the server itself cut the connection. A hang-up
  // during the delay was counted in waitOrHangup and returned earlier, so it is not counted twice.
  if (!sent && !stopping_) ++hangups_;
  finish();
}

}  // namespace testing_support
