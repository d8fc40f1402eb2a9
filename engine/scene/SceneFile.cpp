// Scene file reading: parse, expand templates and overrides, build objects, then set fields
// (references resolve once every object of the file exists).
#include "engine/scene/SceneFile.h"

#include <set>
#include <sstream>
#include <unordered_map>

#include "engine/core/World.h"
#include "engine/io/BoundedRead.h"
#include "engine/log/Log.h"
#include "engine/view/MeshRenderer.h"

namespace engine {

// Turns scene JSON into detached object trees in stages. Parsing gathers templates and the object
// list into a SceneDocument; Expander rewrites each entry into plain JSON with its templates
// merged in; Builder creates the objects and queues their component fields, and setFields then
// reads that queue through Ctx. Problems go to an error list passed along by reference, so one run
// can report several, and the list has to be checked before a result is used. DocumentTemplate
// keeps the document alive and goes through the build stage again for each copy made later.
std::string LoadError::toString() const {
  std::string out = file;
  if (!objectPath.empty()) out += ": " + objectPath;
  if (!field.empty()) out += ": " + field;
  return out + ": " + message;
}

// ---------------------------------------------------------------- documents

namespace {

// The scene file is depth 0 and includeFile refuses once the including file's depth passes this,
// so files at depths 1 to 9 can be read and an include written at depth 9 is reported.
constexpr int kMaxIncludeDepth = 8;
constexpr int kMaxTemplateDepth = 32;
constexpr std::size_t kMaxOverrideParts = 16;  // "Component.a.b.c": nested field names

using Templates = std::vector<std::pair<std::string, Json>>;

// Shared by a scene file and everything it includes, so a file that includes the next one many
// times over is stopped by the count, not by the machine.
struct ReadBudget {
  int files = 0;
  bool exhausted = false;
};

// Counts a file before it is read. With the limit at 64, the 64th call still passes; the 65th
// reports and sets exhausted, and calls after that fail silently, so a runaway include tree leaves
// one message.
bool takeFile(ReadBudget& budget, const std::string& fileName, std::vector<LoadError>& errors) {
  if (budget.exhausted) return false;
  if (++budget.files <= SceneLimits::kMaxFiles) return true;
  budget.exhausted = true;
  errors.push_back({fileName, "", "include",
                    "the scene reads more than " + std::to_string(SceneLimits::kMaxFiles) +
                        " files, the limit per scene (are files included many times over?)"});
  return false;
}

void parseInto(const std::string& text, const std::string& fileName,
               const std::filesystem::path& baseDir, std::vector<LoadError>& errors,
               Templates& templates, Json* objects, int depth, ReadBudget& budget);

void includeFile(const std::filesystem::path& path, const std::string& from,
                 std::vector<LoadError>& errors, Templates& templates, int depth,
                 ReadBudget& budget) {
  if (depth > kMaxIncludeDepth) {
    errors.push_back({from, "", "include", "includes nest too deep (does a file include itself?)"});
    return;
  }
  if (!takeFile(budget, from, errors)) return;
  std::string problem;
  const auto text = io::readFile(path, SceneLimits::kMaxFileBytes, problem);
  if (!text) {
    errors.push_back({from, "", "include", path.string() + ": " + problem});
    return;
  }
  // Names inside the included file are looked up from its own folder, not the scene's. The null
  // objects pointer means it can supply templates and further includes, while an "objects" key in
  // it is reported as unknown.
  parseInto(*text, path.string(), path.parent_path(), errors, templates, nullptr, depth + 1,
            budget);
}

void parseInto(const std::string& text, const std::string& fileName,
               const std::filesystem::path& baseDir, std::vector<LoadError>& errors,
               Templates& templates, Json* objects, int depth, ReadBudget& budget) {
  io::JsonResult parsed = io::parseJson(text);
  if (!parsed.ok()) {
    errors.push_back({fileName, "", "", "not valid JSON: " + parsed.problem});
    return;
  }
  const Json& root = parsed.value;
  if (!root.is_object()) {
    errors.push_back({fileName, "", "", "a scene file must be a JSON object"});
    return;
  }
  // A bad value is reported and skipped rather than ending the loop, so one read can list problems
  // under several keys. Only an exhausted file budget leaves early.
  for (const auto& [key, value] : root.items()) {
    if (key == "include") {
      if (!value.is_array()) {
        errors.push_back({fileName, "", "include", "expected a list of file names"});
        continue;
      }
      for (const auto& inc : value) {
        if (!inc.is_string()) {
          errors.push_back(
              {fileName, "", "include", "expected a file name, got " + io::brief(inc)});
          continue;
        }
        includeFile(baseDir / inc.get<std::string>(), fileName, errors, templates, depth, budget);
        if (budget.exhausted) return;
      }
    } else if (key == "templates") {
      if (!value.is_object()) {
        errors.push_back({fileName, "", "templates", "expected an object of named templates"});
        continue;
      }
      // Erasing and then appending means the definition handled last wins, so this rule rests on
      // "include" being visited before "templates". It also keeps names unique, which lets
      // findTemplate stop at its first match.
      for (const auto& [name, desc] : value.items()) {
        // A file's own template replaces an included one of the same name.
        std::erase_if(templates, [&name = name](const auto& t) { return t.first == name; });
        templates.emplace_back(name, desc);
      }
    } else if (key == "objects" && objects) {
      if (!value.is_array())
        errors.push_back({fileName, "", "objects", "expected a list of objects"});
      else
        *objects = value;
    } else if (key == "comment") {
      // Free text for the file's authors.
    } else {
      errors.push_back({fileName, "", key, "unknown top-level key"});
    }
  }
}

}  // namespace

// Returns a document even when parsing failed, perhaps empty or partly filled, so the caller must
// look at errors. The scene file takes the first place in the budget, which leaves 63 reads for
// includes.
std::shared_ptr<SceneDocument> SceneDocument::parse(const std::string& text, std::string fileName,
                                                    std::vector<LoadError>& errors,
                                                    const std::filesystem::path& baseDir) {
  auto doc = std::make_shared<SceneDocument>();
  doc->fileName_ = std::move(fileName);
  ReadBudget budget;
  takeFile(budget, doc->fileName_, errors);
  parseInto(text, doc->fileName_, baseDir, errors, doc->templates_, &doc->objects_, 0, budget);
  return doc;
}

// Null only when the file itself cannot be read; bad contents still give a document along with
// errors.
std::shared_ptr<SceneDocument> SceneDocument::read(const std::filesystem::path& file,
                                                   std::vector<LoadError>& errors) {
  std::string problem;
  const auto text = io::readFile(file, SceneLimits::kMaxFileBytes, problem);
  if (!text) {
    errors.push_back({file.string(), "", "", problem});
    return nullptr;
  }
  return parse(*text, file.string(), errors, file.parent_path());
}

// The pointer leads into templates_, so it holds only while the document lives and its templates
// stay unchanged.
const Json* SceneDocument::findTemplate(const std::string& name) const {
  for (const auto& [n, desc] : templates_)
    if (n == name) return &desc;
  return nullptr;
}

std::vector<std::string> SceneDocument::templateNames() const {
  std::vector<std::string> out;
  for (const auto& t : templates_) out.push_back(t.first);
  return out;
}

// ---------------------------------------------------------------- expansion

namespace {

// Keys an object entry may hold; others are errors, so a misspelling is reported instead of
// ignored. The second set is smaller: an override cannot replace the whole components or children
// list, nor change keep.
const std::set<std::string> kObjectKeys = {
    "name", "tag",      "active", "position", "rotation", "scale",   "components", "children",
    "use",  "override", "keep",   "mesh",     "color",    "texture", "comment"};
const std::set<std::string> kOverridableProps = {"name",  "tag",  "active", "position", "rotation",
                                                 "scale", "mesh", "color",  "texture"};

// An ordinary error costs at most the entry it is in and lets siblings go on, to report more in
// one run; stop ends the whole expansion. Null stands for a failed entry, so callers must test for
// it. The counters are never reset, so a separate allowance needs a separate Expander.
class Expander {
 public:
  Expander(const SceneDocument& doc, std::vector<LoadError>& errors) : doc_(doc), errors_(errors) {}

