// Click calls, their scene-file argument, and the button that makes them.
#include "engine/ui/Button.h"

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// Turns a click into method calls on scene objects, and stores the argument of such a call in
// scene files. Button::click hands its onClick list to runCalls, which finds each target, picks
// the argument and sends the call to the whole object or to one component. A call without a live
// target, a method name or a matching component is logged and skipped, and the later ones still
// run. The codec at the end maps an argument to JSON and back.
void runCalls(const std::vector<ClickCall>& calls, const SceneObject& owner, const Arg& fallback) {
  // A call may change the list (a page rebinding its buttons): work from a copy.
  const std::vector<ClickCall> todo = calls;
  for (const ClickCall& call : todo) {
    // Resolved only when its turn comes, so a target destroyed by an earlier call in the list is
    // caught here.
    SceneObject* target = call.target.get();
    if (!target) {
      log::warning("\"" + owner.path() + "\": the target of call \"" + call.method +
                   "\" is unset or destroyed; call skipped");
      continue;
    }
    if (call.method.empty()) {
      log::warning("\"" + owner.path() + "\": a call to \"" + target->path() +
                   "\" names no method; call skipped");
      continue;
    }
    // Only an argument holding nothing takes the fallback: a call's own 0 or empty text is still
    // passed as it is.
    const Arg& arg =
        std::holds_alternative<std::monostate>(call.arg.value) ? fallback : call.arg.value;
    if (call.component.empty()) {
      target->sendMessage(call.method, arg);
      continue;
    }
    Component* receiver = nullptr;
    for (std::size_t i = 0; i < target->componentCount() && !receiver; ++i)
      if (target->component(i)->classInfo().name == call.component) receiver = target->component(i);
    if (!receiver) {
      log::warning("\"" + owner.path() + "\": \"" + target->path() + "\" has no " + call.component +
                   " to call \"" + call.method + "\" on; call skipped");
      continue;
    }
    receiver->call(call.method, arg);
  }
}

void Clickable::describe(ClassBuilder& c) {
  c.field("interactable", &Clickable::interactable);
  c.field("pressedTint", &Clickable::pressedTint);
  c.field("disabledTint", &Clickable::disabledTint);
}

void Button::describe(ClassBuilder& c) {
  Clickable::describe(c);
  c.field("onClick", &Button::onClick);
  c.method("click", &Button::click);
}

void Button::awake() {
  warnIfNoCanvas(*this, "Button");
}

// Does not look at `interactable`. Listeners are copied after the scene's calls, so one added by
// such a call runs in this click, while one added by a listener waits for the next.
void Button::click() {
  runCalls(onClick, object(), Arg{});
  const auto listeners = listeners_;
  for (const auto& fn : listeners) fn();
}

}  // namespace engine::ui

namespace engine {

// Integers are tried before floats, so 2 stays an integer and 2.5 becomes a float. On an error `v`
// keeps its earlier value.
void Codec<ui::CallArg>::read(ui::CallArg& v, const Json& j, FieldContext& ctx) {
  if (j.is_null()) {
    v.value = std::monostate{};
  } else if (auto n = j.is_number_integer() ? codec_detail::intIn(j) : std::nullopt) {
    v.value = *n;
  } else if (auto f = codec_detail::floatIn(j)) {
    v.value = *f;
  } else if (j.is_number()) {
    ctx.error("number " + j.dump() + " is out of range");
  } else if (j.is_string()) {
    v.value = j.get<std::string>();
  } else if (j.is_array() && (j.size() == 2 || j.size() == 3) &&
             std::all_of(j.begin(), j.end(),
                         [](const Json& e) { return codec_detail::floatIn(e).has_value(); })) {
    // Dereferencing is fine here because the branch condition has already converted every element.
    auto at = [&](std::size_t i) { return *codec_detail::floatIn(j[i]); };
    if (j.size() == 2)
      v.value = glm::vec2(at(0), at(1));
    else
      v.value = glm::vec3(at(0), at(1), at(2));
  } else {
    ctx.error(std::string("expected nothing, a number, a text or [x, y] / [x, y, z], got ") +
              (j.is_array() ? "a list of another shape" : codec_detail::jsonTypeName(j)));
  }
}

Json Codec<ui::CallArg>::write(const ui::CallArg& v) {
  return std::visit(
      [](const auto& x) -> Json {
        using T = std::decay_t<decltype(x)>;
        // An object pointer has no scene-file form, so it is written as null and reads back as
        // nothing.
        if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, SceneObject*>)
          return nullptr;
        else if constexpr (std::is_same_v<T, glm::vec2>)
          return Json::array({x.x, x.y});
        else if constexpr (std::is_same_v<T, glm::vec3>)
          return Json::array({x.x, x.y, x.z});
        else
          return x;
      },
      v.value);
}

}  // namespace engine
