// The UI system: layout walk, pointer clicks, keyboard routing, hit tests and the draw list.
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <utility>

#include "engine/log/Log.h"
#include "engine/render/CanvasMapping.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Viewport.h"

namespace engine::ui {

namespace {

// Flattens the active canvases into lists of nodes (object, screen rectangle, scale) and answers
// clicks, hit tests and drawing from them. A walk places parents before children, so list order is
// paint order and hits are searched from the back. beginFrame walks first, then remembers a
// press's target and clicks it on release if it is still the one hit. Typed input goes to the one
// focused field. appendDraws walks again and fills the caller's draw list, reusing its slots.
struct AlignPair {
  render::TextAlign h;
  render::TextVAlign v;
};

// Indexed by the numeric value of TextAlignment, so the rows must keep that enum's order: Right is
// 5, which picks Right and Middle.
constexpr std::array<AlignPair, 9> kAlignPairs{{
    {render::TextAlign::Left, render::TextVAlign::Top},
    {render::TextAlign::Center, render::TextVAlign::Top},
    {render::TextAlign::Right, render::TextVAlign::Top},
    {render::TextAlign::Left, render::TextVAlign::Middle},
    {render::TextAlign::Center, render::TextVAlign::Middle},
    {render::TextAlign::Right, render::TextVAlign::Middle},
    {render::TextAlign::Left, render::TextVAlign::Bottom},
    {render::TextAlign::Center, render::TextVAlign::Bottom},
    {render::TextAlign::Right, render::TextVAlign::Bottom},
}};

// A clickable counts even when it is not interactable, so a greyed-out button still blocks what
// lies behind it.
bool takesTaps(const SceneObject& o) {
  for (std::size_t i = 0; i < o.componentCount(); ++i) {
    const Component* c = o.component(i);
    if (!c->enabled()) continue;
    if (dynamic_cast<const Clickable*>(c)) return true;
    if (auto* img = dynamic_cast<const Image*>(c); img && img->hitTarget) return true;
    if (auto* txt = dynamic_cast<const Text*>(c); txt && txt->hitTarget) return true;
  }
  return false;
}

// Does not look at `interactable`; callers do. hitIn needs to see a non-interactable one in order
// to stop there.
Clickable* enabledClickable(const SceneObject& o) {
  for (std::size_t i = 0; i < o.componentCount(); ++i)
    if (auto* c = dynamic_cast<Clickable*>(o.component(i)); c && c->enabled()) return c;
  return nullptr;
}

// Tweens with overshooting easings push a fill past its ends; NaN reads as empty.
float clampFill(float f) {
  // The test is written as f >= 0 because that is false for NaN; std::min alone would hand NaN on.
  // 1.2 gives 1, -0.1 gives 0.
  return f >= 0.0f ? std::min(f, 1.0f) : 0.0f;
}

}  // namespace

// The pointer is made first when it is missing, so its beginFrame runs before ours and a
// release is clicked in the frame it is seen, not the next.
UiSystem::UiSystem(World& world) : world_(world), pointer_(world.system<Pointer>()) {
  screen_ = pointer_.screenSize();
}

// ---------- screen ----------

void UiSystem::setScreenSize(glm::vec2 pixels) {
  // Negating the whole condition refuses NaN as well as zero and negative sizes.
  if (!(pixels.x > 0.0f && pixels.y > 0.0f)) {
    log::warning("UI: screen size " + std::to_string(pixels.x) + " x " + std::to_string(pixels.y) +
                 " ignored; it must be positive");
    return;
  }
  screen_ = pixels;
  // The pointer must learn the size too: beginFrame copies the pointer's size back, which would
  // otherwise undo this one.
  pointer_.setScreenSize(pixels);
  walk(layoutNodes_);
}

// ---------- pointer and clicks ----------

void UiSystem::beginFrame(World&) {
  if (pointer_.screenSize() != screen_) screen_ = pointer_.screenSize();
  // A click handler may walk the UI again (a hit test): the frame's walk keeps its own buffer.
  walk(frameNodes_);
  const std::vector<Node>& nodes = frameNodes_;
  const glm::vec2 at = pointer_.position();

  if (pointer_.down()) {
    const Hit hit = hitIn(nodes, at);
    // Assigned even when null, so a press on empty space forgets any earlier target.
    pressed_ = hit.target;
    // Any object that was hit takes the press, even one without a button, such as a panel image
    // with `hitTarget` set.
    if (hit.object) pointer_.take();
    // Pressing anywhere but the focused field ends typing into it.
    if (focused_ && focused_.get() != hit.target) focus(nullptr);
  }
  // Not an else of the press above, so a press and release reported in the same frame still make a
  // click.
  if (pointer_.up()) {
    Clickable* pressed = pressed_.get();
    // Cleared before clicked() runs, so a handler that uses the UI again finds no press still
    // pending.
    pressed_.reset();
    pressedOver_ = false;
    // Looked up again: a press that ends over another element, or after its own element went
    // away or was made non-interactable, is no click.
    if (pressed && hitIn(nodes, at).target == pressed) pressed->clicked(*this);
  } else if (pressed_) {
    // Tested again each frame: sliding off the element ends its pressed look, sliding back on
    // restores it.
    pressedOver_ = pointer_.held() && hitIn(nodes, at).target == pressed_.get();
  }
}

// Works on the list from the last beginFrame, so later changes are not seen. An element whose
// centre is covered by another is left out. The last value is the entry's index in `out`, counted
// in paint order.
void UiSystem::reachable(std::vector<Reachable>& out) {
  out.clear();
  for (const Node& node : frameNodes_) {
    Clickable* c = enabledClickable(*node.object);
    if (!c || !c->interactable || node.rect.width <= 0.0f || node.rect.height <= 0.0f) continue;
    const glm::vec2 centre{node.rect.x + node.rect.width * 0.5f,
                           node.rect.y + node.rect.height * 0.5f};
    if (hitIn(frameNodes_, centre).target == c) out.push_back({c, node.rect, out.size()});
  }
}

// Makes neither a hit test nor an `interactable` check; a target from reachable() passed both when
// it was listed.
void UiSystem::activate(Clickable& target) {
  target.clicked(*this);
}

// ---------- keyboard ----------

InputField* UiSystem::focused() const {
  // A field that is switched off gets no input but keeps its place in focused_, so typing resumes
  // if it comes back.
  InputField* f = focused_.get();
  return f && f->interactable && f->isActiveAndEnabled() ? f : nullptr;
}

void UiSystem::focus(InputField* field) {
  focused_ = field;
}

void UiSystem::unfocus(const InputField& field) {
  // Compared first, so a field that goes away cannot take the focus from another one.
  if (focused_.get() == &field) focused_.reset();
}

void UiSystem::typeText(std::string_view utf8) {
  if (InputField* f = focused()) f->insert(utf8);
}

void UiSystem::backspace() {
  if (InputField* f = focused()) f->backspace();
}

void UiSystem::enter() {
  if (InputField* f = focused()) f->enter();
}

// ---------- walking the canvases ----------

void UiSystem::addCanvas(Canvas& canvas) {
  std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
  canvases_.emplace_back(&canvas);
}

void UiSystem::removeCanvas(const Canvas& canvas) {
  std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c.get() == &canvas; });
}

