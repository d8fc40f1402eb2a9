// The draw and the aim, on the main camera: a press grips the string, dragging moves the point
// the camera looks at, and letting go of a full draw sends the arrow along the view.
#pragma once

#include <glm/vec3.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

class CameraStraightAim : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> righthand;    // follows the string once the draw starts
  engine::Ref<engine::SceneObject> threadpoint;  // the point on the bow string
  engine::Ref<engine::SceneObject> baseobject;   // the archer's body; child 0 of child 0 is dressed
  engine::Ref<engine::SceneObject> inarrow;      // the arrow drawn on the bow
  engine::Template arrowprefab;                  // the flying arrow
  engine::Ref<engine::SceneObject> passingarrow;  // the arrow made for the current draw
  engine::Ref<engine::Animator> bowanim;          // plays "BowPuller"
  int currentframe = 1;                           // draw counter, in frames
  bool started = false;                           // the pointer is down and drawing
  glm::vec3 aimingpoint{0.0f};                    // what the camera looks at
  glm::vec3 offsetaiming{0.0f};                   // where the aim glides to; the drag moves it
  glm::vec3 initbasepos{0.0f};                    // the body's local angles at level start
  glm::vec3 init{0.0f};                           // pointer position of the previous frame
  glm::vec3 diff{0.0f};                           // pointer movement of this frame

  void StartPull();

  // Where the aim point may go in a world and level (x unlimited where no range is set).
  struct AimLimits {
    float xMin, xMax, yMin, yMax;
  };
  static AimLimits aimLimits(int world, int level);

  // What an arrow loosed now would strike first: its real line runs from the held arrow along
  // the view, not from the eye, so near things sit off the middle of the screen. `struck` is
  // null when the line meets nothing, and `point` is then far along it.
  struct AimLine {
    glm::vec3 point{0.0f};
    engine::SceneObject* struck = nullptr;
  };
  AimLine arrowLine() const;

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;
  void update() override;

 private:
  void press(const glm::vec3& at);
  void loose();
  void dressArcher(engine::SceneObject& body);
  void setBodyLean(bool drawing);
  void placeAimer();
};
