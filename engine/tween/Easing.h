// Easing curves by name: each maps progress 0..1 to an eased fraction (0 -> 0, 1 -> 1; some
// overshoot in between). Game code and scene data refer to them by their names.
#pragma once

#include <string_view>
#include <vector>

namespace engine::tween {

using EaseFn = float (*)(float);

// The curve used when none is named, and for names nobody knows.
float outExpo(float t);
inline constexpr std::string_view kDefaultEase = "out-expo";

struct NamedEase {
  std::string_view name;
  EaseFn fn;
};

// Every curve the game may name, in one table.
const std::vector<NamedEase>& easings();

// The curve of that name; an unknown name logs a warning and gives the default curve.
EaseFn easeByName(std::string_view name);
// The same lookup without the warning; null when the name is unknown.
EaseFn findEase(std::string_view name);

}  // namespace engine::tween
