// The GL programs, each compiled once when the renderer is made: lit, fogged, instanced meshes
// (plain and textured), UI quads (plain images and glyphs, and skinned shapes), the edge filter
// that also scales the 3D view up to the window, and the overdraw counter.
#include <string>

#include "platform/render/RendererState.h"

namespace platform {

namespace {

// Lighting is per vertex: meshes are flat-coloured and faceted, so the fragment only picks the
// lit side and adds fog. Fog follows depth along the view, which interpolates exactly across
// the big ground triangles where a per-vertex distance would not.
const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec3 aNormal0;
layout(location = 8) in vec3 aNormal1;
layout(location = 9) in vec3 aNormal2;
layout(location = 10) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uForward;
out vec3 vFront;
out vec3 vBack;
out float vDepth;
out float vAlpha;
out vec2 vUv;
void main() {
  vec4 world = mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
  vec3 n = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
  n *= inversesqrt(max(dot(n, n), 1e-12));
  float facing = dot(n, uToLight);
  vFront = aColor.rgb * (uAmbient + uLightColor * max(facing, 0.0));
  vBack = aColor.rgb * (uAmbient + uLightColor * max(-facing, 0.0));
  vDepth = dot(world.xyz - uCameraPosition, uForward);
  vAlpha = aColor.a;
  vUv = aUv;
  gl_Position = uViewProjection * world;
}
)";

const char* kMeshFragmentHead = R"(#version 300 es
precision highp float;
in vec3 vFront;
in vec3 vBack;
in float vDepth;
in float vAlpha;
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec3 uFogColor;
uniform vec3 uFog;  // end, 1 / (end - start), on (0 or 1)
uniform vec4 uVeil;  // a page's veil over the view: colour * a + rgb, on the colour as stored
out vec4 fragColor;
)";

const char* kMeshFragmentPlain = R"(
void main() {
  vec3 lit = gl_FrontFacing ? vFront : vBack;
  float fog = clamp((vDepth - uFog.x) * uFog.y + 1.0, 0.0, 1.0) * uFog.z;
  fragColor = vec4(clamp(mix(lit, uFogColor, fog), 0.0, 1.0) * uVeil.a + uVeil.rgb, vAlpha);
}
)";

const char* kMeshFragmentTextured = R"(
void main() {
  vec4 t = texture(uTexture, vUv);
  vec3 lit = (gl_FrontFacing ? vFront : vBack) * t.rgb;
  float fog = clamp((vDepth - uFog.x) * uFog.y + 1.0, 0.0, 1.0) * uFog.z;
  fragColor = vec4(clamp(mix(lit, uFogColor, fog), 0.0, 1.0) * uVeil.a + uVeil.rgb, vAlpha * t.a);
}
)";

// Each fragment that passes the depth test adds one to red (an exact count to read back) and
// a visible step to green (the debug view).
const char* kMeshFragmentOverdraw = R"(
void main() {
  fragColor = vec4(1.0 / 255.0, 24.0 / 255.0, 0.0, 1.0);
}
)";

const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aBorderColor;
layout(location = 4) in vec4 aLocalHalf;
layout(location = 5) in vec4 aShape;
layout(location = 6) in float aKind;
uniform vec2 uViewport;
out vec2 vUv;
out vec4 vColor;
out vec4 vBorderColor;
out vec4 vLocalHalf;
out vec4 vShape;
flat out int vKind;
void main() {
  vUv = aUv;
  vColor = aColor;
  vBorderColor = aBorderColor;
  vLocalHalf = aLocalHalf;
  vShape = aShape;
  vKind = int(aKind + 0.5);
  gl_Position = vec4(aPosition / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Images and glyphs, the bulk of the UI: no shape to evaluate. A software rasteriser runs both
// sides of a branch, so this is its own program rather than an early return in the other.
const char* kUiPlainVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uViewport;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUiPlainFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uCoverage;  // 1: a glyph atlas, whose red channel is the coverage
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  fragColor = vColor * (uCoverage == 1 ? vec4(1.0, 1.0, 1.0, t.r) : t);
}
)";

