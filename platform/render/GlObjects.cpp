// GL object creation and shader compilation.
#include "platform/render/GlObjects.h"

namespace platform::gl {

// The id is handed over together with the delete call that matches how it was generated, so each
// kind of object needs its own maker.
Name makeBuffer() {
  GLuint id = 0;
  glGenBuffers(1, &id);
  return Name(id, [](GLuint n) { glDeleteBuffers(1, &n); });
}

Name makeVertexArray() {
  GLuint id = 0;
  glGenVertexArrays(1, &id);
  return Name(id, [](GLuint n) { glDeleteVertexArrays(1, &n); });
}

Name makeTexture() {
  GLuint id = 0;
  glGenTextures(1, &id);
  return Name(id, [](GLuint n) { glDeleteTextures(1, &n); });
}

Name makeFramebuffer() {
  GLuint id = 0;
  glGenFramebuffers(1, &id);
  return Name(id, [](GLuint n) { glDeleteFramebuffers(1, &n); });
}

Name makeRenderbuffer() {
  GLuint id = 0;
  glGenRenderbuffers(1, &id);
  return Name(id, [](GLuint n) { glDeleteRenderbuffers(1, &n); });
}

namespace {

// Returns the shader, or an empty Name with the driver's log in `error`, which may be null when
// the caller wants no message.
Name compile(GLenum type, const char* source, std::string* error) {
  Name shader(glCreateShader(type), [](GLuint n) { glDeleteShader(n); });
  glShaderSource(shader.get(), 1, &source, nullptr);
  glCompileShader(shader.get());
  // Starting at GL_FALSE makes a query that fails, and so writes nothing, count as a failed
  // compile.
  GLint ok = GL_FALSE;
  glGetShaderiv(shader.get(), GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  if (error) {
    GLint length = 0;
    glGetShaderiv(shader.get(), GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the closing zero and is 0 when there is no log; the one-byte
    // minimum then leaves an empty string, and c_str() below drops the padding.
    std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader.get(), length, nullptr, log.data());
    *error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
             " shader does not compile: " + log.c_str();
  }
  return {};
}

}  // namespace

// Stops at the first stage that fails, so `error` describes that stage alone; on success it is
// left untouched.
Name makeProgram(const char* vertexSource, const char* fragmentSource, std::string* error) {
  Name vs = compile(GL_VERTEX_SHADER, vertexSource, error);
  if (!vs) return {};
  Name fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
  if (!fs) return {};
  Name program(glCreateProgram(), [](GLuint n) { glDeleteProgram(n); });
  glAttachShader(program.get(), vs.get());
  glAttachShader(program.get(), fs.get());
  glLinkProgram(program.get());
  // A shader still attached outlives its deletion, and with it the driver's copy of its source
  // and compiled form: the linked program is all that is drawn with.
  glDetachShader(program.get(), vs.get());
  glDetachShader(program.get(), fs.get());
  // Link status is separate from compile status: two shaders that each compile can still disagree
  // on what passes between them.
  GLint ok = GL_FALSE;
  glGetProgramiv(program.get(), GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  if (error) {
    GLint length = 0;
    glGetProgramiv(program.get(), GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program.get(), length, nullptr, log.data());
    *error = std::string("shader program does not link: ") + log.c_str();
  }
  return {};
}

// Empties GL's error flags and returns the first one read, or an empty string when none was set.
std::string takeError() {
  std::string first;
  // Each call clears one flag and several may be set; the bound ends the loop if glGetError never
  // reports GL_NO_ERROR, as can happen without a usable context.
  for (int guard = 0; guard < 32; ++guard) {
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    // Later errors are still read, so they do not show up in the next check, but not reported.
    if (!first.empty()) continue;
    switch (e) {
      case GL_INVALID_ENUM:
        first = "GL_INVALID_ENUM";
        break;
      case GL_INVALID_VALUE:
        first = "GL_INVALID_VALUE";
        break;
      case GL_INVALID_OPERATION:
        first = "GL_INVALID_OPERATION";
        break;
      case GL_OUT_OF_MEMORY:
        first = "GL_OUT_OF_MEMORY";
        break;
      case GL_INVALID_FRAMEBUFFER_OPERATION:
        first = "GL_INVALID_FRAMEBUFFER_OPERATION";
        break;
      default:
        // The code is printed in decimal: 0x0503 reads "GL error 1283".
        first = "GL error " + std::to_string(e);
    }
  }
  return first;
}

}  // namespace platform::gl
