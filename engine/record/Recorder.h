// Writes a session as it is played: the header when the first frame starts, then one line per
// frame (runs of plain frames folded into one), and the end when the session closes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/InputEvent.h"
#include "engine/input/Pointer.h"
#include "engine/record/Recording.h"

namespace engine::record {

// Where the lines go.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void header(const Header& header, const std::vector<InputEvent>& beforeStart) = 0;
  virtual void line(std::string text) = 0;
  virtual void close() {}
};

// A file, written as the session goes and flushed every second of play, so a run that dies
// leaves every frame up to its last second.
class FileSink : public Sink {
 public:
  // Null with the reason in `error` when the file cannot be made.
  static std::unique_ptr<FileSink> open(const std::filesystem::path& file, std::string& error);
  ~FileSink() override;
  void header(const Header& header, const std::vector<InputEvent>& beforeStart) override;
  void line(std::string text) override;
  void close() override;

 private:
  explicit FileSink(std::FILE* f) : file_(f) {}
  void put(const std::string& text);
  std::FILE* file_;
  int sinceFlush_ = 0;
  bool failed_ = false;
};

// The session kept in memory, up to a bound, to be written out only when something went
// wrong. Past the bound the oldest frames go, and the file says it lost its start.
class RingSink : public Sink {
 public:
  explicit RingSink(std::size_t maxBytes) : maxBytes_(maxBytes) {}
  void header(const Header& header, const std::vector<InputEvent>& beforeStart) override;
  void line(std::string text) override;
  // Writes the whole buffer to `file` (through a temporary file and a rename). False on error.
  bool writeTo(const std::filesystem::path& file, std::string& error) const;
  // The same with nothing but write(2) on an open descriptor: safe in a fatal signal's handler.
  void dumpTo(int fd) const;
  bool partial() const { return header_.partial; }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t maxBytes_;
  Header header_;
  std::string headerText_;
  std::vector<InputEvent> before_;
  std::deque<std::string> lines_;
  std::size_t bytes_ = 0;
};

class Recorder : public InputRecorder {
 public:
  // Plain frames folded into one line at most this many at a time, so a cut file loses little.
  static constexpr std::int64_t kFoldMax = 60;

  Recorder(Header header, const Pointer& pointer, Sink& sink);
  ~Recorder() override;

  // Installs this recorder for the engine's inputs while it lives.
  void install();

  void record(const InputEvent& event) override;
  // The first scene is open: inputs from now on belong to frames.
  void started() { started_ = true; }
  void beginFrame(float dt);
  // An outside answer delivered in the frame under way.
  void answer(std::string channel, Json payload);
  void endFrame();
  // The session ended cleanly with the store holding `store`.
  void finish(const StoreContent& store);

  std::int64_t frames() const { return frames_; }

 private:
  struct Pending {
    std::int64_t frame;
    InputEvent event;
  };
  void flushFold();

  Header header_;
  const Pointer& pointer_;
  Sink& sink_;
  bool installed_ = false;
  bool started_ = false;
  bool headerWritten_ = false;
  bool finished_ = false;
  bool inFrame_ = false;  // between beginFrame and endFrame
  std::vector<InputEvent> beforeStart_;
  std::vector<Pending> pending_;
  Frame current_;
  std::int64_t frames_ = 0;
  float lastDt_ = -1.0f;
  std::int64_t fold_ = 0;
};

}  // namespace engine::record
