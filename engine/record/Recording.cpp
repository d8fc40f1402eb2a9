// The recording's lines, written and read back. Reading checks every value before it is used:
// a recording may come attached to a bug report from anyone.
#include "engine/record/Recording.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include "engine/io/BoundedRead.h"

namespace engine::record {

namespace {

// Thrown by the readers below without a line number, which they do not know. parseRecording
// catches it by this type and puts the source name and line in front.
struct LineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The position in this list is the link to Control: readEvent casts the index to a Control and
// eventToJson indexes with one, so "aimUp" at index 2 stands for the control of value 2. The order
// must follow that enum. Too few names would still compile and leave null pointers at the end.
constexpr std::array<const char*, kControlCount> kControlNames = {
    "aimLeft",   "aimRight", "aimUp",   "aimDown", "draw",     "primary", "activate", "focusNext",
    "focusPrev", "navUp",    "navDown", "navLeft", "navRight", "pause",   "back"};

const char* pointerName(PointerEvent::Kind k) {
  switch (k) {
    case PointerEvent::Kind::Down:
      return "down";
    case PointerEvent::Kind::Move:
      return "move";
    case PointerEvent::Kind::Up:
      return "up";
    case PointerEvent::Kind::Back:
      return "back";
  }
  // Reached only by a value outside the enum. readEvent knows no input of this name, so such a
  // line would be refused on reading.
  return "?";
}

// Floats go out as the double they widen to, which reads back to the very same float.
Json number(float f) {
  return static_cast<double>(f);
}

float readFloat(const Json& j, float lo, float hi, const char* what) {
  if (!j.is_number()) throw LineError(std::string(what) + " must be a number, got " + io::brief(j));
  const double d = j.get<double>();
  // Compared as a double, before narrowing: 16384.0001 is refused as a position although it would
  // round to the float 16384. Written as a negated "inside" test so that NaN, which fails both
  // comparisons, is refused too.
  if (!(d >= lo && d <= hi))
    throw LineError(std::string(what) + " " + io::brief(j) + " lies outside " +
                    io::brief(Json(lo)) + ".." + io::brief(Json(hi)));
  return static_cast<float>(d);
}

// Accepts only numbers written as integers: 3 passes, 3.0 does not. Both bounds are allowed
// values, and `hi` must stay below the largest 64-bit integer because hi + 1 is computed below.
std::int64_t readCount(const Json& j, std::int64_t lo, std::int64_t hi, const char* what) {
  if (!j.is_number_integer())
    throw LineError(std::string(what) + " must be a whole number, got " + io::brief(j));
  // A value above the signed range would wrap when read as int64: 18446744073709551615 would
  // become -1 and pass as a stored number. Anything unsigned above `hi` is therefore turned into
  // hi + 1, which the range test then refuses.
  const std::int64_t n = j.is_number_unsigned() && j.get<std::uint64_t>() > std::uint64_t(hi)
                             ? hi + 1
                             : j.get<std::int64_t>();
  if (n < lo || n > hi)
    throw LineError(std::string(what) + " " + io::brief(j) + " lies outside " + std::to_string(lo) +
                    ".." + std::to_string(hi));
  return n;
}

// `n` counts the kind itself, so a pointer position needs 3. Call it before indexing past e[0]:
// reading a const JSON array beyond its end is not checked by the library.
void expectSize(const Json& e, std::size_t n) {
  if (e.size() != n)
    throw LineError("the input " + io::brief(e) + " needs " + std::to_string(n) + " items");
}

InputEvent readEvent(const Json& e) {
  if (!e.is_array() || e.empty() || !e[0].is_string())
    throw LineError("an input must be [\"kind\", ...], got " + io::brief(e));
  const std::string kind = e[0].get<std::string>();
  // `kind` tells which of the other fields carry meaning; each branch fills just its own and the
  // rest keep their defaults.
  InputEvent out;
  // Reads two neighbouring items, so the size must have been checked first.
  auto point = [&](std::size_t at) {
    return glm::vec2(readFloat(e[at], 0.0f, kMaxScreen, "a position"),
                     readFloat(e[at + 1], 0.0f, kMaxScreen, "a position"));
  };
  if (kind == "down" || kind == "move" || kind == "up") {
    expectSize(e, 3);
    out.kind = InputEvent::Kind::Pointer;
    out.pointer.kind = kind == "down"   ? PointerEvent::Kind::Down
                       : kind == "move" ? PointerEvent::Kind::Move
                                        : PointerEvent::Kind::Up;
    out.pointer.position = point(1);
  } else if (kind == "back") {
    expectSize(e, 1);
    out.kind = InputEvent::Kind::Pointer;
    out.pointer.kind = PointerEvent::Kind::Back;
  } else if (kind == "press" || kind == "release") {
    expectSize(e, 2);
    out.kind = InputEvent::Kind::Control;
    out.down = kind == "press";
    bool known = false;
    for (std::size_t i = 0; i < kControlNames.size() && !known; ++i) {
      // An item that is not a text simply compares unequal to every name and ends in the error
      // below, so it needs no type check of its own.
      if (e[1] == kControlNames[i]) {
        out.control = static_cast<Control>(i);
        known = true;
      }
    }
    if (!known) throw LineError("no control is called " + io::brief(e[1]));
  } else if (kind == "stick") {
    expectSize(e, 3);
    out.kind = InputEvent::Kind::Stick;
    out.value = {readFloat(e[1], -1.0f, 1.0f, "a stick axis"),
                 readFloat(e[2], -1.0f, 1.0f, "a stick axis")};
  } else if (kind == "text") {
    expectSize(e, 2);
    // The limit is in UTF-8 bytes, not characters: a letter that takes two bytes counts twice. The
    // type test has to come first, since get_ref throws a library error on a value of another
    // type.
    if (!e[1].is_string() || e[1].get_ref<const std::string&>().size() > kMaxTextBytes)
      throw LineError("typed text must be a text of at most " + std::to_string(kMaxTextBytes) +
                      " bytes");
    out.kind = InputEvent::Kind::Text;
    out.text = e[1].get<std::string>();
  } else if (kind == "backspace" || kind == "enter") {
    expectSize(e, 1);
    out.kind = kind == "enter" ? InputEvent::Kind::Enter : InputEvent::Kind::Backspace;
  } else if (kind == "focus") {
    expectSize(e, 2);
    if (!e[1].is_boolean()) throw LineError("focus must be true or false");
    out.kind = InputEvent::Kind::Focus;
    // `down` does double duty: pressed or released for a control, gained or lost for focus.
    out.down = e[1].get<bool>();
  } else if (kind == "screen") {
    expectSize(e, 3);
    out.kind = InputEvent::Kind::Screen;
    // A size starts at 1 where a position may be 0, so a replayed screen is never empty. `value`
    // holds width and height here and the two axes for a stick.
    out.value = {readFloat(e[1], 1.0f, kMaxScreen, "a screen size"),
                 readFloat(e[2], 1.0f, kMaxScreen, "a screen size")};
  } else {
    throw LineError("no input is called " + io::brief(e[0]));
  }
  return out;
}

StoreContent readStore(const Json& j) {
  if (!j.is_object()) throw LineError("\"store\" must be an object");
  if (j.size() > kMaxStoreKeys)
    throw LineError("\"store\" holds more than " + std::to_string(kMaxStoreKeys) + " keys");
  StoreContent out;
  // Fractions, booleans, nulls and nested values all end in the last branch, so what comes out
  // holds ints and texts alone, the same two kinds storeToJson writes.
  for (const auto& [key, value] : j.items()) {
    if (value.is_string()) {
      out.emplace(key, value.get<std::string>());
    } else if (value.is_number_integer()) {
      out.emplace(key, static_cast<int>(readCount(value, INT32_MIN, INT32_MAX, "a stored number")));
    } else {
      throw LineError("the stored \"" + key + "\" must be a whole number or a text");
    }
  }
  return out;
}

// `total` belongs to the caller and runs on across calls, so the limit covers all frames together
// and not each list. It is tested before an input is read and stored.
void readEvents(const Json& list, std::vector<InputEvent>& out, std::size_t& total) {
  if (!list.is_array()) throw LineError("\"in\" must be a list of inputs");
  for (const Json& e : list) {
    if (++total > kMaxEvents)
      throw LineError("more than " + std::to_string(kMaxEvents) + " inputs");
    out.push_back(readEvent(e));
  }
}

void readHeader(const Json& j, const std::string& thisVersion, Recording& r) {
  if (!j.is_object() || !j.contains("fletchRecording"))
    throw LineError(
        "this is not a recording of a session (its first line has no "
        "\"fletchRecording\")");
  // Only checked for being a sensible number here; whether it is the right format is decided after
  // the version has been compared.
  const std::int64_t format = readCount(j["fletchRecording"], 0, 1 << 30, "\"fletchRecording\"");
  // A missing version becomes null and so fails the text test, with the same message as one of the
  // wrong type.
  const Json version = j.value("version", Json());
  if (!version.is_string()) throw LineError("\"version\" must be a text");
  r.header.version = version.get<std::string>();
  // The version first: another build explains a format it does not know better than we can.
  if (r.header.version != thisVersion)
    throw LineError("it was recorded by " + r.header.version + ", and this is " + thisVersion +
                    ": a session replays only in the build that recorded it");
  if (format != kFormat)
    throw LineError("its format " + std::to_string(format) + " is not this build's (" +
                    std::to_string(kFormat) + ")");
  // The fallback 1 matches the default in Header. An absent key is fine here and for the fields
  // below, but a key that is present with the wrong type, null included, is an error.
  r.header.seed =
      static_cast<unsigned>(readCount(j.value("seed", Json(1)), 0, UINT32_MAX, "\"seed\""));
  r.header.start = j.value("start", Json::object());
  if (!r.header.start.is_object()) throw LineError("\"start\" must be an object");
  r.header.settings = j.value("settings", Json::object());
  if (!r.header.settings.is_object()) throw LineError("\"settings\" must be an object");
  r.header.store = readStore(j.value("store", Json::object()));
  const Json partial = j.value("partial", Json(false));
  if (!partial.is_boolean()) throw LineError("\"partial\" must be true or false");
  r.header.partial = partial.get<bool>();
  // Inputs before the start have a count of their own; they do not use up the limit parseRecording
  // keeps for the frames.
  std::size_t total = 0;
  if (j.contains("before")) readEvents(j["before"], r.beforeStart, total);
}

void readAnswers(const Json& list, std::vector<Answer>& out) {
  if (!list.is_array()) throw LineError("\"out\" must be a list of answers");
  for (const Json& a : list) {
    if (!a.is_array() || a.size() != 2 || !a[0].is_string() ||
        a[0].get_ref<const std::string&>().empty())
      throw LineError("an answer must be [\"channel\", what], got " + io::brief(a));
    // The payload is kept as it stands, null included; only the channel has to be a non-empty
    // text.
    out.push_back({a[0].get<std::string>(), a[1]});
  }
}

}  // namespace

// Builds the recording in `r` and moves it into the result at the very end, so a caller gets
// either a complete recording or an error, never half of one. After the header, a line is tried as
// a repeat, then as the end, and otherwise taken as a frame; the helpers report trouble by
// throwing LineError.
ReadResult parseRecording(std::string_view text, const std::string& sourceName,
                          const std::string& thisVersion) {
  ReadResult result;
  Recording r;
  std::size_t lineNo = 0;
  std::size_t at = 0;
  std::size_t total = 0;
  bool ended = false;
  try {
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      // No newline means the writer did not finish this line, since dumpLine ends each one with
      // it. `at` then moves past the end of the text and the loop stops.
      const bool cut = end == std::string_view::npos;
      if (cut) end = text.size();
      const std::string_view line = text.substr(at, end - at);
      at = end + 1;
      ++lineNo;
      // Blank lines are counted, so that messages name the right line, and are allowed even after
      // the end.
      if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
      if (ended) throw LineError("lines follow the end of the session");
      io::JsonResult parsed = io::parseJson(line, false, kMaxDepth);
      if (!parsed.ok()) {
        // A run killed while it wrote leaves half a line: every whole frame before it plays.
        if (cut && lineNo > 1) {
          r.warning = sourceName + ": line " + std::to_string(lineNo) +
                      " was cut off (the session ended while it was written) and is left out";
          // Leaves the loop without an error: the recording is still returned, with the warning
          // set and endStore empty.
          break;
        }
        throw LineError(parsed.problem);
      }
      const Json& j = parsed.value;
      if (lineNo == 1) {
        readHeader(j, thisVersion, r);
        continue;
      }
      if (!j.is_object()) throw LineError("a line must be an object");
      if (j.contains("repeat")) {
        if (r.frames.empty()) throw LineError("\"repeat\" before any frame");
        const std::int64_t n = readCount(j["repeat"], 1, kMaxFrames, "\"repeat\"");
        // Cannot overflow: the count so far and `n` are each at most 50,000,000 when they are
        // added.
        r.frameCount += n;
        if (r.frameCount > kMaxFrames)
          throw LineError("more than " + std::to_string(kMaxFrames) + " frames");
        Frame f;
        // The step is copied so that a later frame without "dt" can still take it from the last
        // entry. A frame of 0.02 s, a repeat of 3 and a frame without "dt" give three entries, all
        // of 0.02 s, and a frameCount of 5.
        f.dt = r.frames.back().dt;
        f.repeat = n;
        r.frames.push_back(std::move(f));
        continue;
      }
      if (j.contains("end")) {
        const Json& e = j["end"];
        if (!e.is_object()) throw LineError("\"end\" must be an object");
        // A missing count becomes -1 and falls outside the range. The number includes repeats, so
        // the example above must end with 5; a mismatch means lines were lost or added.
        const std::int64_t frames =
            readCount(e.value("frames", Json(-1)), 0, kMaxFrames, "the end's \"frames\"");
        if (frames != r.frameCount)
          throw LineError("the end counts " + std::to_string(frames) + " frames, the lines " +
                          std::to_string(r.frameCount));
        r.endStore = readStore(e.value("store", Json::object()));
        ended = true;
        continue;
      }
      // A first frame without "dt" keeps the default of 1/60 s. An empty object is a valid line:
      // one more frame of the same step with no inputs.
      Frame f;
      if (j.contains("dt")) {
        // A tenth of a second is the longest step a window makes; headless steps are 1/60 s.
        f.dt = readFloat(j["dt"], 0.0f, 1.0f, "\"dt\"");
      } else if (!r.frames.empty()) {
        f.dt = r.frames.back().dt;
      }
      if (j.contains("in")) readEvents(j["in"], f.events, total);
      if (j.contains("out")) readAnswers(j["out"], f.answers);
      if (++r.frameCount > kMaxFrames)
        throw LineError("more than " + std::to_string(kMaxFrames) + " frames");
      r.frames.push_back(std::move(f));
    }
    if (lineNo == 0) throw LineError("the file is empty");
  } catch (const LineError& e) {
    result.error = sourceName + ": line " + std::to_string(lineNo) + ": " + e.what();
    return result;
  } catch (const std::bad_alloc&) {
    // The limits still admit recordings bigger than some devices can hold, so running out of
    // memory becomes an ordinary error message.
    result.error = sourceName + ": too large to hold in memory";
    return result;
  }
  result.recording = std::move(r);
  return result;
}

