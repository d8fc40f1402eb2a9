/*
 * Opens the FFmpeg shared libraries at run time and fills a table of function pointers from them,
 * so callers reach FFmpeg through that table. The first open loads the libraries and looks up each
 * function; later opens share the same table while someone still holds it. Only a weak reference
 * is kept here, guarded by a mutex, so the last holder to let go closes the libraries.
 */
#include "platform/movie/Ffmpeg.h"

#include <dlfcn.h>

#include <mutex>
#include <vector>

#include "platform/movie/MovieDecoder.h"

namespace platform::movie {

namespace {

// The major version comes from the headers compiled against, so the library opened matches the
// declared types: a major of 59 for avutil gives "libavutil.so.59".
#define FLETCH_SONAME(lib, major) "lib" lib ".so." AV_STRINGIFY(major)

// In dependency order, so each one finds the ones before it already open.
constexpr const char* kLibraries[] = {
    FLETCH_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
    FLETCH_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
    FLETCH_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    FLETCH_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
};

// Libraries FFmpeg pulls in that allocate when they load and never free, being made to stay:
// unloaded, that memory would be stranded (and leak checkers rightly report it). They are
// small, so once loaded they are kept; FFmpeg's own megabytes still go.
constexpr const char* kKeptLoaded[] = {"libpixman-1.so.0", "libgomp.so.1", "libgcrypt.so.20",
                                       "libssh-gcrypt.so.4"};

// Ffmpeg has no virtual destructor; make_shared remembers the real type, so the handles are still
// closed when the last shared_ptr<const Ffmpeg> goes.
struct Loaded : Ffmpeg {
  std::vector<void*> handles;
  ~Loaded() {
    // Last opened, first closed: avformat goes before the libraries it depends on.
    for (auto it = handles.rbegin(); it != handles.rend(); ++it) dlclose(*it);
  }
};

std::mutex gMutex;
// Weak, so that this cache alone never keeps the libraries open.
std::weak_ptr<const Ffmpeg> gOpen;

// Takes the first library that has the name. On failure `out` keeps its value and `missing` gets
// the name.
template <class F>
bool find(const std::vector<void*>& handles, const char* name, F& out, std::string& missing) {
  for (void* h : handles) {
    if (void* p = dlsym(h, name)) {
      out = reinterpret_cast<F>(p);
      return true;
    }
  }
  missing = name;
  return false;
}

std::shared_ptr<const Ffmpeg> load(std::string& error) {
  auto f = std::make_shared<Loaded>();
  for (const char* name : kLibraries) {
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a movie. On failure,
    // `f` closes the libraries already opened.
    void* h = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      const char* why = dlerror();
      error = std::string("FFmpeg cannot be loaded (") + (why ? why : name) + ")";
      return nullptr;
    }
    f->handles.push_back(h);
  }
  // RTLD_NOLOAD touches only what the loop above brought in; a library that is absent is skipped,
  // so the result needs no check.
  for (const char* name : kKeptLoaded) dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  std::string missing;
  const auto& h = f->handles;
  // The chain stops at the first name not found, which is the one the error reports.
  const bool all =
      find(h, "av_log_set_level", f->logSetLevel, missing) &&
      find(h, "av_strerror", f->strerror, missing) && find(h, "av_malloc", f->allocate, missing) &&
      find(h, "av_free", f->release, missing) && find(h, "av_freep", f->releaseAndClear, missing) &&
      find(h, "av_strdup", f->copyText, missing) && find(h, "av_dict_set", f->dictSet, missing) &&
      find(h, "av_dict_set_int", f->dictSetInt, missing) &&
      find(h, "av_dict_free", f->dictFree, missing) &&
      find(h, "av_frame_alloc", f->frameAlloc, missing) &&
      find(h, "av_frame_free", f->frameFree, missing) &&
      find(h, "av_frame_unref", f->frameUnref, missing) &&
      find(h, "av_packet_alloc", f->packetAlloc, missing) &&
      find(h, "av_packet_free", f->packetFree, missing) &&
      find(h, "av_packet_unref", f->packetUnref, missing) &&
      find(h, "avcodec_alloc_context3", f->codecAlloc, missing) &&
      find(h, "avcodec_free_context", f->codecFree, missing) &&
      find(h, "avcodec_parameters_to_context", f->codecParameters, missing) &&
      find(h, "avcodec_open2", f->codecOpen, missing) &&
      find(h, "avcodec_send_packet", f->sendPacket, missing) &&
      find(h, "avcodec_receive_frame", f->receiveFrame, missing) &&
      find(h, "avio_alloc_context", f->ioAlloc, missing) &&
      find(h, "avio_context_free", f->ioContextFree, missing) &&
      find(h, "avformat_alloc_context", f->formatAlloc, missing) &&
      find(h, "avformat_free_context", f->formatFree, missing) &&
      find(h, "avformat_open_input", f->openInput, missing) &&
      find(h, "avformat_find_stream_info", f->findStreamInfo, missing) &&
      find(h, "avformat_close_input", f->closeInput, missing) &&
      find(h, "av_find_best_stream", f->findBestStream, missing) &&
      find(h, "av_guess_frame_rate", f->guessFrameRate, missing) &&
      find(h, "av_read_frame", f->readFrame, missing) &&
      find(h, "sws_getCachedContext", f->scaleContext, missing) &&
      find(h, "sws_scale", f->scale, missing) && find(h, "sws_freeContext", f->scaleFree, missing);
  if (!all) {
    error = "FFmpeg cannot be used: it has no " + missing;
    return nullptr;
  }
  // Corrupt input makes FFmpeg print hundreds of lines; our own message says what matters.
  f->logSetLevel(AV_LOG_QUIET);
  return f;
}

}  // namespace

std::shared_ptr<const Ffmpeg> openFfmpeg(std::string* error) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (auto open = gOpen.lock()) return open;
  std::string why;
  // A failure is not remembered: the next call tries to load again.
  auto loaded = load(why);
  if (!loaded) {
    if (error) *error = why;
    return nullptr;
  }
  gOpen = loaded;
  return loaded;
}

std::shared_ptr<const void> holdFfmpeg() {
  return openFfmpeg(nullptr);
}

// A snapshot: another thread may open or release the libraries as soon as the lock is gone.
bool ffmpegOpen() {
  std::lock_guard<std::mutex> lock(gMutex);
  return !gOpen.expired();
}

}  // namespace platform::movie
