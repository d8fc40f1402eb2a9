// The list of clips: level tables follow InGameSounds (slot 0 becomes a theme, so it has no clip),
// menu tables MenuSounds, with a "Menu" prefix since "BG" and "Button" are in both.
#include "tools/soundgen/Catalogue.h"

#include "tools/soundgen/Effects.h"
#include "tools/soundgen/Music.h"

namespace soundgen {

// The list is built on the first call and kept until the program ends, so callers may hold the
// reference. Building it only stores the makers; no sound is computed until render() calls one.
const std::vector<SoundEntry>& catalogue() {
  static const std::vector<SoundEntry> list = [] {
    const std::string in = "InGameSounds";
    const std::string menu = "MenuSounds";
    // Effects are one-shots unless the last argument says otherwise, while tune() below marks its
    // entries as both music and looping. Those two flags decide how render() finishes a clip.
    auto fx = [](std::string id, std::string table, int slot, std::function<Buffer()> make,
                 bool loop = false) {
      return SoundEntry{std::move(id), std::move(table), slot, false, loop, std::move(make)};
    };
    auto tune = [](std::string id, std::string table, int slot, std::function<Buffer()> make) {
      return SoundEntry{std::move(id), std::move(table), slot, true, true, std::move(make)};
    };
    // Slots are written out rather than taken from the position in the list, so a new entry needs
    // its table's own number. Recipes that take arguments are wrapped in lambdas: both cars use
    // one engine recipe with a different pitch, rev range and noise seed.
    return std::vector<SoundEntry>{
        fx("Button", in, 1, fx::click),
        fx("Win", in, 2, fx::winFanfare),
        fx("Star1", in, 3, [] { return fx::star(1); }),
        fx("Star2", in, 4, [] { return fx::star(2); }),
        fx("Star3", in, 5, [] { return fx::star(3); }),
        fx("Fail", in, 6, fx::failStinger),
        fx("ArrowPull", in, 7, fx::bowDraw),
        fx("ArrowRelease", in, 8, fx::arrowWhoosh),
        fx("Miss", in, 9, fx::missBuzz),
        fx("ArrowShotOnBoard", in, 10, fx::boardThud),
        fx("ArrowShotOutSideBoard", in, 11, fx::groundThump),
        fx("scoreGain", in, 12, fx::scoreBlip),
        fx("CenterShot", in, 13, fx::centreChime),
        fx("Fruit1", in, 14, fx::fruitSquelch),
        fx("Fruit2", in, 15, fx::grapeSquelch),
        tune("ForestTheme", in, 16, music::forest),
        tune("CityTheme", in, 17, music::city),
        tune("SeaTheme", in, 18, music::sea),
        tune("PlayBG", in, 19, music::playTune),
        fx("Horn", in, 20, fx::carHorn),
        fx(
            "Car1", in, 21, [] { return fx::engineHum(48, 0.1, 121); }, true),
        fx(
            "Car2", in, 22, [] { return fx::engineHum(66, 0.25, 131); }, true),
        fx("AchScore", in, 23, fx::coins),
        fx("Boat", in, 24, fx::boatMotor, true),
        fx("OutOfArrow", in, 25, fx::lowArrowTick),
        fx("Parachut", in, 26, fx::parachuteFlutter),
        fx("Pot", in, 27, fx::potShatter),
        fx("WindMill", in, 28, fx::windmill, true),
        fx("Score", in, 29, fx::coinPing),
        fx("Plane", in, 30, fx::propeller, true),
        tune("MenuBG", menu, 0, music::menu),
        fx("MenuButton", menu, 1, fx::softPop),
        fx("MenuRestBtn", menu, 2, fx::doubleClick),
    };
  }();
  return list;
}

// Tunes leave before any levelling, so their loudness is whatever their maker gave them. Looping
// effects are levelled but not faded, because a fade at the edges would be heard as a dip at every
// repeat.
Buffer render(const SoundEntry& entry) {
  Buffer b = entry.make();
  if (entry.music) return b;
  // Effects sit a little under full scale so two at once rarely clip.
  normalise(b, 0.7f);
  if (!entry.loop) fadeEdges(b, 0.002);
  return b;
}

}  // namespace soundgen
