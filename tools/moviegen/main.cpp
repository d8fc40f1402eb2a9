// moviegen: renders every movie of the game offscreen with our own renderer and encodes it
// with the ffmpeg command line into the folder given (the build's generated/movies).
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "engine/log/Log.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "tools/moviegen/Encoder.h"
#include "tools/moviegen/Scenes.h"

namespace fs = std::filesystem;

namespace {

bool make(const moviegen::MovieRecipe& recipe, const fs::path& dir, std::string* error) {
  platform::WindowOptions wo;
  wo.width = recipe.width;
  wo.height = recipe.height;
  wo.hidden = true;
  wo.vsync = false;
  wo.highDpi = false;
  wo.msaaSamples = 4;
  wo.videoDriver = "offscreen";
  auto window = platform::Window::create(wo, error);
  if (!window) return false;
  auto renderer = platform::Renderer::create(*window, {}, error);
  if (!renderer) return false;

  moviegen::Encoder encoder;
  if (!encoder.start(dir / recipe.file, {recipe.width, recipe.height, recipe.fps, 400}, error))
    return false;
  engine::render::MeshLibrary meshes;
  const int frames = int(recipe.seconds * recipe.fps + 0.5);
  for (int i = 0; i < frames; ++i) {
    renderer->draw(recipe.frame(double(i) / recipe.fps, meshes), meshes);
    if (!encoder.write(renderer->readPixels(), error)) return false;
  }
  return encoder.finish(error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: moviegen OUTPUT_DIR\n";
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a dead ffmpeg shows as a failed write, not a dead tool
  engine::log::setConsoleLevel(engine::log::Level::Warning);
  const fs::path dir = argv[1];
  std::error_code ec;
  fs::create_directories(dir, ec);
  for (const auto& recipe : moviegen::catalogue()) {
    std::string error;
    if (!make(recipe, dir, &error)) {
      std::cerr << "moviegen: " << recipe.file << ": " << error << "\n";
      return 1;
    }
  }
  return 0;
}
