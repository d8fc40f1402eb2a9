// Settings files: bounded reading, flattening to dotted keys, layering, typed reads that warn
// instead of guessing, and the one installed set the game reads.
#include "platform/settings/Settings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "engine/io/BoundedRead.h"
#include "engine/log/Log.h"

namespace platform {

namespace {

using Json = nlohmann::json;

std::string inQuotes(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

// The order of the tests matters: nlohmann's is_number() is also true for integers, so they are
// named first and only floats reach "a number". 30.0 is therefore "a number" here, even though
// integerIn accepts it.
std::string_view typeName(const Json& j) {
  if (j.is_string()) return "a text";
  if (j.is_boolean()) return "a flag";
  if (j.is_number_integer() || j.is_number_unsigned()) return "a whole number";
  if (j.is_number()) return "a number";
  if (j.is_array()) return "a list";
  if (j.is_null()) return "null";
  return "an object";
}

// Objects become dotted keys; anything else is a leaf. A dot inside a key would make two
// spellings of one setting, so it is refused.
bool flatten(const Json& node, const std::string& prefix, const std::string& source,
             std::map<std::string, Json, std::less<>>& out, std::string& error) {
  // Depth first, with the path so far in prefix: {"a":{"b":1}} recurses with prefix "a." and
  // stores "a.b" = 1. parse has already bounded the nesting, which bounds this recursion. A list
  // is stored whole, without looking at keys inside it, and an empty object leaves no entry at
  // all. On failure, out keeps what was gathered up to then, so the caller must drop it.
  for (const auto& [name, child] : node.items()) {
    if (name.empty() || name.find('.') != std::string::npos) {
      error = source + ": key " + inQuotes(prefix + name) +
              " is empty or holds a dot; nest objects instead";
      return false;
    }
    const std::string key = prefix + name;
    if (child.is_object()) {
      if (!flatten(child, key + ".", source, out, error)) return false;
    } else {
      out.emplace(key, child);
    }
  }
  return true;
}

// Not owned: it points at the settings_ member of a live ScopedSettings, or is null when none is
// installed.
std::atomic<const Settings*> g_installed{nullptr};

}  // namespace

std::optional<Settings> Settings::parse(std::string_view text, const std::string& sourceName,
                                        std::string& error) {
  if (text.size() > kMaxFileBytes) {
    error = sourceName + ": larger than the limit of " + std::to_string(kMaxFileBytes) + " bytes";
    return std::nullopt;
  }
  // Nesting is counted first: the parser's own per-value callback would make the parse
  // quadratic in the number of entries.
  if (!engine::io::nestingWithin(text, kMaxDepth, /*allowComments=*/true)) {
    error =
        sourceName + ": nested deeper than the limit of " + std::to_string(kMaxDepth) + " levels";
    return std::nullopt;
  }
  Json root;
  try {
    // The flags after the null callback ask for exceptions and for comments to be skipped, the
    // latter matching allowComments in the nesting count above.
    root = Json::parse(text, nullptr, true, true);
  } catch (const Json::exception& e) {
    // Syntax errors, and numbers beyond a double such as 1e999.
    error = sourceName + ": " + e.what();
    return std::nullopt;
  }
  // flatten relies on this: items() on a list yields the indices as names, so [5] would otherwise
  // become a setting called "0".
  if (!root.is_object()) {
    error = sourceName + ": the top level must be an object, not " + std::string(typeName(root));
    return std::nullopt;
  }
  std::map<std::string, Json, std::less<>> flat;
  if (!flatten(root, "", sourceName, flat, error)) return std::nullopt;
  Settings s;
  // Each value carries the name of its file, so after layering a warning can still say which file
  // to correct.
  for (auto& [key, json] : flat) s.values_.emplace(key, Value{std::move(json), sourceName});
  return s;
}

std::optional<Settings> Settings::fromFile(const std::filesystem::path& file, std::string& error) {
  const std::string name = file.string();
  std::string problem;
  const auto text = engine::io::readFile(file, kMaxFileBytes, problem);
  if (!text) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as present and the reader's
    // own problem is reported instead of "no such file".
    const bool there = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
    error = name + ": " + (there ? problem : std::string("no such file"));
    return std::nullopt;
  }
  return parse(*text, name, error);
}

std::optional<std::filesystem::path> Settings::userFile() {
  // Relative values are to be ignored, as the base directory rules say.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Testing the first character also rules out an empty value; unset, empty and relative all fall
  // through to HOME. Whether the file exists is left to load.
  if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "fletch" / "settings.json";
  const char* home = std::getenv("HOME");
  if (home && *home == '/')
    return std::filesystem::path(home) / ".config" / "fletch" / "settings.json";
  return std::nullopt;
}

// Later layers win key by key: defaults, then the player's file, then the explicit one. No failure
// stops the load; with nothing readable the result is empty and reads give their fallbacks.
Settings Settings::load(const Sources& sources) {
  Settings result;
  std::string error;
  if (auto defaults = fromFile(sources.defaults, error)) {
    result = std::move(*defaults);
    engine::log::info("settings: defaults from " + sources.defaults.string());
  } else {
    engine::log::error("settings: the defaults could not be read (" + error +
                       "); every setting takes its built-in fallback");
  }
  struct Layer {
    const std::optional<std::filesystem::path>& file;
    bool absentIsNormal;
  };
  const Layer layers[] = {{sources.user, true}, {sources.explicitFile, false}};
  for (const auto& layer : layers) {
    if (!layer.file) continue;
    std::error_code ec;
    // Only a missing player file is passed over quietly. A missing explicit file goes on to
    // fromFile and ends in a warning, since someone asked for it by name.
    if (layer.absentIsNormal && !std::filesystem::exists(*layer.file, ec)) {
      engine::log::info("settings: no player settings at " + layer.file->string());
      continue;
    }
    // fromFile yields a complete set or nothing, so a file with an error halfway through changes
    // no value.
    if (auto over = fromFile(*layer.file, error)) {
      result.overlay(*over);
      engine::log::info("settings: " + std::to_string(over->values_.size()) + " values from " +
                        layer.file->string());
    } else {
      engine::log::warning("settings: " + error + "; this file is ignored and the values " +
                           "before it (defaults from " + sources.defaults.string() + ") stay");
    }
  }
  return result;
}

void Settings::overlay(const Settings& over) {
  // Replaces the source along with the value. Defaults a.b = 1 and a.c = 2 under a file with a.b =
  // 5 give 5 and 2; a list is replaced whole, not joined.
  for (const auto& [key, value] : over.values_) values_.insert_or_assign(key, value);
}

std::vector<std::string> Settings::keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& [key, value] : values_) out.push_back(key);
  return out;
}

