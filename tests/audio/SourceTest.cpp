// Sources on the silent backend: voices last exactly their clip's length on real frame time,
// loops go on, and stop, pause, mute, volume, the listener and the app pause act as they should.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/SilentBackend.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "tests/harness/Frame.h"

using namespace engine;

namespace {

using testing_support::kFrame;

// A clip of a given length in mono: 0.4 s at 44100 Hz is 17640 frames. The samples are all 1000,
// as these tests look at timing and gains and not at the waveform.
std::shared_ptr<const AudioClip> clipOf(double seconds, int rate = 44100) {
  const auto frames = static_cast<std::size_t>(std::lround(seconds * rate));
  return std::make_shared<const AudioClip>("test", rate, 1,
                                           std::vector<std::int16_t>(frames, 1000));
}

// A fresh world with one source. The members initialise each other from top to bottom, so their
// order has to stay: the audio system and the object come from the world, and the source from the
// object.
struct Rig {
  World world;
  AudioSystem& audio = world.system<AudioSystem>();
  SceneObject* object = world.createObject("Speaker");
  AudioSource* source = object->addComponent<AudioSource>();
  // No test here opens a device, so the silent backend is in use. With any other backend the cast
  // to a reference throws std::bad_cast, which fails the test.
  SilentBackend& silent() { return dynamic_cast<SilentBackend&>(audio.backend()); }
  // Steps until the source stops, up to a limit; returns the frames it took.
  int framesUntilQuiet(float dt, int limit = 10000) {
    int n = 0;
    // The limit ends the wait for a source that never stops, such as a looping one. A source that
    // is not playing gives 0.
    while (source->isPlaying() && n < limit) {
      world.step(dt);
      ++n;
    }
    return n;
  }
};

}  // namespace

TEST(AudioSilent, OneShotLastsExactlyItsClip) {
  struct Case {
    double seconds;
    int rate;
    float dt;
    // Length divided by dt, rounded up to a whole step: 0.4 * 60 is 24, while 0.1 * 15 is 1.5 and
    // takes 2. The match is exact, so rounding errors that cost one more step would show.
    int frames;
    float timeScale;
  };
  const Case cases[] = {
      {0.4, 44100, kFrame, 24, 1},
      {0.4, 22050, 1.0f / 30, 12, 1},
      {0.25, 44100, kFrame, 15, 1},
      {0.1, 22050, 1.0f / 15, 2, 1},
      {1.0, 8000, 0.1f, 10, 1},
      // Sound runs on real time: time scale 0 (the pause page) does not hold it.
      {0.4, 44100, kFrame, 24, 0},
      {0.4, 44100, kFrame, 24, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << "s at " << c.rate << " Hz, dt " << c.dt
                                    << ", scale " << c.timeScale);
    Rig r;
    r.world.setTimeScale(c.timeScale);
    r.source->playOneShot(clipOf(c.seconds, c.rate));
    EXPECT_TRUE(r.source->isPlaying());
    EXPECT_EQ(r.framesUntilQuiet(c.dt), c.frames);
    // A finished voice is removed, not just marked as ended.
    EXPECT_EQ(r.audio.voiceCount(), 0u);
  }
}

TEST(AudioSilent, LoopKeepsPlayingAndItsTimeWraps) {
  Rig r;
  r.source->setClip(clipOf(0.5));
  r.source->setLoop(true);
  r.source->play();
  for (int i = 0; i < 45; ++i) r.world.step(kFrame);  // 0.75 s
  EXPECT_TRUE(r.source->isPlaying());
  // 0.75 s into a 0.5 s clip is 0.25 s into the second pass.
  EXPECT_NEAR(r.source->time(), 0.25, 1e-4);
  for (int i = 0; i < 600; ++i) r.world.step(kFrame);
  EXPECT_TRUE(r.source->isPlaying());
}

