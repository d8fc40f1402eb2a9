// The game window and its OpenGL ES 3.0 context, over SDL2. With SDL_VIDEODRIVER=offscreen
// (or WindowOptions::videoDriver) the same code draws into an EGL pbuffer with no display.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

struct SDL_Window;

namespace platform {

struct WindowOptions {
  std::string title = "Fletch";
  int width = 1280;
  int height = 720;
  bool resizable = true;
  bool highDpi = true;
  bool vsync = true;
  bool hidden = false;
  // Multisampling of the window itself. The game leaves it off and smooths the 3D view in its
  // own target (see Quality), which it can size and choose once the renderer is known.
  int msaaSamples = 0;
  // The quality level this platform measured best ("fastest".."high"); empty: by renderer.
  std::string autoQuality;
  std::string videoDriver;  // "offscreen" for tests and screenshots; empty: SDL's own choice
};

class Window {
 public:
  // Null with a one-line reason in `error` when no window or no GLES 3 context can be had.
  static std::unique_ptr<Window> create(const WindowOptions& options, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // For the app's event loop (window ids, fullscreen, title).
  SDL_Window* sdlWindow() const { return window_.get(); }

  // Window coordinates, as SDL reports pointer events in.
  glm::ivec2 size() const;
  // GPU pixels; larger than size() on high-DPI screens. Read fresh, so resizes need no call.
  glm::ivec2 drawableSize() const;
  // A pointer position from an SDL event to drawable pixels with the origin at the bottom-left.
  glm::vec2 toPixels(glm::vec2 windowPoint) const;

  // Shows the frame just drawn (and waits for vsync when it is on).
  void present();
  void makeCurrent();

  int samples() const { return samples_; }
  const std::string& videoDriver() const { return driver_; }
  const std::string& glDescription() const { return glDescription_; }  // "OpenGL ES 3.2 Mesa..."

 private:
  Window() = default;

  // SDL's video subsystem is reference counted; each window holds one count.
  struct VideoLease {
    bool held = false;
    VideoLease() = default;
    VideoLease(const VideoLease&) = delete;
    VideoLease& operator=(const VideoLease&) = delete;
    ~VideoLease();
  };
  struct WindowDeleter {
    void operator()(SDL_Window* window) const;
  };
  struct ContextDeleter {
    void operator()(void* context) const;
  };

  // Declared in the order they must be torn down last to first.
  VideoLease video_;
  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  std::unique_ptr<void, ContextDeleter> context_;
  int samples_ = 0;
  std::string driver_;
  std::string glDescription_;
};

}  // namespace platform
