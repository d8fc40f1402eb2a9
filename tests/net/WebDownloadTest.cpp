// The downloader against a real server on 127.0.0.1: results, delivery through pump(),
// cancelling dropped requests and shutting down with transfers in flight.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/Log.h"
#include "platform/net/WebDownload.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"

using namespace platform;
using testing_support::HttpRequest;
using testing_support::HttpResponse;
using namespace std::chrono_literals;

namespace {

constexpr auto kServerStall = 30s;

class NetDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::setConsole(engine::log::Console::Off);
    server.route("/hello", HttpResponse::text(200, "hi"));
    server.route("/created", HttpResponse::text(201, "made"));
    server.route("/boom", HttpResponse::text(500, "broken"));
    server.route("/echo", [](const HttpRequest& r) { return HttpResponse::text(200, r.query); });
    HttpResponse stall = HttpResponse::text(200, "late");
    stall.delay = kServerStall;
    server.route("/stall", stall);
  }

  bool waitForHits(WebDownloader& downloader, const std::string& path, int count) {
    return net_test::pumpUntil(downloader, [&] { return server.hits(path) >= count; });
  }

  testing_support::HttpTestServer server;
};

TEST_F(NetDownloadTest, StatusBodyAndErrorOfEachAnswer) {
  struct Case {
    const char* path;
    bool ok;
    long status;
    const char* body;
    const char* error;
  };
  const Case cases[] = {
      {"/hello", true, 200, "hi", ""},
      {"/created", true, 201, "made", ""},
      {"/missing", false, 404, "not found\n", "HTTP status 404"},
      {"/boom", false, 500, "broken", "HTTP status 500"},
  };
  WebDownloader downloader;
  std::vector<WebRequestPtr> requests;
  for (const Case& c : cases) requests.push_back(downloader.get(server.url(c.path)));
  ASSERT_TRUE(net_test::pumpUntil(downloader, [&] {
    for (auto& r : requests)
      if (!r->done()) return false;
    return true;
  }));
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(cases[i].path);
    EXPECT_EQ(requests[i]->ok(), cases[i].ok);
    EXPECT_EQ(requests[i]->status(), cases[i].status);
    EXPECT_EQ(requests[i]->body(), cases[i].body);
    EXPECT_EQ(requests[i]->error(), cases[i].error);
  }
}

TEST_F(NetDownloadTest, ResultsAppearOnlyThroughPumpOnTheCallingThread) {
  WebDownloader downloader;
  int calls = 0;
  std::thread::id callbackThread;
  WebRequestPtr request = downloader.get(server.url("/hello"), [&](const WebRequest& r) {
    ++calls;
    callbackThread = std::this_thread::get_id();
    EXPECT_TRUE(r.done());
  });

  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!downloader.hasResults() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(2ms);
  ASSERT_TRUE(downloader.hasResults());
  EXPECT_FALSE(request->done());
  EXPECT_EQ(calls, 0);

  downloader.pump();
  EXPECT_TRUE(request->done());
  EXPECT_TRUE(request->ok());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(callbackThread, std::this_thread::get_id());
  downloader.pump();
  EXPECT_EQ(calls, 1);
}