  // One root object (of the scene's list, or a template). Every root expanded by one Expander
  // shares its limits.
  Json expandRoot(const Json& desc, const std::string& parentPath) {
    // expand leaves counting to its caller: the root is counted here, each child in the children
    // loop.
    if (!countObject(parentPath)) return nullptr;
    return expand(desc, parentPath, 0, 1);
  }

 private:
  // `depth` counts templates using templates, `nesting` objects inside objects.
  Json expand(const Json& desc, const std::string& parentPath, int depth, int nesting) {
    if (stopped_) return nullptr;
    if (!desc.is_object()) {
      error(parentPath + "/?", "", "an object entry must be a JSON object, got " + io::brief(desc));
      return nullptr;
    }
    Json out;
    // Used for messages only. An entry that takes its name from a template has none of its own yet
    // and shows as "?".
    const std::string guessPath =
        parentPath + "/" +
        (desc.contains("name") && desc["name"].is_string() ? desc["name"].get<std::string>()
                                                           : std::string("?"));
    if (nesting > SceneLimits::kMaxObjectDepth) {
      stop(guessPath, "children",
           "objects nest deeper than " + std::to_string(SceneLimits::kMaxObjectDepth) +
               " levels, the limit");
      return nullptr;
    }
    if (desc.contains("use")) {
      const Json& use = desc["use"];
      const Json* tmpl = use.is_string() ? doc_.findTemplate(use.get<std::string>()) : nullptr;
      if (!tmpl) {
        error(guessPath, "use", "no template named " + io::brief(use));
        return nullptr;
      }
      // depth grows when a template is entered and is carried unchanged into children, so a
      // template that uses itself is stopped even when the loop runs through its children.
      if (depth >= kMaxTemplateDepth) {
        error(guessPath, "use", "templates nest too deep (does a template use itself?)");
        return nullptr;
      }
      // Counted before it is made, so a template made of many copies of others is refused
      // at once rather than after building the first twenty thousand of its objects.
      if (objects_ - 1 + objectsMadeBy(*tmpl, depth + 1) > SceneLimits::kMaxObjects) {
        // This object was counted by the caller and is also the root in the template's count,
        // hence the minus 1 in the test: with 19,990 counted, a template of 11 gives 20,000 and
        // passes, one of 12 is refused. At least one object is already counted, so adding the full
        // limit is sure to pass it and make countObject report and stop.
        countObject(guessPath, SceneLimits::kMaxObjects);
        return nullptr;
      }
      if (!chargeCopy(*tmpl, guessPath)) return nullptr;
      // The template's root becomes this very object, so parent path and nesting stay the same.
      // The result is the base that this entry's own keys are laid over.
      out = expand(*tmpl, parentPath, depth + 1, nesting);
      if (out.is_null()) return nullptr;
    } else {
      out = Json::object();
    }
    if (!out.contains("components")) out["components"] = Json::array();
    if (!out.contains("children")) out["children"] = Json::array();

    // Plain keys replace the template's value, while components and children are added after the
    // template's: a template with one child, used by an entry that lists two, gives three.
    for (const auto& [key, value] : desc.items()) {
      if (!kObjectKeys.count(key)) {
        error(guessPath, key, "unknown key");
        continue;
      }
      if (key == "use" || key == "override" || key == "comment") continue;
      if (key == "components") {
        if (!value.is_array()) {
          error(guessPath, key, "expected a list of components");
          continue;
        }
        for (const auto& c : value) out["components"].push_back(c);
      } else if (key == "children") {
        if (!value.is_array()) {
          error(guessPath, key, "expected a list of objects");
          continue;
        }
        for (const auto& c : value) {
          if (!countObject(guessPath)) return nullptr;
          Json child = expand(c, guessPath, depth, nesting + 1);
          if (stopped_) return nullptr;
          if (!child.is_null()) out["children"].push_back(std::move(child));
        }
      } else {
        out[key] = value;
      }
    }
    // Checked on the merged result, so an entry that uses a template may leave the name to it.
    if (!out.contains("name") || !out["name"].is_string() ||
        out["name"].get<std::string>().empty()) {
      error(guessPath, "name", "an object needs a name");
      return nullptr;
    }
    // Overrides come last so their paths can reach the template's children and components as well
    // as those this entry has just added. The template's own overrides have already run, so these
    // win.
    if (desc.contains("override")) {
      if (!desc["override"].is_object())
        error(guessPath, "override", "expected an object of \"path/Component.field\": value");
      else
        for (const auto& [key, value] : desc["override"].items())
          applyOverride(out, key, value, guessPath);
    }
    return out;
  }

