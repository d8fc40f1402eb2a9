// The class names scene files use for the level outcome pages.
#include "progression/Register.h"

#include "engine/core/Reflect.h"
#include "gameplay/ContinueOffer.h"
#include "progression/CharacterUI.h"
#include "progression/DigitMesh.h"
#include "progression/Fail.h"
#include "progression/LevelComplete.h"
#include "progression/RecordsPage.h"
#include "progression/Resultmanager.h"
#include "progression/SaveMe.h"
#include "progression/SelectLevel.h"
#include "progression/Upgrade.h"
#include "progression/characterSelection.h"
#include "shell/SharedFlags.h"

void registerProgressionClasses() {
  auto& r = engine::ClassRegistry::instance();
  r.add<LevelComplete>("LevelComplete");
  r.add<CharacterUI>("CharacterUI");
  r.add<Fail>("Fail");
  r.add<Resultmanager>("Resultmanager");
  r.add<SaveMeBackdrop>("SaveMeBackdrop");
  r.add<SaveMe>("SaveMe");
  r.add<SelectLevel>("SelectLevel");
  r.add<DigitMesh>("DigitMesh");
  r.add<Upgrade>("Upgrade");
  r.add<characterSelection>("characterSelection");
  r.add<RecordsPage>("RecordsPage");
  // The menu asks for the character page over the map the next time the map opens.
  SharedFlags::charSelectOpen.provide([] { SelectLevel::isCharSelectOpen = true; });
  // Level play opens the offer when a level runs out of arrows or time.
  ContinueOffer::open.provide([] {
    if (!SaveMe::mee) return false;
    SaveMe::mee->Open();
    return true;
  });
}