// The reverse of flatten, without the sources. keep sees the full dotted key, and an empty keep
// lets everything through.
nlohmann::json Settings::toJson(const std::function<bool(std::string_view)>& keep) const {
  Json out = Json::object();
  for (const auto& [key, value] : values_) {
    if (keep && !keep(key)) continue;
    Json* at = &out;
    std::size_t from = 0;
    // For "a.bc.d" the dots at 1 and 4 step into "a" and then "bc", leaving from at 5 for the leaf
    // "d". Indexing a name not there yet inserts null, which becomes an object at the next step.
    for (std::size_t dot = key.find('.'); dot != std::string::npos; dot = key.find('.', from)) {
      at = &(*at)[key.substr(from, dot - from)];
      from = dot + 1;
    }
    (*at)[key.substr(from)] = value.json;
  }
  return out;
}

// The pointer leads into values_, so it is good only while that entry stands.
const Settings::Value* Settings::find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

void Settings::wrongType(std::string_view key, const Value& v, std::string_view wanted) const {
  // The value itself is not echoed: a misplaced secret must not reach the log.
  engine::log::warning("settings: " + inQuotes(key) + " in " + v.source + " is " +
                       std::string(typeName(v.json)) + ", not " + std::string(wanted) +
                       "; the built-in fallback is used");
}

