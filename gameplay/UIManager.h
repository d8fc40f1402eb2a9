// The pages around play (objective board, pause, complete, failed, exit, menu pages), the
// score pop-up, the pause page's buttons, and the burst effects and archer looks others use.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "gameplay/Material.h"

class UIManager : public engine::Component {
 public:
  // ---- set in the scene, in declaration order; a scene fills the ones it uses ----
  engine::Ref<engine::SceneObject> pausebtn;
  engine::Ref<engine::SceneObject> Menu;
  engine::Ref<engine::SceneObject> LevelSelection;
  engine::Ref<engine::SceneObject> Fail;
  engine::Ref<engine::SceneObject> Complete;
  engine::Ref<engine::SceneObject> Pause;
  engine::Ref<engine::SceneObject> Pausee;
  engine::Ref<engine::SceneObject> Settings;
  engine::Ref<engine::SceneObject> Upgrade;
  engine::Ref<engine::SceneObject> TargetBoard;
  engine::Ref<engine::SceneObject> Exit;
  engine::Ref<engine::ui::Text> DisplayScore;  // the score pop-up
  engine::Ref<engine::ui::Text> audtxt;        // sound label on the pause page
  engine::Template PotBlastObj;
  engine::Template PumpkinBlastObj;
  engine::Template GrapeBlastObj;
  engine::Template AppleBlastObj;
  engine::Template totalBlastObj;
  engine::Ref<engine::ui::Text> lvlNumber;  // level label on the pause page
  std::vector<Material> charMaterial;       // element selectedCharacter - 1

  static engine::Ref<UIManager> obj;
  // A pop-up page covers the level map (the shop and the character page keep it).
  static inline bool isPopupOpend = false;

  void ShowScore(int score);
  void ClearScoreField();
  void ShowTarget();
  void HideTarget();
  void ShowComplete();
  void ShowFail();
  void ShowMenu();
  void ShowSettings();
  void ShowExit();
  void HideExit();
  void OnExitYes();
  void OnPauseClick();
  void OnpauseExit();
  void OnPausefrmHome();
  void retryClick();
  void OnpauseMGClick();
  void OnAudioClick();

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;
  void update() override;
  // The game going to the background (the window losing focus) pauses a level in play; it
  // stays paused when the game comes back, until the player resumes.
  void onAppPause(bool paused) override;

 private:
  // A level is being played: no page over it, not paused.
  bool inPlay() const;
};

inline engine::Ref<UIManager> UIManager::obj;
