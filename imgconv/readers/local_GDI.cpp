// Pictures (GIF, BMP, PNG, and the TIFF files the TIFF family leaves to the
// picture decoders): every image becomes a secondary-capture colour image of
// four 8-bit samples a pixel, red, green, blue, alpha, from the top row
// down, except a 16-bit grey PNG, which keeps its samples as one 16-bit
// grey value a pixel (other samples wider than a byte are said to be cut
// to 8 bits). Decoding is platform/imaging's, from the bytes of the record's input,
// a file or a stream in memory alike; a path is used whole.
//
// The header reader reads the picture's stated size with the decoder's own
// checks, so a picture that cannot be decoded fails here with the warning
// instead of passing with a size of 0 that the core would refuse without
// saying why.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/core/pixel_reformat.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_whole.h"
#include "imgconv/readers/vendor_readers.h"
#include "platform/imaging/picture.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

constexpr char GDI_Module[] = "local_GDI";
constexpr char Unable_To_Read[] = STYLE_WARNING " Unable to read image with GDI+";
constexpr char Reason[] = "picture: %s";
constexpr char Bits_Dropped[] =
    "    " STYLE_WARNING " Picture samples of " STYLE_BLUE "%d" STYLE_BLACK " bits read as 8-bit colour";

// A 16-bit grey picture is one sample of 16 bits a pixel; every other
// picture four 8-bit samples, red, green, blue, alpha.
void Picture_Samples(Kest_Image* r, const Picture& picture) {
  const bool grey = picture.wide_grey;
  r->g2.pix_store = grey ? 16 : 8;
  r->g2.pix_size = r->g2.pix_store;
  r->g2.pix_high_bit = static_cast<uint8_t>(r->g2.pix_store - 1);
  r->g2.pix_samples = grey ? 1 : 4;
  // The decoder hands 16-bit samples over in this machine's order.
  if (grey) Reader_Order_Stated(r);
}

void Picture_Settings(Kest_Image* r) {
  r->flags |= SLICE_ORG_BOT;
  r->modality = Kest_Image_From_Modality_Str("SC");
  r->res_z = 1;
  r->res_t = 1;
}

// The record's input decoded (its size alone unless `pixels`). false after
// the family's read lines or the warning.
bool Read_Picture(Message_Owner window, const Kest_Image* r, bool pixels, Picture* picture) {
  Reader_Input input(window, GDI_Module);
  std::vector<uint8_t> bytes;
  if (!input.Open(r) || !Reader_Read_Whole(input, "buffer", &bytes)) return false;
  std::string why;
  const bool ok = pixels ? Picture_Decode(bytes.data(), bytes.size(), picture, &why)
                         : Picture_Read_Size(bytes.data(), bytes.size(), picture, &why);
  if (!ok) {
    Error_Fct(window, Level_Trace, Reason, why.c_str());
    Error_Fct(window, Level_Warning, Unable_To_Read);
  }
  return ok;
}

}  // namespace

int PNG_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "PNG_Read_Header", nullptr, 0);
  Picture_Settings(r);
  r->g2.pix_config = 0;
  r->g2.pix_signed = 0;
  r->g2.compression = 1;
  Picture picture;
  if (!Read_Picture(window, r, false, &picture)) return 0;
  r->res_x = static_cast<uint16_t>(picture.width);
  r->res_y = static_cast<uint16_t>(picture.height);
  Picture_Samples(r, picture);
  if (!picture.wide_grey && picture.bits > 8) Error_Fct(window, Flag_Error_Warning, Bits_Dropped, picture.bits);
  return 1;
}

int GDI_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in GDI_Read_Image()");
  Picture_Settings(r);
  Picture picture;
  if (!Read_Picture(window, r, true, &picture)) return 0;
  r->res_x = static_cast<uint16_t>(picture.width);
  r->res_y = static_cast<uint16_t>(picture.height);
  Picture_Samples(r, picture);
  const void* from = picture.wide_grey ? static_cast<const void*>(picture.grey_16.data()) : picture.rgba.data();
  const std::size_t n = picture.wide_grey ? picture.grey_16.size() * 2 : picture.rgba.size();
  void* buffer = std::malloc(n);
  if (buffer == nullptr) {
    Error_Memory(Memory_Call::Malloc, __LINE__, GDI_Module, "ima->data", static_cast<long long>(n), 1);
    return 0;
  }
  std::memcpy(buffer, from, n);
  void* data = Kest_Image_Image_Reformat_Sized(window, r, buffer, n);
  if (data == nullptr) return 0;
  Pixel_Free(r->data);
  r->data = data;
  return 1;
}