template <class T>
T Settings::read(std::string_view key, T fallback, bool (*fits)(const nlohmann::json&),
                 std::string_view wanted) const {
  // A missing key is silent, while a null in the file is a present value of the wrong type and
  // warns. fits must accept only what get<T>() can convert, or the read would throw.
  const Value* v = find(key);
  if (!v) return fallback;
  if (!fits(v->json)) {
    wrongType(key, *v, wanted);
    return fallback;
  }
  return v->json.get<T>();
}

std::string Settings::text(std::string_view key, std::string_view fallback) const {
  return read<std::string>(
      key, std::string(fallback), [](const Json& j) { return j.is_string(); }, "a text");
}

std::string Settings::firstText(std::initializer_list<std::string_view> keys) const {
  for (std::string_view key : keys) {
    std::string value = text(key);
    // An empty text counts as not set, so the next key gets its turn.
    if (!value.empty()) return value;
  }
  return {};
}

std::vector<std::string> Settings::texts(std::string_view key) const {
  return read<std::vector<std::string>>(
      key, {},
      [](const Json& j) {
        // One element that is not a text rejects the whole list; an empty list passes.
        return j.is_array() &&
               std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_string(); });
      },
      "a list of texts");
}

// Whole numbers are accepted too, so 2 reads as 2.0.
double Settings::number(std::string_view key, double fallback) const {
  return read<double>(
      key, fallback, [](const Json& j) { return j.is_number(); }, "a number");
}

bool Settings::flag(std::string_view key, bool fallback) const {
  return read<bool>(
      key, fallback, [](const Json& j) { return j.is_boolean(); }, "a flag (true or false)");
}

std::int64_t Settings::integerIn(std::string_view key, std::int64_t fallback, std::int64_t min,
                                 std::int64_t max) const {
  // Does not go through read, because a float may be acceptable here depending on its value. The
  // fallback is returned as given, without a check against min and max.
  const Value* v = find(key);
  if (!v) return fallback;
  const Json& j = v->json;
  // 2.5 truncates to 2 and differs, so it is reported as a wrong type; 30.0 passes on to the range
  // check.
  const bool fractional = j.is_number_float() && std::trunc(j.get<double>()) != j.get<double>();
  if (!j.is_number() || fractional) {
    wrongType(key, *v, "a whole number");
    return fallback;
  }
  std::optional<std::int64_t> whole;  // stays empty when beyond 64 bits
  // Must come before the integer test, which is true for unsigned values as well:
  // 18446744073709551615 read straight as signed would turn into -1 and could pass the range.
  if (j.is_number_unsigned()) {
    const auto u = j.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      whole = static_cast<std::int64_t>(u);
  } else if (j.is_number_integer()) {
    whole = j.get<std::int64_t>();
  } else if (std::fabs(j.get<double>()) <= 9007199254740992.0) {
    // 30.0 or 3e1 is still thirty; only values a double holds exactly are taken.
    whole = static_cast<std::int64_t>(j.get<double>());
  }
  // Out of range means the fallback, not the nearest limit: 50 in a range of 1 to 10 does not
  // become 10. A value such as 1e300 leaves whole empty and gets this same warning.
  if (!whole || *whole < min || *whole > max) {
    engine::log::warning("settings: " + inQuotes(key) + " in " + v->source +
                         " is outside the range " + std::to_string(min) + " to " +
                         std::to_string(max) + "; the built-in fallback is used");
    return fallback;
  }
  return *whole;
}

// With nothing installed, the empty set makes each read give its fallback. A reference to an
// installed set must not be kept beyond its ScopedSettings.
const Settings& settings() {
  static const Settings empty;
  const Settings* s = g_installed.load(std::memory_order_acquire);
  return s ? *s : empty;
}

// Other threads can see the set from the exchange on, so settings_ has to be filled first; members
// initialise in declaration order, which must keep it ahead of previous_. The object must also
// stay at its address while installed.
ScopedSettings::ScopedSettings(Settings settings)
    : settings_(std::move(settings)),
      previous_(g_installed.exchange(&settings_, std::memory_order_acq_rel)) {}

ScopedSettings::~ScopedSettings() {
  // Scopes must end in the reverse order of their start, since each puts back the pointer it
  // found, and that set has to be alive still.
  g_installed.store(previous_, std::memory_order_release);
}

}  // namespace platform
