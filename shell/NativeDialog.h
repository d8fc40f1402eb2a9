// A yes/no dialog request, and the dialog facility that shows it. On the desktop the dialog is
// a modal overlay drawn by the game: a backdrop that covers every button below, a board with
// the title, the message and the two buttons. The answer is reported once, on the main thread,
// and the dialog is gone by then.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"

struct NativeDialog {
  std::string title;
  std::string message;
  std::string yesButton = "Yes";
  std::string noButton = "No";
  std::string urlString;  // opened when yes is chosen; empty for none

  NativeDialog(std::string title, std::string message);
  NativeDialog(std::string title, std::string message, std::string yesButtonText,
               std::string noButtonText);

  void SetUrlString(std::string url) { urlString = std::move(url); }
  // Shows the dialog; nobody hears the answer (callers that need it use the facility).
  void init() const;
};

namespace shell {

// true for the positive button, false for the negative one (and for back).
using DialogAnswer = std::function<void(bool yes)>;

// Shows the dialog through the facility of the device overlay. With no facility in the scene
// the request is answered no at once, with a warning.
void showDialog(const NativeDialog& request, DialogAnswer answer);

}  // namespace shell

// The facility: on the device overlay object, with the dialog's look as a template.
class NativeDialogs : public engine::Component {
 public:
  engine::Template dialogTemplate;  // Board/Title, Board/Message, Board/Yes, Board/No

  static inline engine::Ref<NativeDialogs> instance;

  void show(const NativeDialog& request, shell::DialogAnswer answer);

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
};

// One open dialog, on the object made from the template.
class NativeDialogBox : public engine::Component {
 public:
  void OnYes();
  void OnNo();
  void OnBack();

  static void describe(engine::ClassBuilder& c);

 private:
  friend class NativeDialogs;
  void answer(bool yes);

  std::string url_;
  shell::DialogAnswer answer_;
  bool answered_ = false;
};
