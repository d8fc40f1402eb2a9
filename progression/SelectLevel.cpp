// The level map's marking, drag, tap and level choice.
#include "progression/SelectLevel.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "engine/core/World.h"
#include "engine/input/Pointer.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/view/Camera.h"
#include "engine/view/MeshRenderer.h"
#include "gameplay/GameManager.h"
#include "gameplay/UIManager.h"
#include "progression/DigitMesh.h"
#include "progression/LevelRecords.h"
#include "progression/Upgrade.h"
#include "progression/characterSelection.h"
#include "shell/AdCalls.h"
#include "shell/PrefKeys.h"
#include "shell/SceneChange.h"
#include "shell/SoundSwitch.h"

namespace {

// 0-based icon indexes whose tile stands three levels above the icon (a raised position).
constexpr std::array<int, 16> kDeep = {5,  6,  13, 14, 20, 21, 25, 26,
                                       32, 33, 36, 37, 41, 42, 48, 49};

}  // namespace

// Marking state such as tiles_ and openLooks_ is not registered here: start() rebuilds it from the
// Icon list each time the map starts.
void SelectLevel::describe(engine::ClassBuilder& c) {
  c.field("Icon", &SelectLevel::Icon);
  c.field("cam", &SelectLevel::cam);
  c.field("mul", &SelectLevel::mul);
  c.field("levelsParent", &SelectLevel::levelsParent);
  c.field("backBtn", &SelectLevel::backBtn);
  c.field("chooseCharBtn", &SelectLevel::chooseCharBtn);
  c.field("lvlLockedBG", &SelectLevel::lvlLockedBG);
  c.field("lvlLockedMat", &SelectLevel::lvlLockedMat);
  c.field("medalMat", &SelectLevel::medalMat);
  c.method("OpenlvlSelection", &SelectLevel::OpenlvlSelection);
  c.method("LoadLevel", &SelectLevel::LoadLevel);
  c.method("OnBackClick", &SelectLevel::OnBackClick);
  c.method("chooseCharacterClick", &SelectLevel::chooseCharacterClick);
}

// Takes the 0-based icon index, not the level number: index 5, the icon of level 6, is a deep one.
bool SelectLevel::isDeepPosition(int index) {
  return std::find(kDeep.begin(), kDeep.end(), index) != kDeep.end();
}

// A missing counter reads as 1, so a world's first level is open before anything has been stored.
// In the city a stored 20 gives min(20, 8) = 8.
int SelectLevel::openLevels() {
  struct WorldRule {
    int world;
    std::string_view key;
    int levels;
  };
  static constexpr std::array<WorldRule, 2> kWorlds{
      {{1, PrefKeys::kLvlsUnlocked, kForestLevels}, {2, PrefKeys::kCitylvlsUnlocked, kCityLevels}}};
  for (const WorldRule& w : kWorlds)
    if (GameManager::selectedWorld == w.world)
      return std::min(engine::prefs().getInt(w.key, 1), w.levels);
  // With any other world chosen nothing is open: the marking pass locks the whole map and
  // LoadLevel() refuses every number.
  return 0;
}

// Returns 0 for anything but the exact form, which lets update() use the result directly as its
// test. "Icon12" gives 12; "Icon", "Icon07", "Icon123" and "Icon51" all give 0.
int SelectLevel::levelOfName(std::string_view name) {
  constexpr std::string_view kPrefix = "Icon";
  if (!name.starts_with(kPrefix)) return 0;
  const std::string_view digits = name.substr(kPrefix.size());
  if (digits.empty() || digits.size() > 2 || digits.front() == '0') return 0;
  int n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The whole rest of the name must be digits. For "Icon7a" from_chars reads the 7 and stops
  // before the end, so the name is refused.
  if (ec != std::errc{} || end != digits.data() + digits.size()) return 0;
  return n >= 1 && n <= 50 ? n : 0;
}

// An ordinary icon's holder is its parent. For a deep index the loop climbs twice more, to the
// third ancestor. A hierarchy that ends sooner gives null, which the callers test for.
engine::SceneObject* SelectLevel::holderOf(engine::SceneObject& icon, int index) const {
  engine::SceneObject* holder = icon.parent();
  for (int up = 1; holder && up < (isDeepPosition(index) ? 3 : 1); ++up) holder = holder->parent();
  return holder;
}

