// Stars, the store page or the review form, the review mail, and the stored "rated".
#include "services/RateManager.h"

#include "engine/prefs/Prefs.h"
#include "engine/ui/Utf8.h"
#include "services/MailHandler.h"
#include "services/QlData.h"
#include "shell/Links.h"
#include "shell/PrefKeys.h"

namespace {

// Carries the rating prompt from the star tap to its result. RateCount() paints the stars and
// keeps their number in a static, OnSubmitRate() branches to the store page or the review panel,
// and SubmittReview() or CloseRate() ends the prompt. Both submitting paths store "rated" as
// "true", which CloseRate() reads to tell a finished rating from a skipped one.
const glm::vec4 kGrey{0.5f, 0.5f, 0.5f, 1.0f};
const glm::vec4 kWhite{1.0f};

void show(engine::Ref<engine::SceneObject>& object, bool active) {
  if (auto* o = object.get()) o->setActive(active);
}

// With no live handler the mail is dropped, and the callers still store the rating.
void mail(const std::string& body) {
  if (auto* handler = MailHandler::mee.get()) handler->SendMail(body);
}

std::string stars() {
  return std::to_string(RateManager::RateCountt);
}

}  // namespace

void RateManager::describe(engine::ClassBuilder& c) {
  c.field("starImage", &RateManager::starImage);
  c.field("submitBtns", &RateManager::submitBtns);
  c.field("submitReviewBtns", &RateManager::submitReviewBtns);
  c.field("ReviewHolder", &RateManager::ReviewHolder);
  c.field("RateHolder", &RateManager::RateHolder);
  c.field("Rateobjj", &RateManager::Rateobjj);
  c.field("InsideRateObj", &RateManager::InsideRateObj);
  c.field("Txtcontent", &RateManager::Txtcontent);
  c.method("RateCount", &RateManager::RateCount);
  c.method("OnSubmitRate", &RateManager::OnSubmitRate);
  c.method("SubmittReview", &RateManager::SubmittReview);
  c.method("CloseRate", &RateManager::CloseRate);
}

void RateManager::start() {
  mee = this;
}

void RateManager::update() {
  // Checked on every frame, so the button follows the typing: five characters keep it off, six
  // switch it on. A missing text field also keeps it off.
  if (auto* button = submitReviewBtns.get())
    button->interactable = Txtcontent.get() && engine::ui::utf8::length(Txtcontent.get()->text) > 5;
}

void RateManager::RateCount(int num) {
  // num counts from zero: the third star passes 2, which lights stars 0 to 2 and makes RateCountt
  // 3.
  for (int k = 0; k < static_cast<int>(starImage.size()); ++k)
    if (auto* star = starImage[k].get()) star->color = k <= num ? kWhite : kGrey;
  RateCountt = num + 1;
  if (auto* button = submitBtns.get()) button->interactable = true;
}

void RateManager::OnSubmitRate() {
  show(RateHolder, false);
  // Three stars or fewer swap the panels and stop here; nothing is stored or mailed until
  // SubmittReview() or CloseRate() runs.
  if (RateCountt < 4) {
    show(ReviewHolder, true);
    return;
  }
  shell::openLink("market://details?id=" + QlData::ownPackageName(), "RateManager");
  engine::prefs().setString(PrefKeys::kRated, "true");
  show(Rateobjj, false);
  mail("No Issues \n Rated stars : " + stars());
}

void RateManager::SubmittReview() {
  show(Rateobjj, false);
  mail((Txtcontent.get() ? Txtcontent.get()->text : std::string()) +
       " \n Rated stars : " + stars());
  engine::prefs().setString(PrefKeys::kRated, "true");
}

void RateManager::CloseRate() {
  show(Rateobjj, false);
  if (engine::prefs().getString(PrefKeys::kRated) == "true") return;
  // Zero means no star was ever tapped, so there is nothing to report.
  if (RateCountt != 0) mail("Skipped \n Rated stars : " + stars());
}

bool RateManager::openPrompt() {
  // False lets QlData::CallMyAds() use the turn for an ad instead.
  if (!Rateobjj) return false;
  Rateobjj->setActive(true);
  // Entry 0 is the first panel and entry 1 is hidden, so a prompt left on its second panel opens
  // on the first again. A shorter list is accepted.
  if (InsideRateObj.size() > 0 && InsideRateObj[0]) InsideRateObj[0]->setActive(true);
  if (InsideRateObj.size() > 1 && InsideRateObj[1]) InsideRateObj[1]->setActive(false);
  return true;
}
