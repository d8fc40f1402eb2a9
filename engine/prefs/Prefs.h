// The process-wide current preferences store that game code reaches (the platform keeps one
// store per process), and the helper that opens the durable one.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "engine/prefs/CachedPrefs.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/prefs/SqlitePrefs.h"

namespace engine {

// The current store: an empty MemoryPrefs until the app (or a test) installs another.
PrefsStore& prefs();
// Installs a store (null installs a fresh MemoryPrefs). Install before game code runs: references
// obtained from prefs() earlier refer to the store being replaced.
void setPrefs(std::unique_ptr<PrefsStore> store);

// $XDG_DATA_HOME/fletch when XDG_DATA_HOME is an absolute path, else ~/.local/share/fletch;
// empty when no home directory is known.
std::filesystem::path defaultDataDir();
// The durable store in dataDir (the app's --data-dir) or in defaultDataDir().
std::unique_ptr<SqlitePrefs> openDefaultPrefs(std::optional<std::filesystem::path> dataDir = {});

}  // namespace engine
