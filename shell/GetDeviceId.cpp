// Device id label.
#include "shell/GetDeviceId.h"

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"

namespace shell {

namespace {
// Keeps one replaceable id source for the process and writes its answer into a label once, at
// start, so a source set later leaves that label as it is.
std::function<std::string()>& source() {
  static std::function<std::string()> s;
  return s;
}
}  // namespace

void setDeviceIdSource(std::function<std::string()> s) {
  source() = std::move(s);
}

std::string deviceId() {
  // Calling an empty std::function throws, so an unset source reads as an empty id.
  return source() ? source()() : std::string();
}

}  // namespace shell

void GetDeviceId::describe(engine::ClassBuilder& c) {
  c.field("MyText", &GetDeviceId::MyText);
}

void GetDeviceId::start() {
  std::string id = shell::deviceId();
  if (id.empty()) {
    engine::log::warning("GetDeviceId: this platform gives no device id");
    id = "unknown";
  }
  if (MyText) MyText->text = "Nag : " + id;
}
