// The scene pass: meshes uploaded on first use, drawn as instanced batches (opaque ones near to
// far with the ground last, see-through ones far to near), skipping what lies outside the view.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/log/Log.h"
#include "engine/render/CameraMath.h"
#include "platform/render/RendererState.h"

namespace platform {

using namespace engine::render;
using namespace rendering;

namespace {

using Planes = std::array<glm::vec4, 6>;

// Objects reaching further than this (metres from their centre) are scenery the level stands on.
constexpr float kBackdropRadius = 50.0f;

// The six clip planes of a view-projection (-w..w depth), normalised, facing inwards.
Planes frustumPlanes(const glm::mat4& m) {
  glm::vec4 row[4];
  for (int i = 0; i < 4; ++i) row[i] = {m[0][i], m[1][i], m[2][i], m[3][i]};
  Planes p = {row[3] + row[0], row[3] - row[0], row[3] + row[1],
              row[3] - row[1], row[3] + row[2], row[3] - row[2]};
  for (auto& plane : p) plane /= glm::length(glm::vec3(plane));
  return p;
}

bool outside(const Planes& planes, glm::vec3 centre, float radius) {
  for (const auto& p : planes) {
    if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return true;
  }
  return false;
}

}  // namespace

GpuMesh* Renderer::State::meshFor(MeshId id, const MeshLibrary& library) {
  const MeshDesc* desc = library.desc(id);
  auto index = static_cast<std::uint32_t>(id);
  if (!desc) {
    if (warnedMeshes.insert(index).second) {
      engine::log::warning("mesh draw skipped: mesh id " + std::to_string(index) +
                           " is not in the mesh library");
    }
    return nullptr;
  }
  GpuMesh& mesh = meshes[index - 1];  // sized to the library before the draw list is built
  // Ids are only stable within one library; a changed description means a new one.
  if (mesh.checkedFrame != frame) {
    mesh.checkedFrame = frame;
    if ((!mesh.ready && !mesh.failed) || !(mesh.desc == *desc)) upload(mesh, *desc);
  }
  return mesh.ready ? &mesh : nullptr;
}

void Renderer::State::upload(GpuMesh& mesh, const MeshDesc& desc) {
  mesh.desc = desc;
  mesh.ready = false;
  mesh.failed = true;
  MeshData data = generate(desc);
  if (data.indices.empty()) {
    engine::log::warning("mesh " + std::string(shapeName(desc.shape)) +
                         " has no triangles; skipped");
    return;
  }
  if (!mesh.vao) {
    mesh.vao = gl::makeVertexArray();
    mesh.vbo = gl::makeBuffer();
    mesh.ibo = gl::makeBuffer();
  }
  glBindVertexArray(mesh.vao.get());
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo.get());
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
  for (GLuint loc = 3; loc <= 10; ++loc) {
    glEnableVertexAttribArray(loc);
    glVertexAttribDivisor(loc, 1);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo.get());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(std::uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  Bounds bounds = boundsOf(data);
  mesh.centre = bounds.centre();
  mesh.radius = glm::length(bounds.size()) * 0.5f;
  mesh.indexCount = GLsizei(data.indices.size());
  mesh.closed = data.closed;
  mesh.ready = true;
  mesh.failed = false;
}

void Renderer::State::drawScene(const FrameData& frame, const MeshLibrary& library,
                                glm::ivec2 size) {
  if (frame.meshes.empty()) return;
  const CameraView& camera = frame.camera;
  const glm::vec3 forward = forwardOf(camera);

  const float aspect = float(size.x) / float(size.y);
  const glm::mat4 viewProjection = projectionMatrix(camera, aspect) * viewMatrix(camera);
  const auto planes = frustumPlanes(viewProjection);

  // Grown once, here: the draw list keeps pointers into it.
  if (meshes.size() < library.size()) meshes.resize(library.size());
  items.clear();
  for (const MeshDraw& draw : frame.meshes) {
    if (!(draw.color.a > 0.0f)) continue;  // invisible, or NaN
    GpuMesh* mesh = meshFor(draw.mesh, library);
    if (!mesh) continue;
    glm::mat3 axes(draw.world);
    float det = glm::determinant(axes);
    if (!std::isfinite(det)) continue;
    // Off-screen objects cost a software rasteriser (and a phone's battery) the most.
    float scale = std::max({glm::length(axes[0]), glm::length(axes[1]), glm::length(axes[2])});
    glm::vec3 centre(draw.world * glm::vec4(mesh->centre, 1.0f));
    if (outside(planes, centre, mesh->radius * scale)) {
      ++stats.culled;
      continue;
    }
    const gl::Texture* texture = textures->get(draw.texture);
    GLuint tex = texture ? texture->id : 0;
    bool mirrored = det < 0.0f;
    bool seeThrough = draw.color.a < 1.0f || (texture && texture->translucent);
    // Ground, water and other scenery that spans the view go after everything standing on it,
    // so the pixels hidden behind targets and trees fail the depth test instead of being shaded.
    bool backdrop = mesh->radius * scale > kBackdropRadius;
    // Opaque first (bit 63 clear), backdrop after the rest (bit 62), grouped by texture, mesh
    // and winding.
    std::uint64_t key = (std::uint64_t(seeThrough) << 63) | (std::uint64_t(backdrop) << 62) |
                        (std::uint64_t(tex) << 32) | (std::uint64_t(&*mesh - meshes.data()) << 1) |
                        std::uint64_t(mirrored);
    float depth = glm::dot(centre - camera.position, forward);
    // Opaque things are ordered by their far side: whatever stands on a big object (windows on
    // a wall seen along a street) lies within its reach and so goes before it, wherever its
    // centre is, and the big object's pixels behind it fail the depth test.
    if (!seeThrough) depth += mesh->radius * scale;
    items.push_back({key, depth, &draw, mesh, tex, mirrored});
  }
  if (items.empty()) return;
  auto firstSeeThrough = std::stable_partition(
      items.begin(), items.end(), [](const DrawItem& i) { return (i.key >> 63) == 0; });
  std::sort(items.begin(), firstSeeThrough, [](const DrawItem& a, const DrawItem& b) {
    return a.key != b.key ? a.key < b.key : a.depth < b.depth;
  });
  // Ties keep the frame's order (draws lie in it in memory): a plain sort then does what a
  // stable one would, without the buffer a stable sort allocates every frame.
  std::sort(firstSeeThrough, items.end(), [](const DrawItem& a, const DrawItem& b) {
    return a.depth != b.depth ? a.depth > b.depth : a.draw < b.draw;
  });

  // One batch per run of a key. Opaque batches are drawn nearest first (each one's instances
  // near to far too), so what stands in front is shaded once and hides the rest; see-through
  // ones keep their far-to-near order.
  batches.clear();
  const auto opaqueCount = std::uint32_t(firstSeeThrough - items.begin());
  for (std::uint32_t begin = 0; begin < items.size();) {
    std::uint32_t end = begin + 1;
    while (end < items.size() && items[end].key == items[begin].key) ++end;
    batches.push_back({begin, end, items[begin].depth});
    begin = end;
  }
  auto firstSeeThroughBatch = std::find_if(
      batches.begin(), batches.end(), [&](const SceneBatch& b) { return b.begin >= opaqueCount; });
  std::sort(batches.begin(), firstSeeThroughBatch, [&](const SceneBatch& a, const SceneBatch& b) {
    bool backA = (items[a.begin].key >> 62) & 1, backB = (items[b.begin].key >> 62) & 1;
    if (backA != backB) return backB;
    return a.depth != b.depth ? a.depth < b.depth : a.begin < b.begin;  // ties as made
  });

  instances.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MeshDraw& d = *items[i].draw;
    Instance& inst = instances[i];
    std::memcpy(inst.model, glm::value_ptr(d.world), sizeof inst.model);
    glm::mat3 m(d.world);
    // A flattened object (scale 0 on an axis) keeps its own axes for lighting.
    glm::mat3 n = std::abs(glm::determinant(m)) > 1e-12f ? glm::inverseTranspose(m) : m;
    std::memcpy(inst.normal, glm::value_ptr(n), sizeof inst.normal);
    std::memcpy(inst.color, glm::value_ptr(d.color), sizeof inst.color);
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.get());
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(Instance)), instances.data(),
               GL_STREAM_DRAW);

  glm::vec3 toLight = -frame.light.direction;
  float len = glm::length(toLight);
  toLight = std::isfinite(len) && len > 1e-6f ? toLight / len : glm::vec3(0, 1, 0);
  const float fogRange = std::max(frame.fog.end - frame.fog.start, 1e-4f);
  const bool counting = overdrawMode();
  // Each program gets the frame's values once; each batch then only picks one.
  for (MeshProgram* p : {&meshPlain, &meshTextured, &meshOverdraw}) {
    if (!p->program) continue;  // the overdraw counter exists only in its debug view
    glUseProgram(p->program.get());
    glUniformMatrix4fv(p->uViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(p->uToLight, 1, glm::value_ptr(toLight));
    glUniform3fv(p->uLightColor, 1, glm::value_ptr(frame.light.color));
    glUniform3fv(p->uAmbient, 1, glm::value_ptr(frame.light.ambient));
    glUniform3fv(p->uCameraPosition, 1, glm::value_ptr(camera.position));
    glUniform3fv(p->uForward, 1, glm::value_ptr(forward));
    glUniform3fv(p->uFogColor, 1, glm::value_ptr(frame.fog.color));
    glUniform3f(p->uFog, frame.fog.end, 1.0f / fogRange, frame.fog.enabled ? 1.0f : 0.0f);
    glUniform1i(p->uTexture, 0);
    glUniform4fv(p->uVeil, 1, glm::value_ptr(sceneVeil));
  }
  glActiveTexture(GL_TEXTURE0);
  const MeshProgram* current = nullptr;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  if (counting) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
  }
  bool blending = false;

  for (const SceneBatch& batch : batches) {
    const DrawItem& first = items[batch.begin];
    bool seeThrough = (first.key >> 63) != 0;
    if (seeThrough && !blending) {
      if (!counting) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      }
      glDepthMask(GL_FALSE);
      blending = true;
    }
    const MeshProgram* program =
        counting ? &meshOverdraw : (first.texture ? &meshTextured : &meshPlain);
    if (program != current) {
      glUseProgram(program->program.get());
      current = program;
    }
    GpuMesh& mesh = *first.mesh;
    if (mesh.closed)
      glEnable(GL_CULL_FACE);
    else
      glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Triangles are wound for a left-handed view, where front faces turn clockwise on screen;
    // a mirroring matrix turns them the other way.
    glFrontFace(first.mirrored ? GL_CCW : GL_CW);
    glBindTexture(GL_TEXTURE_2D, first.texture ? first.texture : whiteTexture.get());
    glBindVertexArray(mesh.vao.get());
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.get());
    std::size_t base = std::size_t(batch.begin) * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c) {
      glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<const void*>(base + c * 4 * sizeof(float)));
    }
    for (GLuint c = 0; c < 3; ++c) {
      glVertexAttribPointer(
          7 + c, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
          reinterpret_cast<const void*>(base + offsetof(Instance, normal) + c * 3 * sizeof(float)));
    }
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<const void*>(base + offsetof(Instance, color)));
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                            GLsizei(batch.end - batch.begin));
    ++stats.drawCalls;
    stats.meshInstances += int(batch.end - batch.begin);
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
}

}  // namespace platform
