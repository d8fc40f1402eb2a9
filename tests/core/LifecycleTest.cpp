// Lifecycle order: wake/enable inside activation, first frame before the first every-frame
// call, enabling during the every-frame pass waits a frame, destruction at the end of the frame.
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "tests/core/Recorder.h"
#include "tests/harness/Frame.h"

using namespace engine;

namespace {
using testing_support::kFrame;

// Opens another page when it is updated while "pressed" is set, then closes itself: the page
// it opens must not see the same press in the same frame.
class PageCloser : public Component {
 public:
  // The test must fill this before the first press, because update() follows it without a check.
  Ref<SceneObject> next;
  bool* pressed = nullptr;
  int sawPress = 0;

 protected:
  void update() override {
    if (!*pressed) return;
    ++sawPress;
    // The other page goes active while the frame's update pass is still running and *pressed is
    // still true. If that page were updated in the same pass, it would count the press as well and
    // switch straight back.
    next->setActive(true);
    object().setActive(false);
  }
};
}  // namespace

TEST(Lifecycle, ActivationWakesSubtreeInsideTheCall) {
  World w;
  Journal j;
  SceneObject* root = w.createObject("Root");
  root->setActive(false);
  SceneObject* child = w.createObject("Child", root);
  // Switched off in its own right, so activating the root must leave it silent. Its recorder never
  // appears in the journal.
  SceneObject* hidden = w.createObject("Hidden", root);
  hidden->setActive(false);
  addRecorder(*root, j, "root");
  addRecorder(*child, j, "child");
  addRecorder(*hidden, j, "hidden");
  EXPECT_TRUE(j.lines.empty());

  root->setActive(true);
  // Each object gets wake and then enable before its child gets either, and both have happened by
  // the time setActive returns.
  EXPECT_EQ(j.joined(), "root:wake root:enable child:wake child:enable");
  j.lines.clear();

  w.step(kFrame);
  // The starts of all woken objects come before the first update, not start and update object by
  // object.
  EXPECT_EQ(j.joined(), "root:start child:start root:update child:update");
  j.lines.clear();

  root->setActive(false);
  EXPECT_EQ(j.joined(), "root:disable child:disable");
}

TEST(Lifecycle, CreatedMidFrameStartsBeforeItsFirstUpdateNextFrame) {
  World w;
  Journal j;
  SceneObject* spawner = w.createObject("Spawner");
  struct Spawn : Component {
    Journal* j;
    bool done = false;
    void update() override {
      if (done) return;
      done = true;
      addRecorder(*world().createObject("New"), *j, "new");
    }
  };
  // The journal pointer has no default, so it must be set before the first step runs update().
  spawner->addComponent<Spawn>()->j = &j;
  w.step(kFrame);
  // Wake and enable ran inside the spawner's update. Start and update are missing because the new
  // object joined when this frame's pass was already under way.
  EXPECT_EQ(j.joined(), "new:wake new:enable");
  j.lines.clear();
  w.step(kFrame);
  EXPECT_EQ(j.joined(), "new:start new:update");
}

TEST(Lifecycle, OnePressIsNotSeenByThePageThatOpens) {
  World w;
  bool pressed = false;
  SceneObject* board = w.createObject("Board");
  SceneObject* help = w.createObject("Help");
  auto* boardCloser = board->addComponent<PageCloser>();
  auto* helpCloser = help->addComponent<PageCloser>();
  boardCloser->pressed = helpCloser->pressed = &pressed;
  helpCloser->next = board;
  boardCloser->next = help;
  // Both pages get their first frame without a press, so the board is later a page reopened, not
  // one that has yet to start.
  w.step(kFrame);           // both started
  board->setActive(false);  // the help page is showing; the board waits behind it
  w.step(kFrame);

  pressed = true;
  // pressed stays true for the whole step. Help counts it, opens the board and closes itself, and
  // the board must still be at 0 when the step ends.
  w.step(kFrame);
  EXPECT_EQ(helpCloser->sawPress, 1);
  EXPECT_EQ(boardCloser->sawPress, 0) << "the board saw the press that opened it";
  EXPECT_TRUE(board->activeSelf());
  EXPECT_FALSE(help->activeSelf());

  pressed = false;
  // A frame with the button up lets the reopened board run without a press, so the next count of 1
  // can only come from the second press.
  w.step(kFrame);
  pressed = true;
  w.step(kFrame);
  EXPECT_EQ(boardCloser->sawPress, 1);
}