ReadResult readRecording(const std::filesystem::path& file, const std::string& thisVersion) {
  ReadResult result;
  std::string problem;
  auto text = io::readFile(file, kMaxFileBytes, problem);
  if (!text) {
    result.error = file.string() + ": " + problem;
    return result;
  }
  return parseRecording(*text, file.string(), thisVersion);
}

// The inverse of readEvent: names, order and number of items must match what it expects, so change
// the two together.
Json eventToJson(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::Pointer:
      // Back has no position, and readEvent insists on a single item for it.
      if (e.pointer.kind == PointerEvent::Kind::Back) return Json::array({"back"});
      return Json::array({pointerName(e.pointer.kind), number(e.pointer.position.x),
                          number(e.pointer.position.y)});
    case InputEvent::Kind::Control:
      return Json::array(
          {e.down ? "press" : "release", kControlNames[static_cast<std::size_t>(e.control)]});
    case InputEvent::Kind::Stick:
      return Json::array({"stick", number(e.value.x), number(e.value.y)});
    case InputEvent::Kind::Text:
      return Json::array({"text", e.text});
    case InputEvent::Kind::Backspace:
      return Json::array({"backspace"});
    case InputEvent::Kind::Enter:
      return Json::array({"enter"});
    case InputEvent::Kind::Focus:
      return Json::array({"focus", e.down});
    case InputEvent::Kind::Screen:
      return Json::array({"screen", number(e.value.x), number(e.value.y)});
  }
  // Only for a kind outside the enum; readEvent refuses an empty list.
  return Json::array();
}

