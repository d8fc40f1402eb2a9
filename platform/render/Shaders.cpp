// The two GL programs: lit, fogged, instanced meshes; and UI quads, which are either images
// or glyphs whose atlas holds coverage in its red channel.
#include <string>

#include "platform/render/RendererState.h"

namespace platform {

namespace {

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
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec4 world = mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProjection * world;
}
)";

const char* kMeshFragment = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec3 uFog;  // start, end, on (0 or 1)
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec4 base = vColor * texture(uTexture, vUv);
  vec3 lit = base.rgb * (uAmbient + uLightColor * max(dot(n, uToLight), 0.0));
  float d = distance(vWorld, uCameraPosition);
  float clear = clamp((uFog.y - d) / max(uFog.y - uFog.x, 1e-4), 0.0, 1.0);
  fragColor = vec4(mix(lit, uFogColor, (1.0 - clear) * uFog.z), base.a);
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

// Shapes are signed distances in pixels (negative inside), so their edges are anti-aliased
// over one pixel at any size. Kinds: 0 plain, 1 rounded box, 2 five-pointed star, 3 ribbon.
const char* kUiFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec4 vBorderColor;
in vec4 vLocalHalf;  // xy: from the centre, zw: extent size
in vec4 vShape;      // radius, border, shadow, gradient
flat in int vKind;
uniform sampler2D uTexture;
uniform int uCoverage;  // 1: a glyph atlas, whose red channel is the coverage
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
  vec4 t = texture(uTexture, vUv);
  vec4 base = vColor * (uCoverage == 1 ? vec4(1.0, 1.0, 1.0, t.r) : t);
  if (vKind == 0) {
    fragColor = base;
    return;
  }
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

}  // namespace

bool Renderer::State::makePrograms(std::string* error) {
  std::string why;
  meshProgram = gl::makeProgram(kMeshVertex, kMeshFragment, &why);
  if (!meshProgram) {
    if (error) *error = "renderer: " + why;
    return false;
  }
  uiProgram = gl::makeProgram(kUiVertex, kUiFragment, &why);
  if (!uiProgram) {
    if (error) *error = "renderer: " + why;
    return false;
  }
  GLuint mp = meshProgram.get();
  uViewProjection = glGetUniformLocation(mp, "uViewProjection");
  uTexture = glGetUniformLocation(mp, "uTexture");
  uToLight = glGetUniformLocation(mp, "uToLight");
  uLightColor = glGetUniformLocation(mp, "uLightColor");
  uAmbient = glGetUniformLocation(mp, "uAmbient");
  uCameraPosition = glGetUniformLocation(mp, "uCameraPosition");
  uFogColor = glGetUniformLocation(mp, "uFogColor");
  uFog = glGetUniformLocation(mp, "uFog");
  GLuint up = uiProgram.get();
  uViewport = glGetUniformLocation(up, "uViewport");
  uUiTexture = glGetUniformLocation(up, "uTexture");
  uCoverage = glGetUniformLocation(up, "uCoverage");
  return true;
}

}  // namespace platform