TEST(AudioSilent, PlayRestartsStopEndsPauseHolds) {
  Rig r;
  r.source->setClip(clipOf(1.0));
  r.source->play();
  for (int i = 0; i < 30; ++i) r.world.step(kFrame);
  EXPECT_NEAR(r.source->time(), 0.5, 1e-4);

  r.source->pause();
  EXPECT_FALSE(r.source->isPlaying());
  EXPECT_TRUE(r.source->isPaused());
  // 120 frames are 2 s, twice the clip's length, so a voice that ran on while paused would have
  // ended by now.
  for (int i = 0; i < 120; ++i) r.world.step(kFrame);
  EXPECT_NEAR(r.source->time(), 0.5, 1e-4) << "a paused voice does not move";

  r.source->play();  // after pause: carries on
  EXPECT_TRUE(r.source->isPlaying());
  EXPECT_NEAR(r.source->time(), 0.5, 1e-4);
  for (int i = 0; i < 12; ++i) r.world.step(kFrame);
  EXPECT_NEAR(r.source->time(), 0.7, 1e-4);

  r.source->play();  // while playing: from the start
  EXPECT_NEAR(r.source->time(), 0.0, 1e-9);
  // All 60 frames of the 1 s clip are left after the restart. Had play carried on from 0.7 s, 18
  // would have been enough.
  EXPECT_EQ(r.framesUntilQuiet(kFrame), 60);

  r.source->play();
  r.world.step(kFrame);
  r.source->stop();
  EXPECT_FALSE(r.source->isPlaying());
  // A stopped source has no voice to ask, and its time reads exactly 0.
  EXPECT_EQ(r.source->time(), 0.0);
  EXPECT_EQ(r.audio.voiceCount(), 0u);
}

TEST(AudioSilent, OneShotsOverlapWithoutTouchingTheSourceClip) {
  Rig r;
  auto own = clipOf(2.0);
  r.source->setClip(own);
  r.source->playOneShot(clipOf(0.2));
  r.source->playOneShot(clipOf(0.5));
  EXPECT_EQ(r.source->clip().clip, own);
  // 0.5 s is 30 frames. One-shots played one after the other would take 42, and a second one
  // replaced by the first would take 12.
  EXPECT_EQ(r.framesUntilQuiet(kFrame), 30) << "playing until the longest one-shot ends";
  EXPECT_EQ(r.source->time(), 0.0) << "one-shots are not the source's own clip";

  r.source->play();
  r.source->playOneShot(clipOf(0.2));
  r.source->stop();
  EXPECT_EQ(r.audio.voiceCount(), 0u) << "stop ends the one-shots too";
}

TEST(AudioSilent, MuteAndVolumeChangeLoudnessNotTime) {
  Rig r;
  r.source->setVolume(0.8f);
  r.source->setClip(clipOf(0.4));
  r.source->play();
  r.source->playOneShot(clipOf(0.4), 0.5f);
  auto gains = [&] {
    std::vector<float> g;
    // Asks for voices by number: in a fresh rig play gets 1 and the one-shot after it 2, so the
    // order of the two calls above matters.
    for (std::uint64_t v = 1; v <= 2; ++v) g.push_back(r.silent().gain(v));
    return g;
  };
  // The one-shot's own scale multiplies the source's volume, 0.8 * 0.5 = 0.4. Exact comparison
  // works because halving a float loses no digits.
  EXPECT_EQ(gains(), (std::vector<float>{0.8f, 0.4f}));
  r.source->setMute(true);
  EXPECT_EQ(gains(), (std::vector<float>{0.0f, 0.0f}));
  EXPECT_TRUE(r.source->isPlaying()) << "muted is still playing";
  // A volume set while muted makes no sound but is kept: unmuting brings 0.5, and 0.5 * 0.5 = 0.25
  // for the one-shot.
  r.source->setVolume(0.5f);
  r.source->setMute(false);
  EXPECT_EQ(gains(), (std::vector<float>{0.5f, 0.25f}));
  r.source->setMute(true);
  // No step has run so far, so the full 0.4 s is still to come.
  EXPECT_EQ(r.framesUntilQuiet(kFrame), 24) << "mute keeps time";
}

TEST(AudioSilent, ListenerVolumeZeroSilencesButKeepsTime) {
  Rig r;
  r.audio.setListenerVolume(0);
  EXPECT_EQ(r.silent().listenerVolume(), 0.0f);
  r.source->playOneShot(clipOf(0.4));
  EXPECT_EQ(r.framesUntilQuiet(kFrame), 24);
  r.audio.setListenerVolume(1);
  EXPECT_EQ(r.silent().listenerVolume(), 1.0f);
  r.audio.setListenerVolume(7);
  // Values above 1 are limited to 1.
  EXPECT_EQ(r.audio.listenerVolume(), 1.0f);
}

