// The pointer system: events settle before components run, one press and one release per frame,
// and nothing a fast finger does between two frames is lost.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/input/Pointer.h"
#include "engine/log/Log.h"
#include "tests/harness/Frame.h"
#include "tests/input/Trace.h"

using namespace engine;
using Kind = PointerEvent::Kind;

namespace {
using testing_support::kFrame;

// The number of entries in frames also sets how many frames the test steps, so a case must list
// enough of them to empty the queue.
struct QueueCase {
  const char* name;
  std::vector<PointerEvent> events;  // all arrive before the first frame
  std::vector<std::string> frames;   // the pointer in each following frame
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const QueueCase& c, std::ostream* os) {
  *os << c.name;
}

class PointerQueue : public ::testing::TestWithParam<QueueCase> {};

PointerEvent ev(Kind k, float x = 0, float y = 0) {
  return {k, {x, y}};
}

}  // namespace

TEST_P(PointerQueue, SettlesOneTransitionPerFrame) {
  const QueueCase& c = GetParam();
  World w;
  Pointer& p = w.system<Pointer>();
  for (const auto& e : c.events) p.push(e);
  std::vector<std::string> seen;
  // Each step takes at most one press or release from the queue; the state is read right after it,
  // before the next step can replace it.
  for (std::size_t i = 0; i < c.frames.size(); ++i) {
    w.step(kFrame);
    seen.push_back(trace(p));
  }
  EXPECT_EQ(seen, c.frames);
  // Catches a case whose listed frames all match while an event still waits for a later frame.
  EXPECT_EQ(p.pendingEvents(), 0u);
}

// In the traces D is down, U up, H held, B back and "-" none of them.
// MoveAfterDeferredReleaseWaitsWithIt: the press at 1,1 uses up frame 1, so the release at 3,3
// waits and the move to 9,9 may not overtake it, giving DH@1,1. Frame 2 takes both, and the
// release is seen at the later position, U@9,9.
INSTANTIATE_TEST_SUITE_P(
    InputPointer, PointerQueue,
    ::testing::Values(
        QueueCase{"TapInOneFrame",
                  {ev(Kind::Down, 10, 20), ev(Kind::Up, 10, 20)},
                  {"DH@10,20", "U@10,20", "-@10,20"}},
        QueueCase{"PressAndMoveInOneFrame",
                  {ev(Kind::Down, 1, 1), ev(Kind::Move, 5, 6)},
                  {"DH@5,6", "H@5,6"}},
        QueueCase{
            "TwoTapsInOneFrame",
            {ev(Kind::Down, 1, 1), ev(Kind::Up, 1, 1), ev(Kind::Down, 2, 2), ev(Kind::Up, 2, 2)},
            {"DH@1,1", "U@1,1", "DH@2,2", "U@2,2", "-@2,2"}},
        QueueCase{"MoveAfterDeferredReleaseWaitsWithIt",
                  {ev(Kind::Down, 1, 1), ev(Kind::Up, 3, 3), ev(Kind::Move, 9, 9)},
                  {"DH@1,1", "U@9,9"}},
        QueueCase{
            "ReleaseWithoutPressIsIgnored", {ev(Kind::Up, 4, 4), ev(Kind::Move, 7, 8)}, {"-@7,8"}},
        QueueCase{"SecondPressWhileDownOnlyMoves",
                  {ev(Kind::Down, 1, 1), ev(Kind::Down, 2, 2), ev(Kind::Up, 3, 3)},
                  {"DH@2,2", "U@3,3"}},
        QueueCase{
            "BackTwiceIsTwoFrames", {ev(Kind::Back), ev(Kind::Back)}, {"B@0,0", "B@0,0", "-@0,0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputPointer, ReleaseThenPressInOneFrameKeepsBoth) {
  World w;
  Pointer& p = w.system<Pointer>();
  p.pushDown({1, 1});
  w.step(kFrame);
  p.pushUp({1, 1});
  // Queued behind the release in the same gap between frames, so it has to wait one more frame and
  // must not drag the release to 5,5.
  p.pushDown({5, 5});
  w.step(kFrame);
  EXPECT_EQ(trace(p), "U@1,1");
  w.step(kFrame);
  EXPECT_EQ(trace(p), "DH@5,5");
}

namespace {
// Reads the pointer in its every-frame call, as the aiming component does.
class PointerReader : public Component {
 public:
  std::vector<std::string> seen;

 protected:
  // Records from inside the step, so it shows what a component sees, not what is left once the
  // frame is over.
  void update() override { seen.push_back(trace(world().system<Pointer>())); }
};
}  // namespace

TEST(InputPointer, ComponentsSeeThePressInTheFrameItArrives) {
  World w;
  Pointer& p = w.system<Pointer>();
  auto* reader = w.createObject("Reader")->addComponent<PointerReader>();
  p.pushDown({100, 50});
  w.step(kFrame);
  p.pushUp({100, 50});
  w.step(kFrame);
  w.step(kFrame);
  EXPECT_EQ(reader->seen, (std::vector<std::string>{"DH@100,50", "U@100,50", "-@100,50"}));
}

TEST(InputPointer, ScalesReferencePixelsToTheScreen) {
  World w;
  Pointer& p = w.system<Pointer>();
  EXPECT_EQ(p.screenSize(), glm::vec2(1280, 720));
  EXPECT_EQ(p.fromReference({640, 360}), glm::vec2(640, 360));
  p.setScreenSize({2560, 1440});
  EXPECT_EQ(p.fromReference({640, 360}), glm::vec2(1280, 720));
  EXPECT_EQ(p.fromReference({0, 0}), glm::vec2(0, 0));
  // A factor of 1.5 both ways: 1280 becomes 1920 and 720 becomes 1080.
  p.setScreenSize({1920, 1080});
  EXPECT_EQ(p.fromReference({1280, 720}), glm::vec2(1920, 1080));

  // The capture has to exist before the bad call to catch its warning. A zero width is refused and
  // the previous 1920x1080 stays in force.
  log::Capture cap;
  p.setScreenSize({0, 1080});
  EXPECT_EQ(p.screenSize(), glm::vec2(1920, 1080));
  EXPECT_TRUE(cap.contains(log::Level::Warning, "screen size"));
}