engine::SceneObject* SelectLevel::tileOf(engine::SceneObject& icon, int index) const {
  engine::SceneObject* holder = holderOf(icon, index);
  return holder && holder->childCount() > 0 ? holder->child(0) : nullptr;
}

// A padlock over a locked tile and the best medal beside a won level's number; maps laid out
// without them mark as before.
void SelectLevel::markExtras(engine::SceneObject& icon, int index, bool open) {
  // Only a "Lock" directly under this holder counts, so a padlock that belongs to something nested
  // further down is not switched by mistake.
  if (engine::SceneObject* holder = holderOf(icon, index))
    if (engine::SceneObject* lock = holder->find("Lock"); lock && lock->parent() == holder)
      lock->setActive(!open);
  engine::SceneObject* medal = icon.find("Badge/Medal");
  if (!medal) return;
  // Records are asked for by level number, hence index + 1. A locked level shows no medal.
  const auto won = open ? level_records::medal(GameManager::selectedWorld, index + 1)
                        : level_records::Medal::None;
  // The medal's enum value less one is its place in medalMat, where bronze is 0.
  const auto look = static_cast<std::size_t>(won) - 1;
  // The size test keeps a short medalMat from being read past its end: a medal without a look is
  // hidden instead.
  medal->setActive(won != level_records::Medal::None && look < medalMat.size());
  if (!medal->activeSelf()) return;
  auto* face = medal->getComponent<engine::MeshRenderer>();
  if (!face) return;
  medalMat[look].applyTo(*face);
  // The rim is the face's colour, darker.
  if (engine::SceneObject* rim = medal->find("Rim"))
    if (auto* r = rim->getComponent<engine::MeshRenderer>())
      r->color = glm::vec4(glm::vec3(face->color) * 0.62f, face->color.a);
}

void SelectLevel::start() {
  // The character page reaches the map through this handle to have it marked again after a world
  // change.
  mee = this;
  // Remember every tile's open look before the first pass paints any of them locked.
  tiles_.assign(Icon.size(), nullptr);
  // Both lists get one slot for each icon, so the same index serves Icon, tiles_ and openLooks_. A
  // slot without a tile stays null and is skipped when marking.
  openLooks_.assign(Icon.size(), Material{});
  for (std::size_t i = 0; i < Icon.size(); ++i) {
    if (!Icon[i]) continue;
    engine::SceneObject* tile = tileOf(*Icon[i], static_cast<int>(i));
    engine::MeshRenderer* r = tile ? tile->getComponent<engine::MeshRenderer>() : nullptr;
    if (!r) {
      engine::log::warning("SelectLevel: icon " + std::to_string(i + 1) + " has no tile");
      continue;
    }
    // A plain pointer that owns nothing: the tile's renderer has to live as long as this component
    // uses it.
    tiles_[i] = r;
    openLooks_[i] = Material{r->color, r->texture};
  }
  // Has to come after the loop above. Run earlier, it would paint tiles locked and the loop would
  // then save that as their open look.
  OpenlvlSelection();
  // update() eases the camera towards mul from the first frame, so mul must start where the camera
  // stands or the map would slide off on its own.
  if (cam) mul = cam->transform().position();
  if (levelsParent) engine::tween::moveLocalZ(levelsParent.get(), 25, 1.0f).from().ease("out-back");
  const std::array<std::pair<engine::SceneObject*, float>, 2> pops{
      {{backBtn.get(), 1.0f}, {chooseCharBtn.get(), 1.1f}}};
  for (auto [button, delay] : pops)
    if (button) engine::tween::scaleXY(button, {0, 0}, 0.5f).from().delay(delay).ease("spring");
  // The flag is static and outlives the scene. It starts true, so the first map shows the
  // character page. It is cleared here, and OnBackClick() sets it again for the next visit.
  if (isCharSelectOpen) {
    chooseCharacterClick();
    isCharSelectOpen = false;
  }
  // The banner is asked for only when the interstitial call returned true, because || stops at the
  // first failure.
  if (!AdCalls::showInterstitial("LS") || !AdCalls::showBanner())
    engine::log::info(
        "SelectLevel: no ad manager (QlData) in this build; no interstitial or banner");
}

