// Tar archives: the first 512-byte header block is read and its checksum
// traced beside the stored one. The members are neither read nor
// extracted, so the record carries no image and the core refuses it with
// its resolution check.
#include <cstdint>

#include "imgconv/core/image_record.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char TAR_Module[] = "local_TAR";
constexpr std::size_t Block_Size = 512;
constexpr std::size_t Sum_At = 148;
constexpr std::size_t Sum_Width = 8;

}  // namespace

unsigned TAR_Block_Sum(const uint8_t* block) {
  // The checksum field counts as eight blanks.
  unsigned sum = Sum_Width * ' ';
  for (std::size_t i = 0; i < Block_Size; ++i)
    if (i < Sum_At || i >= Sum_At + Sum_Width) sum += block[i];
  return sum;
}

int TAR_Check_Sum(Message_Owner window, const uint8_t* block) {
  const unsigned sum = TAR_Block_Sum(block);
  Error_Fct(window, Level_Trace, "chksum = %8.8s /vs/ %06o, %06o", reinterpret_cast<const char*>(block + Sum_At),
            sum, sum);
  return 1;
}

Kest_Image** TAR_Read_Header(Message_Owner window, Kest_Image** list) {
  Kest_Image* r = list[0];
  Reader_Begin(window, r, "TAR_Read_Header", nullptr, 1);
  r->flags |= SLICE_ORG_BOT;
  r->g2.pix_signed = 0;
  Reader_Input input(window, TAR_Module);
  Header_Block block;
  if (!input.Open(r) || !input.Read_Block(Block_Size, 1, &block)) {
    Kest_Image_Header_Free_List(window, list);
    return nullptr;
  }
  (void)TAR_Check_Sum(window, block.data());
  return list;
}
