// The target kinds. Several kinds share log lines on purpose: level designers grep for them.
#include "gameplay/TargetKinds.h"

#include <array>

#include "gameplay/UIManager.h"

namespace TargetKinds {

namespace {

using L = engine::log::Level;
using S = InGameSounds;

// Holds one row per kind of target and finds a row by its tag. The columns follow the order of
// Kind's fields, so a new field there needs a value in the right place in each row. Rows that do
// not burst have a null burstEffect and a burst sound without meaning, so check burstsAtContact()
// before using either. The plain row must stay last, because of() falls back to it.
const std::array<Kind, 11> kKinds{{
    {"blastType", Effect::Burst, "Blast this object", L::Error, "", "blast type quick check",
     L::Info, &UIManager::PotBlastObj, S::Pot},
    {"pumpkin", Effect::Burst, "pumpkin Blast this object", L::Error, "",
     "pumpkin Blast this object quick", L::Error, &UIManager::PumpkinBlastObj, S::Fruit1},
    {"grape", Effect::Burst, "pumpkin Blast this object", L::Error, "",
     "pumpkin Blast this object quick", L::Error, &UIManager::GrapeBlastObj, S::Fruit2},
    {"apple", Effect::Burst, "pumpkin Blast this object", L::Error, "",
     "pumpkin Blast this object quick", L::Error, &UIManager::AppleBlastObj, S::Fruit1},
    {"totalBlast", Effect::Burst, "destroy totalBlast object", L::Error, "",
     "pumpkin Blast this object quick", L::Error, &UIManager::totalBlastObj, S::Fruit1},
    {"baloonType", Effect::Float, "move Baloon this object", L::Info, "", "", L::Info, nullptr,
     S::BG},
    {"bigBaloonType", Effect::FloatOnLast, "Blast bigBaloon target", L::Info, "bigBaloonController",
     "", L::Info, nullptr, S::BG},
    {"carType", Effect::StopOnLast, "Blast bigBaloon target", L::Info, "carController", "", L::Info,
     nullptr, S::BG},
    {"planeType", Effect::StopOnLast, "Blast bigBaloon target", L::Info, "planeController", "",
     L::Info, nullptr, S::BG},
    {"planeTargetType", Effect::StopOnLast, "Blast bigBaloon target", L::Info,
     "planeTargetController", "", L::Info, nullptr, S::BG},
    {"", Effect::None, "", L::Info, "", "", L::Info, nullptr, S::BG},  // any other kind
}};

}  // namespace

// The result refers to a row of the constant table, so it stays valid during play and callers need
// no null check.
const Kind& of(std::string_view tag) {
  // Tags must match whole and in case: "Apple" does not find "apple".
  for (const Kind& k : kKinds)
    if (k.tag == tag) return k;
  return kKinds.back();
}

}  // namespace TargetKinds
