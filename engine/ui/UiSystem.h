// The per-world UI: screen size and canvas scale, layout, pointer clicks and keyboard focus,
// hit testing, and the frame's list of 2D draws.
#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/World.h"
#include "engine/input/Pointer.h"
#include "engine/render/FrameData.h"
#include "engine/render/Picture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectBox.h"
#include "engine/ui/Skin.h"

namespace engine::ui {

class Clickable;
class InputField;
class Viewport;

inline constexpr float kReferenceWidth = 1280.0f;
inline constexpr float kReferenceHeight = 720.0f;

// What a tap at a point reaches: the topmost element that takes taps there (`object`), and the
// interactable button or field it belongs to (`target`, null when the element only covers).
struct Hit {
  SceneObject* object = nullptr;
  Clickable* target = nullptr;
};

// Clicks are handled in beginFrame, right after the world's Pointer has settled the frame's
// input and before any component's first-frame or every-frame call: a click is a press and a
// release over the same interactable element, and its calls run once, in the frame whose
// pointer shows the release. Hit tests see the rectangles as they were drawn at the end of the
// previous frame, so what the player saw is what is tapped. A press that lands on anything that
// takes taps marks the pointer taken for that whole press; the pointer still shows it, so pages
// that close on any tap keep working, while the bow and the map ask taken() and leave it be.
class UiSystem : public System {
 public:
  explicit UiSystem(World& world);

  // ---- screen ----
  // The window or surface size in pixels; canvases and anchored boxes follow at once. The
  // pointer is told too; a size given to the pointer alone reaches the UI next frame.
  void setScreenSize(glm::vec2 pixels);
  glm::vec2 screenSize() const { return screen_; }
  // Screen pixels per reference pixel (the screen's height over 720).
  float scale() const { return screen_.y / kReferenceHeight; }
  // The canvas in reference pixels: 720 high, as wide as the screen's shape makes it.
  glm::vec2 canvasSize() const { return {screen_.x / scale(), kReferenceHeight}; }

  // ---- keyboard (routed to the focused field; ignored when none is) ----
  void typeText(std::string_view utf8);
  void backspace();
  void enter();
  InputField* focused() const;
  void focus(InputField* field);
  // Drops focus if that field holds it (even while it is being disabled).
  void unfocus(const InputField& field);
  // True while a field wants typing: the app shows the on-screen keyboard then.
  bool wantsTextInput() const { return focused() != nullptr; }

  // ---- queries ----
  Hit hitTest(glm::vec2 pixels);
  // The interactable buttons and fields a tap at their centre would reach (none hidden under
  // a covering page), in draw order, with their screen rectangles, as this frame's beginFrame
  // laid them out: what keyboard and gamepad focus may land on.
  struct Reachable {
    Clickable* target = nullptr;
    PixelRect rect;
    std::size_t drawIndex = 0;
  };
  void reachable(std::vector<Reachable>& out);
  // What a click on `target` does, for a button chosen by keyboard or gamepad.
  void activate(Clickable& target);
  // Where an object covers the screen, in pixels; zero size when it is not under a canvas.
  PixelRect screenRect(const SceneObject& object) const;

  // ---- drawing ----
  // Appends this frame's UI draws in draw order (canvas sort order, then tree order), in the
  // renderer's canvas coordinates. Call after World::step.
  void appendDraws(std::vector<render::UiDraw>& out) { appendDraws(out, out.size()); }
  // The same written over out from index `from` on, reusing the entries already there (their
  // texts keep their storage), and out cut to what was written.
  void appendDraws(std::vector<render::UiDraw>& out, std::size_t from);
  // Turns sprite names into pictures; results (misses too) are kept per name.
  void setSpriteLoader(std::function<PicturePtr(const std::string&)> loader);
  // The skin styled images draw with. Until one is set, the first styled image loads
  // ui/skin.json from FLETCH_CONTENT_DIR.
  void setSkin(std::shared_ptr<const Skin> skin);
  // How much a pressed button shrinks (about its pivot) while the pointer is down on it.
  static constexpr float kPressedScale = 0.94f;

  void beginFrame(World& world) override;

  // Canvases sign in while they are enabled in an active object.
  void addCanvas(Canvas& canvas);
  void removeCanvas(const Canvas& canvas);
  // Viewports sign in once awake, enabled or not: what lies below them is theirs alone.
  void addViewport(Viewport& viewport);
  void removeViewport(const Viewport& viewport);
  const std::vector<Ref<Viewport>>& viewports() const { return viewports_; }
  // The viewports the last appendDraws placed, in draw order: a UiView's `view` indexes this.
  const std::vector<Viewport*>& drawnViewports() const { return drawnViewports_; }

 private:
  struct Node {
    SceneObject* object;
    PixelRect rect;
    float scale;  // the element's own scale (tweens, pulses), for font sizes
  };
  // The enabled canvases in draw order, into canvasOrder_ (kept, like its keys, from frame to
  // frame so that an unchanged page costs no allocation).
  const std::vector<Canvas*>& canvasesInOrder();
  // Every active object under a canvas, in draw order, placing anchored boxes on the way; into
  // a buffer the caller keeps.
  void walk(std::vector<Node>& out);
  void visit(SceneObject& o, const BoxShape& parentShape, const glm::mat4& parentWorld, bool isRoot,
             std::vector<Node>& out);
  void relayout();
  Hit hitIn(const std::vector<Node>& nodes, glm::vec2 p) const;
  PicturePtr spriteFor(const std::string& name);
  const Style* styleFor(const std::string& name);

  World& world_;
  glm::vec2 screen_{kReferenceWidth, kReferenceHeight};
  Pointer& pointer_;
  Ref<Clickable> pressed_;
  bool pressedOver_ = false;  // the pointer is still on the pressed element
  Ref<InputField> focused_;
  std::function<PicturePtr(const std::string&)> spriteLoader_;
  std::unordered_map<std::string, PicturePtr> sprites_;
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Ref<Viewport>> viewports_;
  std::vector<Viewport*> drawnViewports_;
  std::shared_ptr<const Skin> skin_;
  bool skinTried_ = false;
  std::unordered_map<std::string, bool> warnedStyles_;
  bool drawing_ = false;  // the walk is for drawing: pressed buttons show shrunk
  struct CanvasEntry {
    Canvas* canvas = nullptr;
    std::vector<std::size_t> key;  // sibling indexes from the root: tree order
  };
  std::vector<CanvasEntry> canvasEntries_;
  std::vector<Canvas*> canvasOrder_;
  std::vector<Node> frameNodes_, drawNodes_, layoutNodes_;
};

}  // namespace engine::ui
