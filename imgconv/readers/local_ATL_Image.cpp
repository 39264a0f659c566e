// ATL ultrasound files: a 512-byte header that is not decoded, then complete
// JPEG streams laid end to end. One record per stream; the marker analysis
// gives each its geometry, the JPEG image reader (JPEG_Read_Image) decodes
// the bytes from each record's pixel offset up to its file size.
//
// A stream ends where the next start-of-image pair (0xFF 0xD8) begins, found
// anywhere in the bytes: such a pair inside entropy-coded data splits the
// stream there, as the files of this kind have always been read.
#include <cstdint>
#include <vector>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/dicom/codecs.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_whole.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char ATL_Image_Module[] = "local_ATL_Image";
constexpr uint32_t Header_Size = 512;

// The record of one stream [start, end) of the region: its pixel offset and
// file size delimit it, its kind decides the byte order. false after the
// error line for a kind this format does not hold.
bool Stream(Message_Owner window, Kest_Image* r, const std::vector<uint8_t>& region, std::size_t start,
            std::size_t end) {
  r->pixel_offset = static_cast<uint32_t>(Header_Size + start);
  r->file_size = static_cast<uint32_t>(Header_Size + end);
  const uint8_t code = JPEG_Analyse_Header(region.data() + start, static_cast<uint32_t>(end - start), r);
  r->g2.compression = code;
  if (code == JPEG_Kind_Lossless) {
    r->g2.pix_swap = 0;
  } else if (code == JPEG_Kind_DCT_Grey) {
    r->g2.pix_swap = r->g2.pix_size > 8 ? 1 : 0;
  } else {
    Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " unrecognized JPEG image");
    return false;
  }
  return true;
}

}  // namespace

Kest_Image** ATL_Image_Read_Header(Message_Owner window, Kest_Image** list) {
  Kest_Image* r = list[0];
  Reader_Begin(window, r, "ATL_Image_Read_Header", "US", 1);
  r->pixel_offset = Header_Size;
  r->g4.lossy = 1;
  r->g2.compression = 1;
  Reader_List_Title(window, "------ ATL Image ------");

  Reader_Input input(window, ATL_Image_Module);
  std::vector<uint8_t> region;
  if (!input.Open(r) || !Reader_Read_Whole(input, "ima_in", &region, Header_Size)) return Reader_Fail_List(window, list);
  // Pixel offsets and file sizes are 32-bit fields of the record.
  if (region.size() > UINT32_MAX - Header_Size) region.resize(UINT32_MAX - Header_Size);
  if (region.size() < 2 || region[0] != 0xFF || region[1] != 0xD8) {
    Error_Fct(window, Flag_Error_Error, "    " STYLE_BOLD STYLE_ERROR " invalid JPEG stream!");
    return Reader_Fail_List(window, list);
  }
  std::size_t start = 0;
  int n = 1;
  for (std::size_t i = 2; i + 1 < region.size(); ++i) {
    if (region[i] != 0xFF || region[i + 1] != 0xD8) continue;
    if (!Stream(window, list[n - 1], region, start, i)) return Reader_Fail_List(window, list);
    if (Kest_Image_Header_Adjust_NbSlices(&list, n + 1) == 0) return Reader_Fail_List(window, list);
    start = i;
    ++n;
  }
  if (!Stream(window, list[n - 1], region, start, region.size())) return Reader_Fail_List(window, list);
  return list;
}
