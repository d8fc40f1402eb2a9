// One entry per reader of outside data, shared by the fuzz targets and by the test that
// replays every input a fuzzer ever crashed on: each takes any bytes and must simply return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzzing {

// Once per process: the class tables the scene files name.
void setUp();

void sceneFile(const std::uint8_t* data, std::size_t size);
void pointerScript(const std::uint8_t* data, std::size_t size);
void settingsFile(const std::uint8_t* data, std::size_t size);
void wavFile(const std::uint8_t* data, std::size_t size);
void imageFile(const std::uint8_t* data, std::size_t size);
void fontFile(const std::uint8_t* data, std::size_t size);
void titleData(const std::uint8_t* data, std::size_t size);
void pushData(const std::uint8_t* data, std::size_t size);
void skinFile(const std::uint8_t* data, std::size_t size);
void movieFile(const std::uint8_t* data, std::size_t size);
void trustFiles(const std::uint8_t* data, std::size_t size);

struct Entry {
  std::string_view name;  // the fuzz target's and the regression folder's name
  void (*run)(const std::uint8_t*, std::size_t);
};
inline constexpr Entry kEntries[] = {
    {"scene", sceneFile}, {"script", pointerScript}, {"settings", settingsFile}, {"wav", wavFile},
    {"image", imageFile}, {"font", fontFile},        {"title", titleData},       {"push", pushData},
    {"skin", skinFile},   {"movie", movieFile},      {"trust", trustFiles},
};

}  // namespace fuzzing
