// Stored switches: what each key's absent, on, off and odd values read as, what a first read
// stores, and the mute that reaches the music source, the loop source and every pool member.
#include <gtest/gtest.h>

#include <optional>

#include "engine/prefs/Prefs.h"
#include "shell/BGSoundManager.h"
#include "shell/LoopSoundManager.h"
#include "shell/SETTINGUTILS.h"
#include "shell/SoundManager.h"
#include "tests/shell/SoundRig.h"

using shell_test::clipOf;
using shell_test::SoundRig;

namespace {

struct Stored {
  std::optional<int> before;  // nothing stored when empty
  bool on;
  int after;  // what the key holds afterwards
};
// "mkey" and "skey": absent is on and stores 1; only 1 is on.
const Stored kMusicOrSound[] = {
    {std::nullopt, true, 1}, {1, true, 1}, {0, false, 0}, {7, false, 7}};

void storeIf(std::string_view key, std::optional<int> v) {
  if (v) engine::prefs().setInt(key, *v);
}

}  // namespace

TEST(StoredSwitches, MusicKeyMutesOnlyTheMusic) {
  for (const Stored& c : kMusicOrSound) {
    SCOPED_TRACE(c.before ? std::to_string(*c.before) : "absent");
    SoundRig rig;
    storeIf("mkey", c.before);
    SETTINGUTILS::sound = true;
    SETTINGUTILS::GetSaved_MusicStatus(rig.world);
    EXPECT_EQ(SETTINGUTILS::music, c.on);
    EXPECT_EQ(engine::prefs().findInt("mkey"), c.after);
    EXPECT_EQ(BGSoundManager::Instance(rig.world)->IsMute(), !c.on);
    EXPECT_FALSE(SoundManager::Instance(rig.world)->IsMute());
    EXPECT_FALSE(LoopSoundManager::Instance(rig.world)->IsMute());
  }
}

TEST(StoredSwitches, SoundKeyMutesTheLoopSourceAndEveryPoolMember) {
  for (const Stored& c : kMusicOrSound) {
    SCOPED_TRACE(c.before ? std::to_string(*c.before) : "absent");
    SoundRig rig;
    SoundManager* pool = SoundManager::Instance(rig.world);
    pool->PlayAudioClip(clipOf("a", 0.25), 1.0f);  // a member that exists before the switch
    storeIf("skey", c.before);
    SETTINGUTILS::music = true;
    SETTINGUTILS::GetSaved_SoundStatus(rig.world);
    EXPECT_EQ(SETTINGUTILS::sound, c.on);
    EXPECT_EQ(engine::prefs().findInt("skey"), c.after);
    EXPECT_EQ(pool->IsMute(), !c.on);
    EXPECT_EQ(pool->AudioSources[0]->source()->mute(), !c.on);
    EXPECT_EQ(LoopSoundManager::Instance(rig.world)->IsMute(), !c.on);
    EXPECT_FALSE(BGSoundManager::Instance(rig.world)->IsMute());
  }
}

TEST(StoredSwitches, SavingWritesOneOrZero) {
  SoundRig rig;
  SETTINGUTILS::music = false;
  SETTINGUTILS::sound = true;
  SETTINGUTILS::saveMusicKey(rig.world);
  SETTINGUTILS::saveSoundKey(rig.world);
  EXPECT_EQ(engine::prefs().findInt("mkey"), 0);
  EXPECT_EQ(engine::prefs().findInt("skey"), 1);
  EXPECT_TRUE(BGSoundManager::Instance(rig.world)->IsMute());

  SETTINGUTILS::Hint = false;
  SETTINGUTILS::Notification = true;
  SETTINGUTILS::saveHintKey();
  SETTINGUTILS::saveNotifytKey();
  EXPECT_EQ(engine::prefs().findInt("Hintkey"), 0);
  EXPECT_EQ(engine::prefs().findInt("NotifKey"), 1);
}

TEST(StoredSwitches, HintAndNotificationAreOnUnlessStoredOtherwiseAndReadsStoreNothing) {
  // "Hintkey" and "NotifKey": absent or 1 is on.
  const Stored cases[] = {{std::nullopt, true, 0}, {1, true, 1}, {0, false, 0}, {5, false, 5}};
  for (const Stored& c : cases) {
    SCOPED_TRACE(c.before ? std::to_string(*c.before) : "absent");
    SoundRig rig;
    storeIf("Hintkey", c.before);
    storeIf("NotifKey", c.before);
    SETTINGUTILS::GetSaved_HintStatus();
    EXPECT_EQ(SETTINGUTILS::Hint, c.on);
    EXPECT_EQ(SETTINGUTILS::GetSaved_Notificationtatus(), c.on);
    EXPECT_EQ(SETTINGUTILS::Notification, c.on);
    EXPECT_EQ(engine::prefs().hasKey("Hintkey"), c.before.has_value());
    EXPECT_EQ(engine::prefs().hasKey("NotifKey"), c.before.has_value());
  }
}