// Plain colour rectangles (the dimming under a page, the inside of a big panel): no texture
// read at all, which on a software rasteriser is most of such a pixel's cost.
const char* kUiColorFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
}
)";

// Shapes are signed distances in pixels (negative inside), so their edges are anti-aliased
// over one pixel at any size. Kinds: 1 rounded box, 2 five-pointed star, 3 ribbon.
const char* kUiShapeFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec4 vBorderColor;
in vec4 vLocalHalf;  // xy: from the centre, zw: extent size
in vec4 vShape;      // radius, border, shadow, gradient
flat in int vKind;
uniform sampler2D uTexture;
out vec4 fragColor;

float roundedBox(vec2 p, vec2 extent, float r) {
  r = min(r, min(extent.x, extent.y));
  vec2 q = abs(p) - extent + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

float star(vec2 p, float r) {
  const vec2 k1 = vec2(0.809016994375, -0.587785252292);
  const vec2 k2 = vec2(-k1.x, k1.y);
  p.x = abs(p.x);
  p -= 2.0 * max(dot(k1, p), 0.0) * k1;
  p -= 2.0 * max(dot(k2, p), 0.0) * k2;
  p.x = abs(p.x);
  p.y -= r;
  vec2 ba = 0.45 * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
  float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
  return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}

float shape(vec2 p, vec2 extent) {
  if (vKind == 2) return star(p, min(extent.x, extent.y));
  float d = roundedBox(p, extent, vKind == 3 ? 0.0 : vShape.x);
  if (vKind == 3) {
    // The notch: a V cut up into the lower end, as deep as the radius.
    float cut = -extent.y + vShape.x * (1.0 - abs(p.x) / max(extent.x, 1.0)) - p.y;
    d = max(d, cut * 0.7);
  }
  return d;
}

void main() {
  vec4 base = vColor * texture(uTexture, vUv);
  vec2 p = vLocalHalf.xy, extent = vLocalHalf.zw;
  float d = shape(p, extent);
  float inside = clamp(0.5 - d, 0.0, 1.0);
  // Lighter at the top, darker at the bottom.
  float along = clamp(p.y / max(extent.y, 1.0), -1.0, 1.0);
  vec3 fill = base.rgb * (1.0 + vShape.w * 0.35 * along);
  float onBorder = vShape.y > 0.0 ? clamp(d + vShape.y + 0.5, 0.0, 1.0) : 0.0;
  vec3 rgb = mix(fill, vBorderColor.rgb, onBorder);
  float a = mix(base.a, vBorderColor.a, onBorder) * inside;
  float shadowA = 0.0;
  if (vShape.z > 0.0) {
    float ds = shape(p + vec2(0.0, vShape.z * 0.5), extent);
    shadowA = 0.4 * base.a * (1.0 - smoothstep(-vShape.z * 0.5, vShape.z, ds));
  }
  float outA = a + shadowA * (1.0 - a);
  if (outA <= 0.0) discard;
  fragColor = vec4(rgb * a / outA, outA);
}
)";

// One triangle over the whole window, its texture coordinates spanning the drawn 3D view.
const char* kScreenVertex = R"(#version 300 es
out vec2 vUv;
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = corner;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Edges found by colour contrast with the right and upper neighbours (any channel: red against
// blue is an edge though their brightness is alike); the pixel before an edge is blended toward
// the more different one, by how strongly it differs, which softens each stair step of an edge
// by a pixel. Three reads and no search: a software rasteriser pays for every texture read of
// every pixel.
// The sampler is highp because a lowp one has every texel rounded to half floats and back, which
// on a software rasteriser costs more than the reads themselves.
// The 3D view at the window's size is sampled nearest, which reads exact texels and clamps reads
// past the border to it; a smaller one is sampled bilinearly, so the same pass scales it up.
// Through the sampler rather than texelFetch: SwiftShader (a browser's software WebGL) runs the
// whole pass in a third of the time so. A page's figure is filtered alone, over nothing: its pixels
// are premultiplied with their coverage in alpha, which counts as a channel, so its outline blends
// into whatever the page has under it.
const char* kEdgeFragmentHead = R"(#version 300 es
precision highp float;
in vec2 vUv;
uniform highp sampler2D uScene;
uniform vec2 uTexel;  // one pixel of the 3D view, in texture coordinates
out vec4 fragColor;
)";

