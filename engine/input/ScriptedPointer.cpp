// Reading pointer scripts: every step is checked and expanded into per-frame events up front,
// so a broken script is refused before the run starts, with the file and step named.
#include "engine/input/ScriptedPointer.h"

#include <set>
#include <stdexcept>

#include "engine/io/BoundedRead.h"

namespace engine {

namespace {

using Json = nlohmann::json;
using Kind = PointerEvent::Kind;

// Turns a JSON document into a flat list of events in frame order and later replays it into a
// pointer. fromFile reads and parses the text, then fromJson feeds the steps one by one to a
// single Expander, which carries position, up/down state and earliest free frame from each step to
// the next. A bad step throws StepError, and fromJson catches it and adds the source name and step
// number. The list moves into the script only once the last step has passed, so a failed load
// leaves no partial script. After that, poll walks the list forward.
struct StepError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ActionRule {
  const char* name;
  // Lists required and optional keys alike; step() itself checks that the required ones are there.
  std::set<std::string> keys;  // besides "frame" and "action"
};

const ActionRule kActions[] = {
    {"press", {"at"}},
    {"release", {"at"}},
    {"move", {"to"}},
    {"drag", {"to", "from", "frames"}},
    {"hold", {"frames", "at"}},
    {"tap", {"at"}},
    {"back", {}},
};

std::string actionList() {
  std::string out;
  for (const auto& a : kActions) out += (out.empty() ? "" : ", ") + std::string(a.name);
  return out;
}

glm::vec2 readPosition(const Json& step, const char* key) {
  const Json& j = step.at(key);
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
    throw StepError(std::string("\"") + key + "\" must be [x, y], got " + io::brief(j));
  // Checked before narrowing to float, which a number like 1e300 would not survive.
  const double x = j[0].get<double>(), y = j[1].get<double>();
  const glm::vec2 size = Pointer::kReferenceSize;
  // Written as the negation of what must hold, so a NaN is refused too. Positions exactly on an
  // edge pass.
  if (!(x >= 0 && y >= 0 && x <= size.x && y <= size.y))
    throw StepError(std::string("\"") + key + "\" " + io::brief(j) +
                    " lies outside the 1280x720 screen");
  return {static_cast<float>(x), static_cast<float>(y)};
}

// Small enough that the cast to int in readFrames cannot lose anything.
constexpr std::uint64_t kMaxStepFrames = 1'000'000;

// A non-negative integer as written, whether the parser stored it signed or unsigned; anything
// else (fractions, negatives) reads as 0, which no frame or frame count accepts.
std::uint64_t wholeNumber(const Json& j) {
  if (j.is_number_unsigned()) return j.get<std::uint64_t>();
  // A document built in code may store its integers signed. Without the test for > 0, the cast
  // would turn a negative into a huge count.
  if (j.is_number_integer() && j.get<std::int64_t>() > 0)
    return static_cast<std::uint64_t>(j.get<std::int64_t>());
  return 0;
}

int readFrames(const Json& step, bool required) {
  if (!step.contains("frames")) {
    if (required) throw StepError("needs \"frames\"");
    return 1;
  }
  // On a const object, operator[] needs the key to exist, so the contains() test above has to come
  // first.
  const Json& j = step["frames"];
  const auto n = wholeNumber(j);
  if (n < 1 || n > kMaxStepFrames)
    throw StepError("\"frames\" must be a whole number of 1 or more (at most " +
                    std::to_string(kMaxStepFrames) + "), got " + io::brief(j));
  return static_cast<int>(n);
}

// Expands the steps while tracking where the pointer is and whether it is down.
class Expander {
 public:
  std::vector<ScriptedPointer::Event> events;

