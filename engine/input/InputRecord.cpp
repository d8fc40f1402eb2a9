// The one recorder slot. Main thread only, like all input.
#include "engine/input/InputEvent.h"

namespace engine {

namespace {
InputRecorder* g_recorder = nullptr;
}

void setInputRecorder(InputRecorder* recorder) {
  g_recorder = recorder;
}
InputRecorder* inputRecorder() {
  return g_recorder;
}

}  // namespace engine
