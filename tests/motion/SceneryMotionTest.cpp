// Scenery motions through a real scene: which motions go on in a paused game, the bobbing and
// rocking tween chains, wheels, sliders, spinners, the environment placer, the hidden marker,
// the vehicle horn on the real sound layer, and every motion template moving as placed.
#include <cmath>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioClipRef.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/CachedPrefs.h"
#include "engine/prefs/Prefs.h"
#include "engine/view/MeshRenderer.h"
#include "motion/SceneryMotions.h"
#include "motion/carController.h"
#include "motion/hoMove.h"
#include "shell/AudioClipManager.h"
#include "shell/SoundManager.h"
#include "tests/harness/Frame.h"
#include "tests/motion/MotionFixture.h"

namespace motion_test {
namespace {

// SetUp has already run one frame when a test body starts, so the tests count from there:
// step(179) ends on frame 180, which is 3 s at 60 frames a second.
class SceneryTest : public SceneTest {
 protected:
  void SetUp() override {
    open("scenery.json");
    game.step();
  }
  glm::vec3 localEuler(const std::string& path) { return obj(path).transform().localEulerAngles(); }
  // Degrees in (-180, 180].
  static float signedAngle(float deg) {
    // std::fmod keeps the sign of its input, so w lies between -360 and 360 and one turn either
    // way is enough: 347 becomes -13, -190 becomes 170 and -180 becomes 180.
    const float w = std::fmod(deg, 360.0f);
    return w > 180.0f ? w - 360.0f : (w <= -180.0f ? w + 360.0f : w);
  }
};

struct PauseCase {
  const char* path;
  bool movesWhilePaused;
};

TEST_F(SceneryTest, PerFrameStepsGoOnInAPauseWhileTimedMotionsHold) {
  const PauseCase cases[] = {{"/Van", true},          {"/Slider", true},
                             {"/Spinner", true},      {"/Sway", false},
                             {"/Ship/Rocker", false}, {"/Float/Bob", false},
                             {"/Wheel", false},       {"/Templates/DeerWalk/Deer", false}};
  // Gets the motions going before the snapshot, so the pause catches them under way.
  game.step(20);
  game.world().setTimeScale(0);
  std::vector<glm::mat4> before;
  for (const PauseCase& c : cases) before.push_back(obj(c.path).transform().worldMatrix());
  game.step(30);
  // Each entry is checked both ways: true must have moved, false must match its old matrix
  // exactly. In 30 frames the slider goes 3 units and the spinner 120 degrees, short of a full
  // turn, so neither can be back where it was.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(obj(cases[i].path).transform().worldMatrix() != before[i], cases[i].movesWhilePaused)
        << cases[i].path;
  game.world().setTimeScale(1);
}

TEST_F(SceneryTest, AFloatBobsAboutItsCapturedHeightLegByLeg) {
  auto& bob = comp<topDownAnim>("/Float/Bob");
  EXPECT_FLOAT_EQ(bob.posY, 2.0f);
  const float later = bob.timeValue;
  // The drawn leg time is a whole number of seconds from 5 to 9, both ends included, so later * 60
  // below is an exact frame count: 7 s gives 420 steps.
  EXPECT_EQ(later, std::floor(later));
  EXPECT_GE(later, 5.0f);
  EXPECT_LE(later, 9.0f);
  // The first leg takes the default 6 s: up to 2.3 and round to 17 degrees (2 + 15).
  game.step(179);
  // Frame 180 is half way through the 6 s leg: from 2 to 2.3 that is 2.15, and from 0 to 17
  // degrees it is 8.5.
  EXPECT_NEAR(obj("/Float/Bob").transform().localPosition().y, 2.15f, 1e-3f);
  EXPECT_NEAR(localEuler("/Float/Bob").y, 8.5f, 0.05f);
  game.step(180);
  EXPECT_NEAR(obj("/Float/Bob").transform().localPosition().y, 2.3f, 1e-3f);
  EXPECT_NEAR(localEuler("/Float/Bob").y, 17.0f, 0.05f);
  // Then down to 1.7 and -13 degrees over the drawn time.
  game.step(static_cast<int>(later * 60));
  EXPECT_NEAR(obj("/Float/Bob").transform().localPosition().y, 1.7f, 1e-3f);
  // Euler angles may read back as 347 instead of -13, so the angle is folded before it is
  // compared.
  EXPECT_NEAR(signedAngle(localEuler("/Float/Bob").y), -13.0f, 0.05f);
}

TEST_F(SceneryTest, AShipRocksFiveDegreesEitherWayWithoutTurning) {
  // Rocker at -85 about x, hull turned back by +90: the hull starts 5 degrees nose down, and the
  // rocker's legs to -95 and back to -85 tip it 5 degrees up and down again.
  const auto pitchOfHull = [&] {
    // Measured on the hull's world direction, because the rocking happens in its parent and the
    // hull's own local angles would not show it. The y of a unit forward vector is the sine of the
    // pitch: 5 degrees nose down gives about -0.087.
    const glm::vec3 f = obj("/Ship/Rocker/Hull").transform().forward();
    EXPECT_NEAR(f.x, 0.0f, 1e-3f) << "no turn about y";
    return glm::degrees(std::asin(f.y));
  };
  EXPECT_NEAR(pitchOfHull(), -5.0f, 0.2f);
  game.step(89);  // 1.5 s
  EXPECT_NEAR(pitchOfHull(), 5.0f, 0.3f);
  // Frame 135 is 0.75 s into the leg back. The rocker passes -90 there, which cancels the hull's
  // +90.
  game.step(45);
  EXPECT_NEAR(pitchOfHull(), 0.0f, 0.4f) << "level half way back";
  game.step(45);  // 3 s
  EXPECT_NEAR(pitchOfHull(), -5.0f, 0.3f);
}

TEST_F(SceneryTest, WheelsTurnPerSecondSlidersAndSpinnersPerFrame) {
  const float wheel0 = localEuler("/Wheel").y;
  const float spin0 = localEuler("/Spinner").z;
  const glm::vec3 slide0 = pos("/Slider");
  game.step(10);
  // Ten frames are a sixth of a second, so 90 degrees a second gives 15. Folding the difference
  // keeps the check right across a wrap: from 355 to 10 the plain difference is -345, which folds
  // to 15.
  EXPECT_NEAR(signedAngle(localEuler("/Wheel").y - wheel0), 15.0f, 0.05f) << "90 a second";
  EXPECT_NEAR(signedAngle(localEuler("/Spinner").z - spin0), 40.0f, 0.05f) << "4 a frame";
  expectNear(pos("/Slider") - slide0, {1.0f, 0, 0}, 1e-4f);
}

TEST_F(SceneryTest, ASliderMovesAlongTheAxisItNames) {
  struct Case {
    const char* axis;
    glm::vec3 step;
  };
  // Axis names are case-sensitive, and one that is not known leaves the slider where it is instead
  // of falling back to some axis.
  for (const Case& c : {Case{"x", {0.1f, 0, 0}}, Case{"y", {0, 0.1f, 0}}, Case{"z", {0, 0, 0.1f}},
                        Case{"X", {0, 0, 0}}, Case{"w", {0, 0, 0}}}) {
    comp<Translation>("/Slider").AXIS = c.axis;
    // Read again for each case, since the same slider carries on from where the last case left it.
    const glm::vec3 from = pos("/Slider");
    game.step(5);
    expectNear(pos("/Slider") - from, c.step * 5.0f, 1e-4f, c.axis);
  }
}

TEST_F(SceneryTest, ThePlacerPutsTheEnvironmentInPlaceAndTheMarkerIsHidden) {
  expectNear(pos("/Environment"), {5, -1, 7}, 1e-4f);
  // The rock ends up one unit from its parent along -z, which checks that the placer's turn
  // reaches the children as well as its position.
  expectNear(pos("/Environment/Rock"), {5, -1, 6}, 1e-4f, "turned 90 degrees about y");
  // Only the drawing is switched off. The object and its collider stay active, so the marker still
  // takes part in physics.
  EXPECT_FALSE(comp<engine::MeshRenderer>("/Hidden").enabled());
  EXPECT_TRUE(comp<engine::Collider>("/Hidden").isActiveAndEnabled());
  EXPECT_TRUE(obj("/Hidden").activeInHierarchy());
}

TEST_F(SceneryTest, BalloonsSwayOnlyWhenTheyMay) {
  // With the frame from SetUp this is 0.5 s, half way to the far end at x = 2. The next 30 frames
  // finish that leg and 60 more bring it back to 0.
  game.step(29);  // half a 1 s leg
  EXPECT_NEAR(pos("/Sway").x, 1.0f, 0.01f);
  game.step(30);
  EXPECT_NEAR(pos("/Sway").x, 2.0f, 0.01f);
  game.step(60);
  EXPECT_NEAR(pos("/Sway").x, 0.0f, 0.01f) << "and back";
  EXPECT_EQ(pos("/Still").x, 0.0f) << "stopped before its first frame";
  EXPECT_EQ(pos("/Other").x, 0.0f) << "not a translate sway";
}

TEST_F(SceneryTest, EveryTemplateMovesAsPlaced) {
  const char* movers[] = {
      "DeerWalk/Deer",    "BoatCruise/Boat", "Windmill/Blades", "Boat/Rocker", "Buoy/Float",
      "Duck/Float",       "Cloud",           "Pinwheel/Wheel",  "CarRun/Car",  "PlaneRun/Plane",
      "BannerRun/Banner", "Balloon",         "BigBalloon"};
  std::vector<glm::mat4> before;
  for (const char* m : movers)
    before.push_back(obj(std::string("/Templates/") + m).transform().worldMatrix());
  // 150 frames are 2.5 s: long enough for the boat to have left its waypoint, yet short of a whole
  // rock, after which a rocker would be back in its starting pose and seem not to have moved.
  game.step(150);  // the cruising boat stands 2 s at its first waypoint; a rock is 3 s
  for (std::size_t i = 0; i < std::size(movers); ++i)
    EXPECT_NE(obj(std::string("/Templates/") + movers[i]).transform().worldMatrix(), before[i])
        << movers[i];
  EXPECT_FALSE(game.log().contains(engine::log::Level::Warning, "")) << game.log().dump();
  EXPECT_FALSE(game.log().contains(engine::log::Level::Error, "")) << game.log().dump();
}

TEST_F(SceneryTest, TheDeerWalksItsLoopAtTheSpeedsItsWaypointsSet) {
  auto& deer = comp<hoMove>("/Templates/DeerWalk/Deer");
  ASSERT_EQ(deer._messages.size(), 4u);
  EXPECT_TRUE(deer.anim->isPlaying("walk"));
  ASSERT_TRUE(game.stepUntil([&] { return deer.currentPoint == 1; }, 60 * 10));
  EXPECT_TRUE(deer.anim->isPlaying("idle")) << "a 3 s stop at the second waypoint";
  ASSERT_TRUE(game.stepUntil([&] { return deer.currentPoint == 3; }, 60 * 20));
  EXPECT_FLOAT_EQ(deer.speed, 4.0f);
  // The new speed shows up as a time scale on the running tween, relative to the deer's own pace:
  // 4.0 / 2.5 = 1.6.
  EXPECT_FLOAT_EQ(deer.tween.timeScale(), 1.6f);
  ASSERT_TRUE(game.stepUntil([&] { return deer.currentPoint == 0; }, 60 * 20));
  game.step(2);
  EXPECT_FLOAT_EQ(deer.speed, 2.5f) << "back to its own pace at the first waypoint";
}

// ---------------------------------------------------------------- the horn

class Horn : public ::testing::Test {
 protected:
  // Builds a small world by hand instead of opening a scene. The game statics are reset first
  // because they outlive a single test, and the preferences are kept in memory.
  Horn() {
    registerClasses();
    testing_support::resetGameStatics();
    engine::setPrefs(std::make_unique<engine::MemoryPrefs>());
    world.system<engine::AudioSystem>();
    auto* table = world.createObject("Sound")->addComponent<AudioClipManager>();
    // The table is indexed by InGameSounds, so every slot must exist even though only the horn's
    // holds a clip. That clip is 6000 samples at 24000 Hz, a quarter of a second or about 15
    // frames.
    for (int i = 0; i < 31; ++i) {
      const auto frames =
          static_cast<std::size_t>(i == static_cast<int>(InGameSounds::Horn) ? 6000 : 0);
      table->Sounds.push_back(frames
                                  ? engine::AudioClipRef(std::make_shared<const engine::AudioClip>(
                                        "horn", 24000, 1, std::vector<std::int16_t>(frames, 900)))
                                  : engine::AudioClipRef());
    }
    car = world.createObject("Car")->addComponent<carController>();
  }