// Unlike a pass that only ever hides, this one also shows again what the world now has open,
// with the tile's own look, so switching worlds back and forth marks the map right.
void SelectLevel::OpenlvlSelection() {
  const int open = openLevels();
  for (std::size_t i = 0; i < Icon.size(); ++i) {
    engine::SceneObject* icon = Icon[i].get();
    if (!icon || icon->childCount() == 0) continue;
    engine::SceneObject* number = icon->child(0);
    // With 3 levels open, indexes 0, 1 and 2 pass, which are levels 1 to 3.
    const bool isOpen = static_cast<int>(i) < open;
    if (isOpen) {
      if (auto* text = number->getComponent<DigitMesh>()) text->setText(std::to_string(i + 1));
      number->setActive(true);
      if (i < tiles_.size() && tiles_[i]) openLooks_[i].applyTo(*tiles_[i]);
      icon->setActive(true);
      markExtras(*icon, static_cast<int>(i), true);
      continue;
    }
    number->setActive(false);
    const std::size_t look = isDeepPosition(static_cast<int>(i)) ? 1 : 0;
    // If the list has no look for this kind of tile, the tile keeps the one it has.
    if (i < tiles_.size() && tiles_[i] && look < lvlLockedMat.size())
      lvlLockedMat[look].applyTo(*tiles_[i]);
    markExtras(*icon, static_cast<int>(i), false);
    // Only the icon goes. The padlock hangs from the holder, so it stays in view over the locked
    // tile.
    icon->setActive(false);
  }
}

void SelectLevel::update() {
  auto& pointer = world().system<engine::Pointer>();
  const glm::vec3 at{pointer.position(), 0.0f};
  // A press that something else has taken, or one made while a pop-up is open, starts neither a
  // drag nor a level.
  if (pointer.down() && !pointer.taken() && !UIManager::isPopupOpend) {
    _ondown = true;
    _init = at;
    _diff = glm::vec3{0.0f};
    // Pulling the target back to the camera stops any glide left from the drag before.
    if (cam) mul = cam->transform().position();
    if (engine::Camera* view = engine::activeCamera(world())) {
      const auto hit = world().system<engine::PhysicsSystem>().raycast(
          view->screenPointToRay(pointer.position()));
      engine::SceneObject* top = hit && hit->collider ? hit->object : nullptr;
      // The collider sits two levels below the object that bears the level's name, so the name is
      // read from the grandparent.
      if (top && top->parent() && top->parent()->parent())
        if (const int level = levelOfName(top->parent()->parent()->name())) LoadLevel(level);
    }
  }
  // Release leaves mul as it is, so the camera glides on to the last target.
  if (pointer.up()) {
    _ondown = false;
  } else if (_ondown && cam) {
    _diff = at - _init;
    // Moving the start point along makes _diff the movement since the last frame, not since the
    // press.
    _init = at;
    // Sideways movement slides the camera along z, a tenth of a unit per pointer unit. From z -50
    // a step of 20 sets the target to -48, and the easing below moves the camera to -49.8 in that
    // frame.
    mul = cam->transform().position() + glm::vec3{0, 0, _diff.x * 0.1f};
    mul.z = std::clamp(mul.z, kMinZ, kMaxZ);
  }
  if (cam) {
    const glm::vec3 p = cam->transform().position();
    cam->transform().setPosition(p + (mul - p) * 0.1f);
  }
}

void SelectLevel::LoadLevel(int no) {
  // Comes before the check, so a tap on a locked level gets its click too.
  shell::menuClick(world());
  // The world's own level count bounds the stored counter, so no tap opens an empty level.
  if (no < 1 || openLevels() < no) {
    engine::log::info("this level is locked");
    return;
  }
  // Set before the shop opens: the shop's play button picks the scene by world only and does not
  // pass a level number on.
  GameManager::lvlNumber = no;
  if (Upgrade::mee)
    Upgrade::mee->Open();
  else
    engine::log::warning("SelectLevel: no bow shop on this map");
}

void SelectLevel::OnBackClick() {
  shell::menuClick(world());
  isCharSelectOpen = true;
  shell::loadScene(world(), "Menu", "SelectLevel");
}

// Also called from start(), so the page's awake() must have set its handle by then; otherwise
// there is only a warning.
void SelectLevel::chooseCharacterClick() {
  if (characterSelection::mee)
    characterSelection::mee->Open();
  else
    engine::log::warning("SelectLevel: no character page on this map");
}
