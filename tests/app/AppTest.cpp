// Runs the real fletch binary: its command line, headless runs, and an offscreen screenshot
// whose picture must show the scene rather than an empty sky.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/RunFletch.h"
#include "tests/support/ShellQuote.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::RunResult;

RunResult run(const std::string& args, const std::string& env = "") {
  return testing_support::runFletch(FLETCH_BIN, args, env);
}

}  // namespace

TEST(App, CommandLineAnswersAndRefuses) {
  struct Case {
    const char* args;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {"--help", 0, "--headless"},
      {"--frobnicate", 2, "unknown option \"--frobnicate\""},
      {"--frames", 2, "--frames needs a value"},
      {"--frames ten", 2, "--frames needs a whole number"},
      {"--quality ultra", 2, "--quality needs auto, fastest, low, medium or high"},
      {"--help", 0, "--size WxH"},
      {"--size", 2, "--size needs a value"},
      {"--size 800", 2, "a size is WIDTHxHEIGHT in pixels"},
      {"--size 800x480x2", 2, "a size is WIDTHxHEIGHT in pixels"},
      {"--size x480", 2, "a size is WIDTHxHEIGHT in pixels"},
      {"--size 99999999999x480", 2, "a size is WIDTHxHEIGHT in pixels"},
      {"--size 319x240", 2, "must lie between 320x240 and 7680x4320"},
      {"--size -800x480", 2, "must lie between 320x240 and 7680x4320"},
      {"--size 7681x4320", 2, "must lie between 320x240 and 7680x4320"},
      {"--help", 0, "--replay FILE"},
      {"--record a.rec --replay b.rec", 2, "--record and --replay cannot go together"},
      {"--record a.rec --autoplay", 2, "--autoplay plays the game by itself"},
      {"--replay b.rec --script s.json", 2, "a replay plays the recorded inputs"},
      {"--window", 2, "--window and --speed are for --replay"},
      {"--replay b.rec --speed 0", 2, "--speed needs a number from 0.1 to 100"},
      {"--replay b.rec --speed fast", 2, "--speed needs a number from 0.1 to 100"},
      {"--replay /nonexistent/b.rec", 2, "cannot replay: /nonexistent/b.rec: "},
  };
  for (const auto& c : cases) {
    const RunResult r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

TEST(App, ValidateFailsOnABrokenFile) {
  const RunResult good =
      run("validate " + testing_support::shellQuote(std::string(FLETCH_TEST_CONTENT_DIR) +
                                                    "/scenes/startup.json"));
  EXPECT_EQ(good.code, 0) << good.output;
  EXPECT_NE(good.output.find("startup.json: ok"), std::string::npos) << good.output;
  testing_support::TempDir dir;
  const auto file = dir.path() / "bad.json";
  std::FILE* f = std::fopen(file.c_str(), "w");
  std::fputs(R"({"objects": [ {"name": "A", "components": [ {"type": "NoSuchThing"} ]} ]})", f);
  std::fclose(f);
  const RunResult r = run("validate " + file.string());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("bad.json: /A: NoSuchThing: unknown component type"), std::string::npos)
      << r.output;
}

// Every component a scene file under content/scenes writes, with the keys it sets there.
void collectComponents(const nlohmann::json& j, std::map<std::string, std::set<std::string>>& out) {
  if (j.is_array()) {
    for (const auto& item : j) collectComponents(item, out);
    return;
  }
  if (!j.is_object()) return;
  if (j.contains("components") && j["components"].is_array())
    for (const auto& c : j["components"])
      if (c.is_object() && c.contains("type") && c["type"].is_string()) {
        auto& keys = out[c["type"].get<std::string>()];
        for (const auto& [key, _] : c.items())
          if (key != "type" && key != "comment" && key != "enabled") keys.insert(key);
      }
  for (const auto& [_, value] : j.items()) collectComponents(value, out);
}

// The reference, read back: class name to its listed field names.
std::map<std::string, std::set<std::string>> listedClasses(const std::string& text) {
  std::map<std::string, std::set<std::string>> out;
  std::istringstream lines(text);
  std::string current;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    if (line[0] != ' ') {
      current = line;
      out[current];
    } else if (line.rfind("  field  ", 0) == 0) {
      std::istringstream words(line.substr(9));
      std::string name;
      words >> name;
      out[current].insert(name);
    }
  }
  return out;
}

