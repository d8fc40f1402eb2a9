// Extra trust (a private deployment's or a test's CA certificates) handed to curl as bytes: a
// file named by a setting is read by the game's bounded reader, never opened by the TLS library,
// which would wait for ever on a pipe and read a device without end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// A bundle of a few hundred certificates stays well below this.
inline constexpr std::size_t kMaxTrustFileBytes = 4u << 20;

// The certificates in PEM text, or nothing with the reason in `error` (naming the file).
std::optional<std::string> readTrustFile(const std::string& file, std::string& error);

}  // namespace platform
