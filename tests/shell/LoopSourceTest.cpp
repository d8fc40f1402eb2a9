// The looping effect source: a pause is remembered so the next play carries on with the old
// clip, and stop and resume clear it.
#include <gtest/gtest.h>

#include "shell/LoopSoundManager.h"
#include "tests/shell/SoundRig.h"

using shell_test::clipOf;
using shell_test::SoundRig;

TEST(LoopSource, PauseIsRememberedUntilTheNextPlay) {
  SoundRig rig;
  LoopSoundManager* loop = LoopSoundManager::Instance(rig.world);
  EXPECT_EQ(loop->object().name(), "LoopSoundManager");
  EXPECT_FALSE(rig.world.keptOnLoad(loop->object()));
  EXPECT_TRUE(loop->source().loop());

  loop->Pause();  // nothing playing: not remembered
  EXPECT_FALSE(loop->isPauseCalled);

  loop->Playclip(clipOf("engine", 0.5));
  rig.step(40);  // wraps past its end: it loops
  EXPECT_TRUE(loop->source().isPlaying());
  loop->Pause();
  EXPECT_TRUE(loop->isPauseCalled);
  EXPECT_FALSE(loop->source().isPlaying());
  rig.step(10);

  // The argument is ignored: the paused clip carries on from where it was.
  loop->Playclip(clipOf("other", 0.5));
  EXPECT_FALSE(loop->isPauseCalled);
  EXPECT_EQ(loop->source().clip().name, "engine");
  EXPECT_NEAR(loop->source().time(), 40.0 / 60 - 0.5, 1e-4);  // one pass done, then 10 frames

  loop->Playclip(clipOf("other", 0.5));
  EXPECT_EQ(loop->source().clip().name, "other");
  EXPECT_EQ(loop->source().time(), 0.0);

  loop->Playclip(nullptr);  // an empty clip leaves it stopped
  EXPECT_FALSE(loop->source().isPlaying());

  loop->Playclip(clipOf("engine", 0.5));
  loop->Pause();
  loop->Stop();
  EXPECT_FALSE(loop->isPauseCalled);
  loop->Resume();
  EXPECT_TRUE(loop->source().isPlaying());

  loop->SetVolume(40.0f);
  EXPECT_FLOAT_EQ(loop->source().volume(), 0.4f);
}
