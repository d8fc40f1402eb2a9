// The horn: a first hoot after a short random delay, then one every 8 to 19 seconds of game
// time, each vehicle on its own rhythm.
#include "motion/carController.h"

#include <random>

#include "motion/MotionRandom.h"
#include "shell/AudioClipManager.h"

void carController::describe(engine::ClassBuilder& c) {
  c.field("targerHitCount", &carController::targerHitCount);
  c.method("playSoundHorn", &carController::playSoundHorn);
}

void carController::start() {
  std::mt19937 gen = motion::seededGenerator(world());
  const float firstDelay = std::uniform_real_distribution<float>(0.5f, 2.0f)(gen);
  const int interval = std::uniform_int_distribution<int>(8, 19)(gen);
  invokeRepeating("playSoundHorn", firstDelay, static_cast<float>(interval));
}

void carController::onDisable() {
  cancelInvoke("playSoundHorn");
}

void carController::playSoundHorn() {
  if (AudioClipManager* sound = AudioClipManager::Instance()) sound->Play(InGameSounds::Horn, 0.2f);
}