  // The objects a description makes, its templates' included, without making them. A template
  // that uses itself counts once here; expanding it reports the loop.
  std::int64_t objectsMadeBy(const Json& desc, int depth) {
    if (!desc.is_object() || depth > kMaxTemplateDepth) return 0;
    // With a use, the template's count takes the place of this 1, since both describe the same
    // object; the entry's own children are then added. If Row makes 10 objects and Grid has 10
    // children that each use Row, Grid makes 1 + 10 * 10 = 101.
    std::int64_t n = 1;
    if (auto use = desc.find("use"); use != desc.end() && use->is_string())
      if (const Json* tmpl = doc_.findTemplate(use->get<std::string>())) {
        auto [it, added] = made_.try_emplace(tmpl, 1);
        if (added) it->second = objectsMadeBy(*tmpl, depth + 1);
        n = it->second;
      }
    if (auto children = desc.find("children"); children != desc.end() && children->is_array())
      for (const auto& child : *children)
        n = std::min<std::int64_t>(n + objectsMadeBy(child, depth), kCountCap);
    return n;
  }

  // Adds before it tests, and keeps failing once stopped. The count only grows: an entry that
  // fails later has still used up its share.
  bool countObject(const std::string& where, int more = 1) {
    if (stopped_) return false;
    objects_ += more;
    if (objects_ <= SceneLimits::kMaxObjects) return true;
    stop(where, "",
         "makes more than " + std::to_string(SceneLimits::kMaxObjects) +
             " objects, the limit per scene (do templates use each other many times over?)");
    return false;
  }

