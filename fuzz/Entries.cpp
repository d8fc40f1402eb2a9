// The readers under fuzzing, each driven the way the game drives it: a scene file is read,
// built and its templates made (as `fletch validate` does), a script expanded, a settings file
// read, a sound decoded, a picture decoded and a font loaded and baked.
#include "fuzz/Entries.h"

#include <string>
#include <vector>

#include "app/GameHost.h"
#include "engine/audio/AudioClip.h"
#include "engine/input/ScriptedPointer.h"
#include "engine/io/BoundedRead.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneFile.h"
#include "platform/net/ImageDecode.h"
#include "platform/render/Font.h"
#include "platform/settings/Settings.h"

namespace fuzzing {

namespace {
std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}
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

}  // namespace fuzzing
