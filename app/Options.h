// The command line of `fletch`.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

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
  unsigned seed = 1;
};

// Parses argv; on a bad command line returns nothing and fills error.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
const char* usageText();
// "fletch 0.1.0": the version set once in the build.
const char* versionText();

}  // namespace app
