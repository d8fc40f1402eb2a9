// Buttons: elements that take clicks (press and release over the same element) and call
// methods by name on scene objects.
#pragma once

#include <functional>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/core/Arg.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine::ui {

class UiSystem;

// The argument a click passes: nothing, a number, a text, or [x, y] / [x, y, z] in scene files.
struct CallArg {
  Arg value;
};

// One method call made by a click. With `component` empty the method is called on every
// component of `target` that has it (a name nobody has does nothing); otherwise only on the
// first component of that class. In scene files:
//   { "target": "/UI/Manager", "method": "OnPauseClick" }
//   { "target": "../..", "component": "RateManager", "method": "RateCount", "arg": 2 }
struct ClickCall {
  Ref<SceneObject> target;
  std::string component;
  std::string method;
  CallArg arg;

  template <class B>
  static void describe(B& b) {
    b.field("target", &ClickCall::target);
    b.field("component", &ClickCall::component);
    b.field("method", &ClickCall::method);
    b.field("arg", &ClickCall::arg);
  }
};

// Makes each call in order. `fallback` is passed to calls that carry no argument of their own;
// `owner` names the caller in warnings.
void runCalls(const std::vector<ClickCall>& calls, const SceneObject& owner, const Arg& fallback);

// Something a tap can reach. A non-interactable one still covers what is below it, so a greyed
// button never lets a tap through to a button hidden underneath.
class Clickable : public Component {
 public:
  bool interactable = true;
  // Multiplied into the colour of Images on the same object while pressed or not interactable.
  glm::vec4 pressedTint{0.78f, 0.78f, 0.78f, 1.0f};
  glm::vec4 disabledTint{0.78f, 0.78f, 0.78f, 0.5f};

  static void describe(ClassBuilder& c);

 protected:
  friend class UiSystem;
  virtual void clicked(UiSystem& ui) = 0;
};

class Button : public Clickable {
 public:
  std::vector<ClickCall> onClick;

  static void describe(ClassBuilder& c);

  // Code may listen too; these run after the scene's calls.
  void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  // What a click does; the UI system calls it, tests and scripts may too.
  void click();

 protected:
  void awake() override;
  void clicked(UiSystem&) override { click(); }

 private:
  std::vector<std::function<void()>> listeners_;
};

}  // namespace engine::ui

namespace engine {
template <>
struct Codec<ui::CallArg> {
  static void read(ui::CallArg& v, const Json& j, FieldContext& ctx);
  static Json write(const ui::CallArg& v);
};
}  // namespace engine
