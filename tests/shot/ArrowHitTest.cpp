// What an arrow's first contact does: a board hit scores the collider's value and the arrow
// sticks in its face; a pot bursts at once; scenery is a miss and ends contact handling; a
// respawn volume is flown through.
#include "engine/physics/Collider.h"
#include "engine/physics/Shapes.h"
#include "tests/shot/ShotFixture.h"

namespace shot_test {
namespace {

// Steps until the arrow's first contact has been handled.
bool untilContact(testing_support::GameHarness& game, Arrow& arrow) {
  // The arrow's own collider is the signal: contact handling switches it off, so seeing it
  // disabled means the hit is done. False after 60 frames without a contact, which is why callers
  // assert the result.
  auto* box = arrow.object().getComponent<engine::Collider>();
  return game.stepUntil([box] { return !box->enabled(); }, 60);
}

struct RingCase {
  const char* ring;
  // Applied to the board, not the arrow: moving the board 0.4 along +x makes the arrow strike 0.4
  // m to the -x side of its centre, on Red, for 75.
  float offset;  // sideways from the board's centre, metres
  int score;
};

class BoardHit : public ShotTest, public ::testing::WithParamInterface<RingCase> {};

TEST_P(BoardHit, ScoresTheTouchedCollidersValueAndSticksInTheFace) {
  const RingCase c = GetParam();
  Arrow& arrow = shoot();
  // Taken while the arrow still lives, because the plain reference dangles once the shot is
  // counted; this one then reads as empty and can be tested.
  engine::Ref<engine::SceneObject> arrowObject(&arrow.object());
  // The path names Centre for every ring, since the offset is measured from there; the whole of
  // Board1 moves with it.
  putOnLine("Board1/Board/Centre", 30.0f, arrow, {c.offset, 0, 0});
  ASSERT_TRUE(untilContact(game, arrow));

  engine::SceneObject& ring = obj(at(std::string("Board1/Board/") + c.ring));
  EXPECT_EQ(arrow.hittedto.get(), &ring);
  EXPECT_EQ(arrow.givenScore, c.score);
  EXPECT_EQ(scoreText(), "+" + std::to_string(c.score));
  EXPECT_EQ(gm().GetScore(), c.score);
  EXPECT_TRUE(arrow.stopMovement);
  EXPECT_FALSE(arrow.started);
  EXPECT_EQ(arrow.object().parent(), &ring) << "it sticks in what it hit";
  EXPECT_TRUE(follow().isstarted) << "the follow camera keeps closing in";
  EXPECT_FALSE(game.log().contains("Target missed"));
  EXPECT_EQ(sound->count("ArrowShotOnBoard"), 1);
  EXPECT_EQ(sound->count(c.score >= 90 ? "CenterShot" : "scoreGain"), 1) << "the pop-up's own";

  // The tip sits just inside the face it struck, not a frame's flight beyond it.
  const auto* box = arrow.object().getComponent<engine::Collider>();
  // The front end of the arrow's box in its own space, half the depth ahead of the box centre,
  // taken to world space so that the arrow's scale counts.
  const glm::vec3 tip =
      arrow.transform().transformPoint(box->center + glm::vec3(0, 0, box->size.z * 0.5f));
  const glm::vec3 face = ring.transform().position() - glm::vec3(0, 0, 0.02f);
  // The tip must lie 0.13 to 0.17 m past the face. One frame of flight covers over 2 m, so an
  // arrow left where its frame ended would normally fail.
  EXPECT_NEAR(tip.z - face.z, 0.15f, 0.02f);
  EXPECT_GT(arrow.transform().lossyScale().x, 2.0f) << "shown large enough to be seen";

  const glm::vec3 stuck = arrow.transform().position();
  game.step(30);
  EXPECT_NEAR(glm::distance(arrow.transform().position(), stuck), 0.0f, 1e-4f);
  EXPECT_EQ(gm().Targets.ArrowCount, 5);
  // The count still stood at 5 after 30 frames, so it drops between frames 31 and 60 after
  // contact. The arrow is destroyed by then: don't use `arrow` below this step.
  game.step(30);
  EXPECT_EQ(gm().Targets.ArrowCount, 4);
  EXPECT_EQ(gm()._hittargets.size(), 1u) << "the board left the list";
  EXPECT_FALSE(arrowObject);
  EXPECT_TRUE(obj(kMainCamera).activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Rings, BoardHit,
                         ::testing::Values(RingCase{"Centre", 0.0f, 100}, RingCase{"Red", 0.4f, 75},
                                           RingCase{"Blue", 0.7f, 50}, RingCase{"White", 1.0f, 25}),
                         [](const auto& info) { return std::string(info.param.ring); });

TEST_F(ShotTest, APotBurstsTheMomentItIsHitAndLeavesTheListASecondLater) {
  Arrow& arrow = shoot();
  // Lowering the pot by half a metre lets the line cross its body instead of its base.
  putOnLine("Pot1/Pot/Hit", 30.0f, arrow, {0, -0.5f, 0});  // the pot stands on its origin
  ASSERT_TRUE(untilContact(game, arrow));

  engine::SceneObject& hit = obj(at("Pot1/Pot/Hit"));
  EXPECT_FALSE(obj(at("Pot1")).activeSelf());
  EXPECT_FALSE(obj(at("Pot1/Pot")).activeSelf());
  EXPECT_EQ(arrow.object().parent(), &hit);
  // Being a child of the hit collider, the arrow vanishes with the pot's inactive parents.
  EXPECT_FALSE(arrow.object().activeInHierarchy()) << "hidden with the pot";
  EXPECT_TRUE(game.log().contains("blast type quick check"));
  EXPECT_EQ(sound->count("Pot"), 1);
  EXPECT_EQ(sound->count("ArrowShotOnBoard"), 0);
  EXPECT_EQ(scoreText(), "+50");
  EXPECT_EQ(gm().GetScore(), 50);
  EXPECT_FALSE(follow().isstarted) << "the follow camera only watches";

  engine::SceneObject* burst = game.find("PotBurst");
  ASSERT_NE(burst, nullptr) << "the burst effect";
  EXPECT_NEAR(glm::distance(burst->transform().position(), hit.transform().position()), 0.0f,
              1e-4f);
  EXPECT_NEAR(glm::dot(burst->transform().forward(), glm::vec3(0, 1, 0)), 1.0f, 1e-4f)
      << "it bursts upwards";

  EXPECT_EQ(gm()._hittargets.size(), 2u) << "still listed until the shot is counted";
  game.step(60);
  EXPECT_EQ(gm()._hittargets.size(), 1u);
  EXPECT_EQ(gm().Targets.ArrowCount, 4);
  EXPECT_TRUE(obj(kMainCamera).activeSelf());
}

TEST_F(ShotTest, AMissFliesOnWithoutColliderAndCannotScoreBehind) {
  Arrow& arrow = shoot();
  putOnLine("Tree/Trunk", 20.0f, arrow);
  // Directly behind the trunk on the same line, so it would score 100 if the arrow could still
  // touch things.
  putOnLine("Board1/Board/Centre", 40.0f, arrow);
  ASSERT_TRUE(untilContact(game, arrow));

  EXPECT_TRUE(game.log().contains(engine::log::Level::Error, "Target missed"));
  EXPECT_EQ(scoreText(), "missed");
  EXPECT_EQ(sound->count("Miss"), 2) << "once for the miss, once for the pop-up";
  EXPECT_FALSE(arrow.hittedto);
  EXPECT_TRUE(arrow.started) << "it flies on";
  EXPECT_FALSE(follow().isstarted);
  const glm::vec3 p = arrow.transform().position();
  game.step(20);
  // Contact came about 20 m out, so 40 m more puts the arrow near 60, well past the board at 40.
  EXPECT_GT(arrow.transform().position().z, p.z + 40.0f) << "through the board behind";
  EXPECT_EQ(gm().GetScore(), 0);
  game.step(40);
  EXPECT_EQ(gm().Targets.ArrowCount, 4);
  EXPECT_EQ(gm()._hittargets.size(), 2u);
}

TEST_F(ShotTest, AnArrowFliesThroughARespawnVolumeAndKeepsItsGiveUp) {
  Arrow& arrow = shoot();
  putOnLine("Respawn", 15.0f, arrow);
  putOnLine("Board1/Board/Centre", 45.0f, arrow);
  // Long enough to pass 15 m but short of the board at 45 m, so the checks below see the arrow
  // between the two.
  game.step(9);  // through the volume
  EXPECT_TRUE(arrow.started);
  EXPECT_TRUE(arrow.isInvoking("forceStop"));
  EXPECT_TRUE(arrow.object().getComponent<engine::Collider>()->enabled());
  // The volume left the collider enabled, so this waits for the board.
  ASSERT_TRUE(untilContact(game, arrow));
  EXPECT_EQ(arrow.hittedto.get(), &obj(at("Board1/Board/Centre")));
  // The pending give-up survives the volume and is cancelled by the board hit.
  EXPECT_FALSE(arrow.isInvoking("forceStop"));
  EXPECT_EQ(gm().GetScore(), 100);
}

}  // namespace
}  // namespace shot_test