void UiSystem::addViewport(Viewport& viewport) {
  // The viewport itself is erased too, so adding it twice leaves one entry, moved to the end.
  std::erase_if(viewports_, [&](const Ref<Viewport>& v) { return !v || v.get() == &viewport; });
  viewports_.emplace_back(&viewport);
}

void UiSystem::removeViewport(const Viewport& viewport) {
  std::erase_if(viewports_, [&](const Ref<Viewport>& v) { return !v || v.get() == &viewport; });
}

namespace {
// Sibling indexes from the root down: comparing them compares places in the tree.
void treeKey(const World& world, const SceneObject& o, std::vector<std::size_t>& key) {
  key.clear();
  const SceneObject* at = &o;
  for (; at->parent(); at = at->parent()) key.push_back(at->siblingIndex());
  std::size_t root = 0;
  while (root < world.rootCount() && world.root(root) != at) ++root;
  key.push_back(root);
  // Collected from the leaf up, hence the turn: the second child of the first root pushes 1, then
  // 0, and ends as {0, 1}. A parent's key is a prefix of its child's and so sorts before it.
  std::reverse(key.begin(), key.end());
}
}  // namespace

// Only enabled canvases of active objects are registered, so the level's 3D objects are never
// walked for UI.
const std::vector<Canvas*>& UiSystem::canvasesInOrder() {
  // Counts the live entries. Those past n are leftovers kept for their storage and must not be
  // sorted or read.
  std::size_t n = 0;
  for (const Ref<Canvas>& c : canvases_) {
    Canvas* canvas = c.get();
    if (!canvas) continue;
    if (n == canvasEntries_.size()) canvasEntries_.emplace_back();
    canvasEntries_[n].canvas = canvas;
    treeKey(world_, canvas->object(), canvasEntries_[n].key);
    ++n;
  }
  // Sorting swaps entries, and with them their keys' storage: nothing is allocated.
  std::sort(canvasEntries_.begin(), canvasEntries_.begin() + static_cast<std::ptrdiff_t>(n),
            [](const CanvasEntry& a, const CanvasEntry& b) {
              // A higher sortOrder comes later and so paints on top and is hit first; equal ones
              // follow their place in the tree.
              if (a.canvas->sortOrder != b.canvas->sortOrder)
                return a.canvas->sortOrder < b.canvas->sortOrder;
              return a.key < b.key;
            });
  canvasOrder_.clear();
  for (std::size_t i = 0; i < n; ++i) canvasOrder_.push_back(canvasEntries_[i].canvas);
  return canvasOrder_;
}