const char* kEdgeOpaque = R"(
#define P vec3
vec3 pick(vec4 t) { return t.rgb; }
float widest(vec3 d) { return max(d.r, max(d.g, d.b)); }
vec4 finish(vec3 c) { return vec4(c, 1.0); }
)";

const char* kEdgeSeeThrough = R"(
#define P vec4
vec4 pick(vec4 t) { return t; }
float widest(vec4 d) { return max(max(d.r, d.g), max(d.b, d.a)); }
vec4 finish(vec4 c) { return c; }
)";

// A figure's target lies at uOrigin in the window, at its own size.
const char* kEdgeFragmentPlaced = R"(
uniform ivec2 uOrigin;
P at(int dx, int dy) {
  ivec2 last = textureSize(uScene, 0) - 1;
  return pick(texelFetch(uScene, min(ivec2(gl_FragCoord.xy) - uOrigin + ivec2(dx, dy), last), 0));
}
)";

const char* kEdgeFragmentSampled = R"(
P at(int dx, int dy) {
  return pick(texture(uScene, vUv + vec2(float(dx), float(dy)) * uTexel));
}
)";

const char* kEdgeFragmentBody = R"(
float apart(P a, P b) {
  return widest(abs(a - b));
}
void main() {
  P m = at(0, 0), e = at(1, 0), n = at(0, 1);
  float toE = apart(e, m), toN = apart(n, m);
  // Below a small step there is no edge to smooth (fog, shading); half way at most, or the step
  // would only move by a pixel.
  float amount = clamp((max(toE, toN) - 0.06) * 3.0, 0.0, 0.5);
  fragColor = finish(mix(m, toN >= toE ? n : e, amount));
}
)";

// The view's resolved pixels carry their coverage in alpha, colour already multiplied by it.
const char* kViewCopyFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
uniform highp sampler2D uScene;
out vec4 fragColor;
void main() {
  fragColor = texture(uScene, vUv);
}
)";

// A kept page over the 3D view, which was shaded through the page's veil already: where the
// layer holds the veil alone it changes nothing. What of the view shows through the layer,
// counted from the veiled view, is (1 - layer alpha) / (1 - veil alpha); the veil's own colour
// in the layer is taken out for that share, as the view brings it.
// One triangle over the whole window at the nearest depth.
const char* kUiLayerVertex = R"(#version 300 es
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, -1.0, 1.0);
}
)";

const char* kUiLayerFragment = R"(#version 300 es
precision highp float;
uniform highp sampler2D uLayer;
uniform vec4 uVeil;
out vec4 fragColor;
void main() {
  vec4 layer = texelFetch(uLayer, ivec2(gl_FragCoord.xy), 0);
  float through = clamp((1.0 - layer.a) / uVeil.a, 0.0, 1.0);
  fragColor = vec4(max(layer.rgb - uVeil.rgb * through, 0.0), 1.0 - through);
}
)";

std::string edgeFragment(const char* kind, const char* reads) {
  return std::string(kEdgeFragmentHead) + kind + reads + kEdgeFragmentBody;
}

bool build(gl::Name& program, const char* vertex, const std::string& fragment, std::string* error) {
  std::string why;
  program = gl::makeProgram(vertex, fragment.c_str(), &why);
  if (!program && error) *error = "renderer: " + why;
  return bool(program);
}

}  // namespace

