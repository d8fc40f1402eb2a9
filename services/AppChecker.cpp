// The installed-app look-up goes through the device layer (on desktop, desktop files in the
// XDG application folders); the offer's outcome is kept in the store.
#include "services/AppChecker.h"

#include <map>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "platform/device/InstalledApps.h"
#include "platform/settings/Settings.h"
#include "shell/NativeDialog.h"
#include "shell/PrefKeys.h"

namespace services {

// Finds out whether a promoted app is installed and offers it in a dialog. On waking, the checker
// fills the gift settings, updates the stored gift state and shows the gift dialog. An offer
// arrives through crossCheckExternal, which cuts it up, stores its package id and starts a
// routine; after a short wait the routine looks the id up, records the outcome and shows the offer
// only if the app is absent. The id reaches the routine through the store, the reward and name
// through bb.
std::vector<std::string> splitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    // At the last part end is npos, so the length exceeds what is left and substr takes the rest:
    // "a_5_b" gives a, 5 and b, and "a_" gives a and an empty part.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

}  // namespace services

namespace {

// "store.package.id=desktop.app.id" entries of device.desktopIds, for games whose desktop id
// differs from their store id.
std::map<std::string, std::string> desktopIds() {
  std::map<std::string, std::string> ids;
  for (const std::string& entry : platform::settings().texts("device.desktopIds")) {
    const std::size_t eq = entry.find('=');
    // Both sides must be non-empty, so "=x" and "x=" are refused. Only the first "=" cuts, and a
    // repeated store id keeps its last entry.
    if (eq == std::string::npos || eq == 0 || eq + 1 == entry.size()) {
      engine::log::warning("device.desktopIds: \"" + entry +
                           "\" is not store-id=desktop-id; left out");
      continue;
    }
    ids[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return ids;
}

}  // namespace

void AppChecker::describe(engine::ClassBuilder& c) {
  c.field("bb", &AppChecker::bb);
  c.field("aa", &AppChecker::aa);
  c.method("crossCheckExternal", &AppChecker::crossCheckExternal);
}

void AppChecker::awake() {
  mee = this;
  const platform::Settings& s = platform::settings();
  // The gift fields are static, so a value filled by an earlier checker is kept and only an empty
  // one is read.
  if (GiftGamePackage.empty()) GiftGamePackage = s.text("promotion.giftGamePackage");
  if (GiftGameName.empty()) GiftGameName = s.text("promotion.giftGameName");
  auto& store = engine::prefs();
  if (store.findString(PrefKeys::kGiftGameEx) == "yes")
    store.setString(PrefKeys::kGiftInstall, "nottried");
  ClaimGift(false);
}

void AppChecker::onDestroy() {
  // A newer checker may have taken over mee when it woke; its entry must stay.
  if (mee.get() == this) mee = nullptr;
}

bool AppChecker::IsAppInstalled(const std::string& bundleID) {
  engine::log::info(" ********LaunchOtherApp ");
  // Read each time: the folders are the environment's, which may change while the game runs.
  platform::device::InstalledApps apps(platform::device::AppFolders::fromEnvironment(),
                                       desktopIds());
  const platform::device::InstalledApps::LookUp found = apps.lookUp(bundleID);
  if (!found.failure.empty()) engine::log::info("exception " + found.failure);
  return found.installed;
}

void AppChecker::ClaimGift(bool /*NeedDialog*/) {
  // Without a gift game in the settings there is nothing to offer: an invitation to install
  // "" would only puzzle the player.
  if (GiftGameName.empty()) {
    engine::log::info(
        "AppChecker: no gift game in the settings (promotion.giftGameName); no gift dialog");
    return;
  }
  const NativeDialog request("Claim Gift",
                             "Install the app " + GiftGameName + " and get reward 1000 Gems");
  engine::Ref<AppChecker> self(this);
  shell::showDialog(request, [self](bool yes) {
    if (AppChecker* checker = self.get()) checker->OnDialogClose(yes);
  });
}

void AppChecker::OnDialogClose(bool yes) {
  engine::log::info(yes ? "Yes button pressed" : "No button pressed");
}

void AppChecker::crossCheckExternal(std::string PackageIDD) {
  aa = std::move(PackageIDD);
  bb = services::splitAt(aa, '_');
  // Written before the routine starts, because the routine reads the id from the store. front() is
  // valid, as splitAt returns at least one part.
  engine::prefs().setString(PrefKeys::kGiftpackage, bb.front());
  startRoutine(ExternalCheckAppinstalled(-1));
}

engine::Routine AppChecker::ExternalCheckAppinstalled(int coinns) {
  co_await engine::waitSeconds(0.5f);
  auto& store = engine::prefs();
  const bool installed = IsAppInstalled(store.getString(PrefKeys::kGiftpackage));
  // A positive argument only records "done" or "notdone" and shows no dialog; crossCheckExternal
  // passes -1 to reach the offer below.
  if (coinns > 0) {
    store.setString(PrefKeys::kGiftInstallExternal, installed ? "done" : "notdone");
    co_return;
  }
  if (installed) {
    store.setString(PrefKeys::kGiftInstallExternal, "done");
    co_return;
  }
  store.setString(PrefKeys::kGiftInstallExternal, "nottried");
  // The dialog reads bb[1] and bb[2], so fewer than three parts must stop here.
  if (bb.size() < 3) {
    engine::log::warning("AppChecker: the offer \"" + aa +
                         "\" is not package_reward_name (fewer than three parts); no offer dialog");
    co_return;
  }
  NativeDialog("Claim the offer", "Install the app " + bb[2] + " and get reward " + bb[1] + " Gems")
      .init();
}
