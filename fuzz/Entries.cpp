// The readers under fuzzing, each driven the way the game drives it: a scene file is read,
// built and its templates made (as `fletch validate` does), a script expanded, a settings file
// read, a sound decoded, a picture decoded, a font loaded and baked, and a push server's poll
// answer read and each notification in it received and opened by the game's handlers; a skin
// read, a movie file opened and its frames decoded, and a CA file and a mail password file read
// as the game reads them.
#include "fuzz/Entries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/GameHost.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"
#include "engine/input/ScriptedPointer.h"
#include "engine/io/BoundedRead.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/Skin.h"
#include "platform/mail/MailPassword.h"
#include "platform/movie/MovieDecoder.h"
#include "platform/net/ImageDecode.h"
#include "platform/net/JsonAnswer.h"
#include "platform/net/TrustFile.h"
#include "platform/push/PollAnswer.h"
#include "platform/push/PushBase.h"
#include "platform/render/Font.h"
#include "platform/settings/Settings.h"
#include "services/PushManager.h"
#include "services/TitleData.h"

namespace fuzzing {

namespace {
std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The readers under test take a file name: one file per process, rewritten for each input.
std::filesystem::path asFile(const char* kind, const std::uint8_t* data, std::size_t size) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("fletch-fuzz-" + std::string(kind) + "-" + std::to_string(::getpid()));
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return file;
}

// Keeps what the title data sets, as the ad scheduler's flags would.
class Flags : public services::RemoteFlagTarget {
 public:
  std::string name() const override { return "fuzz"; }
  void setText(std::string_view field, std::string value) override {
    texts_[std::string(field)] = std::move(value);
  }
  std::string text(std::string_view field) const override {
    const auto it = texts_.find(std::string(field));
    return it == texts_.end() ? std::string() : it->second;
  }
  void setNumber(std::string_view, float) override {}
  void setInteger(std::string_view, int) override {}
  void restartCooldown(float) override {}
  void StartIntilizeAds() override {}

 private:
  std::map<std::string, std::string> texts_;
};

// A push service that only hands on what it is given, as the long-poll client does with what
// its poll brings.
class Deliverer : public platform::PushBase {
 public:
  void endInit() override {}
  void postNotification(nlohmann::json, AnswerCallback, AnswerCallback) override {}
  using PushBase::received;
};
}  // namespace

void setUp() {
  static const bool done = [] {
    engine::log::setConsole(engine::log::Console::Off);
    app::registerAllClasses();
    return true;
  }();
  (void)done;
}

void sceneFile(const std::uint8_t* data, std::size_t size) {
  setUp();
  // Includes resolve against the real content, so the shared templates are in reach.
  engine::validateSceneText(std::string(text(data, size)), "fuzz.json",
                            std::filesystem::path(FUZZ_CONTENT_DIR) / "scenes");
}

void pointerScript(const std::uint8_t* data, std::size_t size) {
  engine::io::JsonResult doc = engine::io::parseJson(text(data, size), false);
  if (doc.ok()) (void)engine::ScriptedPointer::fromJson(doc.value, "fuzz.json");
}

void settingsFile(const std::uint8_t* data, std::size_t size) {
  std::string error;
  (void)platform::Settings::parse(text(data, size), "fuzz.json", error);
}

void wavFile(const std::uint8_t* data, std::size_t size) {
  (void)engine::decodeWav(std::span(data, size), "fuzz");
  // As the game reads a sound from its file, held and streamed, and plays a moment of it.
  const auto file = asFile("wav", data, size);
  for (std::size_t streamAbove : {engine::kStreamAboveBytes, std::size_t{0}}) {
    auto clip = engine::loadWav(file, "fuzz", streamAbove);
    if (!clip || clip->frames() == 0) continue;
    engine::Mixer mixer(44100, 2);
    std::string problem;
    if (mixer.start(clip, true, 1, problem)) {
      std::int16_t out[2 * 512];
      mixer.mix(out, 512);
    }
  }
}

void imageFile(const std::uint8_t* data, std::size_t size) {
  platform::ImageLimits limits;
  limits.maxSide = 512;  // keeps each run quick; the limit itself is part of what is tested
  (void)platform::decodeImage(text(data, size), limits);
}

void fontFile(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto font = platform::text::Font::fromBytes(std::vector<unsigned char>(data, data + size),
                                              "fuzz.ttf", &error);
  if (font) (void)platform::text::GlyphAtlas::bake(*font, 8, &error);
}

void titleData(const std::uint8_t* data, std::size_t size) {
  // The backend's answer as the game reads it: a JSON object of texts, then the known keys.
  std::string why;
  const auto answer = platform::parseJsonAnswer(text(data, size), why);
  if (!answer || !answer->is_object()) return;
  services::TitleDataMap map;
  for (const auto& [key, value] : answer->items())
    if (value.is_string()) map.emplace(key, value.get<std::string>());
  Flags flags;
  (void)services::applyTitleData(map, flags);
}

void pushData(const std::uint8_t* data, std::size_t size) {
  setUp();  // the handlers log every notification: quiet, so the runs stay fast
  std::string why;
  auto answer = platform::readPollAnswer(text(data, size), why);
  if (!answer) return;
  Deliverer push;
  push.handleNotificationReceived(PushManager::HandleNotificationReceived);
  push.handleNotificationOpened(PushManager::HandleNotificationOpened);
  for (platform::PushNotification& n : answer->notifications) {
    const std::string id = n.id;
    std::vector<std::string> actions{""};
    for (const platform::PushButton& b : n.buttons) actions.push_back(b.id);
    push.received(std::move(n));
    // The notification itself, each of its buttons, and a button it does not have.
    for (const std::string& action : actions) push.openNotification(id, action);
    push.openNotification(id, "no-such-button");
  }
}

void skinFile(const std::uint8_t* data, std::size_t size) {
  setUp();  // every broken style is a warning: quiet, so the runs stay fast
  (void)engine::ui::Skin::parse(text(data, size), "fuzz.json");
}

void movieFile(const std::uint8_t* data, std::size_t size) {
  // Held for the whole run: loading FFmpeg's libraries for each input would be most of its time.
  static const auto ffmpeg = platform::movie::holdFfmpeg();
  const auto file = asFile("movie", data, size);
  platform::movie::DecodeLimits limits;
  limits.maxWidth = 64;  // keeps each run quick; the scaling is still done
  limits.maxHeight = 64;
  std::string error;
  if (auto decoder = platform::movie::MovieDecoder::open(file, limits, &error)) {
    platform::movie::MovieFrame frame;
    // Enough frames to pass the first block of a file; a long movie is cut off here.
    for (int i = 0; i < 30; ++i)
      if (decoder->next(frame, &error) != platform::movie::MovieDecoder::Step::Frame) break;
  }
  std::filesystem::remove(file);
}

void trustFiles(const std::uint8_t* data, std::size_t size) {
  const auto file = asFile("trust", data, size);
  std::string error;
  (void)platform::readTrustFile(file.string(), error);
  ::chmod(file.c_str(), 0600);
  ::unsetenv(platform::kSmtpPasswordVariable);
  auto password = platform::readMailPassword(file.string(), error);
  std::filesystem::remove(file);
}

}  // namespace fuzzing
