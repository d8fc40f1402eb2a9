// Shared pieces of the motion tests: class registration, a component that hears per-waypoint
// messages, and a harness fixture that opens a test scene from tests/motion/data.
#pragma once

#include <gtest/gtest.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "app/GameHost.h"
#include "engine/core/Arg.h"
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "gameplay/GameManager.h"
#include "gameplay/LevelTargetDisplay.h"
#include "tests/harness/GameHarness.h"

namespace motion_test {

// Hears the messages a follower sends to its own object, with where the object stood.
class MessageLog : public engine::Component {
 public:
  // A snapshot taken when the message arrives. The object moves on afterwards, so a test could not
  // read the place later.
  struct Entry {
    std::string method;
    engine::Arg arg;
    glm::vec3 where{0.0f};
    // Lets a test take out the parent's own travel when a follower moves in local space. It is
    // zero for an object without a parent.
    glm::vec3 parentWhere{0.0f};
    std::int64_t frame = 0;
  };
  std::vector<Entry> entries;

  // Messages find their method by these strings, so a name must match what the tests put into a
  // follower's message slot. The methods differ in parameter type to cover the kinds of argument.
  static void describe(engine::ClassBuilder& c) {
    c.method("Visit", &MessageLog::Visit);
    c.method("Ping", &MessageLog::Ping);
    c.method("Say", &MessageLog::Say);
    c.method("Target", &MessageLog::Target);
    c.method("Spot", &MessageLog::Spot);
    c.method("Flat", &MessageLog::Flat);
  }

  void Visit(float waypoint) { note("Visit", waypoint); }
  void Ping() { note("Ping", {}); }
  void Say(const std::string& s) { note("Say", s); }
  void Target(engine::SceneObject* o) { note("Target", o); }
  void Spot(glm::vec3 v) { note("Spot", v); }
  void Flat(glm::vec2 v) { note("Flat", v); }

  // The waypoint numbers of the Visit messages, in order.
  std::vector<int> visits() const {
    std::vector<int> out;
    for (const Entry& e : entries)
      if (e.method == "Visit") out.push_back(static_cast<int>(std::get<float>(e.arg)));
    return out;
  }

 private:
  // Shared by the message methods. It reads the transforms at once, while the object still stands
  // where the message was sent.
  void note(std::string method, engine::Arg arg) {
    engine::SceneObject* parent = object().parent();
    entries.push_back({std::move(method), std::move(arg), transform().position(),
                       parent ? parent->transform().position() : glm::vec3(0.0f),
                       world().time().frameCount});
  }
};

// Runs for each test through the SceneTest constructor, and so repeatedly within one test process.
inline void registerClasses() {
  app::registerAllClasses();
  engine::ClassRegistry::instance().add<MessageLog>("MessageLog");
}

inline std::string dataFile(const std::string& name) {
  return std::string(FLETCH_MOTION_TEST_DATA) + "/" + name;
}

// The tolerance holds for each axis by itself and not for the distance. A tolerance of zero asks
// for equal coordinates.
inline void expectNear(const glm::vec3& got, const glm::vec3& want, float tol,
                       const std::string& what = "") {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

class SceneTest : public ::testing::Test {
 protected:
  // The harness member is already built when this body runs, but no scene is open yet. The classes
  // must be known before open() loads a scene that uses them.
  SceneTest() { registerClasses(); }

  // A failed ASSERT leaves just this function, not its caller, and prints the harness log.
  void open(const std::string& file) {
    ASSERT_TRUE(game.open(dataFile(file))) << game.log().dump();
  }

  // Throws on a wrong path, so a returned reference is to a real object and the test fails with
  // the path in its message.
  engine::SceneObject& obj(const std::string& path) {
    engine::SceneObject* o = game.find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  template <class T>
  T& comp(const std::string& path) {
    T* c = obj(path).getComponent<T>();
    if (!c) throw std::runtime_error("no such component on " + path);
    return *c;
  }
  glm::vec3 pos(const std::string& path) { return obj(path).transform().position(); }

  // A member of the fixture, so each test starts with its own harness.
  testing_support::GameHarness game;
};

}  // namespace motion_test
