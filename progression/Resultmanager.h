// Receives a paid-out rewarded video from the ad layer and hands it to the continue offer.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"

namespace RewardAdCall {
enum RewardType_enum { Coins_reward = 0, Health_reward = 1 };
}

class Resultmanager : public engine::Component {
 public:
  static inline engine::Ref<Resultmanager> mee;

  // Only a health reward pays, and only while a continue offer is alive to take it.
  void VideoReward(RewardAdCall::RewardType_enum Rtype);

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;

 private:
  void videoRewardByName(int Rtype);
};
