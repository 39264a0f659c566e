// The JPEG / JPEG 2000 marker analysis over arbitrary streams.
#include <cstdlib>

#include "fuzz/fuzz_setup.h"
#include "imgconv/dicom/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  if (size > 0xFFFFFFF) return 0;
  Kest_Image image{};
  const uint8_t kind = JPEG_Analyse_Header(data, static_cast<uint32_t>(size), &image);
  // The kind must be 0 or lie between 0x81 and 0x86; anything else aborts, which the fuzzer
  // records as a crash.
  if (kind != 0 && (kind < 0x81 || kind > 0x86)) std::abort();
  std::free(image.g1.image_comment);
  return 0;
}