TEST(App, ClassReferenceListsEveryClassAndKeyTheScenesUse) {
  const RunResult r = run("classes");
  ASSERT_EQ(r.code, 0) << r.output;
  const auto listed = listedClasses(r.output);
  std::map<std::string, std::set<std::string>> used;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           std::string(FLETCH_TEST_CONTENT_DIR) + "/scenes"))
    if (entry.path().extension() == ".json") {
      std::ifstream in(entry.path());
      collectComponents(nlohmann::json::parse(in), used);
      ++files;
    }
  ASSERT_GT(files, 5);
  ASSERT_GT(used.size(), 20u);
  for (const auto& [type, keys] : used) {
    auto it = listed.find(type);
    ASSERT_NE(it, listed.end()) << type << " is in a scene file but not in `fletch classes`";
    for (const std::string& key : keys)
      EXPECT_TRUE(it->second.count(key)) << type << "." << key << " is not listed";
  }
  // A field's type and default, and a method with what it takes.
  EXPECT_NE(r.output.find("  field  near         number  0.1\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("  method GetHittedScore(int)\n"), std::string::npos) << r.output;
}

TEST(App, HeadlessRunLogsToStdoutAndStops) {
  testing_support::TempDir dir;
  const RunResult r =
      run("--headless --scene startup --frames 10 --data-dir " + dir.path().string());
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("headless run finished after 10 frames in scene \"startup\""),
            std::string::npos)
      << r.output;
  const RunResult bad =
      run("--headless --scene nowhere --frames 1 --data-dir " + dir.path().string());
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.output.find("not in the build list"), std::string::npos) << bad.output;
}

