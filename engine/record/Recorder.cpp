// Frame numbering: an input belongs to the first frame whose pointer settles after it arrived,
// which is the frame it took effect in; a replay hands it over just before that frame.
#include "engine/record/Recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine::record {

// ---------- file ----------

std::unique_ptr<FileSink> FileSink::open(const std::filesystem::path& file, std::string& error) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) {
    error = "cannot write the recording " + file.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<FileSink>(new FileSink(f));
}

FileSink::~FileSink() {
  close();
}

// A short write sets failed_ for good, and later text is then dropped, so nothing is appended
// after the gap.
void FileSink::put(const std::string& text) {
  if (!file_ || failed_) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
}

void FileSink::header(const Header& header, const std::vector<InputEvent>& beforeStart) {
  put(headerLine(header, beforeStart));
  std::fflush(file_);
}

void FileSink::line(std::string text) {
  put(text);
  if (++sinceFlush_ >= 60) {
    sinceFlush_ = 0;
    if (file_) std::fflush(file_);
  }
}

// Clearing file_ makes a second call do nothing, which matters because the destructor closes again
// after an explicit close.
void FileSink::close() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
}

// ---------- ring ----------

void RingSink::header(const Header& header, const std::vector<InputEvent>& beforeStart) {
  header_ = header;
  headerText_ = headerLine(header_, beforeStart);
  before_ = beforeStart;
}

void RingSink::line(std::string text) {
  bytes_ += text.size();
  lines_.push_back(std::move(text));
  // Drops whole lines from the front until the total fits. With a bound of 100 and lines of 40, 40
  // and 30 bytes, the total of 110 loses the first line and becomes 70. The newest line stays even
  // if it alone exceeds the bound, and the header text is not counted.
  while (bytes_ > maxBytes_ && lines_.size() > 1) {
    bytes_ -= lines_.front().size();
    lines_.pop_front();
    // The header text is rebuilt only on the first drop, since the partial mark never goes back.
    if (!header_.partial) {
      header_.partial = true;
      headerText_ = headerLine(header_, before_);
    }
  }
}

bool RingSink::writeTo(const std::filesystem::path& file, std::string& error) const {
  std::filesystem::path temp = file;
  temp += ".part";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    error = "cannot write " + temp.string() + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(headerText_.data(), 1, headerText_.size(), f) == headerText_.size();
  for (const std::string& l : lines_) ok = ok && std::fwrite(l.data(), 1, l.size(), f) == l.size();
  // fclose stands first so that the file is closed even after a failed write; it can also report
  // an error from flushing buffered data.
  ok = std::fclose(f) == 0 && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(temp, file, ec);
  if (!ok || ec) {
    error = "cannot write " + file.string() + (ec ? ": " + ec.message() : std::string());
    // The message is built before this call because remove overwrites ec.
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

void RingSink::dumpTo(int fd) const {
  auto all = [fd](const std::string& s) {
    const char* p = s.data();
    std::size_t left = s.size();
    // write may accept only part of the text, so the rest is offered again from where it stopped.
    while (left > 0) {
      const ssize_t n = ::write(fd, p, left);
      if (n <= 0) return;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  };
  all(headerText_);
  for (const std::string& l : lines_) all(l);
}

// ---------- recorder ----------

Recorder::Recorder(Header header, const Pointer& pointer, Sink& sink)
    : header_(std::move(header)), pointer_(pointer), sink_(sink) {}

Recorder::~Recorder() {
  // Unregisters only if this recorder is still the current one, so one installed later stays in
  // place.
  if (installed_ && inputRecorder() == this) setInputRecorder(nullptr);
}

void Recorder::install() {
  setInputRecorder(this);
  installed_ = true;
}

void Recorder::record(const InputEvent& event) {
  if (finished_) return;
  if (!started_) {
    beforeStart_.push_back(event);
    return;
  }
  const std::int64_t frame = pointer_.settledThrough() + 1;
  // A source the pointer polls as it settles (a script) pushes inside the frame that sees it:
  // kept for the next one, a replay would hand it over a frame late.
  if (inFrame_ && frame <= frames_) {
    current_.events.push_back(event);
    return;
  }
  pending_.push_back({frame, event});
}

void Recorder::beginFrame(float dt) {
  if (finished_) return;
  if (!headerWritten_) {
    sink_.header(header_, beforeStart_);
    headerWritten_ = true;
  }
  ++frames_;
  inFrame_ = true;
  current_ = Frame{};
  current_.dt = dt;
  std::size_t taken = 0;
  // Takes entries from the front in arrival order and stops at the first one meant for a later
  // frame.
  while (taken < pending_.size() && pending_[taken].frame <= frames_) {
    current_.events.push_back(std::move(pending_[taken].event));
    ++taken;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
}

void Recorder::answer(std::string channel, Json payload) {
  if (finished_ || !headerWritten_) return;
  current_.answers.push_back({std::move(channel), std::move(payload)});
}

void Recorder::flushFold() {
  if (fold_ == 0) return;
  sink_.line(repeatLine(fold_));
  fold_ = 0;
}

void Recorder::endFrame() {
  if (finished_ || !headerWritten_) return;
  inFrame_ = false;
  const bool sameStep = current_.dt == lastDt_;
  // lastDt_ starts at -1, so a first frame with a non-negative step is written in full. After
  // that, 130 plain frames give two folds of 60, and the last 10 wait for flushFold.
  if (sameStep && current_.events.empty() && current_.answers.empty()) {
    if (++fold_ >= kFoldMax) flushFold();
    return;
  }
  // The waiting fold goes out first to keep the lines in frame order.
  flushFold();
  sink_.line(frameLine(current_, sameStep));
  lastDt_ = current_.dt;
}

void Recorder::finish(const StoreContent& store) {
  if (finished_) return;
  // A session that ends before any frame still gets its header ahead of the end line.
  if (!headerWritten_) {
    sink_.header(header_, beforeStart_);
    headerWritten_ = true;
  }
  flushFold();
  sink_.line(endLine(frames_, store));
  sink_.close();
  finished_ = true;
}

}  // namespace engine::record
