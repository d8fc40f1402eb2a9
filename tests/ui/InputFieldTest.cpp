// Text entry: focus by click, typing by code point, limits, placeholder, submit on enter.
#include <gtest/gtest.h>

#include "engine/ui/Utf8.h"
#include "tests/ui/UiFixture.h"

using namespace uitest;

namespace {

// Drives a text field through the UI system as a player would: a tap gives it focus, and typing,
// backspace and enter go through ui, not through the field. The fixture builds the field with its
// placeholder and view as children and points its submit call at a Counter on a separate object.
// Every test starts from an empty field without focus, so a test has to tap before its typing
// counts.
class UiTyping : public UiFixture {
 protected:
  InputField* field = nullptr;
  Text* view = nullptr;
  SceneObject* hint = nullptr;
  Counter* receiver = nullptr;

  UiTyping() {
    SceneObject* o = box("Review", canvas, {{400, 60}});
    // box() hands back an active object, so it is switched off again until the children,
    // placeholder and binding are in place; the field then wakes fully wired.
    o->setActive(false);
    o->addComponent<ui::Image>();
    // The placeholder comes first among the children: typed text must not go there.
    hint = box("Hint", o, {{0, 0}, {0, 0}, {0, 0}, {1, 1}});
    hint->addComponent<Text>()->text = "Tell us more";
    // Only the placeholder is handed to the field. It has to find this Text among its children by
    // itself, passing over the hint.
    view = box("Typed", o, {{0, 0}, {0, 0}, {0, 0}, {1, 1}})->addComponent<Text>();
    field = o->addComponent<InputField>();
    field->placeholder = hint;
    receiver = world.createObject("Mail")->addComponent<Counter>();
    field->onSubmit.push_back({&receiver->object(), "", "Submitted", {}});
    o->setActive(true);
  }
  // The 400x60 box is centred on the canvas, so the screen centre hits it. A tap takes two frames,
  // one for the press and one for the release.
  void tapField() {
    press(at({0, 0}));
    release(at({0, 0}));
  }
};

}  // namespace

TEST_F(UiTyping, EditsGoByCharacterAndShowInTheView) {
  enum class Op { Type, Back };
  // The steps build on each other: expected is the whole text after the step, so reordering or
  // removing one changes all that follow.
  const struct {
    Op op;
    const char* typed;
    const char* expected;
  } steps[] = {
      {Op::Type, "héllo", "héllo"},    {Op::Back, nullptr, "héll"},   {Op::Back, nullptr, "hél"},
      {Op::Back, nullptr, "hé"},       {Op::Back, nullptr, "h"},  // the two bytes of é go together
      {Op::Type, "a\tb\r\nc", "habc"},  // no control characters in a one-line field
      {Op::Type, "\xC3", "habc"},       // cut-off UTF-8 is dropped
      {Op::Type, "日本", "habc日本"},  {Op::Back, nullptr, "habc日"},
  };
  EXPECT_EQ(view->text, "");
  tapField();
  ASSERT_TRUE(ui.wantsTextInput());
  log::Capture cap;
  for (const auto& s : steps) {
    if (s.op == Op::Type)
      ui.typeText(s.typed);
    else
      ui.backspace();
    EXPECT_EQ(field->text, s.expected);
    EXPECT_EQ(view->text, s.expected) << "the view shows what is typed";
    EXPECT_FALSE(hint->activeSelf()) << "no placeholder over typed text";
  }
  EXPECT_TRUE(cap.contains(log::Level::Warning, "not valid UTF-8"));
  // "habc日" is five characters but seven bytes, as 日 takes three.
  EXPECT_EQ(field->length(), 5u);
  field->setText("");
  EXPECT_TRUE(hint->activeSelf());
  EXPECT_EQ(hint->getComponent<Text>()->text, "Tell us more");
}

TEST_F(UiTyping, TheLimitCountsCharactersNotBytes) {
  field->characterLimit = 5;
  tapField();
  ui.typeText("abc");
  // "abc" leaves room for two, so d and é go in and "fg" is dropped. The result is six bytes long,
  // which a limit in bytes would have cut inside é.
  ui.typeText("défg");
  EXPECT_EQ(field->text, "abcdé");
  ui.typeText("x");
  EXPECT_EQ(field->text, "abcdé");
  // Text set from code is cut to the limit too, not just typed text.
  field->setText("123456789");
  EXPECT_EQ(field->text, "12345");
}

TEST_F(UiTyping, OnlyTheFocusedFieldTakesKeys) {
  ui.typeText("lost");
  EXPECT_EQ(field->text, "") << "nothing is focused before a tap";

  tapField();
  // 200 px above the centre is well outside the box, which reaches only 30 px up.
  press(at({0, 200}));  // a press anywhere else ends typing
  release(at({0, 200}));
  EXPECT_FALSE(ui.wantsTextInput());
  ui.typeText("lost");
  EXPECT_EQ(field->text, "");

  tapField();
  field->object().setActive(false);
  EXPECT_FALSE(ui.wantsTextInput()) << "a hidden field gives up focus";
  // Showing the field again must not bring its focus back.
  field->object().setActive(true);
  ui.typeText("lost");
  EXPECT_EQ(field->text, "");

  field->interactable = false;
  tapField();
  EXPECT_FALSE(ui.wantsTextInput()) << "a greyed field cannot be focused";
}

TEST_F(UiTyping, EnterSubmitsAOneLineFieldAndBreaksAMultiLineOne) {
  tapField();
  ui.typeText("Great game");
  ui.enter();
  EXPECT_EQ(receiver->lastText, "Great game");
  EXPECT_FALSE(ui.wantsTextInput());

  field->multiLine = true;
  // Cleared so that the last check can tell that enter submitted nothing. The field itself keeps
  // "Great game" after the first submit, and the second line is added to it.
  receiver->lastText.clear();
  tapField();
  ui.enter();
  ui.typeText("Second line");
  EXPECT_EQ(field->text, "Great game\nSecond line");
  EXPECT_TRUE(ui.wantsTextInput());
  EXPECT_EQ(receiver->lastText, "");
}

TEST(UiUtf8, OnlyWellFormedTextIsValid) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"é日本😀", true},
      {"\xC3", false},              // cut short
      {"\x80", false},              // a stray continuation byte
      {"\xC0\xAF", false},          // an overlong '/'
      {"\xED\xA0\x80", false},      // a surrogate half
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::ui::utf8::valid(c.text), c.valid) << c.text;
  // The four characters take 2, 3, 3 and 4 bytes, twelve in all.
  EXPECT_EQ(engine::ui::utf8::length("é日本😀"), 4u);
}
