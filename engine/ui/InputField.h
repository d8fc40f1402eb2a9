// A one-line (or multi-line) text entry: focused by a click, fed typed text by the app.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/ui/Button.h"

namespace engine::ui {

class Text;

// The field owns `text`; it shows it through `textView` (a Text; the first Text on the field or
// below it when not set) and shows `placeholder` only while the text is empty. The app feeds
// keyboard input through the UI system, which passes it to the focused field. Enter submits a
// one-line field (calls `onSubmit`, the text as argument where a call has none, and drops
// focus); a multi-line field takes it as a line break.
class InputField : public Clickable {
 public:
  std::string text;
  bool multiLine = false;
  int characterLimit = 0;  // in characters; 0 for no limit
  Ref<Text> textView;
  Ref<SceneObject> placeholder;
  std::vector<ClickCall> onSubmit;

  static void describe(ClassBuilder& c);

  // Replaces the text (held to the limit) and updates what is shown.
  void setText(std::string_view value);
  // Characters typed so far (code points, not bytes).
  std::size_t length() const;
  bool focused() const;

  // Keyboard input; the UI system routes it here for the focused field.
  void insert(std::string_view utf8);
  void backspace();
  void enter();

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void lateUpdate() override;
  void clicked(UiSystem& ui) override;

 private:
  void showText();
};

}  // namespace engine::ui
