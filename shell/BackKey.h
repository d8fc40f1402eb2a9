// The back key (Escape on the desktop, the phone's back key): one table says what it does in
// each scene, the page on top first. A scene carries one BackKey to take part.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class BackKey : public engine::Component {
 public:
  // What back does now: the first row of the table that matches the scene and what is showing.
  void OnBack();

  static void describe(engine::ClassBuilder& c);

 protected:
  void update() override;
};
