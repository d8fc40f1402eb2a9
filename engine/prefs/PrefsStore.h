// The key-value preferences store the game keeps its progress in:
// text keys holding either a 32-bit signed integer or a text, one type per key.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Semantics every implementation keeps:
// - an absent key reads as the default (0 / the given default / empty text) and nothing is written;
// - a set of the other type replaces the key's type;
// - a read of the wrong type behaves as absent and logs a warning once per key;
// - no key is ever deleted and the store is never cleared.
// Used from the main thread only, like all game code (the game takes no locks).
class PrefsStore {
 public:
  virtual ~PrefsStore() = default;

  int getInt(std::string_view key, int defaultValue) const {
    return findInt(key).value_or(defaultValue);
  }
  int getInt(std::string_view key) const { return getInt(key, 0); }
  std::string getString(std::string_view key) const { return findString(key).value_or(""); }

  virtual void setInt(std::string_view key, int value) = 0;
  virtual void setString(std::string_view key, std::string_view value) = 0;
  // True when the key holds a value of either type.
  virtual bool hasKey(std::string_view key) const = 0;

  // Runs `writes` as one batch: the sets inside reach the disk together in one durable commit,
  // or none of them does, so a process killed part-way leaves every key as it was before.
  // Reads inside see the new values. A batch started inside a batch joins the outer one.
  virtual void batch(const std::function<void()>& writes) { writes(); }

  // The value when the key holds one of that type; nullopt when absent or of the other type.
  virtual std::optional<int> findInt(std::string_view key) const = 0;
  virtual std::optional<std::string> findString(std::string_view key) const = 0;

  // Text for the player when the stored progress could not be opened as it was (damaged file
  // moved aside, unreadable file, no data directory): the app shows it on screen.
  virtual std::optional<std::string> openProblem() const { return std::nullopt; }
  // The most recent write that did not reach the disk; cleared by the next write that does.
  virtual std::optional<std::string> writeProblem() const { return std::nullopt; }
};

}  // namespace engine