  // Each use of a template copies it: the copies together are held to a size, so a few large
  // templates used many times cannot fill the memory before the object count notices.
  bool chargeCopy(const Json& tmpl, const std::string& where) {
    // The size is that of the template's own text, measured once; templates it uses are charged
    // when their own use is expanded. If nothing else is copied, a template of exactly 1 MiB can
    // be used 64 times and the 65th use stops the expansion.
    auto [it, added] = copySize_.try_emplace(&tmpl, 0);
    if (added) it->second = tmpl.dump().size();
    copied_ += it->second;
    if (copied_ <= SceneLimits::kMaxExpandedBytes) return true;
    stop(where, "use",
         "template copies come to more than " + std::to_string(SceneLimits::kMaxExpandedBytes) +
             " bytes, the limit per scene");
    return false;
  }

  // Only the first limit hit is reported; the flag then makes the recursion unwind without further
  // messages from here.
  void stop(const std::string& path, const std::string& field, const std::string& message) {
    if (!stopped_) error(path, field, message);
    stopped_ = true;
  }

  // Splits the key at its last slash, then at the first dot after it. "Arm/Hand/Light.color.r"
  // walks to child Arm, then Hand, and looks there for Light with the field path "color.r". A key
  // whose last part has no dot, such as "Arm/active", sets a property of Arm itself. Empty parts
  // from leading or doubled slashes are skipped.
  void applyOverride(Json& root, const std::string& key, const Json& value,
                     const std::string& where) {
    const auto lastSlash = key.rfind('/');
    const std::string objPart = lastSlash == std::string::npos ? "" : key.substr(0, lastSlash);
    const std::string last = lastSlash == std::string::npos ? key : key.substr(lastSlash + 1);
    const auto dot = last.find('.');
    const std::string head = dot == std::string::npos ? last : last.substr(0, dot);
    const std::string fieldPath = dot == std::string::npos ? "" : last.substr(dot + 1);

    Json* node = &root;
    std::stringstream segs(objPart);
    for (std::string seg; std::getline(segs, seg, '/');) {
      if (seg.empty()) continue;
      node = findChild(*node, seg);
      if (!node) {
        error(where, "override \"" + key + "\"", "no child named \"" + seg + "\"");
        return;
      }
    }
    if (fieldPath.empty()) {
      // "active" alone: a property of the object the path leads to.
      if (!kOverridableProps.count(head)) {
        error(where, "override \"" + key + "\"", "\"" + head + "\" is not an object property");
        return;
      }
      (*node)[head] = value;
      return;
    }
    // Children are tried before components, so where a child and a component type share a name,
    // the child takes the override and the component is not considered.
    if (Json* child = findChild(*node, head)) {
      if (!kOverridableProps.count(fieldPath)) {
        error(where, "override \"" + key + "\"", "\"" + fieldPath + "\" is not an object property");
        return;
      }
      (*child)[fieldPath] = value;
      return;
    }
    // The value goes into the first component of the matching type; a second one of that type
    // keeps its values.
    for (auto& comp : (*node)["components"]) {
      if (!comp.is_object() || comp.value("type", "") != head) continue;
      Json* target = &comp;
      std::stringstream parts(fieldPath);
      std::vector<std::string> names;
      for (std::string p; std::getline(parts, p, '.');) names.push_back(p);
      if (names.size() > kMaxOverrideParts) {
        error(where, "override \"" + key.substr(0, 60) + "\"",
              "names more than " + std::to_string(kMaxOverrideParts) + " nested fields");
        return;
      }
      // Walks every part but the last, making an object where a level is missing. For
      // "GameManager.Targets.ArrowCount" the names are Targets and ArrowCount: Targets is made if
      // absent and ArrowCount set in it, beside its other fields. fieldPath is not empty here, so
      // names has at least one part and back() is valid.
      for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        Json& next = (*target)[names[i]];
        if (next.is_null()) next = Json::object();
        if (!next.is_object()) {
          error(where, "override \"" + key + "\"", "\"" + names[i] + "\" is not an object");
          return;
        }
        target = &next;
      }
      (*target)[names.back()] = value;
      return;
    }
    error(where, "override \"" + key + "\"", "no child or component named \"" + head + "\"");
  }

