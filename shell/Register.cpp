// The class names scene files use for the sound layer's components.
#include "shell/Register.h"

#include "engine/core/Reflect.h"
#include "shell/AudioClipManager.h"
#include "shell/BGSoundManager.h"
#include "shell/BackKey.h"
#include "shell/ExitPopUp.h"
#include "shell/FirstSceneController.h"
#include "shell/GetDeviceId.h"
#include "shell/LoopSoundManager.h"
#include "shell/Menu.h"
#include "shell/MyToast.h"
#include "shell/NativeDialog.h"
#include "shell/PlaceholderPage.h"
#include "shell/PlaySound.h"
#include "shell/Settings.h"
#include "shell/SoundManager.h"
#include "shell/StartupStep.h"
#include "shell/StoreSearchButton.h"
#include "shell/SurvivalMarkers.h"
#include "shell/TestScenes.h"
#include "shell/loading.h"
#include "shell/splashVideo.h"

void registerShellClasses() {
  auto& r = engine::ClassRegistry::instance();
  r.add<AudioClipManager>("AudioClipManager");
  r.add<SoundManager>("SoundManager");
  r.add<PlaySound>("PlaySound");
  r.add<BGSoundManager>("BGSoundManager");
  r.add<LoopSoundManager>("LoopSoundManager");
  // Scene flow, start-up and test scenes.
  r.add<loading>("loading");
  r.add<FirstSceneController>("FirstSceneController");
  r.add<splashVideo>("splashVideo");
  r.add<StartupStep>("StartupStep");
  r.add<mainSceneTest>("mainSceneTest");
  r.add<Starter>("Starter");
  r.add<InGameTest>("InGameTest");
  r.add<MenuTest>("MenuTest");
  r.add<dontDestroy>("dontDestroy");
  r.add<DontDestroyObj>("DontDestroyObj");
  r.add<DontDestroyy>("DontDestroyy");
  // Menu, pop-ups, placeholders and the back key.
  r.add<Menu>("Menu");
  r.add<Settings>("Settings");
  r.add<ExitPopUp>("ExitPopUp");
  r.add<PlaceholderPage>("PlaceholderPage");
  r.add<BackKey>("BackKey");
  r.add<StoreSearchButton>("StoreSearchButton");
  // Device helpers.
  r.add<MyToast>("MyToast");
  r.add<GetDeviceId>("GetDeviceId");
  r.add<NativeDialogs>("NativeDialogs");
  r.add<NativeDialogBox>("NativeDialogBox");
}
