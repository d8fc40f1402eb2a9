// Markers that keep their object through scene loads. They differ only in when they act:
// dontDestroy as its object wakes, before any first-frame code of the scene; the other two on
// their own first frame. None checks for an earlier copy of its object.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

class dontDestroy : public engine::Component {
 public:
  static void describe(engine::ClassBuilder&) {}

 protected:
  void awake() override;
};

class DontDestroyObj : public engine::Component {
 public:
  static void describe(engine::ClassBuilder&) {}

 protected:
  void start() override;
};

class DontDestroyy : public engine::Component {
 public:
  static void describe(engine::ClassBuilder&) {}

 protected:
  void start() override;
};
