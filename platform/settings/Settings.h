// Deployment settings: ids, addresses, timeouts and quality values read by dotted key, layered
// from the shipped defaults, the player's config file and --settings. Read-only once installed.
#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

class Settings {
 public:
  // Bounds on outside files: a settings file is a few kilobytes and a handful of levels deep.
  static constexpr std::size_t kMaxFileBytes = 256 * 1024;
  static constexpr int kMaxDepth = 16;

  // Empty: every read answers its fallback.
  Settings() = default;

  // One JSON object (comments allowed). Nothing on error, with `error` naming `sourceName`.
  static std::optional<Settings> parse(std::string_view text, const std::string& sourceName,
                                       std::string& error);
  static std::optional<Settings> fromFile(const std::filesystem::path& file, std::string& error);

  // Where the files live: the defaults shipped in the content folder, the player's own file
  // under $XDG_CONFIG_HOME (absent is normal), and a file named on the command line.
  struct Sources {
    std::filesystem::path defaults;
    std::optional<std::filesystem::path> user;
    std::optional<std::filesystem::path> explicitFile;
  };
  // $XDG_CONFIG_HOME/fletch/settings.json, else ~/.config/fletch/settings.json; nothing
  // when neither variable gives an absolute folder.
  static std::optional<std::filesystem::path> userFile();
  // Layers the sources key by key. Never fails: a file that is missing or broken is logged
  // once, naming it, and left out.
  static Settings load(const Sources& sources);

  // Each key of `over` replaces the same key here.
  void overlay(const Settings& over);

  bool has(std::string_view key) const { return values_.contains(key); }
  // Every leaf key, dotted, in order.
  std::vector<std::string> keys() const;
  // The settings as one nested object that parse() reads back the same, without the keys
  // `keep` refuses.
  nlohmann::json toJson(const std::function<bool(std::string_view)>& keep = {}) const;

  // Typed reads. A value of the wrong type or out of range logs a warning naming the key and
  // the file it came from, and answers the fallback: never a wrapped or truncated number.
  std::string text(std::string_view key, std::string_view fallback = {}) const;
  std::vector<std::string> texts(std::string_view key) const;
  // The first of these keys that holds a non-empty text: an empty entry in a file means "the
  // same as the next one", as the push settings do with the backend's.
  std::string firstText(std::initializer_list<std::string_view> keys) const;
  double number(std::string_view key, double fallback) const;
  bool flag(std::string_view key, bool fallback) const;
  template <std::integral T>
  requires(!std::same_as<T, bool> && (std::is_signed_v<T> || sizeof(T) < 8)) T
      integer(std::string_view key, T fallback, T min = std::numeric_limits<T>::min(),
              T max = std::numeric_limits<T>::max())
  const { return static_cast<T>(integerIn(key, fallback, min, max)); }

 private:
  struct Value {
    nlohmann::json json;  // a leaf: text, number, flag, list or null
    std::string source;   // the file it came from, for messages
  };
  const Value* find(std::string_view key) const;
  // A value of the type `fits` accepts, else the fallback and a warning naming `wanted`.
  template <class T>
  T read(std::string_view key, T fallback, bool (*fits)(const nlohmann::json&),
         std::string_view wanted) const;
  std::int64_t integerIn(std::string_view key, std::int64_t fallback, std::int64_t min,
                         std::int64_t max) const;
  void wrongType(std::string_view key, const Value& v, std::string_view wanted) const;

  std::map<std::string, Value, std::less<>> values_;
};

// The settings the running game reads. Until something is installed, an empty set.
const Settings& settings();

// Makes its settings the ones settings() answers while it lives, then puts back the previous
// ones. The game host holds one for the run; tests make their own. Install and remove in
// nested order, before any worker thread reads them.
class ScopedSettings {
 public:
  explicit ScopedSettings(Settings settings);
  ~ScopedSettings();
  ScopedSettings(const ScopedSettings&) = delete;
  ScopedSettings& operator=(const ScopedSettings&) = delete;
  const Settings& get() const { return settings_; }

 private:
  Settings settings_;
  const Settings* previous_;
};

}  // namespace platform
