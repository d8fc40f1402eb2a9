// An offscreen window and renderer for tests that check what the UI draws (header only: the
// tests that use it link the renderer themselves).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/ui/UiSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

namespace testing_support {

class OffscreenUi {
 public:
  // Check ok() and skip the test when false: some machines have no GL at all.
  OffscreenUi(int width, int height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::WindowOptions wo;
    wo.width = width;
    wo.height = height;
    wo.vsync = false;
    wo.msaaSamples = 0;
    window_ = platform::Window::create(wo, &error);
    if (window_) renderer_ = platform::Renderer::create(*window_, {}, &error);
  }
  bool ok() const { return renderer_ != nullptr; }
  // False when the machine has no GL context at all, as opposed to a renderer that failed.
  bool hasWindow() const { return window_ != nullptr; }
  platform::Renderer& renderer() { return *renderer_; }

  // Draws the UI of a world whose screen size was set to this window's, and reads it back.
  engine::Picture draw(engine::ui::UiSystem& ui) {
    engine::render::FrameData frame;
    ui.appendDraws(frame.ui);
    renderer_->draw(frame, meshes_);
    return renderer_->readPixels();
  }

  std::string error;

 private:
  std::unique_ptr<platform::Window> window_;
  std::unique_ptr<platform::Renderer> renderer_;
  engine::render::MeshLibrary meshes_;
};

}  // namespace testing_support
