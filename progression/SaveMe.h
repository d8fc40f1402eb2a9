// Stand-in for the continue offer: remembers that a level asked for it, so play can be tested
// before the real page exists.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"

class SaveMe : public engine::Component {
 public:
  static engine::Ref<SaveMe> mee;

  // Times the offer was asked for since this component woke.
  int openCount = 0;

  void Open();

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
};

inline engine::Ref<SaveMe> SaveMe::mee;
