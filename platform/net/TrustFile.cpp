#include "platform/net/TrustFile.h"

#include "engine/io/BoundedRead.h"

namespace platform {

std::optional<std::string> readTrustFile(const std::string& file, std::string& error) {
  std::string problem;
  auto pem = engine::io::readFile(file, kMaxTrustFileBytes, problem);
  if (!pem) {
    error = "the CA file " + file + " " + problem;
    return std::nullopt;
  }
  // An empty blob would leave the transfer with no extra trust and no word why.
  if (pem->find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
    error = "the CA file " + file + " holds no PEM certificate";
    return std::nullopt;
  }
  return pem;
}

}  // namespace platform
