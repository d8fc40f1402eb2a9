// Scene files: JSON descriptions of object trees with templates, turned into scene objects.
// A file is checked whole before anything of it joins the world; every problem names the file,
// the object path and the field.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/SceneObject.h"

namespace engine {

// What one scene (a file, its includes and everything its templates make) may cost. Hand-made
// content stays far below; a file made to explode is stopped with the limit named.
struct SceneLimits {
  static constexpr std::size_t kMaxFileBytes = 4u << 20;
  static constexpr int kMaxFiles = 64;        // the scene file and every file it includes
  static constexpr int kMaxObjects = 20000;   // objects made by one scene or one template
  static constexpr int kMaxObjectDepth = 64;  // children inside children
  static constexpr std::size_t kMaxExpandedBytes = 64u << 20;  // template copies, in JSON text
};

struct LoadError {
  std::string file;
  std::string objectPath;  // "/Levels/L1/Rules", or empty for file-level problems
  std::string field;       // "GameManager.Targets.ArrowCount", or empty
  std::string message;
  std::string toString() const;
};

// A parsed file: its templates (own and included) and its object list, not yet built.
class SceneDocument {
 public:
  // Reads and parses a file and the template files it includes; problems go to errors.
  static std::shared_ptr<SceneDocument> read(const std::filesystem::path& file,
                                             std::vector<LoadError>& errors);
  static std::shared_ptr<SceneDocument> parse(const std::string& text, std::string fileName,
                                              std::vector<LoadError>& errors,
                                              const std::filesystem::path& baseDir = {});

  const std::string& fileName() const { return fileName_; }
  const Json* findTemplate(const std::string& name) const;
  const Json& objects() const { return objects_; }
  std::vector<std::string> templateNames() const;

 private:
  std::string fileName_;
  Json objects_ = Json::array();
  // Template name -> description, in the order they were met.
  std::vector<std::pair<std::string, Json>> templates_;
};

struct BuiltScene {
  std::vector<std::unique_ptr<SceneObject>> roots;  // detached, fields set, not yet awake
  std::vector<bool> keep;                           // per root: survives scene changes
  std::vector<LoadError> errors;
  bool ok() const { return errors.empty(); }
};

// Builds every object of a document (detached). Nothing is kept when there are errors.
BuiltScene buildScene(World& world, const std::shared_ptr<SceneDocument>& doc);

// The named template of a document, for fields and code that make copies of it.
Template templateOf(const std::shared_ptr<SceneDocument>& doc, const std::string& name);

// Reads, builds and reports every problem of a scene file, without touching any world.
std::vector<LoadError> validateSceneFile(const std::filesystem::path& file);
// The same for a file's text; includes are found from baseDir.
std::vector<LoadError> validateSceneText(const std::string& text, const std::string& fileName,
                                         const std::filesystem::path& baseDir);

}  // namespace engine
