// Owning handles for OpenGL ES objects and shader program building with readable errors.
#pragma once

#include <string>

#include <GLES3/gl3.h>

namespace platform::gl {

// Deletes its GL object when it goes; movable, not copyable. Needs the context to be current.
class Name {
 public:
  using Deleter = void (*)(GLuint);
  Name() = default;
  Name(GLuint id, Deleter deleter) : id_(id), deleter_(deleter) {}
  ~Name() { reset(); }
  Name(Name&& other) noexcept : id_(other.id_), deleter_(other.deleter_) { other.id_ = 0; }
  Name& operator=(Name&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = other.id_;
      deleter_ = other.deleter_;
      other.id_ = 0;
    }
    return *this;
  }
  Name(const Name&) = delete;
  Name& operator=(const Name&) = delete;

  GLuint get() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void reset() {
    if (id_ != 0 && deleter_) deleter_(id_);
    id_ = 0;
  }

 private:
  GLuint id_ = 0;
  Deleter deleter_ = nullptr;
};

Name makeBuffer();
Name makeVertexArray();
Name makeTexture();
Name makeFramebuffer();
Name makeRenderbuffer();

// Compiles and links; on failure returns an empty Name and puts the driver's log in `error`.
Name makeProgram(const char* vertexSource, const char* fragmentSource, std::string* error);

// The first pending GL error as text ("GL_INVALID_ENUM"), or empty; clears all pending ones.
std::string takeError();

}  // namespace platform::gl
