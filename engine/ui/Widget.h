// Helpers shared by the widget components.
#pragma once

#include <string_view>

namespace engine {
class Component;
}

namespace engine::ui {

// Logs a warning when a widget wakes outside any canvas: it would never draw or take a tap.
void warnIfNoCanvas(const Component& widget, std::string_view kind);

}  // namespace engine::ui
