// Kretz 3D ultrasound files: the magic and the tagged entries, walked in
// memory by the shared entry walk (kretz_walk.h); the voxels are read by the
// generic raw reader at the offset the walk found.
#include <cstdint>
#include <vector>

#include "imgconv/readers/kretz_walk.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_whole.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/utilcore/memory_error.h"

namespace {

constexpr char KretzFile_Module[] = "local_KretzFile";

}  // namespace

int KretzFile_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "KretzFile_Read_Header", "US", 0);
  r->g2.pix_samples = 1;
  r->g2.pix_store = r->g2.pix_size = 8;
  r->g2.pix_signed = 0;
  r->pixel_offset = 0;
  Reader_Input input(window, KretzFile_Module);
  std::vector<uint8_t> bytes;
  if (!input.Open(r) || !Reader_Read_Whole(input, "buf", &bytes)) return 0;
  if (KretzFile_Read_Header_2(window, r, bytes.data(), bytes.size(), 0) <= 0) return 0;
  if (!Kretz_Region(r)) {
    Error_Memory(Memory_Call::Realloc, __LINE__, KretzFile_Module, "ima->g4.us.region", 1,
                 static_cast<long long>(sizeof(Kest_US_Region)));
    return 0;
  }
  return 1;
}
