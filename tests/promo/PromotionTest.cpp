// The start-up promotion against the development backend and a picture server on 127.0.0.1:
// the pop-up with the downloaded picture (or the error picture), its buttons and the force-open
// rule, the ad networks it starts, and every start-up that must still lead on to the intro.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Image.h"
#include "platform/net/ImageDecode.h"
#include "services/QlData.h"
#include "services/RemoteConfigManager.h"
#include "tests/net/NetTestSupport.h"
#include "tests/promo/OnlineGame.h"
#include "tests/support/DevBackend.h"
#include "tests/support/HttpTestServer.h"

namespace promo_test {
namespace {

using nlohmann::json;
using testing_support::DevBackend;
using testing_support::HttpResponse;
using testing_support::HttpTestServer;
using Clock = std::chrono::steady_clock;

// The pop-up's image sits below /Canvas/Promotion, the object whose active state tells the tests
// that the pop-up is open; shownPicture reads the sprite from this deeper path.
constexpr const char* kPicture = "/Canvas/Promotion/Board/Picture";

// A socket that takes connections and never says a word: a backend that never answers.
class SilentServer {
 public:
  // The port is left at zero, so bind picks a free one and getsockname reads it back. There is no
  // accept call: the kernel completes connections from the listen backlog, so a client connects,
  // sends its request and then waits, unlike with a stopped server, where the connection is
  // refused at once.
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(fd_, 16) == 0)
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Fills every pixel with one opaque colour, four bytes each, so 16 by 8 gives 512 bytes. The cast
// comes first so that the whole product is computed as size_t, not int.
std::string picturePng(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 40;
    rgba[i + 1] = 160;
    rgba[i + 2] = 220;
    rgba[i + 3] = 255;
  }
  return net_test::encodePng(width, height, rgba);
}

// Each test gets its own backend and picture server, and may launch the game several times against
// them. The usual path is to write the title data, launch with settings that point at the backend,
// then let the game fetch the picture that the title data names.
class Promotion : public OnlineGame {
 protected:
  Promotion() : backend("{}") {
    pictures.route("/promo.png", HttpResponse::text(200, picturePng(16, 8)));
    pictures.route("/broken.png", HttpResponse::text(200, "this is not a picture"));
    // Only 12,000 pixels, so this picture is out of bounds by its width and not by the amount of
    // data.
    pictures.route("/wide.png", HttpResponse::text(200, picturePng(3000, 4)));
    pictures.route("/heavy.png", HttpResponse::text(200, std::string(5 * 1024 * 1024, 'x')));
    pictures.route("/missing.png", HttpResponse::text(404, "no"));
    HttpResponse slow = HttpResponse::text(200, picturePng(16, 8));
    // Longer than the 2 s start-up timeout and the 10 s the test waits, so this answer cannot come
    // in time.
    slow.delay = std::chrono::seconds(60);
    pictures.route("/slow.png", slow);
  }

  json backendSettings() const {
    return {{"backend",
             {{"url", backend.url()},
              {"titleId", DevBackend::kTitleId},
              {"caFile", backend.caFile().string()}}}};
  }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // caller goes on to launch. Truncating drops what an earlier case wrote.
  void titleData(const json& data) {
    std::ofstream(backend.titleDataFile(), std::ios::trunc) << data.dump();
  }
  // The value of showexternalad carries both the switch and the promoted game: from
  // "yes_com.example.promo" the tests expect a store page for com.example.promo.
  json promotionOn(const std::string& picture, const std::string& needMenuAd = "yes") {
    return {{"showexternalad", "yes_com.example.promo"},
            {"externalimage", pictures.url(picture)},
            {"needMenuAd", needMenuAd}};
  }
  // Launches against the development backend with this title data, up to the pop-up.
  void launchToPopUp(const json& data, json extra = json::object()) {
    titleData(data);
    json s = backendSettings();
    s.merge_patch(extra);
    launch(s);
    // A fatal assertion returns from this helper only; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(until([&] { return active("/Canvas/Promotion"); })) << game->log().dump();
  }
  // Null when there is no image component as well as when it has no sprite, so tests assert on it
  // before reading its size.
  engine::PicturePtr shownPicture() {
    auto* image = game->component<engine::ui::Image>(kPicture);
    return image ? image->sprite : nullptr;
  }