void UiSystem::walk(std::vector<Node>& out) {
  out.clear();
  for (Canvas* canvas : canvasesInOrder()) {
    // Fitted before visit reads the canvas's world matrix, on which the rectangles below it are
    // built.
    canvas->fit(screen_);
    visit(canvas->object(), {}, glm::mat4(1.0f), true, out);
  }
}

// A parent is finished before its children because they need its shape for their anchors and its
// matrix for their position.
void UiSystem::visit(SceneObject& o, const BoxShape& parentShape, const glm::mat4& parentWorld,
                     bool isRoot, std::vector<Node>& out) {
  BoxShape shape;
  glm::mat4 m;
  if (isRoot) {
    shape = {canvasSize(), glm::vec2(0.5f)};
    m = o.transform().worldMatrix();
  } else {
    if (RectBox* box = o.getComponent<RectBox>()) {
      // place() may move the transform, so it has to run before the local matrix is read below.
      box->place(parentShape);
      shape = box->shapeIn(parentShape);
    } else {
      shape = parentShape;
    }
    m = parentWorld * o.transform().localMatrix();
  }
  // Only the drawing shrinks a pressed button, so its tap area does not move under the finger.
  if (drawing_ && pressedOver_ && pressed_ && &pressed_->object() == &o)
    m = m * glm::scale(glm::mat4(1.0f), glm::vec3(kPressedScale, kPressedScale, 1.0f));
  // The length of the matrix's y column over the canvas scale is the element's own scale: on a
  // canvas scaled by 2, an element at half size has a column of length 1 and gets 0.5.
  out.push_back({&o, pixelRect(m, shape), glm::length(glm::vec3(m[1])) / scale()});
  // A viewport's children are its 3D scene, not UI.
  if (o.getComponent<Viewport>()) return;
  for (std::size_t i = 0; i < o.childCount(); ++i) {
    SceneObject& child = *o.child(i);
    // Inactive objects neither draw nor take taps; a canvas inside draws in its own turn.
    if (!child.activeSelf() || child.getComponent<Canvas>()) continue;
    // `m` carries the pressed shrink, so a button's label shrinks along with it.
    visit(child, shape, m, false, out);
  }
}

// ---------- hit testing ----------