TEST(Lifecycle, DestructionWaitsForTheEndOfTheFrameAndTakesChildren) {
  World w;
  Journal j;
  SceneObject* root = w.createObject("Root");
  SceneObject* child = w.createObject("Child", root);
  addRecorder(*root, j, "root");
  addRecorder(*child, j, "child");
  w.step(kFrame);
  // The refs are taken while both objects live. They turn false once their object is gone, which a
  // raw pointer could not show.
  Ref<SceneObject> rootRef(root), childRef(child);
  j.lines.clear();

  root->destroy();
  EXPECT_TRUE(rootRef) << "still there until the frame ends";
  w.step(kFrame);
  EXPECT_FALSE(rootRef);
  EXPECT_FALSE(childRef);
  // The doomed objects still get this frame's update. Then both are disabled before either is
  // destroyed, parent first each time.
  EXPECT_EQ(j.joined(),
            "root:update child:update root:disable child:disable root:destroy child:destroy");
  EXPECT_EQ(w.find("Root"), nullptr);
}

TEST(Lifecycle, ReparentingKeepsOrMovesTheWorldPose) {
  World w;
  SceneObject* a = w.createObject("A");
  a->transform().setPosition({10, 0, 0});
  a->transform().setLocalScale({2, 2, 2});
  SceneObject* b = w.createObject("B");
  b->transform().setPosition({1, 2, 3});

  // With true the world pose stays and the local one is worked out again: x is (1 - 10) / 2 =
  // -4.5, and a world scale of 1 under a parent scale of 2 is kept.
  b->setParent(a, true);
  EXPECT_NEAR(b->transform().position().x, 1, 1e-5);
  EXPECT_NEAR(b->transform().localPosition().x, -4.5, 1e-5);
  EXPECT_NEAR(b->transform().lossyScale().x, 1, 1e-5);

  // With false the local values stay and the world pose moves. Detaching therefore leaves local x
  // at -4.5, and attaching again gives 10 + 2 * -4.5 = 1.
  b->setParent(nullptr, false);
  b->setParent(a, false);
  EXPECT_NEAR(b->transform().position().x, 10 + 2 * -4.5, 1e-4);
  EXPECT_EQ(b->path(), "/A/B");
  EXPECT_EQ(w.find("/A/B"), b);
  EXPECT_EQ(a->find("B/.."), a);

  log::Capture cap;
  log::setConsole(log::Console::Off);
  // b is already a child of a, so this would close a loop in the tree. The call is refused with an
  // error and a stays a root. The capture has to exist before the call to see that error.
  a->setParent(b);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_TRUE(cap.contains(log::Level::Error, "descendant"));
}

TEST(Lifecycle, ReparentingUnderAnInactiveParentDisables) {
  World w;
  Journal j;
  SceneObject* off = w.createObject("Off");
  off->setActive(false);
  SceneObject* item = w.createObject("Item");
  addRecorder(*item, j, "item");
  // Drops the wake and enable logged when the recorder was added, so only the effects of
  // reparenting remain.
  j.lines.clear();
  item->setParent(off);
  EXPECT_EQ(j.joined(), "item:disable");
  // The item's own active flag was never changed, so leaving the inactive parent enables it again.
  // There is no second wake.
  item->setParent(nullptr);
  EXPECT_EQ(j.joined(), "item:disable item:enable");
}