  // Seconds of game time at which a hoot started, over the next `frames` frames.
  std::vector<double> hoots(int frames) {
    std::vector<double> at;
    for (int i = 0; i < frames; ++i) {
      world.step(testing_support::kFrame);
      // Fetched anew every frame, as the pool may not exist until a sound is first played; no pool
      // counts as silence.
      SoundManager* pool = SoundManager::_instance.get();
      const bool sounding =
          pool && std::any_of(pool->AudioSources.begin(), pool->AudioSources.end(),
                              [](const auto& m) { return m && m->isPlayingClip; });
      // Only the change from silent to sounding counts, so a hoot lasting 15 frames is listed
      // once. The flag is a member, so a hoot still sounding when one call ends is not counted
      // again by the next.
      if (sounding && !wasSounding_) {
        at.push_back(world.time().time);
        EXPECT_FLOAT_EQ(pool->AudioSources.back()->source()->volume(), 0.2f);
      }
      wasSounding_ = sounding;
    }
    return at;
  }

  // Declared before the world so that it is destroyed after it and still catches what the world
  // logs while being torn down.
  engine::log::Capture log;
  engine::World world;
  carController* car = nullptr;

 private:
  bool wasSounding_ = false;
};

TEST_F(Horn, HootsSoonThenEveryFewSecondsOfGameTimeUntilDisabled) {
  // 45 s must hold three hoots even at the slowest: 2 s to the first and two gaps of 19 s make 40.
  const std::vector<double> t = hoots(60 * 45);
  ASSERT_GE(t.size(), 3u);
  EXPECT_GE(t[0], 0.5 - 1e-6);
  EXPECT_LE(t[0], 2.0 + 1.0 / 60);
  const double interval = t[1] - t[0];
  // Hoots are only seen at frame ends, so a gap may be off a whole number of seconds by one frame.
  EXPECT_NEAR(interval, std::round(interval), 1.0 / 60 + 1e-6);
  EXPECT_GE(std::round(interval), 8);
  EXPECT_LE(std::round(interval), 19);
  EXPECT_NEAR(t[2] - t[1], interval, 1.0 / 60 + 1e-6);

  world.setTimeScale(0);
  // 25 s of frames is longer than the longest gap of 19 s, so the silence cannot be just the wait
  // between two hoots. The same length is used after the re-enable below.
  EXPECT_TRUE(hoots(60 * 25).empty()) << "silent while the game is paused";
  world.setTimeScale(1);

  car->setEnabled(false);
  car->setEnabled(true);  // not scheduled again: its first frame is long past
  EXPECT_TRUE(hoots(60 * 25).empty());
}

TEST_F(Horn, WithoutAClipTableTheHornIsSilent) {
  // The single frame that follows lets the removal take effect before the horn is called directly.
  world.find("Sound")->destroy();
  hoots(1);
  car->playSoundHorn();
  // Stronger than silence: without a clip the sound pool is not even created.
  EXPECT_EQ(SoundManager::_instance.get(), nullptr);
}

}  // namespace
}  // namespace motion_test
