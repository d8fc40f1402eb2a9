// The effect pool: first free member, growth only when all are busy, waits on scaled time,
// the mute and volume events, custom member templates, and numbered plays.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/SceneFile.h"
#include "shell/PlaySound.h"
#include "shell/SoundManager.h"
#include "tests/shell/SoundRig.h"

using shell_test::clipOf;
using shell_test::SoundRig;

namespace {

// Reads the busy flags in pool order, so one comparison checks which members are taken and also
// how many there are.
std::vector<bool> busy(const SoundManager& pool) {
  std::vector<bool> out;
  for (const auto& m : pool.AudioSources) out.push_back(m->isPlayingClip);
  return out;
}

}  // namespace

TEST(SoundPool, InstanceIsMadeOnceAndSurvivesLoads) {
  SoundRig rig;
  SoundManager* pool = SoundManager::Instance(rig.world);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->object().name(), "SoundManager");
  EXPECT_TRUE(rig.world.keptOnLoad(pool->object()));
  // Asking again hands back the same component, and until something is played the pool holds no
  // members.
  EXPECT_EQ(SoundManager::Instance(rig.world), pool);
  EXPECT_TRUE(pool->AudioSources.empty());

  // One that a scene already holds is used rather than a second made.
  SoundRig other;
  // The object goes by another name, so the failed search for "SoundManager" below proves that no
  // second pool object was made. The first rig's world is still alive here, so the answer must
  // come from the world passed in.
  auto* placed = other.world.createObject("Placed")->addComponent<SoundManager>();
  EXPECT_EQ(SoundManager::Instance(other.world), placed);
  EXPECT_EQ(other.world.find("SoundManager"), nullptr);
}

TEST(SoundPool, SameFrameRequestsGrowThePoolAndOlderMembersAreReusedFirst) {
  SoundRig rig;
  SoundManager* pool = SoundManager::Instance(rig.world);
  auto quarter = clipOf("quarter", 0.25);  // 15 frames
  auto half = clipOf("half", 0.5);         // 30 frames

  // The longer clip goes first so that member 1 is still busy when member 2 comes free. No frame
  // passes between the two requests, so the second finds member 1 taken and the pool has to grow.
  pool->PlayAudioClip(half, 1.0f);
  pool->PlayAudioClip(quarter, 1.0f);
  ASSERT_EQ(pool->AudioSources.size(), 2u);
  EXPECT_EQ(busy(*pool), (std::vector<bool>{true, true}));
  EXPECT_EQ(pool->AudioSources[0]->object().name(), "AudioSource_1");
  EXPECT_EQ(pool->AudioSources[1]->object().name(), "AudioSource_2");
  EXPECT_EQ(pool->AudioSources[1]->object().parent(), &pool->object());

  // Fourteen frames are about 0.233 s, just short of the clip's 0.25 s. The single step after them
  // reaches it, which pins the release to one exact frame.
  rig.step(14);
  EXPECT_EQ(busy(*pool), (std::vector<bool>{true, true}));
  rig.step(1);  // the quarter-second clip's wait ends on frame 15
  EXPECT_EQ(busy(*pool), (std::vector<bool>{true, false}));
  EXPECT_FALSE(pool->AudioSources[1]->source()->isPlaying());

  // Member 1 is still busy, so member 2 takes it; nothing new is made.
  pool->PlayAudioClip(quarter, 1.0f);
  EXPECT_EQ(pool->AudioSources.size(), 2u);
  EXPECT_EQ(busy(*pool), (std::vector<bool>{true, true}));

  rig.step(15);  // both free now (member 1 at frame 30, member 2 at 30)
  EXPECT_EQ(busy(*pool), (std::vector<bool>{false, false}));
  // With both free the search takes the first in order, not the one used last.
  pool->PlayAudioClip(quarter, 1.0f);
  EXPECT_EQ(busy(*pool), (std::vector<bool>{true, false}));
  EXPECT_EQ(pool->AudioSources.size(), 2u);
}

TEST(SoundPool, AnEmptyClipTakesNoMember) {
  SoundRig rig;
  SoundManager* pool = SoundManager::Instance(rig.world);
  // Even the first request makes no member when it has no clip. Growing before checking the clip
  // would leave an idle one here.
  pool->PlayAudioClip(nullptr, 1.0f);
  EXPECT_TRUE(pool->AudioSources.empty());
}

TEST(SoundPool, PausedGameKeepsTheMemberBusyUntilScaledTimeHasPassed) {
  SoundRig rig;
  SoundManager* pool = SoundManager::Instance(rig.world);
  pool->PlayAudioClip(clipOf("quarter", 0.25), 1.0f);
  rig.step(5);
  rig.world.setTimeScale(0.0f);
  // These 120 frames are eight times the clip's length, so a wait on unscaled time would have
  // freed the member long before this.
  rig.step(120);
  EXPECT_TRUE(pool->AudioSources[0]->isPlayingClip);
  // A second effect during the pause cannot have member 1.
  pool->PlayAudioClip(clipOf("other", 0.25), 1.0f);
  EXPECT_EQ(pool->AudioSources.size(), 2u);
  rig.world.setTimeScale(1.0f);
  // Fourteen scaled frames have now run, 5 before the pause and 9 after, one short of the end.
  rig.step(9);
  EXPECT_TRUE(pool->AudioSources[0]->isPlayingClip);
  rig.step(1);  // 5 + 10 scaled frames = the clip's 15
  EXPECT_FALSE(pool->AudioSources[0]->isPlayingClip);
}

