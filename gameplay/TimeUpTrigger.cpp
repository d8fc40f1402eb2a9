// Time-up volume: hidden in play, and any contact opens the continue offer.
#include "gameplay/TimeUpTrigger.h"

#include "engine/log/Log.h"
#include "engine/view/MeshRenderer.h"
#include "gameplay/ContinueOffer.h"
#include "gameplay/GameManager.h"

void TimeUpTrigger::describe(engine::ClassBuilder&) {}

void TimeUpTrigger::start() {
  // Seen while a level is laid out, never in play.
  if (auto* look = object().getComponent<engine::MeshRenderer>()) look->setEnabled(false);
}

void TimeUpTrigger::onTriggerEnter(engine::Collider&) {
  engine::log::info("OnTimeUp");
  GameManager::paused = true;
  if (GameManager* gm = GameManager::mee.get()) gm->loss = GameManager::Loss::TimeUp;
  if (!ContinueOffer::open())
    engine::log::error("TimeUpTrigger: there is no continue offer (SaveMe) to open");
}
