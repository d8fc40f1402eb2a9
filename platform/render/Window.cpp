// SDL2 window + GLES 3.0 context creation, with fallbacks from multisampling to none and, on
// X11, from GLX to EGL.
#include "platform/render/Window.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#include <link.h>
#endif

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include "engine/log/Log.h"

namespace platform {
namespace {

std::string sdlError() {
  const char* e = SDL_GetError();
  return e && *e ? e : "unknown SDL error";
}

void setContextAttributes(int samples) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}

// Mesa unloads its driver when the last display closes while its globals still hold memory
// (which leak checkers then report), and the next window reloads megabytes of driver code.
// Once a context exists the driver is loaded: pin it for the life of the process.
void keepGlDriverLoaded() {
#if defined(__linux__) && !defined(__ANDROID__)
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        static constexpr const char* kPinned[] = {"_dri.so", "libgallium", "libEGL_mesa",
                                                  "libGLX_mesa"};
        const char* name = info->dlpi_name;
        for (const char* part : kPinned) {
          if (name && std::strstr(name, part)) {
            dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            break;
          }
        }
        return 0;
      },
      nullptr);
#endif
}

// A browser names only itself as the renderer; the device under it, when the page may know it
// (a software one costs pixels very differently), comes from the debug renderer extension.
std::string rendererName() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::string name = renderer ? renderer : "?";
#if defined(__EMSCRIPTEN__)
  // wasm32: a pointer fits the int an EM_ASM block answers.
  // clang-format off
  auto* device = reinterpret_cast<char*>(static_cast<std::intptr_t>(EM_ASM_INT({
    var gl = typeof GLctx != "undefined" ? GLctx : null;
    var info = gl && gl.getExtension("WEBGL_debug_renderer_info");
    var text = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : "";
    return text ? allocateUTF8(String(text)) : 0;
  })));
  // clang-format on
  if (device) {
    name += " (" + std::string(device) + ")";
    std::free(device);
  }
#endif
  return name;
}

}  // namespace

std::unique_ptr<Window> Window::create(const WindowOptions& options, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
    if (error) *error = why;
    return nullptr;
  };
  std::unique_ptr<Window> w(new Window());

  // On X11 a software renderer's frame reaches the server through shared memory under GLX but
  // is sent down the socket under EGL, a few milliseconds of every frame. GLX still gives an
  // ES 3 context, so the game's GL is the same as on phones and in browsers. An environment
  // setting of the same hint wins over this default, which lets the two be compared.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
  if (!options.videoDriver.empty() && SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, options.videoDriver.c_str());
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return fail("cannot start video (" + sdlError() +
                "); is there a display? --headless runs without one");
  }
  w->video_.held = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  w->driver_ = driver ? driver : "";

  int width = options.width > 0 ? options.width : 1280;
  int height = options.height > 0 ? options.height : 720;
  Uint32 flags = SDL_WINDOW_OPENGL | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;

  std::string lastError;
  auto open = [&](int samples) {
    setContextAttributes(samples);
    w->window_.reset(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, width, height, flags));
    if (!w->window_) {
      lastError = "cannot open a window: " + sdlError();
      return false;
    }
    w->context_.reset(SDL_GL_CreateContext(w->window_.get()));
    if (w->context_) {
      w->samples_ = samples;
      return true;
    }
    lastError = "cannot create an OpenGL ES 3.0 context: " + sdlError();
    w->window_.reset();
    return false;
  };
  auto openAnySamples = [&] {
    for (int samples : {options.msaaSamples, 0}) {
      if (samples < 0) continue;
      if (open(samples)) return true;
      if (samples == 0) break;
    }
    return false;
  };
  bool opened = openAnySamples();
  // An X server without GLX (or a driver without it) may still offer EGL.
  if (!opened && w->driver_ == "x11" &&
      !SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE)) {
    engine::log::info("no GLX window (" + lastError + "); trying EGL");
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_FORCE_EGL, "1", SDL_HINT_OVERRIDE);
    // SDL settles its GL loader when video starts, so the new choice needs a fresh start.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      w->video_.held = false;
      return fail("cannot restart video for EGL (" + sdlError() + ")");
    }
    opened = openAnySamples();
  }
  if (!opened) return fail(lastError + " (--headless runs without a GPU)");

  if (SDL_GL_MakeCurrent(w->window_.get(), w->context_.get()) != 0) {
    return fail("cannot make the GL context current: " + sdlError());
  }
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version || major < 3) {
    return fail(std::string("the GL context is not OpenGL ES 3 (got ") +
                (version ? version : "nothing") + ")");
  }
  keepGlDriverLoaded();
  w->glDescription_ = std::string(version) + " on " + rendererName();

  if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync) {
    engine::log::info("vsync is not available here; frames are paced by the game loop only");
  }
  std::string path = w->driver_;
  if (path == "x11")
    path += SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE) ? ", EGL" : ", GLX";
  engine::log::info("window " + std::to_string(width) + "x" + std::to_string(height) + " (" + path +
                    "), " + w->glDescription_ +
                    (w->samples_ > 0 ? ", " + std::to_string(w->samples_) + "x MSAA" : ""));
  return w;
}

Window::~Window() = default;

Window::VideoLease::~VideoLease() {
  if (!held) return;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // Only SDL_Quit closes SDL's D-Bus connection; do it when nothing else uses SDL any more.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void Window::WindowDeleter::operator()(SDL_Window* window) const {
  SDL_DestroyWindow(window);
}

void Window::ContextDeleter::operator()(void* context) const {
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

glm::ivec2 Window::size() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_.get(), &w, &h);
  return {w, h};
}

glm::ivec2 Window::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_.get(), &w, &h);
  return {w, h};
}

glm::vec2 Window::toPixels(glm::vec2 windowPoint) const {
  glm::vec2 win = size();
  glm::vec2 px = drawableSize();
  glm::vec2 scale = win.x > 0 && win.y > 0 ? px / win : glm::vec2(1.0f);
  return {windowPoint.x * scale.x, px.y - windowPoint.y * scale.y};
}

void Window::present() {
  SDL_GL_SwapWindow(window_.get());
}

void Window::makeCurrent() {
  SDL_GL_MakeCurrent(window_.get(), context_.get());
}

}  // namespace platform