  static Json* findChild(Json& node, const std::string& name) {
    if (!node.contains("children")) return nullptr;
    for (auto& c : node["children"])
      if (c.is_object() && c.value("name", "") == name) return &c;
    return nullptr;
  }

  void error(const std::string& path, const std::string& field, const std::string& message) {
    errors_.push_back({doc_.fileName(), path, field, message});
  }

  const SceneDocument& doc_;
  std::vector<LoadError>& errors_;
  int objects_ = 0;
  std::size_t copied_ = 0;
  // Both maps are keyed by a template's address inside doc_, so the document must not gain or lose
  // templates while an Expander works on it.
  std::unordered_map<const Json*, std::size_t> copySize_;
  std::unordered_map<const Json*, std::int64_t> made_;
  // Caps running counts at 2^40, far above the object limit, yet small enough that adding two
  // capped counts cannot overflow 64 bits however fast templates multiply each other.
  static constexpr std::int64_t kCountCap = std::int64_t{1} << 40;
  bool stopped_ = false;
};

// ---------------------------------------------------------------- building

struct PendingField {
  // A component field held back until all roots exist. The value is a copy, so the expanded entry
  // need not outlive the queue; setFields skips the field if component gives null by then.
  Ref<Component> component;
  SceneObject* holder;
  std::string key;
  Json value;
  std::string objectPath;
};

class Ctx : public FieldContext {
 public:
  Ctx(World& world, const std::shared_ptr<SceneDocument>& doc,
      const std::vector<std::unique_ptr<SceneObject>>& newRoots, std::vector<LoadError>& errors)
      : world_(world), doc_(doc), newRoots_(newRoots), errors_(errors) {}

  // Must be called before each field is read: one Ctx serves the whole queue, and relative paths
  // and error messages depend on what was set here last.
  void at(SceneObject* holder, std::string objectPath, std::string fieldBase) {
    holder_ = holder;
    objectPath_ = std::move(objectPath);
    fieldBase_ = std::move(fieldBase);
  }

