// The menu's Awards and Scores pages: every level of both worlds with the best medal won on it,
// or with its best score and the total, read from the store each time the page opens.
#pragma once

#include <array>
#include <glm/vec2.hpp>

#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "shell/PopupPage.h"

class RecordsPage : public shell::PopupPage {
 public:
  enum class Shows { Medals, Scores };

  Shows shows = Shows::Medals;
  // One level's cell, with the children "Number", "Medal", "Lock", "Score" and "None".
  engine::Template cell;
  engine::Ref<engine::SceneObject> forestGrid, cityGrid;  // cells are laid out from their centre
  // Under the levels: the sum of the best scores, or how many of each medal were won.
  engine::Ref<engine::ui::Text> total;
  engine::Ref<engine::SceneObject> cityNote;  // shown while the city is locked
  int columns = 8;
  glm::vec2 pitch{110.0f, 100.0f};

  void Open();
  void Close();
  void hidePage();

  static void describe(engine::ClassBuilder& c);

 protected:
  void awake() override;

 private:
  struct Tally {
    long long bests = 0;
    std::array<int, 4> medals{};  // by medal, none first
  };
  // Fills the cells of one world, making them the first time, and counts what they show.
  void fillWorld(int world, engine::SceneObject* grid, Tally& tally);
};

constexpr auto enumNames(RecordsPage::Shows) {
  using S = RecordsPage::Shows;
  return std::to_array<engine::EnumName<S>>({{S::Medals, "medals"}, {S::Scores, "scores"}});
}
