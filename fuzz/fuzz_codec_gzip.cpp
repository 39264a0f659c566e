// The gzip member reader and the raw DEFLATE decoder over arbitrary bytes.
// Input: byte 0 bit 0 picks raw DEFLATE (set) or a gzip member; the rest is the data.
#include <cstdlib>

#include "fuzz/fuzz_setup.h"
#include "imgconv/dicom/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  if (size < 1 || size > 0xFFFFFFF) return 0;
  int32_t n = 0;
  uint8_t* out = (data[0] & 1) ? Gzip_Inflate(data + 1, static_cast<uint32_t>(size - 1), &n)
                               : Gzip_Read_Member(data + 1, static_cast<uint32_t>(size - 1), &n);
  if (out != nullptr && n <= 0) std::abort();  // a buffer always holds bytes
  if (out != nullptr) {
    volatile uint8_t last = out[n - 1];  // the whole count is readable
    (void)last;
  }
  std::free(out);
  return 0;
}
