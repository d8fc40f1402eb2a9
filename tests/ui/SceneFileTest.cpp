// UI built from a scene file by the real loader: fields land where they should, boxes are
// placed from their fields before anything wakes, bindings resolve, and bad values are
// reported with their object and field.
#include <gtest/gtest.h>

#include "engine/scene/SceneFile.h"
#include "tests/ui/UiFixture.h"

using namespace uitest;

namespace {

// Feeds scene text through parsing and building, then checks the resulting objects, or the errors
// when a value is refused. The first test takes one HUD all the way: loaded at 1920x1080, placed,
// tapped, typed into and submitted, with Counter components recording the calls that the file's
// bindings make. The tests for bad values load small scenes and look at the path, field and
// message of each error. The fixture has to register the classes before a load, since the files
// name their components by class name.
constexpr const char* kHud = R"({"objects": [
  {"name": "Manager", "components": [{"type": "Counter"}]},
  {"name": "HUD", "components": [{"type": "Canvas", "sortOrder": 2}, {"type": "Counter"}],
   "children": [
    {"name": "Backdrop", "components": [
      {"type": "RectBox", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
      {"type": "Image", "color": [0, 0, 0, 0.8]}]},
    {"name": "Pause", "position": [-60, -40, 0], "components": [
      {"type": "RectBox", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "size": [80, 80]},
      {"type": "Image", "sprite": "pause"},
      {"type": "Button", "onClick": [
        {"target": "/Manager", "method": "Ping"},
        {"target": "..", "component": "Counter", "method": "Value", "arg": 3}]}]},
    {"name": "Score", "components": [
      {"type": "RectBox", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
       "size": [200, 50], "offset": [-60, -140]},
      {"type": "Text", "text": "0/150", "fontSize": 32, "color": "#ff8000",
       "alignment": "right", "bold": true}]},
    {"name": "Review", "position": [0, -200, 0], "components": [
      {"type": "RectBox", "size": [400, 60]},
      {"type": "InputField", "characterLimit": 200, "placeholder": "Hint",
       "onSubmit": [{"target": "/Manager", "method": "Submitted"}]}],
     "children": [
      {"name": "Hint", "components": [{"type": "Text", "text": "Tell us more"}]},
      {"name": "Typed", "components": [{"type": "Text"}]}]}]}
]})";

class UiSceneFile : public UiFixture {
 protected:
  // Runs the loader's two stages and returns the errors of the one that failed, or an empty list.
  // A text with parse errors is never built, and the world takes over the roots only when the
  // whole build succeeded, so a refused scene leaves the world as it was.
  std::vector<LoadError> load(const char* text) {
    std::vector<LoadError> errors;
    auto doc = SceneDocument::parse(text, "hud.json", errors);
    if (!errors.empty()) return errors;
    BuiltScene built = buildScene(world, doc);
    if (built.ok()) world.adoptRoots(std::move(built.roots));
    return built.errors;
  }
};

}  // namespace

TEST_F(UiSceneFile, AHudFromAFileIsPlacedBoundAndTappable) {
  ui.setScreenSize({1920, 1080});
  const auto errors = load(kHud);
  // errors[0] is read only when the assertion fails, which is just when the list has an entry.
  ASSERT_TRUE(errors.empty()) << errors[0].toString();
  SceneObject* manager = world.find("Manager");
  auto* counter = manager->getComponent<Counter>();

  // Corner boxes, one placed by its position and one by its offset, both from the corner.
  const PixelRect pause = ui.screenRect(*world.find("/HUD/Pause"));
  // The scale is 1.5, so the position (-60, -40) becomes 90 and 60 px in from the corner and the
  // 80 unit box becomes 120 px: x is 1710 and y is 900.
  EXPECT_NEAR(pause.x, 1920 - 90 - 120, 1e-3f);
  EXPECT_NEAR(pause.y, 1080 - 60 - 120, 1e-3f);
  const PixelRect score = ui.screenRect(*world.find("/HUD/Score"));
  EXPECT_NEAR(score.x + score.width, 1920 - 90, 1e-3f);
  // Placed by offset instead of position: 140 units down is 210 px, so the top edge is at 870.
  EXPECT_NEAR(score.y + score.height, 1080 - 210, 1e-3f);

  auto* text = world.find("/HUD/Score")->getComponent<Text>();
  EXPECT_EQ(text->alignment, TextAlignment::Right);
  // The hex colour gives no alpha, and it comes out as 1. The green byte 0x80 is 128 of 255.
  EXPECT_EQ(text->color, glm::vec4(1, 128 / 255.0f, 0, 1));
  EXPECT_TRUE(text->bold);
  EXPECT_EQ(world.find("/HUD/Pause")->getComponent<ui::Image>()->spriteName, "pause");

  // Just inside the lower left corner of the button, so the tap also shows that the area that
  // takes presses is where the layout drew it.
  const glm::vec2 onPause(pause.x + 10, pause.y + 10);
  press(onPause);
  release(onPause);
  EXPECT_EQ(counter->pings, 1);
  // The same tap ran the second binding as well: ".." leads from Pause to HUD, and the 3 in the
  // file arrives as a float.
  EXPECT_FLOAT_EQ(world.find("HUD")->getComponent<Counter>()->lastValue, 3.0f);

  press(at({0, 0}));  // on the backdrop: it covers, nothing is called
  release(at({0, 0}));
  EXPECT_EQ(counter->pings, 1);

  auto* field = world.find("/HUD/Review")->getComponent<InputField>();
  // Review sits 200 reference units below the centre, but at() takes screen pixels, hence the
  // factor 1.5.
  press(at({0, -200 * 1.5f}));
  release(at({0, -200 * 1.5f}));
  ui.typeText("Nice");
  // The file gives the placeholder as "Hint", a path from the field's own object. Had it not been
  // resolved, the hint would still be showing.
  EXPECT_FALSE(world.find("/HUD/Review/Hint")->activeSelf());
  EXPECT_EQ(world.find("/HUD/Review/Typed")->getComponent<Text>()->text, "Nice");
  ui.enter();
  EXPECT_EQ(counter->lastText, "Nice");
  EXPECT_EQ(field->characterLimit, 200);
}

