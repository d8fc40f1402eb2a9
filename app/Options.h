// The command line of `fletch`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct WindowSize {
  int width = 0;
  int height = 0;
};

// Small enough for the oldest phone screens, large enough for an 8K monitor; outside that the
// UI would be unreadable or the framebuffers would not fit in memory.
inline constexpr WindowSize kMinWindowSize{320, 240};
inline constexpr WindowSize kMaxWindowSize{7680, 4320};

// "WxH" (e.g. "800x480") within the bounds above; on junk returns nothing and fills error.
std::optional<WindowSize> parseWindowSize(std::string_view text, std::string& error);

struct Options {
  bool help = false;
  bool version = false;
  bool validate = false;  // `fletch validate [files]`
  std::vector<std::string> validateFiles;
  bool push = false;  // `fletch push [--server URL] [--ca FILE] [--app-id ID] JSON`
  std::string pushJson;
  std::optional<std::string> pushServer;
  std::optional<std::string> pushCaFile;
  std::optional<std::string> pushAppId;
  bool classes = false;  // `fletch classes`
  bool headless = false;
  bool demo = false;
  bool byEye = false;     // with --autoplay: the bot aims by what the screen shows alone
  bool autoplay = false;  // the bot plays from the level reached to its world's last level //
                          // headless demo of `make play` without a display
  std::optional<std::string> scene;  // name, build index, or a .json file
  std::optional<int> level;          // level number for a level scene opened directly
  std::optional<std::string> dataDir;
  std::optional<std::string> settings;
  std::optional<std::string> script;      // pointer script
  std::optional<std::string> screenshot;  // PNG written after the last frame
  std::optional<std::string> content;     // content folder
  std::optional<int> frames;
  int rounds = 1;                      // with --autoplay: times through the levels (a soak)
  bool stats = false;                  // frame times per scene at exit
  std::optional<std::string> quality;  // graphics.quality for this run
  std::optional<WindowSize> size;      // the window (or offscreen screen) in pixels
  unsigned seed = 1;
  std::optional<std::string> record;  // the session is written to this file
  std::optional<std::string> replay;  // a recorded session is played back
  bool window = false;                // with --replay: in a window instead of headless
  double speed = 1.0;                 // with --replay in a window: times real time
};

// Parses argv; on a bad command line returns nothing and fills error.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
const char* usageText();
// "fletch 0.1.0": the version set once in the build.
const char* versionText();

}  // namespace app
