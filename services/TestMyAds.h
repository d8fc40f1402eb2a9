// The ad test panel: one button per ad operation, all on the one ad manager, to drive each
// network by hand.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class TestMyAds : public engine::Component {
 public:
  void CallAd_intilize();
  void CallAd();
  void CallAd_Banner();
  void Close_Banner();
  void netB_intilize();
  void netB_load();
  void CallAd_netB();
  void netCAds_intilize();
  void CallAd_netC();
  void CallAd_reward(int R_type);
  void Test_notifiaction();

  static void describe(engine::ClassBuilder& c);
};
