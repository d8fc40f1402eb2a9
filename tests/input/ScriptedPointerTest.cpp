// Pointer scripts: what each action does frame by frame, scaling to the screen, and the errors
// a broken script gives.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "engine/input/ScriptedPointer.h"
#include "tests/harness/Frame.h"
#include "tests/input/Trace.h"
#include "tests/support/TempDir.h"

using namespace engine;
using nlohmann::json;

namespace {
using testing_support::kFrame;

// Runs a script for `frames` frames and returns the pointer trace of every frame (1-based).
std::map<int, std::string> run(const json& script, int frames, glm::vec2 screen = {1280, 720}) {
  // Builds a new world for each call, so frame 1 of the script is also the world's first frame and
  // no pointer state carries over between cases.
  World w;
  Pointer& p = w.system<Pointer>();
  p.setScreenSize(screen);
  auto loaded = ScriptedPointer::fromJson(script, "test.json");
  // An ASSERT cannot be used in a function that returns a value, so a failed load is recorded here
  // and the empty map is returned below, before the null script could be attached.
  EXPECT_TRUE(loaded.script) << loaded.error;
  std::map<int, std::string> out;
  if (!loaded.script) return out;
  // Ownership moves to the pointer system; loaded.script is null from here on.
  p.addSource(std::move(loaded.script));
  for (int f = 1; f <= frames; ++f) {
    w.step(kFrame);
    out[f] = trace(p);
  }
  return out;
}

struct ActionCase {
  const char* name;
  const char* script;
  int frames;
  std::map<int, std::string> expect;  // only the frames that matter
};

// Names the case in failure output instead of dumping the struct.
void PrintTo(const ActionCase& c, std::ostream* os) {
  *os << c.name;
}

class ScriptActions : public ::testing::TestWithParam<ActionCase> {};

}  // namespace

TEST_P(ScriptActions, PlayFrameByFrame) {
  const ActionCase& c = GetParam();
  auto got = run(json::parse(c.script), c.frames);
  // A frame that was never run yields an empty string from operator[], so a case that expects more
  // frames than it steps fails the comparison.
  for (const auto& [frame, want] : c.expect) EXPECT_EQ(got[frame], want) << "frame " << frame;
}