Hit UiSystem::hitIn(const std::vector<Node>& nodes, glm::vec2 p) const {
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    if (!it->rect.contains(p) || !takesTaps(*it->object)) continue;
    Hit hit{it->object, nullptr};
    // The tap belongs to the nearest button or field at or above the element.
    for (SceneObject* o = it->object; o; o = o->parent()) {
      if (Clickable* c = enabledClickable(*o)) {
        // A non-interactable clickable ends the search without a target, so the tap does not pass
        // to a button further up.
        if (c->interactable) hit.target = c;
        break;
      }
      // Tested after the clickable, so one on the canvas object itself still counts, but the
      // search never leaves the canvas.
      if (o->getComponent<Canvas>()) break;
    }
    return hit;
  }
  return {};
}

Hit UiSystem::hitTest(glm::vec2 pixels) {
  // Walks afresh to see changes made since the frame began, into a buffer of its own because
  // beginFrame may be reading frameNodes_.
  walk(layoutNodes_);
  return hitIn(layoutNodes_, pixels);
}

PixelRect UiSystem::screenRect(const SceneObject& object) const {
  if (!object.getComponentInParent<Canvas>()) return {};
  return pixelRect(object.transform().worldMatrix(), shapeOf(object, canvasSize()));
}

// ---------- drawing ----------

void UiSystem::setSpriteLoader(std::function<PicturePtr(const std::string&)> loader) {
  spriteLoader_ = std::move(loader);
  // Forgets remembered failures as well, so the new loader is asked for every sprite again.
  sprites_.clear();
}

PicturePtr UiSystem::spriteFor(const std::string& name) {
  if (auto it = sprites_.find(name); it != sprites_.end()) return it->second;
  PicturePtr img;
  if (!spriteLoader_)
    log::warning("UI: no sprite loader is set; sprite \"" + name + "\" drawn as a plain colour");
  else if (!(img = spriteLoader_(name)))
    log::warning("UI: sprite \"" + name + "\" could not be loaded; drawn as a plain colour");
  // A null result is stored too, so a missing sprite is tried and warned about once, not at every
  // draw.
  sprites_.emplace(name, img);
  return img;
}

void UiSystem::setSkin(std::shared_ptr<const Skin> skin) {
  skin_ = std::move(skin);
  // Keeps styleFor from loading the default file over this choice, even when the skin set is null.
  skinTried_ = true;
  warnedStyles_.clear();
}

const Style* UiSystem::styleFor(const std::string& name) {
  if (!skinTried_) {
    // Set before loading, so a failed load is not repeated at every draw.
    skinTried_ = true;
    if (const char* dir = std::getenv("FLETCH_CONTENT_DIR"); dir && *dir)
      skin_ = Skin::load(std::filesystem::path(dir) / "ui" / "skin.json");
    else
      log::warning("UI: FLETCH_CONTENT_DIR is unset, so no skin is loaded");
  }
  const Style* style = skin_ ? skin_->find(name) : nullptr;
  if (!style && !warnedStyles_[name]) {
    warnedStyles_[name] = true;
    log::warning("UI: the skin has no style \"" + name + "\"; drawn as a plain colour");
  }
  return style;
}

namespace {
// The draw at out[used] made a T, reusing what is there: a text keeps its string's storage.
template <class T>
T& drawSlot(std::vector<render::UiDraw>& out, std::size_t& used) {
  if (used == out.size()) out.emplace_back(std::in_place_type<T>);
  render::UiDraw& slot = out[used++];
  if (T* kept = std::get_if<T>(&slot)) {
    if constexpr (std::is_same_v<T, render::UiText>) {
      // Assigning a fresh T would drop the string's buffer, so it is moved out, emptied and put
      // back.
      std::string text = std::move(kept->text);
      *kept = T{};
      text.clear();
      kept->text = std::move(text);
    } else {
      *kept = T{};
    }
    return *kept;
  }
  return slot.emplace<T>();
}
}  // namespace

