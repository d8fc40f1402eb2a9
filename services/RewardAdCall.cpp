// The reward buttons, each a chain of the ad manager.
#include "services/RewardAdCall.h"

#include "engine/log/Log.h"
#include "services/QlData.h"

namespace {

// Passes a button press to the ad manager, with the button's m_enum as the reward kind. Each
// handler looks the manager up at the press, so a button may exist before the manager does; with
// none alive the press ends in a warning.
QlData* manager() {
  if (!QlData::mee) engine::log::warning("RewardAdCall: no ad manager (QlData) alive");
  return QlData::mee.get();
}

}  // namespace

void RewardAdCallButton::describe(engine::ClassBuilder& c) {
  c.field("m_enum", &RewardAdCallButton::m_enum);
  c.method("CallAd_reward", &RewardAdCallButton::CallAd_reward);
  c.method("CallAd_reward_netA", &RewardAdCallButton::CallAd_reward_netA);
  c.method("CallAd_reward_netC", &RewardAdCallButton::CallAd_reward_netC);
}

void RewardAdCallButton::CallAd_reward() {
  if (QlData* m = manager()) m->ShowNetBRewardVideo(m_enum);
}

void RewardAdCallButton::CallAd_reward_netA() {
  if (QlData* m = manager()) m->Show_NetA_reward(m_enum);
}

void RewardAdCallButton::CallAd_reward_netC() {
  if (QlData* m = manager()) m->Show_netC_reward(m_enum);
}
