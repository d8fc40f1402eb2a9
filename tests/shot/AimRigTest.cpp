// The archer rig at level start: the chosen bow and its arrow seat, the archer's look by
// character (and a clear word when either choice has nothing to show), the lean of the body and
// the hand that follows the string.
#include <array>

#include "engine/view/MeshRenderer.h"
#include "gameplay/bowSelection.h"
#include "tests/shot/ShotFixture.h"

namespace shot_test {
namespace {

// These paths follow the scene's hierarchy, so renaming or moving an object along them breaks the
// lookups in these tests.
const char* kBows = "Rig/Main Camera/Archer/Figure/Bows";
const char* kBody = "Rig/Main Camera/Archer";
const char* kTorso = "Rig/Main Camera/Archer/Figure/Torso";

// Every renderer of the bow is on (true), every one off (false); anything else fails.
bool bowShown(engine::SceneObject& bow) {
  const auto parts = bow.getComponentsInChildren<engine::MeshRenderer>(true);
  // With a single part, "all on or all off" would hold whatever happened. With no parts at all,
  // the function would return true.
  EXPECT_GT(parts.size(), 1u);
  std::size_t on = 0;
  for (auto* r : parts) on += r->enabled() ? 1 : 0;
  EXPECT_TRUE(on == 0 || on == parts.size()) << bow.path() << ": " << on << " of " << parts.size();
  return on == parts.size();
}

// The bow number asked for, the one that must appear, where the held arrow then sits, and whether
// an error is logged.
struct BowCase {
  int selected;
  int shown;  // 1..5
  glm::vec3 seat;
  bool complains;
};

class BowChoice : public ShotTest, public ::testing::WithParamInterface<BowCase> {
 protected:
  // The choice is stored before the level opens, because the rig reads it at level start. Setting
  // it afterwards would test the default bow.
  void SetUp() override {
    GameManager::selectedBow = GetParam().selected;
    openLevel();
  }
};

TEST_P(BowChoice, ShowsTheChosenBowAndSeatsTheArrowOnIt) {
  const BowCase c = GetParam();
  for (int k = 1; k <= 5; ++k) {
    engine::SceneObject& bow = obj(at(std::string(kBows) + "/Bow" + std::to_string(k)));
    // All five bow objects stay active. The choice shows only in their renderers, so activeSelf
    // cannot tell which bow is in use.
    EXPECT_TRUE(bow.activeSelf());
    EXPECT_EQ(bowShown(bow), k == c.shown) << "bow " << k;
  }
  // A local position, so the small shift made for each bow can be compared without regard to where
  // the archer stands.
  const glm::vec3 seat =
      obj(at(std::string(kBows) + "/ArrowSeat/HeldArrow")).transform().localPosition();
  EXPECT_NEAR(glm::distance(seat, c.seat), 0.0f, 1e-6f);
  EXPECT_EQ(game.log().contains(engine::log::Level::Error, "bowSelection: there is no bow number"),
            c.complains);
}

INSTANTIATE_TEST_SUITE_P(
    Bows, BowChoice,
    ::testing::Values(BowCase{1, 1, {-0.013f, -0.003f, -0.002f}, false},
                      BowCase{2, 2, {0, 0, 0}, false}, BowCase{3, 3, {0.001f, 0, -0.006f}, false},
                      BowCase{4, 4, {0.001f, 0, -0.001f}, false},
                      BowCase{5, 5, {-0.015f, 0, -0.004f}, false},
                      // No such bow: the first one shows and the seat is left as made.
                      BowCase{0, 1, {0, 0, 0}, true}, BowCase{6, 1, {0, 0, 0}, true}),
    [](const auto& info) { return "Bow" + std::to_string(info.param.selected); });

// The character number, the look expected for it, and whether the rig must log that it has none.
struct LookCase {
  int character;
  const char* colour;  // the torso colour in the scene
  bool complains;
};

class ArcherLook : public ShotTest, public ::testing::WithParamInterface<LookCase> {
 protected:
  // The character, too, must be set before the level opens, since the archer is dressed at level
  // start.
  void SetUp() override {
    GameManager::selectedCharacter = GetParam().character;
    openLevel();
  }
};

TEST_P(ArcherLook, DressesTheArcherForTheCharacter) {
  const LookCase c = GetParam();
  const glm::vec4 colour = obj(at(kTorso)).getComponent<engine::MeshRenderer>()->color;
  const std::vector<Material>& looks = UIManager::obj->charMaterial;
  ASSERT_EQ(looks.size(), 2u);
  const std::string name = c.colour;
  // Character 1 takes the first material and character 2 the second. For the other numbers the
  // torso must keep the colour it has in the scene.
  const glm::vec4 want = name == "boy" ? looks[0].color
                         : name == "girl"
                             ? looks[1].color
                             : glm::vec4(0x3a / 255.0f, 0x6f / 255.0f, 0xb0 / 255.0f, 1);
  // The tolerance is finer than one step of an 8-bit colour channel, about 0.004, so a
  // neighbouring shade would fail.
  EXPECT_NEAR(glm::distance(colour, want), 0.0f, 1e-3f);
  EXPECT_EQ(game.log().contains(engine::log::Level::Error, "no archer material for character"),
            c.complains);
}

INSTANTIATE_TEST_SUITE_P(Characters, ArcherLook,
                         ::testing::Values(LookCase{1, "boy", false}, LookCase{2, "girl", false},
                                           LookCase{0, "as made", true},
                                           LookCase{3, "as made", true}),
                         [](const auto& info) {
                           return "Character" + std::to_string(info.param.character);
                         });

TEST_F(ShotTest, TheBodyLeansWhileDrawingAndStraightensAfterTheShot) {
  engine::Transform& body = obj(at(kBody)).transform();
  // The lean is there before the first press, so the level opens with the archer ready to draw.
  EXPECT_NEAR(body.localEulerAngles().x, 13.0f, 1e-3f);
  // The upright angles were stored before the lean was applied. Stored afterwards, they would hold
  // the 13 degrees and the body could not straighten.
  EXPECT_NEAR(glm::length(aim().initbasepos), 0.0f, 1e-3f) << "made upright";
  EXPECT_TRUE(obj(at(std::string(kBows) + "/ArrowSeat/HeldArrow"))
                  .getComponent<engine::MeshRenderer>()
                  ->enabled());

  drawAndLetGo();
  ASSERT_NE(flying(), nullptr);
  // Compares where the body faces, not its angles, since 0 and 360 degrees are the same pose but
  // different numbers.
  EXPECT_NEAR(glm::length(body.localRotation() * glm::vec3(0, 0, 1) - glm::vec3(0, 0, 1)), 0.0f,
              1e-4f)
      << "back to the angles it was made with";
  ASSERT_TRUE(game.stepUntil([&] { return obj(kMainCamera).activeSelf(); }, 400));
  game.press(kCentre);
  game.step();
  // One drawing frame is enough to bring the full lean back.
  EXPECT_NEAR(body.localEulerAngles().x, 13.0f, 1e-3f);
}

TEST_F(ShotTest, TheDrawingHandFollowsTheString) {
  engine::SceneObject& hand = obj(at("Rig/Main Camera/Archer/Figure/ArmR/Fore/Hand"));
  engine::SceneObject& nock = obj(at(std::string(kBows) + "/Nock"));
  // Taken before the press, while the hand is not yet attached to the string.
  const glm::vec3 rest = hand.transform().position();
  game.press(kCentre);
  game.step();
  // The hand becomes a child of the nock on the first drawing frame and is carried by it from then
  // on. Its place in the world must hardly change at that moment, or the hand would be seen to
  // jump.
  EXPECT_EQ(hand.parent(), &nock);
  EXPECT_NEAR(glm::distance(hand.transform().position(), rest), 0.0f, 0.02f) << "no jump";
  // Fourteen drawing frames with the one above, which is a full draw.
  game.step(13);
  const glm::vec3 drawn = hand.transform().position();
  EXPECT_GT(glm::distance(drawn, rest), 0.4f) << "pulled back with the string";
  // The distance alone would also accept a sideways move. A negative share along the view shows
  // that the hand went backwards, by more than 0.4.
  EXPECT_LT(glm::dot(drawn - rest, obj(kMainCamera).transform().forward()), -0.4f);
}

}  // namespace
}  // namespace shot_test
