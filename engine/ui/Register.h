// Makes the UI components known to scene files by name.
#pragma once

namespace engine::ui {

// Canvas, RectBox, Text, Image, Button, InputField, Viewport.
void registerUiClasses();

}  // namespace engine::ui
