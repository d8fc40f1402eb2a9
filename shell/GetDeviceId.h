// Shows the device's id as "Nag : " followed by it. On the desktop the id is a random one made
// on the first start and kept in the data folder, never anything read from the machine.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Text.h"

namespace shell {
// Where the id comes from; the app sets the platform's source. Empty when there is none.
void setDeviceIdSource(std::function<std::string()> source);
std::string deviceId();
}  // namespace shell

class GetDeviceId : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> MyText;

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;
};
