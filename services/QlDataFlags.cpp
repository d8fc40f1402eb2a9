// The flag names the title data uses, each onto its shared field of QlData.
#include "services/QlDataFlags.h"

#include <string>
#include <utility>

#include "engine/log/Log.h"
#include "services/QlData.h"

namespace services {

namespace {

// Maps flag names that arrive as text onto the static fields of QlData through two tables, so a
// new text or float flag needs only a row. A write looks its name up and logs a warning when no
// row matches. Flags can be written before any QlData exists, but the cool-down and the first-run
// step need the live instance and go through QlData::mee.
struct TextFlag {
  std::string_view name;
  std::string* field;
};
// The rows point at the fields themselves, so a write is seen at once by code that reads QlData
// directly.
const TextFlag kTexts[] = {
    {"NeedMenuAd", &QlData::NeedMenuAd},   {"needExternalAd", &QlData::needExternalAd},
    {"MenuAdUrl", &QlData::MenuAdUrl},     {"MenuAd2Url", &QlData::MenuAd2Url},
    {"MenuAdImage", &QlData::MenuAdImage}, {"GameToDownload", &QlData::GameToDownload},
    {"forceOpen", &QlData::forceOpen},     {"externalwelcome", &QlData::externalwelcome},
    {"NeedRate", &QlData::NeedRate},       {"showads", &QlData::showads},
    {"isinSale", &QlData::isinSale},
};
const std::pair<std::string_view, float*> kNumbers[] = {
    {"AddDelay", &QlData::AddDelay},
    {"AddDelay_lf", &QlData::AddDelay_lf},
    {"AddDelay_ls", &QlData::AddDelay_ls},
    {"MAddDelay", &QlData::MAddDelay},
};

void unknown(std::string_view field) {
  engine::log::warning("QlData: no remote flag named " + std::string(field));
}

}  // namespace

void QlDataFlags::setText(std::string_view field, std::string value) {
  for (const TextFlag& f : kTexts)
    if (f.name == field) {
      *f.field = std::move(value);
      return;
    }
  unknown(field);
}

std::string QlDataFlags::text(std::string_view field) const {
  for (const TextFlag& f : kTexts)
    if (f.name == field) return *f.field;
  // An unknown name reads as empty text without a warning, unlike the setters.
  return {};
}

void QlDataFlags::setNumber(std::string_view field, float value) {
  for (auto [name, target] : kNumbers)
    if (name == field) {
      *target = value;
      return;
    }
  unknown(field);
}

void QlDataFlags::setInteger(std::string_view field, int value) {
  if (field == "RateAtNum")
    QlData::RateAtNum = value;
  else
    unknown(field);
}

void QlDataFlags::restartCooldown(float seconds) {
  // Sets only the time left. CanShowAd is untouched, so a gate that is already open stays open
  // until the next ad.
  if (QlData::mee) QlData::mee->Addtoadddelay = seconds;
}

void QlDataFlags::StartIntilizeAds() {
  if (QlData::mee)
    QlData::mee->StartIntilizeAds();
  else
    engine::log::warning("QlData: no ad scheduler alive; the first-run initialisation is skipped");
}

}  // namespace services
