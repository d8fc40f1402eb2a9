// One libFuzzer target; FUZZ_ENTRY names the reader it drives (see Entries.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/Entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FUZZ_ENTRY(data, size);
  return 0;
}
