// The typed key semantics of the preferences store, shared by the memory and SQLite stores.
#include "engine/prefs/CachedPrefs.h"

#include "engine/log/Log.h"
#include "engine/prefs/PrefsText.h"

namespace engine {

// Keeps typed preference values in an ordered map that answers the reads, and passes each set on
// to persist() once the map has changed. A set replaces whatever the key held, even a value of the
// other type, while a read of the wrong type warns and returns nullopt.
void CachedPrefs::setInt(std::string_view key, int value) {
  auto it = values_.find(key);
  if (it == values_.end())
    it = values_.emplace(std::string(key), value).first;
  else
    it->second = value;
  persist(key, it->second);
}

void CachedPrefs::setString(std::string_view key, std::string_view value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), std::string(value)).first;
  } else if (auto* text = std::get_if<std::string>(&it->second)) {
    text->assign(value);
  } else {
    it->second = std::string(value);
  }
  persist(key, it->second);
}

void CachedPrefs::batch(const std::function<void()>& writes) {
  // Ends the batch however `writes` leaves, so a throwing caller cannot keep a transaction open.
  struct Depth {
    CachedPrefs& store;
    explicit Depth(CachedPrefs& s) : store(s) {
      // Only the outermost level opens a batch: a nested call takes the depth from 1 to 2 and
      // joins the one already open.
      if (store.batchDepth_++ == 0) store.beginBatch();
    }
    ~Depth() {
      // Runs during unwinding too, and destructors are noexcept by default, so an exception
      // escaping endBatch() would terminate the program.
      if (--store.batchDepth_ == 0) store.endBatch();
    }
  } depth(*this);
  writes();
}

// True for either type, so findInt() can still return nullopt for a key reported here.
bool CachedPrefs::hasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

std::optional<int> CachedPrefs::findInt(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  if (const int* v = std::get_if<int>(&it->second)) return *v;
  warnWrongType(key, "text", "an integer");
  return std::nullopt;
}

std::optional<std::string> CachedPrefs::findString(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
  warnWrongType(key, "an integer", "text");
  return std::nullopt;
}

void CachedPrefs::preload(std::string key, PrefValue value) {
  // A key loaded twice keeps the later value.
  values_.insert_or_assign(std::move(key), std::move(value));
}

void CachedPrefs::warnWrongType(std::string_view key, const char* holds, const char* wanted) const {
  // The set remembers keys alone, so each key warns at most once per store, even if its type
  // changes later.
  if (!warnedKeys_.emplace(key).second) return;
  log::warning("prefs: key " + prefs_text::quoted(key) + " holds " + holds + " but was read as " +
               wanted + "; it reads as absent");
}

}  // namespace engine