  // Checks run from the general to the particular: shape, frame, action name, allowed keys, then
  // the action's own rules. A throw may leave pos_, held_ and free_ half updated, which is
  // harmless only because fromJson drops the whole Expander at the first error.
  void step(const Json& s) {
    if (!s.is_object()) throw StepError("expected an object, got " + io::brief(s));
    if (!s.contains("frame")) throw StepError("needs \"frame\"");
    const Json& fj = s["frame"];
    const auto wanted = wholeNumber(fj);
    if (wanted < 1 || wanted > static_cast<std::uint64_t>(ScriptedPointer::kMaxFrame))
      throw StepError("\"frame\" must be a whole number from 1 to " +
                      std::to_string(ScriptedPointer::kMaxFrame) + ", got " + io::brief(fj));
    const auto frame = static_cast<std::int64_t>(wanted);
    // An equal frame is allowed: a drag at frame 11 over 6 frames sets free_ to 17, so the next
    // step may start at 17 but not at 16.
    if (frame < free_)
      throw StepError("frame " + std::to_string(frame) + " comes before frame " +
                      std::to_string(free_) + ", where the previous step ends");

    if (!s.contains("action") || !s["action"].is_string())
      throw StepError("needs \"action\", one of " + actionList());
    const std::string action = s["action"].get<std::string>();
    const ActionRule* rule = nullptr;
    for (const auto& a : kActions)
      if (action == a.name) rule = &a;
    if (!rule) throw StepError("unknown action \"" + action + "\"; use one of " + actionList());
    for (const auto& [key, value] : s.items())
      if (key != "frame" && key != "action" && !rule->keys.count(key))
        throw StepError("unknown key \"" + key + "\"");

    // Enough for the instant actions, which let another step share their frame; drag and hold push
    // it further on below.
    free_ = frame;
    if (action == "press") {
      if (held_) throw StepError("the pointer is already down");
      if (s.contains("at")) pos_ = readPosition(s, "at");
      emit(frame, Kind::Down);
    } else if (action == "release") {
      if (!held_) throw StepError("the pointer is not down");
      if (s.contains("at")) pos_ = readPosition(s, "at");
      emit(frame, Kind::Up);
    } else if (action == "move") {
      if (!s.contains("to")) throw StepError("needs \"to\"");
      pos_ = readPosition(s, "to");
      emit(frame, Kind::Move);
    } else if (action == "drag") {
      if (!s.contains("to")) throw StepError("needs \"to\"");
      const glm::vec2 to = readPosition(s, "to");
      const int n = readFrames(s, false);
      const bool hasFrom = s.contains("from");
      if (hasFrom) pos_ = readPosition(s, "from");
      // A pointer already down with no "from" gets no event on the starting frame, since it is
      // already where the drag begins.
      if (!held_)
        emit(frame, Kind::Down);
      else if (hasFrom)
        emit(frame, Kind::Move);
      const glm::vec2 from = pos_;
      for (int k = 1; k <= n; ++k) {
        // Each point is worked out from the start rather than from the point before, so rounding
        // does not build up. From (640, 200) to (700, 260) in 6 frames, k = 1 gives (650, 210) and
        // k = 6 gives (700, 260).
        pos_ = from + (to - from) * (static_cast<float>(k) / static_cast<float>(n));
        emit(frame + k, Kind::Move);
      }
      // The last interpolated point may differ from the target by rounding; this makes the next
      // step start from exactly the position written.
      pos_ = to;
      free_ = frame + n;
    } else if (action == "hold") {
      const int n = readFrames(s, true);
      if (s.contains("at")) {
        const glm::vec2 at = readPosition(s, "at");
        if (held_ && at != pos_)
          throw StepError("\"at\" would move a pointer that is down; use drag");
        pos_ = at;
      }
      // Holding a pointer that is already down adds no event and only moves free_ on, so
      // lastFrame() does not count those frames.
      if (!held_) emit(frame, Kind::Down);
      free_ = frame + n;
    } else if (action == "tap") {
      if (held_) throw StepError("the pointer is already down");
      if (s.contains("at")) pos_ = readPosition(s, "at");
      emit(frame, Kind::Down);
      emit(frame, Kind::Up);
    } else {  // back
      emit(frame, Kind::Back);
    }
  }

 private:
  // Every event is added here, which keeps both limits and held_ in step with the list. A drag of
  // 6 frames from frame 99,999,998 fails at its third move, on frame 100,000,001.
  void emit(std::int64_t frame, Kind kind) {
    if (frame > ScriptedPointer::kMaxFrame)
      throw StepError("runs past frame " + std::to_string(ScriptedPointer::kMaxFrame) +
                      ", the last a script may use");
    if (events.size() >= ScriptedPointer::kMaxEvents)
      throw StepError("the script comes to more than " +
                      std::to_string(ScriptedPointer::kMaxEvents) + " pointer events, the limit");
    if (kind == Kind::Down) held_ = true;
    if (kind == Kind::Up) held_ = false;
    events.push_back({frame, kind, pos_});
  }

  glm::vec2 pos_ = Pointer::kReferenceSize * 0.5f;
  bool held_ = false;
  std::int64_t free_ = 1;  // the earliest frame the next step may use
};

}  // namespace

ScriptedPointer::Loaded ScriptedPointer::fromJson(const Json& doc, const std::string& sourceName) {
  const Json* steps = &doc;
  if (doc.is_object()) {
    if (!doc.contains("steps") || doc.size() != 1)
      return {nullptr, sourceName + ": expected a list of steps or {\"steps\": [...]}"};
    steps = &doc["steps"];
  }
  if (!steps->is_array())
    return {nullptr, sourceName + ": expected a list of steps or {\"steps\": [...]}"};

  // An empty list is accepted: the script then has no events and finished() is true from the
  // start.
  Expander ex;
  for (std::size_t i = 0; i < steps->size(); ++i) {
    const Json& s = (*steps)[i];
    try {
      ex.step(s);
    } catch (const StepError& e) {
      std::string where = sourceName + ": step " + std::to_string(i + 1);
      // The step may be malformed itself, so its action is quoted only when it can be read as a
      // string.
      if (s.is_object() && s.contains("action") && s["action"].is_string())
        where += " (" + s["action"].get<std::string>() + ")";
      return {nullptr, where + ": " + e.what()};
    }
  }
  auto script = std::make_unique<ScriptedPointer>();
  script->events_ = std::move(ex.events);
  return {std::move(script), ""};
}

ScriptedPointer::Loaded ScriptedPointer::fromFile(const std::string& path) {
  std::string problem;
  const auto text = io::readFile(path, kMaxFileBytes, problem);
  // Depends on the exact opening words of readFile's message; if they change there, this case
  // falls through to the general message below.
  if (!text && problem.starts_with("cannot be opened"))
    return {nullptr, path + ": cannot open the pointer script"};
  if (!text) return {nullptr, path + ": cannot use the pointer script: it " + problem};
  io::JsonResult doc = io::parseJson(*text, /*allowComments=*/false);
  if (!doc.ok()) return {nullptr, path + ": not valid JSON: " + doc.problem};
  return fromJson(doc.value, path);
}

// The first call fixes the offset: first polled at world frame 501, base_ becomes 500 and that
// frame counts as script frame 1. That first frame must be at least 1, because a negative base_
// means not started. If frames are skipped, the next call sends everything due, in order.
void ScriptedPointer::poll(std::int64_t frame, Pointer& pointer) {
  if (base_ < 0) base_ = frame - 1;
  const std::int64_t now = frame - base_;
  for (; next_ < events_.size() && events_[next_].frame <= now; ++next_) {
    const Event& e = events_[next_];
    pointer.push({e.kind, pointer.fromReference(e.reference)});
  }
}

}  // namespace engine
