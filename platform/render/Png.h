// Writing images as PNG files (screenshots, test artefacts).
#pragma once

#include <string>

#include "engine/render/Picture.h"

namespace platform {

// False with the reason in `error` for an invalid image or an unwritable path.
bool writePng(const engine::Picture& image, const std::string& path, std::string* error);

}  // namespace platform
