// A world with a UI system, a canvas, and helpers to build boxes and buttons and to tap.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Pointer.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectBox.h"
#include "engine/ui/Register.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "tests/harness/Frame.h"

namespace uitest {

using namespace engine;
using namespace engine::ui;

using testing_support::kFrame;

struct Box {
  glm::vec2 size{100, 100};
  glm::vec2 offset{0, 0};
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
};

// Counts the calls it receives by name.
class Counter : public Component {
 public:
  int pings = 0;
  float lastValue = 0;
  std::string lastText;
  static void describe(ClassBuilder& c) {
    c.method("Ping", &Counter::Ping);
    c.method("Value", &Counter::Value);
    c.method("Submitted", &Counter::Submitted);
  }
  void Ping() { ++pings; }
  void Value(float v) { lastValue = v; }
  void Submitted(const std::string& s) { lastText = s; }
};

class UiFixture : public ::testing::Test {
 protected:
  World world;
  UiSystem& ui = world.system<UiSystem>();
  Pointer& pointer = world.system<Pointer>();
  SceneObject* canvas = nullptr;

  UiFixture() {
    log::setConsole(log::Console::Off);
    // Class names matter to calls aimed at one component class.
    registerUiClasses();
    ClassRegistry::instance().add<Counter>("Counter");
    canvas = makeCanvas("Canvas");
  }

  SceneObject* makeCanvas(const std::string& name, int sortOrder = 0) {
    SceneObject* o = world.createObject(name);
    o->addComponent<Canvas>()->sortOrder = sortOrder;
    return o;
  }

  // A box whose fields are set before it wakes, as a scene file would set them.
  SceneObject* box(const std::string& name, SceneObject* parent, const Box& b = {}) {
    SceneObject* o = world.createObject(name, parent);
    o->setActive(false);
    auto* r = o->addComponent<RectBox>();
    r->size = b.size;
    r->offset = b.offset;
    r->anchorMin = b.anchorMin;
    r->anchorMax = b.anchorMax;
    r->pivot = b.pivot;
    o->setActive(true);
    return o;
  }

  // A button calling Counter.Ping on a counter of its own object.
  Button* button(const std::string& name, SceneObject* parent, const Box& b = {}) {
    SceneObject* o = box(name, parent, b);
    o->addComponent<ui::Image>();
    o->addComponent<Counter>();
    auto* btn = o->addComponent<Button>();
    btn->onClick.push_back({o, "", "Ping", {}});
    return btn;
  }

  static int pings(Button* b) { return b->object().getComponent<Counter>()->pings; }

  // Pixel position of a point given relative to the screen centre.
  glm::vec2 at(glm::vec2 fromCentre) const { return ui.screenSize() * 0.5f + fromCentre; }

  // One frame each, through the world's real pointer.
  void press(glm::vec2 pos) {
    pointer.pushDown(pos);
    world.step(kFrame);
  }
  void drag(glm::vec2 pos) {
    pointer.pushMove(pos);
    world.step(kFrame);
  }
  void release(glm::vec2 pos) {
    pointer.pushUp(pos);
    world.step(kFrame);
  }
  void idle() { world.step(kFrame); }
};

}  // namespace uitest
