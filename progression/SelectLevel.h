// The level map: marks which icons of the chosen world are open, slides its camera with the
// player's drag and opens the bow shop for an open level tapped on the press.
#pragma once

#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "gameplay/Material.h"

class SelectLevel : public engine::Component {
 public:
  // ---- set in the scene ----
  std::vector<engine::Ref<engine::SceneObject>> Icon;  // element i: the icon of level i + 1
  bool _ondown = false;
  glm::vec3 _diff{0.0f};
  glm::vec3 _init{0.0f};
  engine::Ref<engine::SceneObject> cam;
  glm::vec3 mul{0.0f};
  engine::Ref<engine::SceneObject> levelsParent;
  engine::Ref<engine::SceneObject> backBtn;
  engine::Ref<engine::SceneObject> chooseCharBtn;
  static inline bool isCharSelectOpen = true;
  Material lvlLockedBG;                // laid out with the map; nothing reads it
  std::vector<Material> lvlLockedMat;  // 0: ordinary tile, 1: tile of a deep position
  // The looks of the best medal a won icon shows (its child "Badge/Medal"): bronze, silver, gold.
  std::vector<Material> medalMat;
  static inline engine::Ref<SelectLevel> mee;

  // How many levels each world has; icons beyond it never open, whatever is stored.
  static constexpr int kForestLevels = 13;
  static constexpr int kCityLevels = 8;
  static constexpr float kMinZ = -165.0f;
  static constexpr float kMaxZ = -2.0f;

  void OpenlvlSelection();
  void LoadLevel(int no);
  void OnBackClick();
  void chooseCharacterClick();

  // Levels open in the current world: the stored counter, within the world's own count.
  static int openLevels();
  // The level an object's name stands for ("Icon7" -> 7), or 0 for any other name.
  static int levelOfName(std::string_view name);
  static bool isDeepPosition(int index);

  static void describe(engine::ClassBuilder& c);

 protected:
  void start() override;
  void update() override;

 private:
  // What holds the icon's tile as its first child, and its padlock as the child "Lock".
  engine::SceneObject* holderOf(engine::SceneObject& icon, int index) const;
  engine::SceneObject* tileOf(engine::SceneObject& icon, int index) const;
  void markExtras(engine::SceneObject& icon, int index, bool open);
  // Open looks as the scene laid them out, so a later pass can give a tile its look back.
  std::vector<engine::MeshRenderer*> tiles_;
  std::vector<Material> openLooks_;
};
