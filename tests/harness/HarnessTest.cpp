// The harness opens the real start-up scene and the pointer reaches the game as pressed.
#include <gtest/gtest.h>

#include "tests/harness/GameHarness.h"

using testing_support::GameHarness;

TEST(Harness, OpensTheStartSceneAndFeedsThePointer) {
  GameHarness game;
  ASSERT_TRUE(game.open("startup")) << game.log().dump();
  game.step(2);
  EXPECT_NE(game.find("Main Camera"), nullptr);
  game.press({640, 100});
  game.step();
  EXPECT_TRUE(game.pointer().down());
  EXPECT_FLOAT_EQ(game.pointer().position().y, 100);
  game.release();
  game.step();
  EXPECT_TRUE(game.pointer().up());
}
