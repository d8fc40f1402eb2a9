// A small threaded HTTP/1.1 server on 127.0.0.1 for service tests: routes set by the test,
// with delays, redirects and deliberately misbehaving bodies (lying length, chunked, unframed).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

struct HttpRequest {
  std::string method;
  std::string target;                          // as sent: path plus query
  std::string path;                            // without the query
  std::string query;                           // after '?', empty when none
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;

  std::string header(const std::string& lowerName) const;
};

struct HttpResponse {
  // How the end of the body is signalled to the client.
  enum class Framing {
    ContentLength,  // honest "Content-Length" (unless contentLength overrides it)
    Chunked,        // "Transfer-Encoding: chunked", sent in 16 KiB chunks
    UntilClose,     // no length at all: the body ends when the connection closes
  };

  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  Framing framing = Framing::ContentLength;
  // Sent instead of the real body size, to play a lying server.
  std::optional<std::size_t> contentLength;
  // Waited before anything is sent; cut short when the client hangs up or the server stops.
  std::chrono::milliseconds delay{0};

  static HttpResponse text(int status, std::string body);
  static HttpResponse redirect(std::string location, int status = 302);
};

class HttpTestServer {
 public:
  // Handlers run on connection threads, so whatever they touch must be thread-safe.
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  // Listens on an ephemeral port of 127.0.0.1 straight away.
  HttpTestServer();
  // Stops accepting, cuts every delay short and joins all threads.
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  // Exact path match, query ignored. Unknown paths answer 404.
  void route(const std::string& path, Handler handler);
  void route(const std::string& path, HttpResponse fixed);

  int port() const { return port_; }
  std::string url(const std::string& pathAndQuery) const;

  std::vector<HttpRequest> requests() const;
  int hits(const std::string& path) const;
  // Connections the client closed before the whole response was sent.
  int clientHangups() const { return hangups_.load(); }

 private:
  struct Connection;

  void acceptLoop();
  void serve(Connection& connection);
  bool waitOrHangup(int fd, std::chrono::milliseconds delay);
  HttpResponse dispatch(const HttpRequest& request);

  int listenFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> hangups_{0};

  mutable std::mutex mutex_;
  std::map<std::string, Handler> routes_;
  std::vector<HttpRequest> requests_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::thread acceptor_;
};

}  // namespace testing_support
