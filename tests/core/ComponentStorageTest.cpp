// Components of one class live side by side and a destroyed one's slot goes to the next of its
// class: handles to the old one stay null, the new one starts fresh, odd layouts get their own
// start back, and the every-frame walk survives components freed and made while it runs (the
// sanitizer build poisons free slots, so a walk that touched one would stop the test).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace {

using engine::Component;
using engine::poolOf;
using engine::Ref;
using engine::SceneObject;
using engine::World;

const char* at(const void* p) {
  return static_cast<const char*>(p);
}

class Dense : public Component {
 public:
  int value = 7;
};
class Between : public Component {};

TEST(ComponentStorage, AClassKeepsItsComponentsSideBySideAndReusesAFreedSlot) {
  World w;
  std::vector<Dense*> dense;
  for (int i = 0; i < 3; ++i) {
    SceneObject* o = w.createObject("o" + std::to_string(i));
    o->addComponent<Between>();  // another class in between must not split the run
    dense.push_back(o->addComponent<Dense>());
  }
  const std::size_t stride = poolOf<Dense>().slotSize();
  EXPECT_EQ(at(dense[1]) - at(dense[0]), static_cast<std::ptrdiff_t>(stride));
  EXPECT_EQ(at(dense[2]) - at(dense[1]), static_cast<std::ptrdiff_t>(stride));

  const void* freed = dense[1];
  Ref<Dense> old(dense[1]);
  dense[1]->value = 99;
  dense[1]->object().destroy();
  w.step(1 / 60.0f);
  EXPECT_FALSE(old);
  EXPECT_EQ(poolOf<Dense>().liveCount(), 2u);

  Dense* again = w.createObject("again")->addComponent<Dense>();
  EXPECT_EQ(static_cast<const void*>(again), freed);
  EXPECT_EQ(again->value, 7) << "a reused slot holds a newly made component";
  EXPECT_FALSE(old) << "a handle to the destroyed one must not find the new one";

  w.clearScene();
  EXPECT_EQ(poolOf<Dense>().liveCount(), 0u);
  EXPECT_EQ(poolOf<Dense>().chunkCount(), 0u) << "an empty class keeps no storage";
}

TEST(ComponentStorage, AfterAWaveOfDestructionNewComponentsGoUpThroughMemory) {
  struct Wave : Component {};
  World w;
  SceneObject* o = w.createObject("wave");
  std::vector<Wave*> made;
  for (int i = 0; i < 4; ++i) made.push_back(o->addComponent<Wave>());  // the first chunk
  for (int i : {3, 0, 2}) made[i]->destroy();
  w.step(1 / 60.0f);
  for (int i : {0, 2, 3}) EXPECT_EQ(o->addComponent<Wave>(), made[i]) << "slot " << i;
}

// A class aligned wider than the heap's default, and one whose Component base is not at its
// start: the pool must hand out aligned slots and take back the class's own start.
struct alignas(64) Wide : Component {
  float lanes[16] = {};
};
struct Payload {
  virtual ~Payload() = default;
  double weight = 1;
};
struct SecondBase : Payload, Component {
  int tally = 0;
};

template <class T>
void expectSlotsAlignedAndReused(const char* name) {
  World w;
  SceneObject* o = w.createObject(name);
  T* first = o->addComponent<T>();
  T* second = o->addComponent<T>();
  for (const T* c : {first, second})
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % alignof(T), 0u) << name;
  first->destroy();
  w.step(1 / 60.0f);
  EXPECT_EQ(o->addComponent<T>(), first) << name << ": the freed slot is the next one made";
  EXPECT_EQ(poolOf<T>().liveCount(), 2u) << name;
}

TEST(ComponentStorage, WideAndMultiplyInheritedClassesGetTheirOwnSlotsBack) {
  expectSlotsAlignedAndReused<Wide>("Wide");
  expectSlotsAlignedAndReused<SecondBase>("SecondBase");
}

TEST(ComponentStorage, AClassBiggerThanAChunkTakesNoMoreThanItUses) {
  struct Huge : Component {
    char bytes[100 * 1024] = {};
  };
  World w;
  SceneObject* o = w.createObject("huge");
  o->addComponent<Huge>();
  o->addComponent<Huge>();
  EXPECT_EQ(poolOf<Huge>().chunkCount(), 2u) << "one slot per chunk, none made ahead";
}

TEST(ComponentStorage, AComponentMadeWithPlainNewIsDeletedAsSuch) {
  struct Plain : Component {};
  World w;
  SceneObject* o = w.createObject("plain");
  Ref<Component> c(o->addComponent(std::make_unique<Plain>(), engine::classOf<Plain>()));
  EXPECT_EQ(poolOf<Plain>().liveCount(), 0u);
  o->destroy();
  w.step(1 / 60.0f);
  EXPECT_FALSE(c);
}

// Notes its id each update; the actor runs whatever the test gives it from its own update.
class Walker : public Component {
 public:
  std::string id;
  std::vector<std::string>* calls = nullptr;
  std::function<void()> during;

 protected:
  void update() override {
    calls->push_back(id);
    if (during) std::exchange(during, {})();
  }
};

TEST(ComponentStorage, TheWalkSurvivesSlotsFreedAndRetakenWhileItRuns) {
  World w;
  std::vector<std::string> calls;
  auto walker = [&](SceneObject& o, const std::string& id) {
    auto* c = o.addComponent<Walker>();
    c->id = id;
    c->calls = &calls;
    return c;
  };
  Walker* a = walker(*w.createObject("a"), "a");
  Walker* b = walker(*w.createObject("b"), "b");
  walker(*w.createObject("c"), "c");
  w.step(1 / 60.0f);
  ASSERT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));

  // During the walk: b is queued for destruction, a tree that never joins the scene is dropped
  // (its component freed at once) and a new walker takes that slot straight away.
  const void* dropped = nullptr;
  const void* bSlot = b;
  Ref<Walker> bRef(b);
  Walker* e = nullptr;
  a->during = [&] {
    b->object().destroy();
    {
      std::unique_ptr<SceneObject> detached = w.makeDetached("d");
      dropped = walker(*detached, "d");
    }
    e = walker(*w.createObject("e"), "e");
  };
  calls.clear();
  w.step(1 / 60.0f);
  EXPECT_EQ(static_cast<const void*>(e), dropped);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"})) << "made during the walk: next frame";
  EXPECT_FALSE(bRef);

  // Next walk: a new walker takes b's slot; it waits a frame, while e has its first update.
  Walker* f = nullptr;
  a->during = [&] { f = walker(*w.createObject("f"), "f"); };
  calls.clear();
  w.step(1 / 60.0f);
  EXPECT_EQ(static_cast<const void*>(f), bSlot);
  EXPECT_FALSE(bRef) << "the old handle stays null with the slot in use again";
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c", "e"}));

  calls.clear();
  w.step(1 / 60.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c", "e", "f"}));
}

}  // namespace
