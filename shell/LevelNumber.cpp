// The provided source of the level number, read when level music starts.
#include "shell/LevelNumber.h"

namespace LevelNumber {

namespace {
Source source = nullptr;
}

void provide(Source s) {
  source = s;
}

int current() {
  return source ? source() : 0;
}

}  // namespace LevelNumber