bool Renderer::State::makeMeshProgram(MeshProgram& p, const char* body, std::string* error) {
  if (!build(p.program, kMeshVertex, std::string(kMeshFragmentHead) + body, error)) return false;
  GLuint id = p.program.get();
  p.uViewProjection = glGetUniformLocation(id, "uViewProjection");
  p.uTexture = glGetUniformLocation(id, "uTexture");
  p.uToLight = glGetUniformLocation(id, "uToLight");
  p.uLightColor = glGetUniformLocation(id, "uLightColor");
  p.uAmbient = glGetUniformLocation(id, "uAmbient");
  p.uCameraPosition = glGetUniformLocation(id, "uCameraPosition");
  p.uForward = glGetUniformLocation(id, "uForward");
  p.uFogColor = glGetUniformLocation(id, "uFogColor");
  p.uFog = glGetUniformLocation(id, "uFog");
  p.uVeil = glGetUniformLocation(id, "uVeil");
  return true;
}

bool Renderer::State::makePrograms(std::string* error) {
  if (!makeMeshProgram(meshPlain, kMeshFragmentPlain, error) ||
      !makeMeshProgram(meshTextured, kMeshFragmentTextured, error) ||
      (overdrawMode() && !makeMeshProgram(meshOverdraw, kMeshFragmentOverdraw, error))) {
    return false;
  }
  if (!build(uiPlain.program, kUiPlainVertex, kUiPlainFragment, error) ||
      !build(uiColor.program, kUiPlainVertex, kUiColorFragment, error) ||
      !build(uiShape.program, kUiVertex, kUiShapeFragment, error) ||
      !build(uiLayerProgram.program, kUiLayerVertex, kUiLayerFragment, error)) {
    return false;
  }
  for (UiProgram* p : {&uiPlain, &uiColor, &uiShape}) {
    GLuint id = p->program.get();
    p->uViewport = glGetUniformLocation(id, "uViewport");
    p->uTexture = glGetUniformLocation(id, "uTexture");
    p->uCoverage = glGetUniformLocation(id, "uCoverage");
  }
  uiLayerProgram.uLayer = glGetUniformLocation(uiLayerProgram.program.get(), "uLayer");
  uiLayerProgram.uVeil = glGetUniformLocation(uiLayerProgram.program.get(), "uVeil");
  const bool built = programsFor(quality, error);
  // Mesa keeps its built-in GLSL library, megabytes, until told that no more shaders are coming;
  // a quality that needs another program later has it compiled again.
  glReleaseShaderCompiler();
  return built;
}

// Each linked program holds about a megabyte of the driver's memory, so the ones that smooth
// or copy the 3D view exist only while the quality draws with them.
bool Renderer::State::programsFor(const Quality& q, std::string* error) {
  // The overdraw view counts fragments straight into the window.
  const bool edge = q.antiAliasing == AntiAliasing::EdgeFilter && !overdrawMode();
  // A multisampled window smooths a page's figures itself, so they need no program of their own.
  const bool viewTargets = window->samples() == 0 && !overdrawMode();
  struct Wanted {
    EdgeProgram& program;
    bool needed;
    const char* kind;
    const char* reads;  // null: the plain copy
  };
  const Wanted wanted[] = {
      {edgeFilter, edge, kEdgeOpaque, kEdgeFragmentSampled},
      {viewEdge, edge && viewTargets, kEdgeSeeThrough, kEdgeFragmentPlaced},
      {viewCopy, q.antiAliasing == AntiAliasing::Msaa && viewTargets, nullptr, nullptr},
  };
  for (const Wanted& w : wanted) {
    EdgeProgram& p = w.program;
    if (!w.needed) {
      p = {};
      continue;
    }
    if (p.program) continue;
    const std::string fragment = w.reads ? edgeFragment(w.kind, w.reads) : kViewCopyFragment;
    if (!build(p.program, kScreenVertex, fragment, error)) return false;
    p.uScene = glGetUniformLocation(p.program.get(), "uScene");
    p.uTexel = glGetUniformLocation(p.program.get(), "uTexel");
    p.uOrigin = glGetUniformLocation(p.program.get(), "uOrigin");
  }
  return true;
}

}  // namespace platform
