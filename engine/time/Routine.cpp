// Routine bookkeeping: ending a coroutine frame safely, nested starts, error reporting.
#include "engine/time/Routine.h"

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {

RoutineState::~RoutineState() = default;

void RoutineState::kill() {
  if (done && !handle) return;
  if (running) {
    // Ending a coroutine from inside itself: finish the job once it suspends.
    killRequested = true;
    return;
  }
  done = true;
  wait = {};
  if (handle) {
    auto h = handle;
    handle = nullptr;
    h.destroy();  // may release the last owner of this state; touch nothing after
  }
}

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    log::error(std::string("a routine stopped on an error: ") + e.what());
  } catch (...) {
    log::error("a routine stopped on an unknown error");
  }
}

Routine::~Routine() {
  // Never started: the frame is ours to end.
  if (state_ && state_->handle) {
    auto keep = state_;
    keep->kill();
  }
}

namespace routine_detail {

bool startNested(RoutineState& outer, std::shared_ptr<RoutineState> inner) {
  Component* owner = outer.owner.get();
  if (!owner) {
    inner->kill();
    return false;
  }
  return owner->world().startRoutineState(owner, inner);
}

double scaledNow(const RoutineState& s) {
  Component* owner = s.owner.get();
  return owner ? owner->world().time().time : 0.0;
}

}  // namespace routine_detail
}  // namespace engine