// Input made to crash the game ends in a message and an exit code, never an abort.
TEST(App, HostileInputGetsAMessageNotACrash) {
  testing_support::TempDir dir;
  auto write = [&](const char* name, const char* text) {
    const auto file = dir.path() / name;
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fputs(text, f);
    std::fclose(f);
    return file.string();
  };
  const std::string scene = write("huge.json", R"({"objects": [{"name": "A", "scale": 1e999}]})");
  const std::string script = write("huge-script.json", R"([{"frame": 1e999, "action": "tap"}])");
  const std::string data = " --data-dir " + dir.path().string();
  struct Case {
    std::string args;
    int code;
    std::string says;
  };
  const Case cases[] = {
      {"validate " + scene, 1, "huge.json: not valid JSON: number overflow parsing '1e999'"},
      {"--headless --frames 1 --scene " + scene + data, 1, "number overflow parsing '1e999'"},
      {"--headless --frames 1 --script " + script + data, 1,
       "huge-script.json: not valid JSON: number overflow parsing '1e999'"},
      {"--headless --frames 1 --scene 99999999999999999999999999" + data, 1,
       "not in the build list"},
      {"--headless --frames 1 --level 99999999999999999999999999" + data, 2,
       "--level needs a whole number"},
      {"--headless --frames 1 --content " + dir.path().string() + "/nowhere" + data, 2,
       "is not a content folder"},
  };
  for (const auto& c : cases) {
    const RunResult r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

// Pipes, devices and playlists where the game expects files: each is named in a warning, the
// start-up goes on to the menu, and nothing waits on them.
TEST(App, PipesAndDevicesWhereFilesBelongAreWarnedAboutAndTheGameGoesOn) {
  namespace fs = std::filesystem;
  testing_support::TempDir dir;
  const fs::path pipe = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directories(dir.path() / "data");
  fs::create_symlink("/dev/zero", dir.path() / "data" / "device-id");
  fs::create_symlink(pipe, dir.path() / "segment.ts");
  std::ofstream(dir.path() / "intro.m3u8")
      << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nsegment.ts\n#EXT-X-ENDLIST\n";
  const nlohmann::json settings = {
      {"backend", {{"url", "http://127.0.0.1:1"}, {"titleId", "t"}, {"caFile", pipe.string()}}},
      {"push", {{"appId", "a"}, {"url", "http://127.0.0.1:1"}}},
      {"movie", {{"intro", (dir.path() / "intro.m3u8").string()}}}};
  std::ofstream(dir.path() / "settings.json") << settings.dump();
  const RunResult r =
      run("--headless --scene startup --frames 600 --data-dir " + (dir.path() / "data").string() +
              " --settings " + (dir.path() / "settings.json").string(),
          "XDG_CONFIG_HOME=" + dir.path().string() + " ");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("in scene \"Menu\""), std::string::npos) << r.output;
  const std::string warnings[] = {
      "device-id is not usable (the file is a device, not a regular file)",
      "backend login failed: the CA file " + pipe.string() + " is a named pipe",
      "push: registration failed: the CA file", "cannot be opened as a movie"};
  for (const std::string& says : warnings)
    EXPECT_NE(r.output.find(says), std::string::npos) << says << "\n" << r.output;
}

// The bot plays through the real pointer from the level it is given on to the next ones.
TEST(App, AutoplayWinsLevelAfterLevel) {
  testing_support::TempDir dir;
  const RunResult r =
      run("--headless --autoplay --level 1 --frames 1300 --data-dir " + dir.path().string());
  EXPECT_EQ(r.code, 0) << r.output;
  for (const char* line : {"autoplay: level 1 won with", "autoplay: level 2 won with",
                           "autoplay: level 3 won with", "(stopped before the last level)"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

// The eye bot from the command line: its summary tells the hits per shot; and it is a way for
// the bot to aim, so alone it is refused with a reason.
TEST(App, AutoplayByEyeReportsItsHitsAndNeedsAutoplay) {
  testing_support::TempDir dir;
  const RunResult r =
      run("--headless --autoplay --by-eye --level 12 --data-dir " + dir.path().string());
  EXPECT_EQ(r.code, 0) << r.output;
  for (const char* line : {"autoplay: level 12 won with", "autoplay: level 13 won with",
                           "autoplay by eye: won 2 of 2 levels", " a shot)"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;

  const RunResult alone = run("--headless --by-eye --level 1 --data-dir " + dir.path().string());
  EXPECT_NE(alone.code, 0);
  EXPECT_NE(alone.output.find("--by-eye"), std::string::npos) << alone.output;
}

TEST(App, OffscreenScreenshotShowsTheScene) {
  testing_support::TempDir dir;
  const auto png = dir.path() / "shot.png";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);  // an EGL pbuffer: no display needed
  const RunResult r = run("--scene Menu --frames 10 --screenshot " + png.string() + " --data-dir " +
                          dir.path().string());
  ASSERT_EQ(r.code, 0) << r.output;
  int w = 0, h = 0, n = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> px(stbi_load(png.c_str(), &w, &h, &n, 3),
                                                     stbi_image_free);
  ASSERT_TRUE(px) << "no picture written";
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  auto at = [&](int x, int y) {
    const unsigned char* p = px.get() + (y * w + x) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const auto sky = at(640, 40);
  const auto ground = at(640, 650);
  EXPECT_GT(sky[2], sky[0]) << "the top is blue sky";
  EXPECT_GT(ground[1], ground[2]) << "the bottom is green ground";
}

// --stats in a window: frame times per scene, start-up, and the line that says what a frame
// cost depends on; the shader cache goes under the XDG cache dir.
TEST(App, OffscreenStatsReportFrameTimesAndTheGraphicsSetup) {
  testing_support::TempDir dir;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const auto cache = dir.path() / "cache";
  const RunResult r = run("--scene Menu --frames 12 --stats --data-dir " + dir.path().string(),
                          "env -u MESA_SHADER_CACHE_DIR XDG_CACHE_HOME=" + cache.string() + " ");
  ASSERT_EQ(r.code, 0) << r.output;
  for (const char* part : {"graphics: renderer ", "anti-aliasing ", "render scale 1.0",
                           "frame times (ms)", "start to first frame: ", "peak memory: "})
    EXPECT_NE(r.output.find(part), std::string::npos) << part << " missing in\n" << r.output;
  std::istringstream lines(r.output);
  std::string line;
  bool menuRow = false;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string scene;
    int frames = 0;
    double median = -1, p99 = -1;
    if (words >> scene >> frames >> median >> p99 && scene == "Menu") {
      menuRow = true;
      EXPECT_EQ(frames, 12);
      EXPECT_GT(median, 0.0);
      EXPECT_GE(p99, median);
    }
  }
  EXPECT_TRUE(menuRow) << r.output;
  EXPECT_TRUE(std::filesystem::is_directory(cache / "fletch" / "shaders"));
}

// The quality a window draws at: a level named on the command line, or parts of it named in the
// settings, as the graphics line says. Mesa's llvmpipe is a software renderer: its column.
TEST(App, QualityComesFromTheCommandLineOrTheSettings) {
  testing_support::TempDir dir;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const auto settings = dir.path() / "graphics.json";
  std::ofstream(settings) << R"({"graphics": {"msaaSamples": 2, "renderScale": 0.5}})";
  const struct {
    std::string args;
    const char* says;
  } cases[] = {
      {"--quality fastest", "anti-aliasing off, render scale 1.00"},
      {"--quality high", "anti-aliasing 4x MSAA, render scale 1.00"},
      {"", "anti-aliasing edge filter, render scale 1.00"},
      {"--settings " + settings.string(), "anti-aliasing 2x MSAA, render scale 0.50"},
  };
  for (const auto& c : cases) {
    const RunResult r =
        run("--scene Menu --frames 2 --data-dir " + dir.path().string() + " " + c.args);
    ASSERT_EQ(r.code, 0) << r.output;
    if (r.output.find("llvmpipe") == std::string::npos) GTEST_SKIP() << "not Mesa's llvmpipe";
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

// The window's size comes from the command line, else the settings; a bad size in the settings
// is warned about and the game opens at its usual size rather than not at all.
TEST(App, WindowSizeComesFromTheCommandLineOrTheSettings) {
  testing_support::TempDir dir;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const auto settings = dir.path() / "window.json";
  std::ofstream(settings) << R"({"graphics": {"windowSize": "640x400"}})";
  const auto junk = dir.path() / "junk.json";
  std::ofstream(junk) << R"({"graphics": {"windowSize": "huge"}})";
  const struct {
    std::string args;
    int width, height;
    const char* says;
  } cases[] = {
      {"--size 800x480", 800, 480, ""},
      {"--settings " + settings.string(), 640, 400, ""},
      {"--settings " + settings.string() + " --size 1024x768", 1024, 768, ""},
      {"--settings " + junk.string(), 1280, 720, "graphics.windowSize: a size is WIDTHxHEIGHT"},
  };
  for (const auto& c : cases) {
    const auto png = dir.path() / "shot.png";
    std::filesystem::remove(png);
    const RunResult r = run("--scene Menu --frames 2 --screenshot " + png.string() +
                            " --data-dir " + dir.path().string() + " " + c.args);
    ASSERT_EQ(r.code, 0) << c.args << "\n" << r.output;
    int w = 0, h = 0, n = 0;
    ASSERT_TRUE(stbi_info(png.c_str(), &w, &h, &n)) << c.args;
    EXPECT_EQ(w, c.width) << c.args;
    EXPECT_EQ(h, c.height) << c.args;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

// Pointer scripts are written on the 1280x720 reference screen: on a smaller screen of another
// shape they must still land on the same buttons, a corner one (Quit, top right) and one off the
// centre of the page it opens (Quit again), which ends the game.
TEST(App, ReferenceScriptsHitTheSameButtonsOnASmallerScreen) {
  testing_support::TempDir dir;
  const auto script = dir.path() / "quit.json";
  std::ofstream(script) << R"([{"frame": 90, "action": "tap", "at": [1180, 660]},
                               {"frame": 170, "action": "tap", "at": [490, 230]}])";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);  // a real window of that size
  for (const char* size : {"1280x720", "800x480"}) {
    const RunResult r = run("--scene Menu --frames 400 --size " + std::string(size) + " --script " +
                            script.string() + " --data-dir " + dir.path().string());
    EXPECT_EQ(r.code, 0) << size << "\n" << r.output;
    EXPECT_NE(r.output.find("ExitPopUp: quitting"), std::string::npos) << size << "\n" << r.output;
  }
}

TEST(App, WithoutAGpuContextItSaysSoAndOffersHeadless) {
  testing_support::TempDir dir;
  setenv("SDL_VIDEODRIVER", "dummy", 1);  // a video driver with no GL at all
  const RunResult r = run("--scene startup --frames 5 --data-dir " + dir.path().string());
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(r.code, 3) << r.output;
  EXPECT_NE(r.output.find("cannot open a window"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("fletch --headless"), std::string::npos) << r.output;
}

// A city level opened from the command line plays in the city world: its script aims where the
// city's limits allow and the forest's for that number would not (level 3: -30..-10 there).
TEST(App, CityLevelOpenedDirectlyPlaysInTheCityWorld) {
  testing_support::TempDir dir;
  const RunResult r = run("--headless --scene level2 --level 3 --frames 900 --script " +
                          testing_support::shellQuote(std::string(FLETCH_TEST_SOURCE_DIR) +
                                                      "/tests/levels/scripts/city3.json") +
                          " --data-dir " + dir.path().string());
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("remainingArrows="), std::string::npos) << r.output;
}
