// Marks a button that opens the store search for the maker's games: a build whose settings do
// not name the maker's store and the search page shows no such button, since it would do
// nothing when pressed.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class StoreSearchButton : public engine::Component {
 public:
  static void describe(engine::ClassBuilder&) {}

 protected:
  void awake() override;
};