TEST(AudioSilent, AppPauseHoldsEveryVoiceAndKeepsOwnPauses) {
  Rig r;
  SceneObject* other = r.world.createObject("Other");
  AudioSource* paused = other->addComponent<AudioSource>();
  paused->setClip(clipOf(1.0));
  paused->play();
  // Paused by the source itself before any step, so its time must still be exactly 0 at the end.
  paused->pause();
  r.source->setClip(clipOf(1.0));
  r.source->play();
  for (int i = 0; i < 6; ++i) r.world.step(kFrame);

  r.world.setAppPaused(true);
  EXPECT_TRUE(r.audio.appPaused());
  // Ten seconds of frames, ten times the clip's length, must not move the 0.1 s already played.
  for (int i = 0; i < 600; ++i) r.world.step(kFrame);
  EXPECT_NEAR(r.source->time(), 0.1, 1e-4);
  r.world.setAppPaused(false);
  for (int i = 0; i < 6; ++i) r.world.step(kFrame);
  EXPECT_NEAR(r.source->time(), 0.2, 1e-4);
  EXPECT_FALSE(paused->isPlaying()) << "coming back does not undo the source's own pause";
  EXPECT_EQ(paused->time(), 0.0);
}

TEST(AudioSilent, DeactivatingOrDestroyingTheObjectSilencesIt) {
  Rig r;
  r.source->setClip(clipOf(5.0));
  r.source->setLoop(true);
  r.source->play();
  r.object->setActive(false);
  EXPECT_FALSE(r.source->isPlaying());
  // Deactivating gives the voice up altogether; a paused one would still be counted.
  EXPECT_EQ(r.audio.voiceCount(), 0u);

  log::Capture cap;
  r.source->play();
  EXPECT_FALSE(r.source->isPlaying());
  // Playing on an inactive object is refused with a warning that names the object.
  EXPECT_TRUE(cap.contains(log::Level::Warning, "Speaker")) << cap.dump();

  r.object->setActive(true);
  r.source->play();
  r.object->destroy();
  // Gives the destruction a frame to take effect before the voices are counted. From here on only
  // the audio system is asked, not the source.
  r.world.step(kFrame);
  EXPECT_EQ(r.audio.voiceCount(), 0u);
}

TEST(AudioSilent, PlayOnAwakeStartsWhenEnabled) {
  World world;
  SceneObject* o = world.createObject("Music");
  // Inactive before the source is added, so that the clip and the flag are in place when
  // activation starts it.
  o->setActive(false);
  auto* s = o->addComponent<AudioSource>();
  s->setClip(clipOf(1.0));
  s->setPlayOnAwake(true);
  EXPECT_FALSE(s->isPlaying());
  o->setActive(true);
  EXPECT_TRUE(s->isPlaying());
}

TEST(AudioSilent, NoClipOrAMissingOnePlaysNothing) {
  Rig r;
  // Without search folders the named clip cannot be found, whatever the machine has on disk.
  r.audio.clips().setSearchDirs({});
  log::Capture cap;
  r.source->play();
  r.source->playOneShot(nullptr);
  r.source->setClip(AudioClipRef("sounds/Missing.wav"));
  r.source->play();
  // Trying again stays silent in the log too: one warning for the name, not one per call.
  r.source->play();
  EXPECT_FALSE(r.source->isPlaying());
  EXPECT_EQ(cap.count("sounds/Missing.wav"), 1) << cap.dump();
}

TEST(AudioSilent, ChangingTheClipStopsTheOldOne) {
  Rig r;
  r.source->setClip(clipOf(1.0));
  r.source->play();
  r.source->setClip(clipOf(0.5));
  EXPECT_FALSE(r.source->isPlaying());
  r.source->play();
  // 30 frames belong to the new 0.5 s clip; the old one would take 60.
  EXPECT_EQ(r.framesUntilQuiet(kFrame), 30);
}
