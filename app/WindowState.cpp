// The remembered window, read through the bounded readers like every file from outside.
#include "app/WindowState.h"

#include <cstdio>
#include <cstdlib>

#include "app/Options.h"
#include "engine/io/BoundedRead.h"
#include "engine/log/Log.h"

namespace app {

// Finds, reads and writes a small JSON file with the window's size and fullscreen flag. Loading
// and saving both take the path this lookup gives, and do nothing when there is none. Relative
// folders are passed over, so a relative XDG_CONFIG_HOME falls through to HOME.
std::optional<std::filesystem::path> windowStateFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && std::filesystem::path(config).is_absolute())
    return std::filesystem::path(config) / "fletch" / "window.json";
  const char* home = std::getenv("HOME");
  if (home && std::filesystem::path(home).is_absolute())
    return std::filesystem::path(home) / ".config" / "fletch" / "window.json";
  return std::nullopt;
}

WindowState loadWindowState(const std::optional<std::filesystem::path>& file) {
  WindowState state;
  if (!file) return state;
  std::error_code ec;
  if (!std::filesystem::exists(*file, ec)) return state;
  std::string problem;
  auto text = engine::io::readFile(*file, 4096, problem);
  engine::io::JsonResult doc;
  if (text) doc = engine::io::parseJson(*text, false, 4);
  // The text is tested first because doc is filled only when the read succeeded; the message below
  // picks its reason in the same order.
  if (!text || !doc.ok() || !doc.value.is_object()) {
    engine::log::warning("window: " + file->string() + " is left out: " +
                         (!text       ? problem
                          : !doc.ok() ? doc.problem
                                      : "not an object"));
    return state;
  }
  // Each key stands alone: a fullscreen of the wrong type is skipped silently and the size is
  // still taken.
  const auto& j = doc.value;
  if (auto it = j.find("fullscreen"); it != j.end() && it->is_boolean())
    state.fullscreen = it->get<bool>();
  if (auto it = j.find("windowSize"); it != j.end() && it->is_string()) {
    std::string error;
    if (auto size = parseWindowSize(it->get<std::string>(), error)) {
      state.width = size->width;
      state.height = size->height;
    } else {
      engine::log::warning("window: " + file->string() + ": " + error);
    }
  }
  return state;
}

bool saveWindowState(const WindowState& state, const std::optional<std::filesystem::path>& file) {
  if (!file) return false;
  std::error_code ec;
  std::filesystem::create_directories(file->parent_path(), ec);
  nlohmann::json j{{"fullscreen", state.fullscreen}};
  // A window never resized has size 0, so the key is left out and the next load gives 0 again.
  if (state.width > 0 && state.height > 0)
    j["windowSize"] = std::to_string(state.width) + "x" + std::to_string(state.height);
  const std::string text = j.dump(2) + "\n";
  std::filesystem::path temp = *file;
  // In the same folder as the target, so the rename stays within one file system.
  temp += ".part";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose comes first in the condition so that it runs even after a short write; it can also
  // report a write error that fwrite did not.
  if (f) ok = std::fclose(f) == 0 && ok;
  if (ok) std::filesystem::rename(temp, *file, ec);
  // Here ec tells of the rename, and the removal then reuses it.
  if (!ok || ec) {
    std::filesystem::remove(temp, ec);
    engine::log::warning("window: cannot keep the window's size in " + file->string());
    return false;
  }
  return true;
}

}  // namespace app