TEST(SoundPool, MemberTakesTheRequestedVolumeAndTheMuteOfThePool) {
  SoundRig rig;
  SoundManager* pool = SoundManager::Instance(rig.world);
  pool->PlayAudioClip(clipOf("horn", 0.25), 0.2f);
  // This points at the member's audio source, not at a slot of the pool's list, so it is still
  // good after the second play makes the list grow.
  engine::AudioSource* first = pool->AudioSources[0]->source();
  EXPECT_FLOAT_EQ(first->volume(), 0.2f);
  EXPECT_FALSE(first->mute());

  pool->IsMute(true);
  EXPECT_TRUE(pool->IsMute());
  EXPECT_TRUE(first->mute());
  pool->PlayAudioClip(clipOf("b", 0.25), 1.0f);  // a new member starts muted, at full volume
  engine::AudioSource* second = pool->AudioSources[1]->source();
  EXPECT_TRUE(second->mute());
  EXPECT_FLOAT_EQ(second->volume(), 1.0f);

  // The event replaces the volume each play asked for: 50 becomes 0.5 on both the member started
  // at 0.2 and the one started at 1.0.
  pool->SetVolume(50.0f);  // a percentage, handed on as 0..1
  EXPECT_FLOAT_EQ(first->volume(), 0.5f);
  EXPECT_FLOAT_EQ(second->volume(), 0.5f);

  // A disabled member has left both events.
  pool->AudioSources[1]->object().setActive(false);
  // Only the first member hears these two calls. The second keeps what it had when it was
  // disabled, 0.5 and muted.
  pool->SetVolume(30.0f);
  pool->IsMute(false);
  EXPECT_FLOAT_EQ(first->volume(), 0.3f);
  EXPECT_FALSE(first->mute());
  EXPECT_FLOAT_EQ(second->volume(), 0.5f);
  EXPECT_TRUE(second->mute());
  // Being active again puts the member back in step with the pool: after the repeated unmute it
  // must no longer be muted, although the pool's own setting was already off.
  pool->AudioSources[1]->object().setActive(true);
  pool->IsMute(false);
  EXPECT_FALSE(second->mute());
}

TEST(SoundPool, CustomTemplateStaysForLaterMembers) {
  SoundRig rig;
  std::vector<engine::LoadError> errors;
  auto doc = engine::SceneDocument::parse(R"({ "templates": { "Speaker": { "name": "Speaker",
      "tag": "speaker", "components": [ { "type": "AudioSource", "volume": 0.3 } ] } } })",
                                          "speaker.json", errors);
  ASSERT_TRUE(errors.empty());
  engine::Template speaker = engine::templateOf(doc, "Speaker");
  SoundManager* pool = SoundManager::Instance(rig.world);

  // Only this call names the template. The next one does not, yet its member must carry the
  // "speaker" tag too, which shows that the pool remembers the template.
  pool->PlayAudioClip(speaker, clipOf("a", 0.25));
  pool->PlayAudioClip(clipOf("b", 0.25), 1.0f);
  ASSERT_EQ(pool->AudioSources.size(), 2u);
  for (const auto& m : pool->AudioSources) {
    EXPECT_EQ(m->object().tag(), "speaker");
    EXPECT_EQ(m->object().parent(), &pool->object());
    // The template brings its own AudioSource, so the pool has to use that one. Adding another
    // would make this count 2.
    EXPECT_EQ(m->object().getComponents<engine::AudioSource>().size(), 1u);
  }
  // The pool's numbering replaces the template's own name, "Speaker".
  EXPECT_EQ(pool->AudioSources[1]->object().name(), "AudioSource_2");
}

TEST(SoundPool, NumberedPlaysUseClipsAndSkipANumberItDoesNotHave) {
  SoundRig rig;
  SoundManager* pool = SoundManager::Instance(rig.world);
  // Numbers are zero-based positions in this list, so 0 and 1 are valid, 2 is the first past the
  // end and -1 lies below it.
  pool->Clips = {engine::AudioClipRef(clipOf("zero", 0.25)),
                 engine::AudioClipRef(clipOf("one", 0.25))};
  pool->PlayAudioClip(1);
  ASSERT_EQ(pool->AudioSources.size(), 1u);
  EXPECT_TRUE(pool->AudioSources[0]->source()->isPlaying());

  for (int bad : {2, -1}) {
    // Cleared on each round, or the warning for 2 would also satisfy the check for -1.
    rig.log.clear();
    pool->PlayAudioClip(bad);
    // Member 1 is still playing because no frame has passed, so a bad number that did start a clip
    // would show up as a second member.
    EXPECT_EQ(pool->AudioSources.size(), 1u);
    EXPECT_TRUE(rig.log.contains(engine::log::Level::Warning, "no clip number")) << bad;
  }
}