TEST_F(NetDownloadTest, APostCarriesItsBodyAndHeadersAndMayBeHeldBack) {
  server.route("/post", [](const HttpRequest& r) {
    return HttpResponse::text(200, r.method + " " + r.header("x-session") + " " + r.body);
  });
  WebDownloader downloader;
  WebCall call;
  call.url = server.url("/post");
  call.method = "POST";
  call.body = R"({"k":"v"})";
  call.headers = {"X-Session: s1"};
  call.startAfter = 300ms;
  const auto sent = std::chrono::steady_clock::now();
  WebRequestPtr request = downloader.send(call);
  ASSERT_TRUE(net_test::pumpUntil(downloader, [&] { return request->done(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 300ms);
  EXPECT_EQ(request->body(), R"(POST s1 {"k":"v"})");
}

// The trust file is read before the transfer starts; what cannot be read fails the call at
// once, with the file named, instead of stalling the worker inside the TLS library.
TEST_F(NetDownloadTest, ATrustFileThatIsNoFileFailsTheCallAtOnce) {
  namespace fs = std::filesystem;
  testing_support::TempDir dir;
  const auto at = [&](const char* name) { return (dir.path() / name).string(); };
  ASSERT_EQ(::mkfifo(at("pipe.pem").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", at("zero.pem"));
  std::ofstream(at("huge.pem")) << "-----BEGIN CERTIFICATE-----\n";
  fs::resize_file(at("huge.pem"), 20ull << 30);
  std::ofstream(at("notes.pem")) << "no certificate here";
  struct Case {
    std::string file;
    const char* says;
  };
  const Case cases[] = {{at("pipe.pem"), "is a named pipe"},
                        {at("zero.pem"), "is a device"},
                        {at("huge.pem"), "is 21474836480 bytes, over the limit of 4194304 bytes"},
                        {dir.path().string(), "is a directory"},
                        {at("missing.pem"), "cannot be opened"},
                        {at("notes.pem"), "holds no PEM certificate"}};
  WebDownloader downloader;
  for (const auto& [file, says] : cases) {
    SCOPED_TRACE(file);
    WebCall call;
    call.url = server.url("/hello");
    call.caFile = file;
    const auto start = std::chrono::steady_clock::now();
    WebRequestPtr request = downloader.send(call);
    ASSERT_TRUE(net_test::pumpUntil(downloader, [&] { return request->done(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(request->ok());
    EXPECT_NE(request->error().find("the CA file " + file + " " + says), std::string::npos)
        << request->error();
  }
  EXPECT_EQ(server.hits("/hello"), 0);
}

TEST_F(NetDownloadTest, CallbackMayStartAnotherRequest) {
  WebDownloader downloader;
  WebRequestPtr second;
  WebRequestPtr first = downloader.get(server.url("/hello"), [&](const WebRequest&) {
    second = downloader.get(server.url("/echo?again"));
  });
  ASSERT_TRUE(net_test::pumpUntil(downloader, [&] { return second && second->done(); }));
  EXPECT_EQ(second->body(), "again");
}

TEST_F(NetDownloadTest, ManyRequestsAtOnceEachGetTheirOwnAnswer) {
  WebDownloader downloader;
  std::vector<WebRequestPtr> requests;
  for (int i = 0; i < 24; ++i)
    requests.push_back(downloader.get(server.url("/echo?n=" + std::to_string(i))));
  ASSERT_TRUE(net_test::pumpUntil(downloader, [&] {
    for (auto& r : requests)
      if (!r->done()) return false;
    return true;
  }));
  for (int i = 0; i < 24; ++i) {
    EXPECT_TRUE(requests[i]->ok()) << requests[i]->error();
    EXPECT_EQ(requests[i]->body(), "n=" + std::to_string(i));
  }
}

TEST_F(NetDownloadTest, DroppingTheHandleCancelsTheTransfer) {
  WebDownloader downloader;
  bool called = false;
  WebRequestPtr request =
      downloader.get(server.url("/stall"), [&](const WebRequest&) { called = true; });
  ASSERT_TRUE(waitForHits(downloader, "/stall", 1));

  request.reset();
  // The server sees the connection close long before its stall would end.
  EXPECT_TRUE(net_test::pumpUntil(
      downloader, [&] { return server.clientHangups() == 1; }, 10s));
  EXPECT_FALSE(called);
}

TEST_F(NetDownloadTest, DestroyingWithTransfersInFlightReturnsWithoutWaitingForThem) {
  auto downloader = std::make_unique<WebDownloader>();
  int calls = 0;
  std::vector<WebRequestPtr> requests;
  for (int i = 0; i < 3; ++i)
    requests.push_back(downloader->get(server.url("/stall"), [&](const WebRequest&) { ++calls; }));
  ASSERT_TRUE(waitForHits(*downloader, "/stall", 3));

  const auto start = std::chrono::steady_clock::now();
  downloader.reset();
  // Far below the server's stall: shutdown cut the transfers rather than waiting them out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, kServerStall / 6);
  EXPECT_EQ(calls, 0);
  for (auto& r : requests) EXPECT_FALSE(r->done());
}

TEST(NetUrlForLog, DropsQueryFragmentAndCredentials) {
  struct Case {
    const char* url;
    const char* logged;
  };
  const Case cases[] = {
      {"http://example.org/a/b.png", "http://example.org/a/b.png"},
      {"https://example.org/p.png?token=s3cret&x=1", "https://example.org/p.png"},
      {"https://example.org/p.png#part", "https://example.org/p.png"},
      {"https://user:s3cret@example.org:8443/p", "https://example.org:8443/p"},
      {"https://user:s3?cret@example.org/p", "https://example.org/p"},
      {"http://example.org?key=s3cret", "http://example.org"},
      {"http://example.org/mail@home.png", "http://example.org/mail@home.png"},
      {"file:///etc/passwd?x=s3cret", "file:///etc/passwd"},
  };
  for (const Case& c : cases) EXPECT_EQ(urlForLog(c.url), c.logged) << c.url;
}

}  // namespace