Json storeToJson(const StoreContent& store) {
  Json out = Json::object();
  for (const auto& [key, value] : store) {
    if (const int* i = std::get_if<int>(&value))
      out[key] = *i;
    else
      out[key] = std::get<std::string>(value);
  }
  return out;
}

namespace {
// Without indentation the dump holds no line break, and one inside a text is escaped, so the
// newline added here is the only one. parseRecording depends on that to split the items.
std::string dumpLine(const Json& j) {
  // Replacing bad UTF-8 keeps a typed name with a broken byte from losing the whole line.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}
}  // namespace

// The optional keys are left out at their defaults, which readHeader fills in again.
std::string headerLine(const Header& h, const std::vector<InputEvent>& beforeStart) {
  Json j;
  j["fletchRecording"] = kFormat;
  j["version"] = h.version;
  j["seed"] = h.seed;
  j["start"] = h.start;
  j["settings"] = h.settings;
  j["store"] = storeToJson(h.store);
  if (h.partial) j["partial"] = true;
  if (!beforeStart.empty()) {
    Json list = Json::array();
    for (const InputEvent& e : beforeStart) list.push_back(eventToJson(e));
    j["before"] = std::move(list);
  }
  return dumpLine(j);
}

// `sameStep` is the caller's word that dt equals the previous frame's; if it does not, the replay
// silently takes the older step. `repeat` is not written here: repeated frames need a repeatLine
// after this one.
std::string frameLine(const Frame& f, bool sameStep) {
  Json j = Json::object();
  if (!sameStep) j["dt"] = number(f.dt);
  if (!f.events.empty()) {
    Json list = Json::array();
    for (const InputEvent& e : f.events) list.push_back(eventToJson(e));
    j["in"] = std::move(list);
  }
  if (!f.answers.empty()) {
    Json list = Json::array();
    for (const Answer& a : f.answers) list.push_back(Json::array({a.channel, a.payload}));
    j["out"] = std::move(list);
  }
  return dumpLine(j);
}

std::string repeatLine(std::int64_t frames) {
  // The library reads a braced list of pairs that start with a text as an object, so 3 gives
  // {"repeat":3}. The reader wants at least 1 and a frame before it.
  return dumpLine(Json{{"repeat", frames}});
}

// `frames` is the whole count with repeats, which the reader compares with its own.
std::string endLine(std::int64_t frames, const StoreContent& store) {
  return dumpLine(Json{{"end", Json{{"frames", frames}, {"store", storeToJson(store)}}}});
}

// Two passes: the first finds keys that are missing or changed, the second those that only `got`
// has.
std::string storeDifference(const StoreContent& expected, const StoreContent& got) {
  auto show = [](const PrefValue& v) {
    if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
    // Quotes keep a text apart from a number: a stored 5 that became the text "5" counts as a
    // difference and shows as one.
    return "\"" + std::get<std::string>(v) + "\"";
  };
  std::string out;
  int listed = 0;
  auto note = [&](const std::string& text) {
    // Every difference is counted but only five are spelled out: with seven, the message ends in
    // "; and 2 more".
    if (++listed <= 5) out += (out.empty() ? "" : "; ") + text;
  };
  for (const auto& [key, value] : expected) {
    auto it = got.find(key);
    if (it == got.end())
      note("\"" + key + "\" is missing (recorded " + show(value) + ")");
    else if (it->second != value)
      note("\"" + key + "\" is " + show(it->second) + " (recorded " + show(value) + ")");
  }
  for (const auto& [key, value] : got)
    if (!expected.contains(key)) note("\"" + key + "\" = " + show(value) + " was not recorded");
  if (listed > 5) out += "; and " + std::to_string(listed - 5) + " more";
  return out;
}

}  // namespace engine::record
