// The SDL2_mixer backend on SDL's stand-in drivers: it plays on "dummy", its output reaches
// "disk" at the volume asked for, with no device at all the game goes on silently, and music
// whose file is cut while it plays ends with one warning.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "tests/audio/WavFiles.h"
#include "tests/harness/Frame.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class Env {
 public:
  void set(const char* name, const std::string& value) {
    // The old value is copied into a string before setenv runs, since the pointer from getenv may
    // not survive the change. A variable that was not set is kept as nullopt, so that it is
    // removed afterwards and not left empty.
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    setenv(name, value.c_str(), 1);
  }
  ~Env() {
    // Goes backwards so that a variable set twice ends at its first value: after setting a and
    // then b, the saved values are the original and a, and undoing them in reverse puts back a,
    // then the original.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::shared_ptr<const AudioClip> square(double seconds, int rate = 44100, int channels = 1) {
  // Rounds to whole frames: 0.1 s at 22050 Hz gives 2205. A frame holds one sample per channel, so
  // the length in seconds does not depend on the channel count.
  const auto frames = static_cast<std::size_t>(std::lround(seconds * rate));
  return std::make_shared<const AudioClip>("square", rate, channels,
                                           audio_test::squareWave(frames, channels));
}

// Steps the world on real time until the source falls quiet; false if it never does.
bool playsOut(World& w, AudioSource& s, double limitSeconds = 5.0) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto last = start;
  while (s.isPlaying()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto now = Clock::now();
    // Each step is given the time that really passed since the last one, not a nominal 2 ms,
    // because a sleep may run longer than asked. World time and the device's playback thus stay
    // close together.
    w.step(std::chrono::duration<float>(now - last).count());
    last = now;
    if (now - start > std::chrono::duration<double>(limitSeconds)) return false;
  }
  return true;
}

}  // namespace

TEST(AudioMixer, OpensOnTheDummyDriverAndPlays) {
  // Declared before the world, so it is destroyed after it: the driver setting stays in place
  // until the audio system has shut down.
  Env env;
  env.set("SDL_AUDIODRIVER", "dummy");
  log::Capture cap;
  World w;
  AudioSystem& audio = w.system<AudioSystem>();
  ASSERT_TRUE(audio.openDevice()) << cap.dump();
  EXPECT_FALSE(audio.silent());
  EXPECT_EQ(audio.backend().name(), "SDL2_mixer");

  auto* music = w.createObject("Music")->addComponent<AudioSource>();
  music->setClip(square(0.2));
  music->setLoop(true);
  music->play();
  for (int i = 0; i < 3; ++i) w.step(0.01f);
  music->pause();
  EXPECT_FALSE(music->isPlaying());
  const double pausedAt = music->time();
  // Three steps of 0.01 s give 0.03 s although hardly any real time has passed, so a source's time
  // follows the steps and not the device.
  EXPECT_NEAR(pausedAt, 0.03, 1e-4);

  auto* fx = w.createObject("Fx")->addComponent<AudioSource>();
  // More one-shots than the mixer starts with channels: it must grow, and leave the paused
  // music its channel.
  for (int i = 0; i < 40; ++i) fx->playOneShot(square(0.1, 22050, 2), 0.02f);
  // The 40 one-shots and the music: a paused voice still counts.
  EXPECT_EQ(audio.voiceCount(), 41u);
  EXPECT_TRUE(fx->isPlaying());
  audio.setListenerVolume(0.5f);
  ASSERT_TRUE(playsOut(w, *fx));

  music->play();
  EXPECT_TRUE(music->isPlaying());
  EXPECT_NEAR(music->time(), pausedAt, 1e-4) << "resumed where it was, not restarted";
  // Another 0.3 s on top of 0.03 s passes the end of the 0.2 s clip, so only a looping voice can
  // still be playing.
  for (int i = 0; i < 30; ++i) w.step(0.01f);
  EXPECT_TRUE(music->isPlaying()) << "the loop goes on past its length";
  music->stop();
  EXPECT_FALSE(music->isPlaying());
  EXPECT_FALSE(cap.contains(log::Level::Warning, "")) << cap.dump();
}

TEST(AudioMixer, NoDeviceMeansOneWarningAndSilentTiming) {
  Env env;
  env.set("SDL_AUDIODRIVER", "no-such-driver");
  log::Capture cap;
  World w;
  AudioSystem& audio = w.system<AudioSystem>();
  EXPECT_FALSE(audio.openDevice());
  // A second attempt fails too, but must not repeat the warning counted below.
  EXPECT_FALSE(audio.openDevice());
  EXPECT_TRUE(audio.silent());
  EXPECT_EQ(cap.count("without sound"), 1) << cap.dump();

  auto* s = w.createObject("Fx")->addComponent<AudioSource>();
  s->playOneShot(square(0.4));
  int frames = 0;
  // The bound of 100 keeps a voice that never ends from hanging the test.
  while (s->isPlaying() && frames < 100) {
    w.step(testing_support::kFrame);
    ++frames;
  }
  // 0.4 s at 60 frames a second is 24 frames, the same timing as with a working device.
  EXPECT_EQ(frames, 24);
}