// DragWhileDownInterpolates: from 100,100 to 200,300 over 4 frames is 25,50 a frame. Frame 3 still
// shows the start, frames 4 to 6 show 125,150, 150,200 and 175,250, and the end is reached in
// frame 3 + 4 = 7. The release of frame 7 lands in that same frame, hence U@200,300. A drag
// therefore occupies its start frame plus "frames" more, and the next step may begin on the last
// of them.
INSTANTIATE_TEST_SUITE_P(
    InputScript, ScriptActions,
    ::testing::Values(
        ActionCase{"TapIsSeenAsPressThenRelease",
                   R"([{"frame": 3, "action": "tap", "at": [100, 650]}])",
                   5,
                   {{2, "-@0,0"}, {3, "DH@100,650"}, {4, "U@100,650"}, {5, "-@100,650"}}},
        ActionCase{"DragWhileDownInterpolates",
                   R"([{"frame": 2, "action": "press", "at": [100, 100]},
                       {"frame": 3, "action": "drag", "to": [200, 300], "frames": 4},
                       {"frame": 7, "action": "release"}])",
                   8,
                   {{2, "DH@100,100"},
                    {3, "H@100,100"},
                    {4, "H@125,150"},
                    {5, "H@150,200"},
                    {6, "H@175,250"},
                    {7, "U@200,300"},
                    {8, "-@200,300"}}},
        ActionCase{"DragFromUpPressesAtItsStart",
                   R"({"steps": [{"frame": 1, "action": "drag", "from": [0, 0], "to": [100, 0],
                                  "frames": 2}]})",
                   3,
                   {{1, "DH@0,0"}, {2, "H@50,0"}, {3, "H@100,0"}}},
        ActionCase{"MoveWhileUpHovers",
                   R"([{"frame": 2, "action": "move", "to": [10, 20]}])",
                   2,
                   {{1, "-@0,0"}, {2, "-@10,20"}}},
        ActionCase{
            "BackKey", R"([{"frame": 2, "action": "back"}])", 3, {{2, "B@0,0"}, {3, "-@0,0"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A hold that starts in frame 5 for 14 frames covers frames 5 to 18, so a release in frame 19 is
// the earliest that keeps the full count.
TEST(InputScript, HoldKeepsThePointerDownForItsFrames) {
  // The draw needs fourteen frames down: press with the hold, release right after it.
  auto got = run(json::parse(R"([{"frame": 5, "action": "hold", "frames": 14, "at": [640, 200]},
                                 {"frame": 19, "action": "release"}])"),
                 21);
  int held = 0;
  // The press frame counts too, since it reads DH; the release frame reads U without H and does
  // not.
  for (const auto& [f, t] : got) held += t.find('H') != std::string::npos;
  EXPECT_EQ(held, 14);
  EXPECT_EQ(got[5], "DH@640,200");
  EXPECT_EQ(got[18], "H@640,200");
  EXPECT_EQ(got[19], "U@640,200");
}

// The 2560x1440 screen doubles both axes, so 100,650 becomes 200,1300 with no vertical flip.
TEST(InputScript, PositionsScaleFromReferencePixelsWithOriginBottomLeft) {
  auto got = run(json::parse(R"([{"frame": 1, "action": "press", "at": [0, 0]},
                                 {"frame": 2, "action": "move", "to": [1280, 720]},
                                 {"frame": 3, "action": "move", "to": [100, 650]}])"),
                 3, {2560, 1440});
  EXPECT_EQ(got[1], "DH@0,0");
  EXPECT_EQ(got[2], "H@2560,1440");
  EXPECT_EQ(got[3], "H@200,1300");  // high on the reference screen stays high
}

TEST(InputScript, FramesCountFromWhenTheScriptIsAttached) {
  World w;
  Pointer& p = w.system<Pointer>();
  // Ten frames pass before the script is attached, so its frame 2 is the world's frame 12.
  for (int i = 0; i < 10; ++i) w.step(kFrame);
  auto loaded = ScriptedPointer::fromJson(json::parse(R"([{"frame": 2, "action": "tap"}])"), "t");
  ASSERT_TRUE(loaded.script);
  // Taken before the move below empties loaded.script; the pointer system owns the object
  // afterwards.
  ScriptedPointer* script = loaded.script.get();
  p.addSource(std::move(loaded.script));
  w.step(kFrame);
  EXPECT_FALSE(p.down());
  w.step(kFrame);
  EXPECT_TRUE(p.down());
  EXPECT_EQ(w.time().frameCount, 12);
  // The script is done once it has handed over its events, although the release half of the tap is
  // not seen until the frame after the press.
  EXPECT_TRUE(script->finished());
}

namespace {
struct BadCase {
  const char* script;
  const char* error;  // the whole message must contain this
};
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.script;
}
class ScriptErrors : public ::testing::TestWithParam<BadCase> {};
}  // namespace

// A failed load gives no script and a message that starts with the file name; rfind from position
// 0 matches only at the very start.
TEST_P(ScriptErrors, NameTheFileAndStep) {
  const BadCase& c = GetParam();
  auto loaded = ScriptedPointer::fromJson(json::parse(c.script), "pointer.json");
  EXPECT_FALSE(loaded.script);
  EXPECT_NE(loaded.error.find(c.error), std::string::npos) << loaded.error;
  EXPECT_EQ(loaded.error.rfind("pointer.json: ", 0), 0u) << loaded.error;
}

