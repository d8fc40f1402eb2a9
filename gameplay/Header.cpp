// The level's top bar: shows and hides its groups and sets their texts.
#include "gameplay/Header.h"

namespace {

// Switches the parts of a level's top bar on and off and writes their texts. The score and target
// groups are found through the parent of their text object, so hiding one hides the whole group
// and not just the label, while the crosshair is switched directly. Showing a group leaves its old
// text in place, so new values need the matching Update call. Where a reference is unset, the call
// does nothing.
void setGroup(const engine::Ref<engine::ui::Text>& text, bool on) {
  if (!text) return;
  if (engine::SceneObject* group = text->object().parent()) group->setActive(on);
}

}  // namespace

void Header::describe(engine::ClassBuilder& c) {
  c.field("arrowcount", &Header::arrowcount);
  c.field("aimer", &Header::aimer);
  c.field("scoretext", &Header::scoretext);
  c.field("targettext", &Header::targettext);
  c.method("ShowAimer", &Header::ShowAimer);
  c.method("HideAimer", &Header::HideAimer);
  c.method("ShowScore", &Header::ShowScore);
  c.method("HideScore", &Header::HideScore);
  c.method("UpdateScore", &Header::UpdateScore);
  c.method("ShowTargets", &Header::ShowTargets);
  c.method("HideTargets", &Header::HideTargets);
  c.method("UpdateTargets", &Header::UpdateTargets);
}

void Header::awake() {
  // The last Header to wake holds the static handle.
  obj = this;
}

void Header::start() {
  // The crosshair starts out hidden; ShowAimer brings it back.
  HideAimer();
}

void Header::ShowAimer() {
  if (aimer) aimer->setActive(true);
}

void Header::HideAimer() {
  if (aimer) aimer->setActive(false);
}

void Header::ShowScore() {
  setGroup(scoretext, true);
}

void Header::HideScore() {
  setGroup(scoretext, false);
}

void Header::UpdateScore(const std::string& st) {
  if (scoretext) scoretext->text = st;
}

void Header::ShowTargets() {
  setGroup(targettext, true);
}

void Header::HideTargets() {
  setGroup(targettext, false);
}

void Header::UpdateTargets(const std::string& txt) {
  if (targettext) targettext->text = txt;
}
