// Scene files: templates with overrides, references, survivors across scene changes, and
// precise errors for broken files (which are refused whole).
#include <gtest/gtest.h>

#include <fstream>

#include "engine/log/Log.h"
#include "engine/scene/SceneLibrary.h"
#include "engine/view/MeshRenderer.h"
#include "engine/view/Register.h"
#include "tests/harness/Frame.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

// Counts its awakenings in wakes, which is not described as a field; score is the one value a
// scene file can set.
class Scorer : public Component {
 public:
  int score = 0;
  int wakes = 0;
  static void describe(ClassBuilder& c) { c.field("score", &Scorer::score); }

 protected:
  void awake() override { ++wakes; }
};

// A struct used as a field, so its members are reached by a longer path, as in
// Rules.goal.ArrowCount. The list holds references, which files write as object paths.
struct Goal {
  int ArrowCount = 0;
  std::vector<Ref<SceneObject>> HitObjects;
  static void describe(StructBuilder<Goal>& b) {
    b.field("ArrowCount", &Goal::ArrowCount);
    b.field("HitObjects", &Goal::HitObjects);
  }
};

// Puts three kinds of field side by side: a nested struct, a reference to an object in the scene,
// and a template that is kept to be instantiated later.
class Rules : public Component {
 public:
  Goal goal;
  Ref<SceneObject> camera;
  Template spark;
  static void describe(ClassBuilder& c) {
    c.field("goal", &Rules::goal);
    c.field("camera", &Rules::camera);
    c.field("spark", &Rules::spark);
  }
};

// Classes are registered once for the suite, while the library, world and log capture are new for
// each test. The capture is a member, so it already exists when the test body opens a scene.
struct SceneFiles : ::testing::Test {
  static void SetUpTestSuite() {
    ClassRegistry::instance().add<Scorer>("Scorer");
    ClassRegistry::instance().add<Rules>("Rules");
    registerViewClasses();
  }
  void SetUp() override { log::setConsole(log::Console::Off); }
  SceneLibrary lib{SCENE_TEST_DATA};
  World world;
  log::Capture cap;
};

// Validates one text as s.json in a fresh folder. targets.json is copied beside it because
// includes are looked up there; both output streams close before validation reads the files.
std::vector<LoadError> errorsOf(const std::string& text) {
  testing_support::TempDir dir;
  std::ofstream(dir.path() / "targets.json")
      << std::ifstream(std::string(SCENE_TEST_DATA) + "/targets.json").rdbuf();
  std::ofstream(dir.path() / "s.json") << text;
  return validateSceneFile(dir.path() / "s.json");
}

}  // namespace

TEST_F(SceneFiles, TemplatesOverridesAndReferencesBuildTheTree) {
  ASSERT_TRUE(lib.open(world, "first")) << cap.dump();
  SceneObject* hit1 = world.find("/Levels/L1/Pot1/Pot/Hit");
  ASSERT_NE(hit1, nullptr);
  EXPECT_EQ(hit1->getComponent<Scorer>()->score, 60);
  EXPECT_EQ(hit1->tag(), "Target");
  // The same path below Pot1 gives 60 and here 50, so what is set for one pot must not show up in
  // the other. The next check also relies on find returning inactive objects.
  EXPECT_EQ(world.find("/Levels/L1/Pot2/Pot/Hit")->getComponent<Scorer>()->score, 50);
  EXPECT_FALSE(world.find("/Levels/L1/Pot2/Pot/Hit")->activeSelf());
  EXPECT_FLOAT_EQ(world.find("/Levels/L1/Pot1")->transform().position().x, -20);
  // The red channel is one byte scaled to 0..1: 0xb5 is 181, and 181 / 255 is about 0.71.
  EXPECT_FLOAT_EQ(hit1->getComponent<MeshRenderer>()->color.r, 0xb5 / 255.0f);

  auto* rules = world.find("/Levels/L1/Rules")->getComponent<Rules>();
  EXPECT_EQ(rules->goal.ArrowCount, 5);
  ASSERT_EQ(rules->goal.HitObjects.size(), 2u);
  // Compares addresses: the reference must point at the very object built in the tree, not at a
  // copy or at the template.
  EXPECT_EQ(rules->goal.HitObjects[0].get(), world.find("/Levels/L1/Pot1/Pot"));
  EXPECT_EQ(rules->camera.get(), world.find("Main Camera"));
  EXPECT_EQ(hit1->getComponent<Scorer>()->wakes, 0) << "L1 is inactive: nothing woke";

  // Activating the parent wakes the components below it within this call; no step runs before the
  // count is checked.
  world.find("/Levels/L1")->setActive(true);
  EXPECT_EQ(hit1->getComponent<Scorer>()->wakes, 1);

  // glm takes w first, so this quaternion is the identity rotation. The new object has already
  // woken once when instantiate returns.
  SceneObject* spark = world.instantiate(rules->spark, {1, 2, 3}, glm::quat(1, 0, 0, 0));
  ASSERT_NE(spark, nullptr);
  EXPECT_EQ(spark->getComponent<Scorer>()->wakes, 1);
  EXPECT_FLOAT_EQ(spark->transform().position().y, 2);
}

