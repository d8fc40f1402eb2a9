// Dialog requests and the overlay that answers them.
#include "shell/NativeDialog.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "shell/Links.h"

// Carries a yes/no question from request to answer. init and showDialog pass the request to the
// NativeDialogs instance, which copies the template, fills its labels and gives a NativeDialogBox
// the link and the callback. Both buttons and back end in NativeDialogBox::answer. Where no dialog
// can be made the callback hears no before showDialog returns, so a caller must be ready for an
// answer during its own call.
NativeDialog::NativeDialog(std::string t, std::string m)
    : title(std::move(t)), message(std::move(m)) {}

NativeDialog::NativeDialog(std::string t, std::string m, std::string yes, std::string no)
    : title(std::move(t)),
      message(std::move(m)),
      yesButton(std::move(yes)),
      noButton(std::move(no)) {}

void NativeDialog::init() const {
  shell::showDialog(*this, {});
}

namespace shell {

void showDialog(const NativeDialog& request, DialogAnswer answer) {
  if (NativeDialogs* facility = NativeDialogs::instance.get()) {
    facility->show(request, std::move(answer));
    return;
  }
  engine::log::warning("dialog \"" + request.title + "\": no dialog facility here; answered no");
  // The callback is optional: init passes an empty one, and calling that would throw.
  if (answer) answer(false);
}

}  // namespace shell

namespace {
// A missing label costs only a warning; the dialog still opens with the rest.
void setLabel(engine::SceneObject& root, const char* path, const std::string& text) {
  engine::SceneObject* o = root.find(path);
  engine::ui::Text* label = o ? o->getComponent<engine::ui::Text>() : nullptr;
  if (label)
    label->text = text;
  else
    engine::log::warning(std::string("dialog template: no text at ") + path);
}
}  // namespace

void NativeDialogs::describe(engine::ClassBuilder& c) {
  c.field("dialogTemplate", &NativeDialogs::dialogTemplate);
}

void NativeDialogs::awake() {
  instance = this;
}

void NativeDialogs::show(const NativeDialog& request, shell::DialogAnswer answer) {
  engine::log::info("dialog: \"" + request.title + "\" (" + request.yesButton + " / " +
                    request.noButton + ")");
  engine::SceneObject* root = dialogTemplate ? world().instantiate(dialogTemplate) : nullptr;
  if (!root) {
    engine::log::warning("dialog \"" + request.title + "\": no dialog template; answered no");
    if (answer) answer(false);
    return;
  }
  // A scene change must not take the question away before it is answered.
  world().keepOnLoad(*root);
  setLabel(*root, "Board/Title", request.title);
  setLabel(*root, "Board/Message", request.message);
  setLabel(*root, "Board/Yes/Label", request.yesButton);
  setLabel(*root, "Board/No/Label", request.noButton);
  auto* box = root->addComponent<NativeDialogBox>();
  // The box keeps its own copy, because the caller's request may be gone before a button is
  // pressed.
  box->url_ = request.urlString;
  box->answer_ = std::move(answer);
  // The listeners look the box up at the click, so a press after it is gone does nothing.
  engine::Ref<NativeDialogBox> ref(box);
  for (auto [path, yes] : {std::pair{"Board/Yes", true}, std::pair{"Board/No", false}}) {
    engine::SceneObject* o = root->find(path);
    auto* button = o ? o->getComponent<engine::ui::Button>() : nullptr;
    if (button)
      button->addListener([ref, yes = yes] {
        if (NativeDialogBox* b = ref.get()) b->answer(yes);
      });
  }
}

void NativeDialogBox::describe(engine::ClassBuilder& c) {
  c.method("OnYes", &NativeDialogBox::OnYes);
  c.method("OnNo", &NativeDialogBox::OnNo);
  c.method("OnBack", &NativeDialogBox::OnBack);
}

void NativeDialogBox::OnYes() {
  answer(true);
}

void NativeDialogBox::OnNo() {
  answer(false);
}

void NativeDialogBox::OnBack() {
  answer(false);
}

void NativeDialogBox::answer(bool yes) {
  // A second press, or back after a press, must not report twice.
  if (answered_) return;
  answered_ = true;
  engine::log::info(std::string("dialog: answered ") + (yes ? "yes" : "no"));
  object().destroy();
  if (yes && !url_.empty()) shell::openLink(url_, "dialog");
  // The callback is moved to a local and run last, so nothing of this box is used after it,
  // whatever the callback does.
  if (shell::DialogAnswer done = std::move(answer_)) done(yes);
}
