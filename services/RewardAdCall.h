// A button that asks for a rewarded video of a fixed kind, from network B first, network A
// first or network C. Scene files name it "RewardAdCall".
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class RewardAdCallButton : public engine::Component {
 public:
  int m_enum = 0;  // RewardAdCall::RewardType_enum

  void CallAd_reward();
  void CallAd_reward_netA();
  void CallAd_reward_netC();

  static void describe(engine::ClassBuilder& c);
};
