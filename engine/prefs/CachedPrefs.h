// The store's semantics over an in-memory map; MemoryPrefs uses it alone, SqlitePrefs puts a
// database behind it (reads come from the map, each set also goes to the disk).
#pragma once

#include <map>
#include <set>
#include <string>
#include <variant>

#include "engine/prefs/PrefsStore.h"

namespace engine {

using PrefValue = std::variant<int, std::string>;

class CachedPrefs : public PrefsStore {
 public:
  void setInt(std::string_view key, int value) final;
  void setString(std::string_view key, std::string_view value) final;
  bool hasKey(std::string_view key) const final;
  std::optional<int> findInt(std::string_view key) const final;
  std::optional<std::string> findString(std::string_view key) const final;

  void batch(const std::function<void()>& writes) final;

  std::size_t size() const { return values_.size(); }
  // Every key and its value, in key order.
  const std::map<std::string, PrefValue, std::less<>>& values() const { return values_; }

 protected:
  // Around the outermost batch; persist() calls between them belong to it.
  virtual void beginBatch() {}
  virtual void endBatch() {}
  // Called after the map holds the new value. Implementations that fail to keep it log an error
  // themselves; the map keeps the value for the rest of the run either way.
  virtual void persist(std::string_view key, const PrefValue& value) = 0;
  // Fills the map without persisting (loading a store at open).
  void preload(std::string key, PrefValue value);

 private:
  void warnWrongType(std::string_view key, const char* holds, const char* wanted) const;

  std::map<std::string, PrefValue, std::less<>> values_;
  int batchDepth_ = 0;
  mutable std::set<std::string, std::less<>> warnedKeys_;
};

// The in-memory store: the default before the app installs a real one, and for unit tests.
class MemoryPrefs final : public CachedPrefs {
 protected:
  void persist(std::string_view, const PrefValue&) override {}
};

}  // namespace engine
