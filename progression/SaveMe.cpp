// The continue offer stand-in: records and logs each request.
#include "progression/SaveMe.h"

#include "engine/log/Log.h"

void SaveMe::awake() {
  mee = this;
}

void SaveMe::Open() {
  ++openCount;
  engine::log::info("continue offer requested");
}

void SaveMe::describe(engine::ClassBuilder& c) {
  c.field("openCount", &SaveMe::openCount);
  c.method("Open", &SaveMe::Open);
}
