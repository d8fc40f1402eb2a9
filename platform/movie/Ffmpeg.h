// FFmpeg's functions the movie decoder calls, reached through its libraries opened while a
// decoder is open and closed when the last one goes. FFmpeg and the libraries it pulls in map
// some 14 MB, which a game that shows a movie now and then should not carry through its levels.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace platform::movie {

struct Ffmpeg {
  decltype(&::av_log_set_level) logSetLevel = nullptr;
  decltype(&::av_strerror) strerror = nullptr;
  decltype(&::av_malloc) allocate = nullptr;
  decltype(&::av_free) release = nullptr;
  decltype(&::av_freep) releaseAndClear = nullptr;
  decltype(&::av_strdup) copyText = nullptr;
  decltype(&::av_dict_set) dictSet = nullptr;
  decltype(&::av_dict_set_int) dictSetInt = nullptr;
  decltype(&::av_dict_free) dictFree = nullptr;
  decltype(&::av_frame_alloc) frameAlloc = nullptr;
  decltype(&::av_frame_free) frameFree = nullptr;
  decltype(&::av_frame_unref) frameUnref = nullptr;
  decltype(&::av_packet_alloc) packetAlloc = nullptr;
  decltype(&::av_packet_free) packetFree = nullptr;
  decltype(&::av_packet_unref) packetUnref = nullptr;
  decltype(&::avcodec_alloc_context3) codecAlloc = nullptr;
  decltype(&::avcodec_free_context) codecFree = nullptr;
  decltype(&::avcodec_parameters_to_context) codecParameters = nullptr;
  decltype(&::avcodec_open2) codecOpen = nullptr;
  decltype(&::avcodec_send_packet) sendPacket = nullptr;
  decltype(&::avcodec_receive_frame) receiveFrame = nullptr;
  decltype(&::avio_alloc_context) ioAlloc = nullptr;
  decltype(&::avio_context_free) ioContextFree = nullptr;
  decltype(&::avformat_alloc_context) formatAlloc = nullptr;
  decltype(&::avformat_free_context) formatFree = nullptr;
  decltype(&::avformat_open_input) openInput = nullptr;
  decltype(&::avformat_find_stream_info) findStreamInfo = nullptr;
  decltype(&::avformat_close_input) closeInput = nullptr;
  decltype(&::av_find_best_stream) findBestStream = nullptr;
  decltype(&::av_guess_frame_rate) guessFrameRate = nullptr;
  decltype(&::av_read_frame) readFrame = nullptr;
  decltype(&::sws_getCachedContext) scaleContext = nullptr;
  decltype(&::sws_scale) scale = nullptr;
  decltype(&::sws_freeContext) scaleFree = nullptr;
};

// The libraries, opened if no one holds them yet; they stay open while any holder is alive.
// Null with the reason in `error` when they cannot be opened (not installed, too old).
std::shared_ptr<const Ffmpeg> openFfmpeg(std::string* error);

// Whether the libraries are open now (for tests and the memory figures).
bool ffmpegOpen();

}  // namespace platform::movie