TEST_F(UiSceneFile, ValuesAWidgetCannotTakeNameTheirObjectAndField) {
  const auto errors = load(R"({"objects": [
    {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
      {"name": "Label", "components": [{"type": "Text", "alignment": "middle"}]},
      {"name": "Star", "components": [{"type": "Button", "onClick": [
        {"target": "/HUD", "method": "RateCount", "arg": true},
        {"target": "/HUD", "method": "RateCount", "arg": [1, 2, 3, 4]}]}]}]}]})");
  // Loading goes on past the first bad value, so one run reports all three, in file order. This
  // must be an ASSERT, as the lines below index the list.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].objectPath, "/HUD/Label");
  EXPECT_NE(errors[0].field.find("alignment"), std::string::npos) << errors[0].toString();
  EXPECT_NE(errors[0].message.find("\"middle\""), std::string::npos) << errors[0].toString();
  EXPECT_NE(errors[0].message.find("top-left"), std::string::npos) << "lists the names it takes";
  EXPECT_EQ(errors[1].objectPath, "/HUD/Star");
  // The field path counts the calls of the list from zero, which tells the two bad arguments on
  // the same button apart.
  EXPECT_NE(errors[1].toString().find("onClick[0].arg"), std::string::npos) << errors[1].toString();
  EXPECT_NE(errors[2].toString().find("onClick[1].arg"), std::string::npos) << errors[2].toString();
  // The one root is the canvas made by the fixture.
  EXPECT_EQ(world.rootCount(), 1u) << "nothing of a refused file joins the world";
}

TEST_F(UiSceneFile, IconsAreNamedAndAnUnknownNameIsAnErrorListingTheNames) {
  auto errors = load(R"({"objects": [
    {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
      {"name": "Pause", "components": [{"type": "Text", "icon": "pause"}]}]}]})");
  ASSERT_TRUE(errors.empty()) << errors[0].toString();
  const auto* pause = world.find("/HUD/Pause")->getComponent<Text>();
  // The name in the file has been turned into an icon value, and codepointOf gives the character
  // that stands for it.
  EXPECT_EQ(codepointOf(pause->icon), U'\xF04C');

  // The HUD from the first load stays in the world; this scene has its own root name, so the error
  // path cannot be mistaken for the earlier one.
  errors = load(R"({"objects": [
    {"name": "Menu", "components": [{"type": "Canvas"}], "children": [
      {"name": "Sound", "components": [{"type": "Text", "icon": "speaker"}]}]}]})");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].objectPath, "/Menu/Sound");
  EXPECT_NE(errors[0].field.find("icon"), std::string::npos) << errors[0].toString();
  EXPECT_NE(errors[0].message.find("\"speaker\""), std::string::npos) << errors[0].toString();
  EXPECT_NE(errors[0].message.find("sound-on"), std::string::npos) << "lists the names it takes";
}

TEST_F(UiSceneFile, RegisteringTwiceKeepsTheTablesLiveComponentsUse) {
  const ClassInfo* before = ClassRegistry::instance().find("Button");
  ASSERT_NE(before, nullptr);
  // The fixture's constructor has registered the classes already, so this is a repeat.
  registerUiClasses();
  // Compares addresses, not contents: a table rebuilt with the same contents would still leave
  // older pointers to it stale.
  EXPECT_EQ(ClassRegistry::instance().find("Button"), before);
}