  SceneObject* resolveObject(std::string_view path) override {
    if (path.empty()) return nullptr;
    if (path.front() == '/') {
      std::string_view p = path.substr(1);
      const auto slash = p.find('/');
      const std::string_view first = p.substr(0, slash);
      // The new roots are still detached, and during openSceneFile the old scene is still in the
      // world. Searching the new ones first keeps "/Levels/L1" from binding to an old object of
      // the same path that is about to be cleared. If several roots share the first name, each is
      // tried until one has the rest of the path.
      for (const auto& r : newRoots_) {
        if (r->name() != first) continue;
        if (slash == std::string_view::npos) return r.get();
        if (SceneObject* f = r->find(p.substr(slash + 1))) return f;
      }
      return world_.find(path);
    }
    return holder_ ? holder_->find(path) : nullptr;
  }

  std::optional<Template> resolveTemplate(std::string_view name) override {
    if (!doc_ || !doc_->findTemplate(std::string(name))) return std::nullopt;
    return templateOf(doc_, std::string(name));
  }

  void error(const std::string& message) override {
    std::string field = fieldBase_;
    // An index joins directly, a name with a dot: "Spawner.points" with "[2]" gives
    // "Spawner.points[2]", and with "x" gives "Spawner.points.x".
    const std::string nested = fieldPath();
    if (!nested.empty()) field += (nested.front() == '[' ? "" : ".") + nested;
    errors_.push_back({doc_ ? doc_->fileName() : "", objectPath_, field, message});
  }

 private:
  World& world_;
  std::shared_ptr<SceneDocument> doc_;
  const std::vector<std::unique_ptr<SceneObject>>& newRoots_;
  std::vector<LoadError>& errors_;
  SceneObject* holder_ = nullptr;
  std::string objectPath_;
  std::string fieldBase_;
};

// Works in two phases: buildRoot for each root, then setFields with all of them. Fields wait in
// pending_ between the two, because one may point at an object that a later sibling or root
// creates.
class Builder {
 public:
  Builder(World& world, const std::shared_ptr<SceneDocument>& doc, std::vector<LoadError>& errors)
      : world_(world), doc_(doc), errors_(errors) {}

  std::unique_ptr<SceneObject> buildRoot(const Json& desc, bool* keep) {
    auto root = world_.makeDetached(desc["name"].get<std::string>());
    if (keep) *keep = desc.value("keep", false);
    fill(*root, desc, "/" + root->name());
    return root;
  }

  // Reads fields in the order they were queued. A key the class does not have is first noticed
  // here, and the loop goes on to the next field after reporting it.
  void setFields(const std::vector<std::unique_ptr<SceneObject>>& roots) {
    Ctx ctx(world_, doc_, roots, errors_);
    for (auto& p : pending_) {
      Component* c = p.component.get();
      if (!c) continue;
      const ClassInfo& info = c->classInfo();
      const FieldInfo* f = info.field(p.key);
      ctx.at(p.holder, p.objectPath, info.name + "." + p.key);
      if (!f) {
        ctx.error(info.name + " has no field \"" + p.key + "\"");
        continue;
      }
      f->read(*c, p.value, ctx);
    }
  }

