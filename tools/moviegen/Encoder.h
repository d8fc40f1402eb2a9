// Feeds raw RGBA frames to the ffmpeg command line, which writes a small VP9 WebM. The file
// appears under its name only once ffmpeg has finished it.
#pragma once

#include <filesystem>
#include <string>

#include "engine/render/Picture.h"

namespace moviegen {

struct EncodeSettings {
  int width = 0;
  int height = 0;
  int fps = 24;
  int kilobitsPerSecond = 400;
};

class Encoder {
 public:
  // Starts ffmpeg (no shell: the arguments go to it as they are). False with the reason.
  bool start(const std::filesystem::path& out, const EncodeSettings& settings, std::string* error);
  // A frame of exactly the size given to start(), rows top to bottom.
  bool write(const engine::Picture& frame, std::string* error);
  // Closes the pipe, waits for ffmpeg and moves the finished file into place.
  bool finish(std::string* error);
  ~Encoder();

 private:
  int pipe_ = -1;
  int pid_ = -1;
  std::filesystem::path out_;
  std::filesystem::path partial_;
  EncodeSettings settings_;
};

}  // namespace moviegen
