// Sprite downloads from a real server: every way a download can go wrong ends in the error
// picture and one warning that names the address without its query.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "platform/net/ImageDownload.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/HttpTestServer.h"

using namespace platform;
using testing_support::HttpResponse;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kCap = 64 * 1024;
const std::string kSecret = "token=s3cret";

HttpResponse picture(std::string bytes) {
  HttpResponse r;
  r.headers = {{"Content-Type", "image/png"}};
  r.body = std::move(bytes);
  return r;
}

HttpResponse oversized(HttpResponse::Framing framing) {
  HttpResponse r = picture(net_test::sixPixelPng() + std::string(3 * kCap, '\0'));
  r.framing = framing;
  return r;
}

class NetImageDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::setConsole(engine::log::Console::Off);
    server.route("/sprite.png", picture(net_test::sixPixelPng()));
    server.route("/moved.png", picture(net_test::sixPixelPng()));
    server.route("/hop", HttpResponse::redirect("/moved.png"));
    server.route("/loop", HttpResponse::redirect("/loop"));
    server.route("/to-file", HttpResponse::redirect("file:///etc/passwd"));
    server.route("/big-length", oversized(HttpResponse::Framing::ContentLength));
    server.route("/big-chunked", oversized(HttpResponse::Framing::Chunked));
    server.route("/big-unframed", oversized(HttpResponse::Framing::UntilClose));
    HttpResponse cut = picture(net_test::sixPixelPng().substr(0, 20));
    cut.contentLength = 1000;
    server.route("/cut-short", cut);
    server.route("/corrupt.png", picture("\x89PNG\r\n\x1a\n" + std::string(100, 'x')));
    std::string huge = net_test::sixPixelPng();
    huge.replace(16, 8, std::string("\x00\x01\x86\xa0\x00\x01\x86\xa0", 8));  // 100000x100000
    server.route("/huge.png", picture(huge));
    server.route("/page", HttpResponse::text(200, "<html>hello</html>"));
    HttpResponse stall = picture(net_test::sixPixelPng());
    stall.delay = 30s;
    server.route("/stall.png", stall);
  }

  testing_support::HttpTestServer server;
  engine::log::Capture capture;
};

TEST_F(NetImageDownloadTest, EachOutcomeGivesThePictureOrTheErrorPictureAndOneWarning) {
  struct Case {
    const char* name;
    std::string url;     // the secret query is appended to every one
    const char* reason;  // nullptr: the download succeeds
    std::optional<std::pair<const char*, int>> hits;
  };
  const Case cases[] = {
      {"png", server.url("/sprite.png"), nullptr, {}},
      {"redirect followed", server.url("/hop"), nullptr, {{"/moved.png", 1}}},
      {"404", server.url("/missing.png"), "HTTP status 404", {}},
      {"redirect loop", server.url("/loop"), "redirects", {{"/loop", 4}}},
      {"redirect to a file", server.url("/to-file"), "Unsupported protocol", {}},
      {"file address", "file:///etc/passwd", "only http and https", {}},
      {"no scheme", "example.org/sprite.png", "only http and https", {}},
      {"too large, with length", server.url("/big-length"), "larger than 65536 bytes", {}},
      {"too large, chunked", server.url("/big-chunked"), "larger than 65536 bytes", {}},
      {"too large, no length", server.url("/big-unframed"), "larger than 65536 bytes", {}},
      {"body shorter than its length", server.url("/cut-short"), "partial", {}},
      {"corrupt", server.url("/corrupt.png"), "corrupt picture", {}},
      {"declares a huge size", server.url("/huge.png"), "100000x100000 is over", {}},
      {"not a picture", server.url("/page"), "not a PNG or JPEG", {}},
  };

  WebDownloader downloader({.connectTimeout = 10s, .totalTimeout = 20s, .maxBytes = kCap});
  std::vector<std::shared_ptr<ImageDownload>> downloads;
  std::vector<int> callbacks(std::size(cases), 0);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    downloads.push_back(downloadImage(downloader, cases[i].url + "?" + kSecret,
                                      [&callbacks, i](const ImageDownload& d) {
                                        ++callbacks[i];
                                        EXPECT_TRUE(d.done());
                                      }));
  ASSERT_TRUE(net_test::pumpUntil(downloader, [&] {
    for (auto& d : downloads)
      if (!d->done()) return false;
    return true;
  }));

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const ImageDownload& d = *downloads[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(callbacks[i], 1);
    ASSERT_TRUE(d.image());
    const std::string logged = urlForLog(d.url());
    if (c.reason == nullptr) {
      EXPECT_TRUE(d.ok()) << d.error();
      EXPECT_EQ(d.image()->rgba, net_test::kSixPixels);
      EXPECT_EQ(capture.count(logged + ":"), 0);
    } else {
      EXPECT_FALSE(d.ok());
      EXPECT_EQ(d.image(), errorPicture());
      EXPECT_NE(d.error().find(c.reason), std::string::npos) << d.error();
      EXPECT_EQ(capture.count("Image download failed: " + logged + ": "), 1) << capture.dump();
      EXPECT_TRUE(capture.contains(engine::log::Level::Warning, d.error()));
    }
    if (c.hits) {
      EXPECT_EQ(server.hits(c.hits->first), c.hits->second);
    }
  }
  EXPECT_FALSE(capture.contains("s3cret")) << capture.dump();
}

TEST_F(NetImageDownloadTest, ServerSlowerThanTheTimeoutFailsWithTheErrorPicture) {
  WebDownloader downloader({.connectTimeout = 2s, .totalTimeout = 300ms});
  auto download = downloadImage(downloader, server.url("/stall.png"));
  // The limit is well below the server's stall, so passing proves the timeout fired.
  ASSERT_TRUE(net_test::pumpUntil(
      downloader, [&] { return download->done(); }, 10s));
  EXPECT_FALSE(download->ok());
  EXPECT_EQ(download->image(), errorPicture());
  EXPECT_NE(download->error().find("Timeout"), std::string::npos) << download->error();
  EXPECT_TRUE(capture.contains(engine::log::Level::Warning, "/stall.png: Timeout"));
}

}  // namespace