 private:
  // Expects an expanded entry: components and children are indexed without a test because expand
  // puts both lists in place.
  void fill(SceneObject& obj, const Json& desc, const std::string& path) {
    FieldReader r(*this, path);
    if (desc.contains("tag"))
      r.read<std::string>(desc["tag"], "tag", [&](std::string t) { obj.setTag(t); });
    if (desc.contains("active"))
      r.read<bool>(desc["active"], "active", [&](bool on) { obj.setActive(on); });
    if (desc.contains("position"))
      r.read<glm::vec3>(desc["position"], "position",
                        [&](glm::vec3 v) { obj.transform().setLocalPosition(v); });
    if (desc.contains("rotation"))
      r.read<glm::vec3>(desc["rotation"], "rotation",
                        [&](glm::vec3 v) { obj.transform().setLocalEulerAngles(v); });
    if (desc.contains("scale")) {
      // A single number is a uniform scale, so 2 becomes (2, 2, 2). Anything else goes to the
      // vector reader, which reports forms it cannot take.
      if (auto f = codec_detail::floatIn(desc["scale"]))
        obj.transform().setLocalScale(glm::vec3(*f));
      else
        r.read<glm::vec3>(desc["scale"], "scale",
                          [&](glm::vec3 v) { obj.transform().setLocalScale(v); });
    }
    if (desc.contains("keep") && !desc["keep"].is_boolean())
      error(path, "keep", "expected true or false");

    // Shorthand for one MeshRenderer: whichever of the three keys are present are queued as its
    // fields and read like those of a listed component.
    if (desc.contains("mesh") || desc.contains("color") || desc.contains("texture")) {
      auto* mr = obj.addComponent<MeshRenderer>();
      for (const char* k : {"mesh", "color", "texture"})
        if (desc.contains(k)) pending_.push_back({mr, &obj, k, desc[k], path});
    }
    for (const auto& c : desc["components"]) addComponent(obj, c, path);
    for (const auto& childSpec : desc["children"]) {
      SceneObject* child = world_.createObject(childSpec["name"].get<std::string>(), &obj);
      fill(*child, childSpec, path + "/" + child->name());
    }
  }

  void addComponent(SceneObject& obj, const Json& desc, const std::string& path) {
    if (!desc.is_object() || !desc.contains("type") || !desc["type"].is_string()) {
      error(path, "components", "each component needs a \"type\", got " + io::brief(desc));
      return;
    }
    const std::string type = desc["type"].get<std::string>();
    const ClassInfo* info = ClassRegistry::instance().find(type);
    if (!info || !info->create) {
      error(path, type, "unknown component type \"" + type + "\"");
      return;
    }
    Component* c = obj.addComponent(info->create(), *info);
    // "enabled" is set at once, as it belongs to the component itself and not to the class's
    // fields. The other keys wait for setFields, which also reports unknown ones.
    for (const auto& [key, value] : desc.items()) {
      if (key == "type" || key == "comment") continue;
      if (key == "enabled") {
        if (value.is_boolean())
          c->setEnabled(value.get<bool>());
        else
          error(path, type + ".enabled", "expected true or false");
        continue;
      }
      pending_.push_back({c, &obj, key, value, path});
    }
  }

  // The object's own keys (tag, active, position...) read with the same codecs as component
  // fields, so they accept and refuse the same forms; a value is set only when it read cleanly.
  class FieldReader : public FieldContext {
   public:
    FieldReader(Builder& b, const std::string& path) : b_(b), path_(path) {}

    template <class T, class F>
    void read(const Json& j, const char* field, F&& set) {
      field_ = field;
      // One reader serves several keys of an object, so an earlier failure must not keep later
      // values from being set.
      failed_ = false;
      T value{};
      Codec<T>::read(value, j, *this);
      if (!failed_) set(std::move(value));
    }

    SceneObject* resolveObject(std::string_view) override { return nullptr; }
    std::optional<Template> resolveTemplate(std::string_view) override { return std::nullopt; }
    void error(const std::string& message) override {
      failed_ = true;
      b_.error(path_, field_, message);
    }

   private:
    Builder& b_;
    // Refers to the caller's string, so a reader must not outlive the fill call that made it.
    const std::string& path_;
    const char* field_ = "";
    bool failed_ = false;
  };

  void error(const std::string& path, const std::string& field, const std::string& message) {
    errors_.push_back({doc_->fileName(), path, field, message});
  }

  World& world_;
  std::shared_ptr<SceneDocument> doc_;
  std::vector<LoadError>& errors_;
  std::vector<PendingField> pending_;
};

// Shares ownership of the document, so a template held in a field can still make copies after
// loading has finished.
class DocumentTemplate : public TemplateSource {
 public:
  DocumentTemplate(std::shared_ptr<SceneDocument> doc, std::string name)
      : doc_(std::move(doc)), name_(std::move(name)) {}

  std::string name() const override { return name_; }