// Entries before `from` are left as they are; a `from` past the end is cut to the current size.
void UiSystem::appendDraws(std::vector<render::UiDraw>& out, std::size_t from) {
  std::size_t used = std::min(from, out.size());
  const render::CanvasMapping mapping = render::CanvasMapping::forViewport(screen_);
  const InputField* typingInto = focused();
  const Text* caretText = typingInto ? typingInto->textView.get() : nullptr;
  // Shown for the first half of each second: on at 3.2, off at 3.7. Unscaled time keeps it
  // blinking whatever the game's time scale.
  const bool caretOn = std::fmod(world_.time().unscaledTime, 1.0) < 0.5;

  // Set for this walk only, so the lists used for hit tests keep the unshrunk rectangles.
  drawing_ = true;
  walk(drawNodes_);
  drawing_ = false;
  const std::vector<Node>& nodes = drawNodes_;
  drawnViewports_.clear();
  for (const Node& node : nodes) {
    if (node.rect.width <= 0.0f || node.rect.height <= 0.0f) continue;
    const glm::vec2 lo = mapping.toCanvas({node.rect.x, node.rect.y});
    const glm::vec2 hi =
        mapping.toCanvas({node.rect.x + node.rect.width, node.rect.y + node.rect.height});
    const render::Rect rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    const SceneObject& o = *node.object;
    const Clickable* clickable = enabledClickable(o);

    for (std::size_t i = 0; i < o.componentCount(); ++i) {
      Component* c = o.component(i);
      if (!c->enabled()) continue;
      if (auto* img = dynamic_cast<Image*>(c)) {
        render::UiImage& d = drawSlot<render::UiImage>(out, used);
        d.rect = rect;
        d.color = img->color;
        if (!img->style.empty()) {
          if (const Style* style = styleFor(img->style)) {
            d.color *= style->fill;
            d.shape = style->shape;
            // Sizes follow the element's scale (a pop-in) and fades reach the border too.
            d.shape.radius *= node.scale;
            d.shape.border *= node.scale;
            d.shape.shadow *= node.scale;
            d.shape.borderColor.a *= img->color.a;
          }
        }
        // Only images on the clickable's own object are tinted, and the disabled tint wins over
        // the pressed one.
        if (clickable && !clickable->interactable)
          d.color *= clickable->disabledTint;
        else if (clickable && pressedOver_ && pressed_.get() == clickable)
          d.color *= clickable->pressedTint;
        // A picture set directly wins over a sprite name; the loader is asked only when there is
        // none.
        d.sprite = img->sprite ? img->sprite
                               : (img->spriteName.empty() ? nullptr : spriteFor(img->spriteName));
        d.fill = clampFill(img->fillAmount);
      } else if (auto* txt = dynamic_cast<Text*>(c)) {
        const float size = txt->fontSize * node.scale;
        if (!(size > 0.0f)) continue;
        const char32_t icon = codepointOf(txt->icon);
        const std::string& shown = txt->shownText ? *txt->shownText : txt->text;
        const bool caret = !icon && txt == caretText && caretOn;
        // An empty text is still drawn while the caret is on, so a focused empty field shows where
        // typing goes.
        if (!icon && shown.empty() && !caret) continue;
        render::UiText& d = drawSlot<render::UiText>(out, used);
        d.rect = rect;
        if (icon) {
          d.text = render::utf8Of(icon);
          d.icon = true;
        } else {
          d.text.assign(shown);
          if (caret) d.text += '|';
        }
        d.fontSize = size;
        // Capped at the size itself, so fitting never enlarges small text: size 10 with a minimum
        // of 12 gives 10.
        d.minFontSize = std::min(txt->minFontSize * node.scale, size);
        d.color = txt->color;
        const AlignPair a = kAlignPairs[static_cast<std::size_t>(txt->alignment)];
        d.align = a.h;
        d.valign = a.v;
        d.bold = txt->bold && !d.icon;
        d.wrap = txt->wrap;
      } else if (auto* view = dynamic_cast<Viewport*>(c)) {
        // The number stored is the view's index in drawnViewports_, so it must be taken before the
        // push below: the first view gets 0.
        drawSlot<render::UiView>(out, used) = render::UiView{rect, int(drawnViewports_.size())};
        drawnViewports_.push_back(view);
      }
    }
  }
  // Cuts off draws left from a longer earlier list.
  out.resize(used);
}

}  // namespace engine::ui
