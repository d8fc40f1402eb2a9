// Filling the records pages from the per-level keys.
#include "progression/RecordsPage.h"

#include <string>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/Image.h"
#include "progression/LevelRecords.h"
#include "shell/SoundSwitch.h"

namespace records = level_records;

namespace {

// Fills the medal and score pages: a grid of level cells for each world, a totals line and a note
// about the locked city. Open reads the records afresh, reuses the cells it made before and then
// starts the opening animation; Close starts the closing one and leaves the hiding to a delayed
// hidePage. One class serves both pages, with shows choosing the visible parts. Parts are looked
// up by child name, and a missing one is skipped.
void show(engine::SceneObject& cell, const char* part, bool on) {
  if (engine::SceneObject* o = cell.find(part)) o->setActive(on);
}

void setText(engine::SceneObject& cell, const char* part, const std::string& value) {
  if (engine::SceneObject* o = cell.find(part))
    if (auto* t = o->getComponent<engine::ui::Text>()) t->text = value;
}

}  // namespace

void RecordsPage::describe(engine::ClassBuilder& c) {
  PopupPage::describe(c);
  c.field("shows", &RecordsPage::shows);
  c.field("cell", &RecordsPage::cell);
  c.field("forestGrid", &RecordsPage::forestGrid);
  c.field("cityGrid", &RecordsPage::cityGrid);
  c.field("total", &RecordsPage::total);
  c.field("cityNote", &RecordsPage::cityNote);
  c.field("columns", &RecordsPage::columns);
  c.field("pitch", &RecordsPage::pitch);
  c.method("Open", &RecordsPage::Open);
  c.method("Close", &RecordsPage::Close);
  c.method("hidePage", &RecordsPage::hidePage);
}

void RecordsPage::awake() {
  object().setActive(false);
}

void RecordsPage::Open() {
  shell::menuClick(world());
  // A Close shortly before may still have hidePage pending, which would hide the page just opened.
  cancelInvoke("hidePage");
  object().setActive(true);
  // One tally runs through both worlds, so the totals line covers forest and city together.
  Tally tally;
  fillWorld(1, forestGrid.get(), tally);
  fillWorld(2, cityGrid.get(), tally);
  if (total) {
    using records::Medal;
    auto count = [&](Medal m) { return std::to_string(tally.medals[static_cast<std::size_t>(m)]); };
    total->text = shows == Shows::Scores
                      ? "Total  " + std::to_string(tally.bests)
                      : "Gold " + count(Medal::Gold) + "    Silver " + count(Medal::Silver) +
                            "    Bronze " + count(Medal::Bronze);
  }
  if (cityNote) cityNote->setActive(records::openLevels(2) == 0);
  openAnimation();
}

void RecordsPage::Close() {
  shell::menuClick(world());
  closeAnimation();
  // The object stays active until the closing animation has had its time; hiding it at once would
  // cut the motion off.
  invoke("hidePage", kCloseSeconds);
}

void RecordsPage::hidePage() {
  object().setActive(false);
}

void RecordsPage::fillWorld(int worldNo, engine::SceneObject* grid, Tally& tally) {
  if (!grid) return;
  const int count = records::levelCount(worldNo);
  const int open = records::openLevels(worldNo);
  // A column count of zero or less becomes 1, which keeps the division and remainder below
  // defined.
  const int perRow = columns > 0 ? columns : 1;
  for (int level = 1; level <= count; ++level) {
    const auto i = static_cast<std::size_t>(level - 1);
    // A cell is made only where the grid has no child at that index. The grid must therefore hold
    // nothing but cells, in level order.
    engine::SceneObject* c =
        i < grid->childCount() ? grid->child(i) : world().instantiate(cell, grid);
    if (!c) {
      engine::log::warning("RecordsPage: no cell template; the page stays empty");
      return;
    }
    // Rows are centred, the last one too, so a short row sits in the middle.
    const int row = (level - 1) / perRow, col = (level - 1) % perRow;
    // With 13 levels in 8 columns, the second row holds min(8, 13 - 8) = 5 cells, placed from -2
    // to 2 pitches; the full first row runs from -3.5 to 3.5.
    const int inRow = std::min(perRow, count - row * perRow);
    c->transform().setLocalPosition(
        {(static_cast<float>(col) - 0.5f * static_cast<float>(inRow - 1)) * pitch.x,
         -static_cast<float>(row) * pitch.y, 0.0f});
    c->setName("Level" + std::to_string(level));
    c->setActive(true);

    const bool locked = level > open;
    const records::Medal medal = records::medal(worldNo, level);
    const std::optional<int> best = records::best(worldNo, level);
    if (best) tally.bests += *best;
    // Levels without a medal are counted too, at index 0, so the enum value serves directly as the
    // index.
    ++tally.medals[static_cast<std::size_t>(medal)];
    setText(*c, "Number", std::to_string(level));
    const bool medals = shows == Shows::Medals;
    // Exactly one of the four parts below shows. A record wins over the lock, so a level that has
    // one displays it even beyond the open count; without a record it is the lock or the "None"
    // mark.
    const bool won = medals ? medal != records::Medal::None : best.has_value();
    show(*c, "Lock", locked && !won);
    show(*c, "Medal", medals && won);
    show(*c, "Score", !medals && won);
    show(*c, "None", !locked && !won);
    if (medals && won)
      if (engine::SceneObject* m = c->find("Medal"))
        if (auto* img = m->getComponent<engine::ui::Image>())
          img->style = std::string(records::medalStyle(medal));
    // On the scores page won means that best has a value, so the dereference is valid.
    if (!medals && won) setText(*c, "Score", std::to_string(*best));
  }
}