// Order: a drag from frame 1 over 10 frames ends in frame 11, so a release in frame 5 is refused.
// Limits: 99999999 + 9 passes frame 100000000, while 9223372036854775806 + 9 would overflow a
// signed 64-bit sum, so "frame" is refused by its own range before anything is added.
INSTANTIATE_TEST_SUITE_P(
    InputScript, ScriptErrors,
    ::testing::Values(
        BadCase{R"({"frames": []})", "expected a list of steps"},
        BadCase{R"(42)", "expected a list of steps"},
        BadCase{R"([7])", "step 1: expected an object"},
        BadCase{R"([{"action": "tap"}])", "step 1 (tap): needs \"frame\""},
        BadCase{R"([{"frame": 0, "action": "tap"}])", "step 1 (tap): \"frame\" must be"},
        BadCase{R"([{"frame": 1.5, "action": "tap"}])", "\"frame\" must be a whole number"},
        BadCase{R"([{"frame": 1}])", "step 1: needs \"action\""},
        BadCase{R"([{"frame": 1, "action": "jump"}])", "step 1 (jump): unknown action \"jump\""},
        BadCase{R"([{"frame": 1, "action": "press", "pos": [1, 1]}])",
                "step 1 (press): unknown key \"pos\""},
        BadCase{R"([{"frame": 1, "action": "release"}])",
                "step 1 (release): the pointer is not down"},
        BadCase{R"([{"frame": 1, "action": "press"}, {"frame": 2, "action": "tap"}])",
                "step 2 (tap): the pointer is already down"},
        BadCase{R"([{"frame": 1, "action": "press", "at": [1300, 10]}])",
                "lies outside the 1280x720 screen"},
        BadCase{R"([{"frame": 1, "action": "press", "at": [1]}])", "\"at\" must be [x, y]"},
        BadCase{R"([{"frame": 1, "action": "drag", "to": [1, 1], "frames": 0}])",
                "\"frames\" must be a whole number of 1 or more"},
        BadCase{R"([{"frame": 1, "action": "drag"}])", "step 1 (drag): needs \"to\""},
        BadCase{R"([{"frame": 1, "action": "hold"}])", "step 1 (hold): needs \"frames\""},
        BadCase{R"([{"frame": 1, "action": "drag", "to": [9, 9], "frames": 10},
                    {"frame": 5, "action": "release"}])",
                "step 2 (release): frame 5 comes before frame 11"},
        BadCase{R"([{"frame": 10, "action": "press"}, {"frame": 4, "action": "release"}])",
                "step 2 (release): frame 4 comes before frame 10"},
        BadCase{R"([{"frame": 9223372036854775806, "action": "drag", "to": [1, 1], "frames": 9}])",
                "step 1 (drag): \"frame\" must be a whole number from 1 to 100000000"},
        BadCase{R"([{"frame": 18446744073709551615, "action": "tap"}])", "\"frame\" must be"},
        BadCase{R"([{"frame": 99999999, "action": "drag", "to": [1, 1], "frames": 9}])",
                "step 1 (drag): runs past frame 100000000"},
        BadCase{R"([{"frame": 1, "action": "press", "at": [1e300, 1]}])",
                "lies outside the 1280x720 screen"}));

// A few small steps that each drag for a million frames would make billions of events.
TEST(InputScript, ExpansionStopsAtTheEventLimit) {
  // Each drag starts in the frame where the last one ends (1, 400001, 800001), so neither the
  // order check nor the frame limit can fail first. Two drags come to about 800,000 events and the
  // third passes 1,000,000, which is why the error names step 3.
  json steps = json::array();
  for (int i = 0; i < 5; ++i)
    steps.push_back(
        {{"frame", 1 + i * 400'000}, {"action", "drag"}, {"to", {1, 1}}, {"frames", 400'000}});
  auto loaded = ScriptedPointer::fromJson(steps, "long.json");
  EXPECT_FALSE(loaded.script);
  EXPECT_NE(loaded.error.find("long.json: step 3 (drag): the script comes to more than 1000000 "
                              "pointer events"),
            std::string::npos)
      << loaded.error;
}

TEST(InputScript, FileErrorsNameTheFile) {
  testing_support::TempDir dir;
  const std::string bad = (dir.path() / "bad.json").string();
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // fromFile reads it. The JSON breaks off where a value is due.
  std::ofstream(bad) << "[{\"frame\": 1, \"action\": ";
  auto broken = ScriptedPointer::fromFile(bad);
  EXPECT_FALSE(broken.script);
  EXPECT_EQ(broken.error.rfind(bad + ": not valid JSON", 0), 0u) << broken.error;

  const std::string missing = (dir.path() / "none.json").string();
  auto absent = ScriptedPointer::fromFile(missing);
  EXPECT_FALSE(absent.script);
  EXPECT_EQ(absent.error, missing + ": cannot open the pointer script");

  const std::string huge = (dir.path() / "huge.json").string();
  // 1e999 is valid JSON grammar but too large for a double, so the parser itself rejects it before
  // any step is checked.
  std::ofstream(huge) << R"([{"frame": 1e999, "action": "tap"}])";
  auto overflow = ScriptedPointer::fromFile(huge);
  EXPECT_FALSE(overflow.script);
  EXPECT_EQ(overflow.error, huge + ": not valid JSON: number overflow parsing '1e999'");

  // On Linux a directory can be opened for reading and fails only later, so it needs an error of
  // its own rather than the one for a missing file.
  auto folder = ScriptedPointer::fromFile(dir.path().string());
  EXPECT_FALSE(folder.script);
  EXPECT_NE(folder.error.find("is a directory"), std::string::npos) << folder.error;

  const std::string good = (dir.path() / "good.json").string();
  std::ofstream(good) << R"([{"frame": 4, "action": "tap"}, {"frame": 9, "action": "back"}])";
  auto ok = ScriptedPointer::fromFile(good);
  ASSERT_TRUE(ok.script) << ok.error;
  // The last frame comes from the back step in frame 9, not from the tap in frame 4.
  EXPECT_EQ(ok.script->lastFrame(), 9);
}