TEST_F(SceneFiles, ASceneChangeKeepsOnlySurvivors) {
  // The library is installed in the world because this test changes scene through requestScene; a
  // direct lib.open, as in the test above, works without it.
  lib.install(world);
  // "0" is a position in the build list, not a scene name.
  ASSERT_TRUE(lib.open(world, "0"));
  // References rather than raw pointers, since they can be tested after the scene change: one
  // whose object was destroyed turns false, where a pointer would dangle.
  Ref<SceneObject> music(world.find("Music"));
  Ref<SceneObject> levels(world.find("Levels"));
  world.requestScene("second");
  world.step(testing_support::kFrame);
  EXPECT_TRUE(music) << "kept objects survive";
  EXPECT_FALSE(levels);
  EXPECT_NE(world.find("Other"), nullptr);
  EXPECT_EQ(world.sceneName(), "second");

  // A name that is not in the build list must leave the current scene running and log an error.
  world.requestScene("not-a-scene");
  world.step(testing_support::kFrame);
  EXPECT_EQ(world.sceneName(), "second");
  EXPECT_TRUE(cap.contains(log::Level::Error, "not in the build list"));
}

TEST_F(SceneFiles, ABrokenSceneIsRefusedWholeAndTheGameStays) {
  lib.install(world);
  ASSERT_TRUE(lib.open(world, "second"));
  // Taken before the failed change and tested after it, so a scene that was torn down and loaded
  // again under the same name would not pass.
  Ref<SceneObject> other(world.find("Other"));
  world.requestScene("broken");
  world.step(testing_support::kFrame);
  EXPECT_TRUE(other);
  EXPECT_EQ(world.sceneName(), "second");
  EXPECT_EQ(world.find("Levels"), nullptr) << "nothing of the broken file joined";
  EXPECT_TRUE(cap.contains(log::Level::Error,
                           "broken.json: /Levels/Rules: Rules.goal.ArrowCount: expected an "
                           "integer, got a text \"five\""))
      << cap.dump();
}

TEST_F(SceneFiles, EveryErrorNamesFileObjectAndField) {
  struct Case {
    const char* text;
    const char* expect;
  };
  // Each expected text is a part of the message, mostly the object path, then component and field,
  // then the reason. A list element carries its index: in ["x", 3] the bad path is reported as
  // HitObjects[0]. The last row has no objects at all, which shows that templates are checked even
  // when nothing uses them.
  const Case cases[] = {
      {R"({"objects": [ {"name": "A", "components": [ {"type": "Nope"} ]} ]})",
       "/A: Nope: unknown component type \"Nope\""},
      {R"({"objects": [ {"name": "A", "components": [ {"type": "Scorer", "scor": 1} ]} ]})",
       "/A: Scorer.scor: Scorer has no field \"scor\""},
      {R"({"objects": [ {"name": "A", "components": [ {"type": "Rules", "camera": "/Nowhere"} ]} ]})",
       "/A: Rules.camera: no object at path \"/Nowhere\""},
      {R"({"objects": [ {"name": "A", "components": [ {"type": "Rules", "goal": {"HitObjects": ["x", 3]}} ]} ]})",
       "/A: Rules.goal.HitObjects[0]: no object at path \"x\""},
      {R"({"objects": [ {"name": "A", "components": [ {"type": "Rules", "spark": "@Ghost"} ]} ]})",
       "/A: Rules.spark: no template named \"@Ghost\""},
      {R"({"include": ["targets.json"], "objects": [ {"use": "Pot", "name": "P", "override": {"Pot/Lid/Scorer.score": 1}} ]})",
       "/P: override \"Pot/Lid/Scorer.score\": no child named \"Lid\""},
      {R"({"objects": [ {"use": "Missing", "name": "M"} ]})",
       "/M: use: no template named \"Missing\""},
      {R"({"templates": {"Loop": {"use": "Loop", "name": "L"}}, "objects": [ {"use": "Loop", "name": "L"} ]})",
       "templates nest too deep"},
      {R"({"objects": [ {"name": "A", "positon": [0, 0, 0]} ]})", "/A: positon: unknown key"},
      {R"({"objects": [ {"name": "A", "position": [0, 0]} ]})",
       "/A: position: expected a list of 3"},
      {R"({"objects": [ {"components": []} ]})", "an object needs a name"},
      {R"({"objects": [ {"name": "A",} ]})", "s.json: not valid JSON: line 1"},
      {R"({"templates": {"T": {"name": "T", "components": [ {"type": "Scorer", "score": 1.5} ]}}})",
       "template T: /T: Scorer.score: expected an integer"},
  };
  for (const auto& c : cases) {
    const auto errors = errorsOf(c.text);
    // Stops at the first text that gives no error, as the search below would have nothing to look
    // in.
    ASSERT_FALSE(errors.empty()) << c.text;
    std::string all;
    for (const auto& e : errors) all += e.toString() + "\n";
    EXPECT_NE(all.find(c.expect), std::string::npos) << "for " << c.text << "\ngot:\n" << all;
  }
}

TEST_F(SceneFiles, ValidFilesValidateClean) {
  // The counterpart to the error table: sound files must give no errors. targets.json, otherwise
  // used as an include, has to pass on its own as well.
  for (const char* f : {"first.json", "second.json", "targets.json"}) {
    const auto errors = validateSceneFile(std::string(SCENE_TEST_DATA) + "/" + f);
    EXPECT_TRUE(errors.empty()) << f << ": " << (errors.empty() ? "" : errors[0].toString());
  }
}
