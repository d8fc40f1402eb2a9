// Clip player: cross-fade weights over scaled time, the blended pose, and missing clips.
#include <gtest/gtest.h>

#include "engine/anim/ClipPlayer.h"
#include "engine/log/Log.h"
#include "tests/anim/Fields.h"
#include "tests/harness/Frame.h"

using namespace engine;

namespace {
using testing_support::kFrame;

// Each clip has a single key, so it holds one fixed pose however long it runs. With walk at x 1
// and idle at x 0, the blended x of the body equals the weight of walk, which lets tests read the
// blend from the transform.
struct WalkerFixture : ::testing::Test {
  World w;
  SceneObject* walker = w.createObject("Walker");
  SceneObject* body = w.createObject("Body", walker);
  ClipPlayer* clips = walker->addComponent<ClipPlayer>();

  WalkerFixture() {
    auto errors = readFields(*clips, Json::parse(R"({"clips": [
      {"name": "walk", "loop": true, "length": 2, "tracks": [{"target": "Body", "keys": [
        {"t": 0, "position": [1, 0, 0], "rotation": [0, 90, 0]}]}]},
      {"name": "idle", "loop": true, "tracks": [{"target": "Body", "keys": [
        {"t": 0, "position": [0, 0, 0], "rotation": [0, 0, 0]}]}]}]})"));
    EXPECT_TRUE(errors.empty());
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) w.step(kFrame);
  }
  float bodyX() const { return body->transform().localPosition().x; }
};

// The two weights add up to 1; idle is frame / 12, held at 1 from frame 12 on.
struct FadeCase {
  int frame;  // frames after the cross-fade began (0.2 s = 12 frames)
  float idle;
  float walk;
};
class AnimClipsFade : public WalkerFixture, public ::testing::WithParamInterface<FadeCase> {};
}  // namespace

TEST_P(AnimClipsFade, WeightsMoveLinearlyOverTheFade) {
  const FadeCase& c = GetParam();
  clips->play("walk");
  // Lets walk run for a frame first, so the fade starts from a clip already in progress.
  frames(1);
  clips->crossFade("idle", 0.2f);
  frames(c.frame);
  EXPECT_NEAR(clips->weight("idle"), c.idle, 1e-4f);
  EXPECT_NEAR(clips->weight("walk"), c.walk, 1e-4f);
  EXPECT_NEAR(bodyX(), c.walk, 1e-4f);  // walk holds x at 1, idle at 0
  // A clip stops counting as playing when its weight has faded to 0, but the incoming clip counts
  // from the start, even at weight 0 in the frame 0 case.
  EXPECT_EQ(clips->isPlaying("walk"), c.walk > 0);
  EXPECT_TRUE(clips->isPlaying("idle"));
}

// Frame 3 gives 3 / 12 = 0.25 for idle and 0.75 for walk. Frame 20 lies past the end and checks
// that the weights stay put.
INSTANTIATE_TEST_SUITE_P(AnimClips, AnimClipsFade,
                         ::testing::Values(FadeCase{0, 0.0f, 1.0f}, FadeCase{3, 0.25f, 0.75f},
                                           FadeCase{6, 0.5f, 0.5f}, FadeCase{9, 0.75f, 0.25f},
                                           FadeCase{12, 1.0f, 0.0f}, FadeCase{20, 1.0f, 0.0f}));

TEST_F(WalkerFixture, AnimClipsRotationsBlendHalfway) {
  clips->play("walk");
  // Read without stepping a frame: play() poses the body at once.
  EXPECT_NEAR(body->transform().localEulerAngles().y, 90.0f, 1e-3f);
  clips->crossFade("idle", 0.2f);
  // Half of the 12 frames, so equal weights turn the body midway between 90 and 0 degrees.
  frames(6);
  EXPECT_NEAR(body->transform().localEulerAngles().y, 45.0f, 0.05f);
}

TEST_F(WalkerFixture, AnimClipsFadingBackMidwayStartsFromTheCurrentWeights) {
  clips->play("walk");
  clips->crossFade("idle", 0.2f);
  frames(6);
  clips->crossFade("walk", 0.2f);  // a pause undone quickly
  frames(6);
  // The second fade starts at 0.5, not 0, and covers the remaining 0.5 over its full 12 frames: 6
  // frames in, walk is at 0.5 + 0.25 = 0.75.
  EXPECT_NEAR(clips->weight("walk"), 0.75f, 1e-4f);
  EXPECT_NEAR(clips->weight("idle"), 0.25f, 1e-4f);
  frames(6);
  EXPECT_NEAR(clips->weight("walk"), 1.0f, 1e-4f);
  EXPECT_FALSE(clips->isPlaying("idle"));
}

TEST_F(WalkerFixture, AnimClipsPlayByNameSwitchesAtOnceAndKeepsARunningClipsTime) {
  clips->play("walk");
  frames(30);
  // 30 frames are 0.5 s of a 2 s clip. Playing it again below must not rewind it.
  EXPECT_NEAR(clips->normalizedTime("walk"), 0.25f, 1e-4f);
  clips->play("walk");
  EXPECT_NEAR(clips->normalizedTime("walk"), 0.25f, 1e-4f);
  // call() reaches the method by its name with a string argument, and the switch shows in weight
  // and pose before any frame.
  EXPECT_TRUE(clips->call("play", std::string("idle")));
  EXPECT_FALSE(clips->isPlaying("walk"));
  EXPECT_EQ(clips->weight("idle"), 1.0f);
  EXPECT_EQ(bodyX(), 0.0f);

  // By name the fade takes its default 0.2 s; 0 s is a plain switch.
  EXPECT_TRUE(clips->call("crossFade", std::string("walk")));
  frames(6);
  EXPECT_NEAR(clips->weight("walk"), 0.5f, 1e-4f);
  // Called in the middle of a fade, a zero length drops walk at once instead of leaving it to fade
  // out.
  clips->crossFade("idle", 0);
  EXPECT_EQ(clips->weight("idle"), 1.0f);
  EXPECT_FALSE(clips->isPlaying("walk"));
}

TEST_F(WalkerFixture, AnimClipsFadeHoldsWhenTimeIsStopped) {
  clips->play("walk");
  clips->crossFade("idle", 0.2f);
  frames(3);
  w.setTimeScale(0);
  // The fade follows scaled time, so these frames add nothing; the 9 after it complete the 12 it
  // needs.
  frames(30);
  EXPECT_NEAR(clips->weight("idle"), 0.25f, 1e-4f);
  w.setTimeScale(1);
  frames(9);
  EXPECT_NEAR(clips->weight("idle"), 1.0f, 1e-4f);
}

// Three requests for the missing clip, through both play() and crossFade(), share one warning.
TEST_F(WalkerFixture, AnimClipsMissingClipIsAWarningAndNothingElse) {
  clips->play("walk");
  frames(1);
  log::Capture cap;
  clips->play("run");
  clips->crossFade("run", 0.2f);
  frames(3);
  clips->play("run");
  EXPECT_EQ(cap.count("ClipPlayer on /Walker: no clip \"run\""), 1) << cap.dump();
  EXPECT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].level, log::Level::Warning);
  EXPECT_TRUE(clips->isPlaying("walk"));
  // A fade to a missing clip must not start lowering the weight of the one that is running.
  EXPECT_EQ(clips->weight("walk"), 1.0f);
  EXPECT_EQ(bodyX(), 1.0f);
}
