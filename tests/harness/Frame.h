// The frame step every test steps its worlds by: the game's own fixed headless frame.
#pragma once

namespace testing_support {

inline constexpr float kFrame = 1.0f / 60.0f;

}  // namespace testing_support
