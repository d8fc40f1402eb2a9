// A component that writes each lifecycle call it receives into a shared journal.
#pragma once

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

// Gathers calls from several components into one ordered list, so a test can compare a whole
// sequence with a single string. Each Recorder turns a call into its id and the call's name, as in
// "child:wake", and joined() puts one space between entries. addRecorder ties a component to its
// journal.
struct Journal {
  std::vector<std::string> lines;
  void add(std::string s) { lines.push_back(std::move(s)); }
  std::string joined() const {
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : " ") + l;
    return out;
  }
};

class Recorder : public engine::Component {
 public:
  Journal* journal = nullptr;
  std::string id;
  int pings = 0;
  float lastValue = 0;

  static void describe(engine::ClassBuilder& c) {
    c.method("Ping", &Recorder::Ping);
    c.method("Value", &Recorder::Value);
  }
  void Ping() {
    ++pings;
    note("ping");
  }
  void Value(float v) {
    lastValue = v;
    note("value");
  }

 protected:
  void awake() override { note("wake"); }
  void onEnable() override { note("enable"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }

 private:
  void note(const std::string& what) {
    // Calls that arrive before a journal is set are dropped, so a Recorder also works without one.
    if (journal) journal->add(id + ":" + what);
  }
};

inline Recorder* addRecorder(engine::SceneObject& o, Journal& j, std::string id) {
  // Added while the object is inactive so the journal is set before wake.
  const bool was = o.activeSelf();
  o.setActive(false);
  auto* r = o.addComponent<Recorder>();
  r->journal = &j;
  r->id = std::move(id);
  // An active object goes off and on again here, so components it already had see a disable and an
  // enable. If it was inactive, or sits under an inactive parent, nothing is logged yet.
  o.setActive(was);
  return r;
}