TEST(AudioMixer, DiskDriverRecordsWhatWasPlayedAtItsVolume) {
  struct Case {
    const char* name;
    float volume;
    bool mute;
    float listener;
    int rate;
    int channels;
    int expectedPeak;  // of the recording; 0 means nothing audible at all
    int tolerance;
  };
  const Case cases[] = {
      {"full", 1, false, 1, 44100, 1, 20000, 200},
      {"halfVolume", 0.5f, false, 1, 44100, 1, 10000, 200},
      {"halfListener", 1, false, 0.5f, 44100, 1, 10000, 200},
      // Resampled and from stereo: still there, a little ringing allowed.
      {"stereo22k", 1, false, 1, 22050, 2, 20000, 6000},
      {"muted", 1, true, 1, 44100, 1, 0, 0},
      {"listenerOff", 1, false, 0, 44100, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    const auto file = dir.path() / "out.raw";
    Env env;
    env.set("SDL_AUDIODRIVER", "disk");
    env.set("SDL_DISKAUDIOFILE", file.string());
    // With no delay between its writes, the disk driver does not hold the output to real time.
    env.set("SDL_DISKAUDIODELAY", "0");
    {
      World w;
      AudioSystem& audio = w.system<AudioSystem>();
      ASSERT_TRUE(audio.openDevice());
      audio.setListenerVolume(c.listener);
      auto* s = w.createObject("Fx")->addComponent<AudioSource>();
      s->setVolume(c.volume);
      s->setMute(c.mute);
      s->setClip(square(0.1, c.rate, c.channels));
      s->play();
      ASSERT_TRUE(playsOut(w, *s));
    }  // the world closes the device, which finishes the file
    std::ifstream in(file, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Silence is recorded as zero samples, so the muted cases must produce data as well. Without
    // this check an empty file would pass them with a peak of 0.
    ASSERT_GT(raw.size(), 0u);
    int peak = 0;
    std::size_t loud = 0;
    // Reads the bytes as 16-bit samples, and the bound on i + 1 leaves out an odd last byte. The
    // copy through memcpy avoids reading the char buffer through a pointer of another type.
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
      std::int16_t v;
      std::memcpy(&v, raw.data() + i, 2);
      peak = std::max(peak, std::abs(static_cast<int>(v)));
      if (v != 0) ++loud;
    }
    // The peak scales with source volume times listener volume: 20000 * 0.5 gives 10000. The
    // silent cases have a tolerance of 0, so a single non-zero sample fails them.
    EXPECT_NEAR(peak, c.expectedPeak, c.tolerance);
    if (c.expectedPeak > 0) {
      // At 44100 Hz, 0.1 s is 4410 frames or 8820 stereo samples. Asking for 4000 rules out a mere
      // click that reaches the right peak.
      EXPECT_GT(loud, 4000u) << "about 0.1 s of stereo samples";
    }
  }
}

TEST(AudioMixer, MusicWhoseFileIsCutWhilePlayingWarnsOnceAndFallsSilent) {
  Env env;
  env.set("SDL_AUDIODRIVER", "dummy");
  testing_support::TempDir dir;
  const auto path = dir.path() / "Theme.wav";
  audio_test::writeClip(path, 2 * 22050, 22050);
  auto clip = loadWav(path, "Theme", 0);
  ASSERT_TRUE(clip && clip->streamed());
  log::Capture cap;
  World w;
  AudioSystem& audio = w.system<AudioSystem>();
  ASSERT_TRUE(audio.openDevice());
  auto* music = w.createObject("Music")->addComponent<AudioSource>();
  music->setClip(clip);
  music->setLoop(true);
  music->play();
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    w.step(0.01f);
  }
  ASSERT_TRUE(music->isPlaying());
  std::filesystem::resize_file(path, 100);
  ASSERT_TRUE(playsOut(w, *music)) << "the loop ends instead of waiting on the file";
  for (int i = 0; i < 3; ++i) w.step(0.01f);
  EXPECT_EQ(cap.count("cut short"), 1) << cap.dump();
  EXPECT_TRUE(cap.contains(log::Level::Warning, path.string())) << cap.dump();

  // Playing it again finds the file short of its header, and says so without a voice.
  cap.clear();
  music->play();
  EXPECT_FALSE(music->isPlaying());
  EXPECT_TRUE(cap.contains(log::Level::Warning, "truncated")) << cap.dump();
}
