// Shared by the web download tests: pictures encoded in memory and a pump-until loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/net/WebDownload.h"

namespace net_test {

// A 3x2 picture: top row red, green, blue; bottom row white, black, half-transparent grey.
extern const std::vector<std::uint8_t> kSixPixels;

std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgba);
std::string encodeJpeg(int width, int height, const std::vector<std::uint8_t>& rgba);
std::string sixPixelPng();

// Pumps like a frame loop until the condition holds; false if it still fails after the limit,
// which only guards against a hang and is never a speed check.
bool pumpUntil(platform::WebDownloader& downloader, const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace net_test