  std::unique_ptr<SceneObject> build(World& world) const override {
    std::vector<LoadError> errors;
    // Null means not expanded yet. A failure below sets it back to null, so the next call expands
    // and reports again instead of reusing a tree that did not build.
    if (expanded_.is_null()) {
      const Json* desc = doc_->findTemplate(name_);
      if (!desc) {
        log::error(doc_->fileName() + ": no template named \"" + name_ + "\"");
        return nullptr;
      }
      Expander ex(*doc_, errors);
      expanded_ = ex.expandRoot(*desc, "");
    }
    std::vector<std::unique_ptr<SceneObject>> roots;
    if (errors.empty() && !expanded_.is_null()) {
      Builder b(world, doc_, errors);
      // The root goes into a list of one because setFields looks up absolute paths among the roots
      // first: a path that starts with this root's name finds this copy before one already in the
      // world.
      roots.push_back(b.buildRoot(expanded_, nullptr));
      b.setFields(roots);
    }
    if (!errors.empty() || roots.empty()) {
      for (const auto& e : errors) log::error(e.toString());
      log::error("template \"" + name_ + "\" could not be made");
      expanded_ = nullptr;
      return nullptr;
    }
    return std::move(roots.front());
  }

 private:
  std::shared_ptr<SceneDocument> doc_;
  std::string name_;
  mutable Json expanded_;  // expanded once, reused for every copy
};

}  // namespace

Template templateOf(const std::shared_ptr<SceneDocument>& doc, const std::string& name) {
  return Template{std::make_shared<DocumentTemplate>(doc, name)};
}

// A null document gives an empty result that counts as ok, so callers must test the document
// themselves.
BuiltScene buildScene(World& world, const std::shared_ptr<SceneDocument>& doc) {
  BuiltScene out;
  if (!doc) return out;
  Expander ex(*doc, out.errors);
  std::vector<Json> specs;
  for (const auto& desc : doc->objects()) {
    Json e = ex.expandRoot(desc, "");
    if (!e.is_null()) specs.push_back(std::move(e));
  }
  // Building waits until the whole list has expanded without errors, so no object is made for a
  // scene already known to be refused.
  if (!out.errors.empty()) return out;
  Builder b(world, doc, out.errors);
  for (const auto& desc : specs) {
    bool keep = false;
    out.roots.push_back(b.buildRoot(desc, &keep));
    out.keep.push_back(keep);
  }
  b.setFields(out.roots);
  // Roots and flags are dropped together, since they are paired by index.
  if (!out.errors.empty()) {
    out.roots.clear();
    out.keep.clear();
  }
  return out;
}

std::vector<LoadError> validateSceneFile(const std::filesystem::path& file) {
  std::string problem;
  const auto text = io::readFile(file, SceneLimits::kMaxFileBytes, problem);
  if (!text) return {{file.string(), "", "", problem}};
  return validateSceneText(*text, file.string(), file.parent_path());
}

std::vector<LoadError> validateSceneText(const std::string& text, const std::string& fileName,
                                         const std::filesystem::path& baseDir) {
  std::vector<LoadError> errors;
  auto doc = SceneDocument::parse(text, fileName, errors, baseDir);
  if (!doc || !errors.empty()) return errors;
  // Declared before the built trees, so it is destroyed after them.
  World scratch;
  BuiltScene built = buildScene(scratch, doc);
  errors = std::move(built.errors);
  // Templates are made at run time; check each one now so a broken one cannot wait for a shot.
  for (const auto& name : doc->templateNames()) {
    const Json* desc = doc->findTemplate(name);
    std::vector<LoadError> own;
    // A fresh Expander gives each template its own limits, as DocumentTemplate::build does at run
    // time, and a separate error list lets one broken template leave the checks of the others
    // alone.
    Expander ex(*doc, own);
    Json expanded = ex.expandRoot(*desc, "@" + name);
    if (own.empty() && !expanded.is_null()) {
      std::vector<std::unique_ptr<SceneObject>> roots;
      Builder b(scratch, doc, own);
      roots.push_back(b.buildRoot(expanded, nullptr));
      b.setFields(roots);
    }
    for (auto& e : own) e.objectPath = "template " + name + ": " + e.objectPath;
    errors.insert(errors.end(), own.begin(), own.end());
  }
  return errors;
}

}  // namespace engine
