// Installed apps in the browser build: a page cannot see what else the device has installed,
// so every look-up says so in the log and answers false (the offer is then made, as to a
// player who does not have the game).
#include "engine/log/Log.h"
#include "platform/device/InstalledApps.h"

namespace platform::device {

AppFolders AppFolders::fromEnvironment() {
  return {};
}

InstalledApps::LookUp InstalledApps::lookUp(std::string_view packageId) const {
  engine::log::info("installed apps: a browser page cannot see the apps on this device; \"" +
                    desktopIdFor(packageId) + "\" counts as not installed");
  return {};
}

}  // namespace platform::device
