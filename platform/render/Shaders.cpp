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
uniform vec2 uViewport;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUiFragment = R"(#version 300 es
precision mediump float;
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
