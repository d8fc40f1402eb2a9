// The world walks only components whose class has its own every-frame or late hook: which
// classes count as having one, and that the pass still calls them in attachment order, skips
// disabled and destroyed ones, and forgets those destroyed mid-pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace {

using engine::ClassInfo;
using engine::classOf;
using engine::Component;

std::vector<std::string>* gCalls = nullptr;

class NoHooks : public Component {};
class OnlyUpdate : public Component {
 protected:
  void update() override { gCalls->push_back("u"); }
};
class OnlyLate : public Component {
 protected:
  void lateUpdate() override { gCalls->push_back("l"); }
};
class PrivateBoth : public Component {
 private:
  void update() override {}
  void lateUpdate() override {}
};
class PublicUpdate : public Component {
 public:
  void update() override {}
};
class InheritsUpdate : public OnlyUpdate {};
class InheritsNone : public NoHooks {};

struct Expect {
  const char* name;
  const ClassInfo& info;
  bool everyFrame, lateFrame;
};

TEST(FrameLists, ClassesKnowWhichHooksTheyHave) {
  const Expect cases[] = {
      {"NoHooks", classOf<NoHooks>(), false, false},
      {"OnlyUpdate", classOf<OnlyUpdate>(), true, false},
      {"OnlyLate", classOf<OnlyLate>(), false, true},
      {"PrivateBoth", classOf<PrivateBoth>(), true, true},
      {"PublicUpdate", classOf<PublicUpdate>(), true, false},
      {"InheritsUpdate", classOf<InheritsUpdate>(), true, false},
      {"InheritsNone", classOf<InheritsNone>(), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.info.everyFrame, c.everyFrame) << c.name;
    EXPECT_EQ(c.info.lateFrame, c.lateFrame) << c.name;
  }
}

TEST(FrameLists, RegisteredClassesCarryTheFlags) {
  auto& r = engine::ClassRegistry::instance();
  const ClassInfo& none = r.add<InheritsNone>("FrameListsInheritsNone");
  const ClassInfo& late = r.add<OnlyLate>("FrameListsOnlyLate");
  EXPECT_FALSE(none.everyFrame);
  EXPECT_FALSE(none.lateFrame);
  EXPECT_FALSE(late.everyFrame);
  EXPECT_TRUE(late.lateFrame);
}

// Logs its id from both hooks, and can destroy or disable another during its update.
class Named : public Component {
 public:
  std::string id;
  Component* victim = nullptr;
  bool destroyVictim = false;

 protected:
  void update() override {
    gCalls->push_back(id);
    if (victim && destroyVictim) victim->object().destroy();
    if (victim && !destroyVictim) victim->setEnabled(false);
    victim = nullptr;
  }
  void lateUpdate() override { gCalls->push_back(id + "'"); }
};

struct FrameListsFixture : ::testing::Test {
  std::vector<std::string> calls;
  engine::World world;
  void SetUp() override { gCalls = &calls; }
  void TearDown() override { gCalls = nullptr; }
  Named* named(const std::string& id) {
    auto* o = world.createObject(id);
    o->addComponent<NoHooks>();
    auto* n = o->addComponent<Named>();
    n->id = id;
    return n;
  }
};

TEST_F(FrameListsFixture, PassesKeepAttachmentOrderAndSkipWhatIsOff) {
  Named* a = named("a");
  Named* b = named("b");
  Named* c = named("c");
  world.step(1 / 60.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c", "a'", "b'", "c'"}));

  calls.clear();
  a->victim = b;  // a switches b off in its update: b is skipped in both passes
  world.step(1 / 60.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c", "a'", "c'"}));

  calls.clear();
  b->setEnabled(true);
  a->victim = c;
  a->destroyVictim = true;  // c goes at the end of the frame, after its own calls
  world.step(1 / 60.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c", "a'", "b'", "c'"}));

  calls.clear();
  named("d");  // joins after the holes left by c were closed
  world.step(1 / 60.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "d", "a'", "b'", "d'"}));
}

TEST_F(FrameListsFixture, AComponentAddedDuringThePassWaitsForTheNextFrame) {
  struct Spawner : Component {
    engine::World* w = nullptr;
    bool spawned = false;
    void update() override {
      if (spawned) return;
      spawned = true;
      auto* n = w->createObject("late")->addComponent<Named>();
      n->id = "late";
    }
  };
  auto* s = world.createObject("spawner")->addComponent<Spawner>();
  s->w = &world;
  world.step(1 / 60.0f);
  EXPECT_TRUE(calls.empty());
  world.step(1 / 60.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"late", "late'"}));
}

}  // namespace
