// A row of buttons that closes up: the members that are active sit side by side, centred on
// the row's middle, so one button left alone by the page stands in the centre.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine::ui {

// Sets the local x of each active member, in list order, `spacing` reference pixels apart
// (centre to centre), the group centred on x = `centre`. Their y is left alone.
class RowLayout : public Component {
 public:
  std::vector<Ref<SceneObject>> members;
  float spacing = 260.0f;
  float centre = 0.0f;

  static void describe(ClassBuilder& c);

  void arrange();

 protected:
  void onEnable() override;
  // Late, after whatever showed or hid a member this frame.
  void lateUpdate() override;
};

}  // namespace engine::ui
