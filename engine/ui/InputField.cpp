// Text entry: editing by code point, the shown text and placeholder, focus and submit.
#include "engine/ui/InputField.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Utf8.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

void InputField::describe(ClassBuilder& c) {
  Clickable::describe(c);
  c.field("text", &InputField::text);
  c.field("multiLine", &InputField::multiLine);
  c.field("characterLimit", &InputField::characterLimit);
  c.field("textView", &InputField::textView);
  c.field("placeholder", &InputField::placeholder);
  c.field("onSubmit", &InputField::onSubmit);
}

void InputField::awake() {
  warnIfNoCanvas(*this, "InputField");
  if (!textView) {
    // The placeholder is often a Text of its own; it is not where typed text goes.
    const SceneObject* hint = placeholder.get();
    for (Text* t : object().getComponentsInChildren<Text>(true)) {
      bool inHint = false;
      for (const SceneObject* o = &t->object(); o && !inHint; o = o->parent()) inHint = o == hint;
      if (!inHint) {
        textView = t;
        break;
      }
    }
  }
  if (!textView)
    log::warning("InputField on \"" + object().path() + "\" has no Text to show what is typed");
}

void InputField::onEnable() {
  showText();
}

void InputField::onDisable() {
  if (UiSystem* ui = world().findSystem<UiSystem>()) ui->unfocus(*this);
}

// Game code may assign `text` directly; the view catches up once a frame.
void InputField::lateUpdate() {
  showText();
}

void InputField::clicked(UiSystem& ui) {
  ui.focus(this);
}

bool InputField::focused() const {
  const UiSystem* ui = world().findSystem<UiSystem>();
  return ui && ui->focused() == this;
}

std::size_t InputField::length() const {
  return utf8::length(text);
}

void InputField::setText(std::string_view value) {
  if (!utf8::valid(value)) {
    log::warning("InputField on \"" + object().path() + "\": text is not valid UTF-8; ignored");
    return;
  }
  text = characterLimit > 0 ? std::string(utf8::prefix(value, characterLimit)) : std::string(value);
  showText();
}

void InputField::insert(std::string_view typed) {
  if (!utf8::valid(typed)) {
    log::warning("InputField on \"" + object().path() +
                 "\": typed text is not valid UTF-8; dropped");
    return;
  }
  // Control characters (tabs, carriage returns, pasted line breaks) have no place in a one-line
  // field; a multi-line field keeps line breaks.
  std::string clean;
  clean.reserve(typed.size());
  for (char ch : typed) {
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u == 0x7F) {
      if (ch == '\n' && multiLine) clean += ch;
      continue;
    }
    clean += ch;
  }
  if (characterLimit > 0) {
    const std::size_t have = length();
    const std::size_t room = have >= static_cast<std::size_t>(characterLimit)
                                 ? 0
                                 : static_cast<std::size_t>(characterLimit) - have;
    clean = std::string(utf8::prefix(clean, room));
  }
  if (clean.empty()) return;
  text += clean;
  showText();
}

void InputField::backspace() {
  if (text.empty()) return;
  utf8::popBack(text);
  showText();
}

void InputField::enter() {
  if (multiLine) {
    insert("\n");
    return;
  }
  if (UiSystem* ui = world().findSystem<UiSystem>()) ui->unfocus(*this);
  runCalls(onSubmit, object(), Arg{text});
}

void InputField::showText() {
  if (Text* view = textView.get(); view && view->text != text) view->text = text;
  if (SceneObject* p = placeholder.get()) p->setActive(text.empty());
}

}  // namespace engine::ui