  DevBackend backend;
  HttpTestServer pictures;
};

TEST_F(Promotion, ThePopUpShowsTheDownloadedPictureStartsTheNetworksAndWaitsForThePlayer) {
  ASSERT_TRUE(backend.ready()) << backend.log();
  // The timeout is cut to 2 s here because the base settings use a long one, and outlasting the
  // timeout is what the 300 frames below must show.
  launchToPopUp(promotionOn("/promo.png"), {{"startup", {{"timeoutSeconds", 2}}}});
  ASSERT_TRUE(shownPicture());
  EXPECT_EQ(shownPicture()->width, 16);
  EXPECT_EQ(shownPicture()->height, 8);
  // Compares the pictures themselves, not their sizes: the pop-up must show the one kept in
  // QlData.
  EXPECT_EQ(QlData::MenuAd_Image, shownPicture());
  EXPECT_FALSE(active("/Canvas/Logo"));
  EXPECT_TRUE(networksStarted());
  // Well past the start-up timeout: the pop-up stays until the player answers it.
  frames(300);
  EXPECT_EQ(scene(), "startup");
  EXPECT_TRUE(active("/Canvas/Promotion"));
  tap("/Canvas/Promotion/Board/Install");
  frames(2);
  EXPECT_EQ(scene(), "intro");
  EXPECT_EQ(opened, std::vector<std::string>{"https://store.example/details?id=com.example.promo"});
  // Leaving the start-up does not start them a second time.
  EXPECT_EQ(game->log().count("ads: the ad networks start"), 1) << game->log().dump();
}

TEST_F(Promotion, ABrokenOrOversizedPictureGivesTheErrorPictureAndTheGameGoesOn) {
  ASSERT_TRUE(backend.ready()) << backend.log();
  // In turn: bytes that are no picture, one too wide, a 5 MiB body and a 404. All four must end in
  // the same shared error picture and the same warning.
  for (const char* picture : {"/broken.png", "/wide.png", "/heavy.png", "/missing.png"}) {
    SCOPED_TRACE(picture);
    launchToPopUp(promotionOn(picture));
    EXPECT_EQ(shownPicture(), platform::errorPicture());
    EXPECT_TRUE(game->log().contains(engine::log::Level::Warning, "Image download failed"))
        << game->log().dump();
    // The back key closes the pop-up like its close button.
    if (std::string(picture) == "/missing.png") {
      game->back();
      frames(2);
    } else {
      tap("/Canvas/Promotion/Board/Close");
    }
    frames(2);
    EXPECT_EQ(scene(), "intro");
    // Nothing clears this list between the cases, so it also covers the launches before this one.
    EXPECT_TRUE(opened.empty());
    shutDown();
  }
}

TEST_F(Promotion, WithoutThePopUpThePictureLeadsStraightOnAndStillStartsTheNetworks) {
  ASSERT_TRUE(backend.ready()) << backend.log();
  // "no" for needMenuAd takes away only the pop-up; the picture is still fetched and kept, and the
  // networks still start.
  titleData(promotionOn("/promo.png", "no"));
  launch(backendSettings());
  ASSERT_TRUE(until([&] { return scene() == "intro"; })) << game->log().dump();
  EXPECT_TRUE(QlData::MenuAd_Image);
  EXPECT_TRUE(networksStarted());
}

TEST_F(Promotion, ClosingWithForceOpenOpensTheFirstGameNotInstalled) {
  ASSERT_TRUE(backend.ready()) << backend.log();
  const struct {
    const char* what;
    std::vector<const char*> installed;
    // Compared as a whole list, so a case fails on an extra page as well as on a missing one.
    std::vector<std::string> opens;
  } cases[] = {
      {"neither installed", {}, {"https://store.example/details?id=com.example.promo"}},
      {"the promoted game installed",
       {"com.example.promo"},
       {"https://store.example/details?id=com.example.second"}},
      {"both installed", {"com.example.promo", "com.example.second"}, {}},
  };
  json data = promotionOn("/promo.png");
  data["forceOpen"] = "yes";
  // The second candidate, reached only when the promoted game is installed; with both installed,
  // closing opens nothing.
  data["showexternalad2"] = "com.example.second";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the desktop files of the case before, so that each case begins with no game
    // installed.
    std::filesystem::remove_all(dir.path() / "system");
    for (const char* id : c.installed) install(id);
    // The list belongs to the fixture and outlives shutDown; without this the second case would
    // still hold the first one's page.
    opened.clear();
    launchToPopUp(data);
    tap("/Canvas/Promotion/Board/Close");
    frames(2);
    EXPECT_EQ(scene(), "intro");
    EXPECT_EQ(opened, c.opens);
    shutDown();
  }
}

