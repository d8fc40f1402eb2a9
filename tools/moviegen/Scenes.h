// The movies the build makes, each a function from time to a frame: the intro's title scene and
// the desktop ad networks' sample adverts. Plain data in, a FrameData out; no state kept.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/render/FrameData.h"
#include "engine/render/MeshLibrary.h"

namespace moviegen {

using FrameBuilder =
    std::function<engine::render::FrameData(double seconds, engine::render::MeshLibrary&)>;

struct MovieRecipe {
  std::string file;  // under the movies folder
  int width = 0;
  int height = 0;
  int fps = 0;
  double seconds = 0;
  FrameBuilder frame;
};

// Every movie of the game, in the order they are made.
std::vector<MovieRecipe> catalogue();

}  // namespace moviegen
