// Opening the rating prompt on its first panel.
#include "services/RateManager.h"

void RateManager::describe(engine::ClassBuilder& c) {
  c.field("Rateobjj", &RateManager::Rateobjj);
  c.field("InsideRateObj", &RateManager::InsideRateObj);
}

bool RateManager::openPrompt() {
  if (!Rateobjj) return false;
  Rateobjj->setActive(true);
  if (InsideRateObj.size() > 0 && InsideRateObj[0]) InsideRateObj[0]->setActive(true);
  if (InsideRateObj.size() > 1 && InsideRateObj[1]) InsideRateObj[1]->setActive(false);
  return true;
}
