// Scoring by distance from a board's centre, on both boards, and the bow limb bender.
#include <cmath>

#include "gameplay/BowBender.h"
#include "gameplay/TargetBoard.h"
#include "gameplay/TargetBoard2.h"
#include "tests/shot/ShotFixture.h"

namespace shot_test {
namespace {

// Each expected score is 100 less the distance times the board's loss, cut to a whole number and
// held at 0 or above. At 0.5 m that is 87.5, so 87, on the first board and 75 on the second.
struct DistanceCase {
  float distance;
  int board1;  // TargetBoard, 25 points a metre
  int board2;  // TargetBoard2, 50 points a metre
};

class DistanceScore : public ShotTest, public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(DistanceScore, LosesPointsWithDistanceTruncatedAndKeptInRange) {
  const DistanceCase c = GetParam();
  // Both boards add to the one score of the game manager, so after the second check it must equal
  // the sum of both wants.
  int total = 0;
  // The board parameter is generic because the two boards are separate types that share the member
  // names used here.
  auto check = [&](const std::string& path, int want, auto& board) {
    const glm::vec3 centre = obj(at(path + "/Centre")).transform().position();
    board.GetDistFromCenter(centre + glm::vec3(c.distance, 0, 0));
    total += want;
    EXPECT_EQ(board.givenscore, want) << path;
    // A score of zero is shown as a miss, not as "+0".
    EXPECT_EQ(scoreText(), want == 0 ? "missed" : "+" + std::to_string(want)) << path;
    EXPECT_EQ(gm().GetScore(), total) << path;
  };
  check("Score1/Board", c.board1, *obj(at("Score1/Board")).getComponent<TargetBoard>());
  check("Score2/Board", c.board2, *obj(at("Score2/Board")).getComponent<TargetBoard2>());
}

// The millimetre cases tell truncation from rounding: 0.004 m leaves 99.9 and 99.8, which must
// both give 99. At 4 m the raw results are 0 and -100, and at 9 m both are negative, which tests
// the lower limit.
INSTANTIATE_TEST_SUITE_P(Distances, DistanceScore,
                         ::testing::Values(DistanceCase{0.0f, 100, 100},
                                           DistanceCase{0.004f, 99, 99},
                                           DistanceCase{0.002f, 99, 99}, DistanceCase{0.5f, 87, 75},
                                           DistanceCase{1.0f, 75, 50}, DistanceCase{2.0f, 50, 0},
                                           DistanceCase{4.0f, 0, 0}, DistanceCase{9.0f, 0, 0}),
                         [](const auto& info) {
                           // Test names cannot hold a decimal point, so the distance is written in
                           // whole millimetres. Rounding keeps a float product just under 4 from
                           // being named 3.
                           return "Mm" + std::to_string(static_cast<int>(
                                             std::lround(info.param.distance * 1000)));
                         });

TEST_F(ShotTest, ABoardScoresWithItsOwnLossPerMetre) {
  auto& board = *obj(at("Score1/Board")).getComponent<TargetBoard>();
  // 2.5 m at 10 points a metre leaves 75; the usual 25 a metre would leave 37, so the result shows
  // that the field is read.
  board.distanceValue = 10;
  board.GetDistFromCenter(obj(at("Score1/Board/Centre")).transform().position() +
                          glm::vec3(2.5f, 0, 0));
  EXPECT_EQ(board.givenscore, 75);
}

class BowLimbs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.open(dataFile("bow_bender.json"))) << game.log().dump();
    bender = game.component<BowBender>("/Bow");
    ASSERT_NE(bender, nullptr);
  }
  float stringX() { return game.find("/Bow/String")->transform().localPosition().x; }
  // The limb angle as a signed number of degrees.
  float limb(const char* name) {
    // The engine gives this angle as 0 to 360, so a limb at -72 reads as 288 and is brought back
    // by taking off 360.
    const float z = game.find(std::string("/Bow/") + name)->transform().localEulerAngles().z;
    return z > 180.0f ? z - 360.0f : z;
  }

  testing_support::GameHarness game;
  BowBender* bender = nullptr;
};

TEST_F(BowLimbs, PullMovesTheStringThenBendsTheLimbsInWholeDegrees) {
  bender->Pull();
  // The steps add up at 60 frames a second: 15, then 51, then 96 frames since the pull.
  game.step(15);  // 0.25 s: both still waiting
  EXPECT_FLOAT_EQ(stringX(), 0.01f);
  EXPECT_NEAR(limb("Top"), -72.0f, 1e-3f);
  game.step(36);  // 0.85 s: the string moves, the limbs have begun
  EXPECT_GT(stringX(), -0.01f);
  EXPECT_LT(stringX(), 0.08f);
  const float mid = limb("Top");
  EXPECT_LT(mid, -72.0f);
  // A limb turning smoothly would usually be caught between two degrees here.
  EXPECT_NEAR(mid, std::round(mid), 1e-3f) << "whole degrees";
  EXPECT_NEAR(limb("Bottom"), mid, 1e-3f);
  game.step(45);  // 1.6 s: both done
  EXPECT_NEAR(stringX(), 0.08f, 1e-5f);
  EXPECT_NEAR(limb("Top"), -90.0f, 1e-3f);
  EXPECT_NEAR(limb("Bottom"), -90.0f, 1e-3f);
  EXPECT_NEAR(game.find("/Bow/String")->transform().localPosition().y, 0.2f, 1e-6f);
}

TEST_F(BowLimbs, ResetRestsTheBowAndHoldsItsTweens) {
  bender->Pull();
  // One second in, before the 1.6 s by which the test above expects the pull to be done.
  game.step(60);
  bender->Reset();
  // No frame runs between Reset and these checks, so the rest pose must be set within the call
  // itself.
  EXPECT_NEAR(limb("Top"), -72.0f, 1e-3f);
  EXPECT_NEAR(limb("Bottom"), -72.0f, 1e-3f);
  EXPECT_FLOAT_EQ(stringX(), 0.01f);
  // This goes on to 2 s after the pull, past its normal end, so a tween left running would have
  // moved the string and limbs.
  game.step(60);
  EXPECT_FLOAT_EQ(stringX(), 0.01f) << "the pull does not carry on";
  EXPECT_NEAR(limb("Top"), -72.0f, 1e-3f);
}

}  // namespace
}  // namespace shot_test
