// Gift installs and the offer check: whether another game is installed, the gift dialog shown
// when the checker wakes, and the offer a push names ("package_reward_name"), made as a yes/no
// dialog unless the game is already there.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/time/Routine.h"

class AppChecker : public engine::Component {
 public:
  static inline engine::Ref<AppChecker> mee;
  // From the settings when the checker wakes (promotion.giftGamePackage / giftGameName).
  static inline std::string GiftGamePackage;
  static inline std::string GiftGameName;

  std::vector<std::string> bb;  // the offer cut at "_": package id, reward, display name
  std::string aa;               // the offer as received

  // Static: the promotion asks it too, whether or not a checker is awake.
  static bool IsAppInstalled(const std::string& bundleID);
  void ClaimGift(bool NeedDialog);
  void OnDialogClose(bool yes);
  void crossCheckExternal(std::string PackageIDD);
  engine::Routine ExternalCheckAppinstalled(int coinns);

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
  void onDestroy() override;
};

namespace services {

// Cut at every occurrence of `separator`; an empty text gives one empty part.
std::vector<std::string> splitAt(const std::string& text, char separator);

}  // namespace services