TEST_F(Promotion, EveryOtherStartUpLeadsOnToTheIntroWithinTheTimeoutAndASecond) {
  ASSERT_TRUE(backend.ready()) << backend.log();
  SilentServer silent;
  // Started and stopped only to get an address where nothing listens any more. Connections there
  // fail quickly, which is a different path from the silent server's.
  DevBackend dead("{}");
  ASSERT_TRUE(dead.ready()) << dead.log();
  const std::string deadUrl = dead.url();
  dead.stop();
  const json base = backendSettings();
  const json timeout = {{"startup", {{"timeoutSeconds", 2}}}};
  const struct {
    const char* what;
    json titleData;
    json settings;
    const char* logged;  // a line the case must log
    // Tells whether the login itself worked, not the whole start-up: it stays true when the title
    // data or the picture fails afterwards.
    bool loggedIn;
  } cases[] = {
      {"title data that does not switch the promotion on",
       {{"showads", "yes"}, {"needMenuAd", "yes"}},
       json::object(),
       " got data: ",
       true},
      {"a failed title-data request",
       {{"showads", 5}},
       json::object(),
       "Got error getting titleData:",
       true},
      {"a malformed value before the promotion",
       {{"NeedRate", "yes"}, {"showexternalad", "yes_com.example.promo"}, {"externalimage", "x"}},
       json::object(),
       "is malformed",
       true},
      {"a login the backend refuses",
       json::object(),
       {{"backend", {{"titleId", "NOPE"}}}},
       "toast: error ",
       false},
      {"a backend that is down",
       json::object(),
       {{"backend", {{"url", deadUrl}}}},
       "toast: error ",
       false},
      {"a backend that never answers",
       json::object(),
       {{"backend", {{"url", silent.url()}}}},
       "did not finish within 2 s",
       false},
      {"a picture that never arrives", promotionOn("/slow.png"), json::object(),
       "did not finish within 2 s", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    titleData(c.titleData);
    json s = base;
    s.merge_patch(timeout);
    // merge_patch replaces only the keys it names: a case that gives just backend.url keeps
    // titleId and caFile, and an empty object changes nothing.
    s.merge_patch(c.settings);
    const auto started = Clock::now();
    launch(s);
    // The wait is looser than the 3 s bound below, so a start-up that is merely late is reported
    // by its time and not as one that never ended.
    ASSERT_TRUE(until([&] { return scene() == "intro"; }, std::chrono::seconds(10)))
        << game->log().dump();
    EXPECT_LE(Clock::now() - started, std::chrono::seconds(3));
    EXPECT_TRUE(game->log().contains(c.logged)) << game->log().dump();
    // A static flag, so it could carry over between launches: the refused login follows cases that
    // set it to true and must still find it false.
    EXPECT_EQ(services::RemoteConfigManager::IsNetAvailable, c.loggedIn);
    // Whatever the path out of the start-up, the run gets its networks, once.
    frames(2);
    EXPECT_TRUE(networksStarted());
    EXPECT_EQ(game->log().count("ads: the ad networks start"), 1) << game->log().dump();
    shutDown();
  }
}

}  // namespace
}  // namespace promo_test
