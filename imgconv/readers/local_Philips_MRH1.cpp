// Philips MRH1: a chain of keyed blocks ("MRH1", "SDAT", "PNAM", "PAID",
// "IMG1", ..., "EOF1"), each a four-character key and a little-endian
// length. Only the image block is used; its pixels are 256 x 256 row deltas
// decoded here. A length below zero ends the walk with an error: it would
// move the walk backwards for ever.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imgconv/readers/packed_codecs.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

// Reads one 256 x 256 image in two passes over the same chain. The header pass walks from the
// first block to EOF1 and keeps in pixel_offset where the head of the image block begins. The
// image pass seeks there, reads that head again, checks its key and decodes the data into a new
// buffer. The header pass must therefore run first on the same record.
constexpr char Philips_MRH1_Module[] = "local_Philips_MRH1";
// A key is four bytes with no terminating zero, so the precision in %4.4s is what keeps the print
// inside the array.
constexpr char Key_Trace[] = "-->key:\"%4.4s\" length:%d";
constexpr char Invalid_Key[] =
    "    " STYLE_ERROR " Invalid key:\"%4.4s\" (should be \"IMG1\")";
constexpr char Bad_Length[] =
    "    " STYLE_ERROR " Invalid block length " STYLE_BLUE "%d" STYLE_BLACK " (key \"%4.4s\")";
constexpr std::size_t Side = 256;
constexpr std::size_t Skipped = 2048;

// A block's head: its key and its data length, refused when negative.
bool Block_Head(Reader_Input& input, char key[4], int32_t* length) {
  uint8_t head[8];
  if (!input.Read(head, sizeof head)) return false;
  std::memcpy(key, head, 4);
  *length = Get_Int(0, head + 4);
  if (*length >= 0) return true;
  Error_Fct(input.window(), Flag_Error_Error, Bad_Length, *length, key);
  return false;
}

}  // namespace

// Rebuilds each row as a running sum of one-byte deltas starting from 0 and returns the number of
// pixels written. It stops at the end of the block or at count; all 65536 pixels take 2048 + 65536
// = 67584 bytes.
std::size_t Mrh1_Decode(const uint8_t* block, std::size_t n, int16_t* out, std::size_t count) {
  std::size_t at = Skipped, written = 0;
  if (n <= Skipped) return 0;
  for (std::size_t row = 0; row < Side && at < n; ++row) {
    int16_t v = 0;
    for (std::size_t col = 0; col < Side && at < n && written < count; ++col) {
      const uint8_t b = block[at++];
      // Bit 6 is copied into bit 7 as the sign: 0x3F gives 63, 0x7F becomes 0xFF and gives -1.
      const auto delta = static_cast<int8_t>(b | ((b & 0x40) << 1));
      v = static_cast<int16_t>(v + delta);
      // Only the stored pixel is clamped, not the sum: at 4100 it stores 4096, and a next delta of
      // -10 stores 4090.
      out[written++] = v <= -1024 ? int16_t{-1024} : v >= 4096 ? int16_t{4096} : v;
    }
  }
  return written;
}

int Philips_MRH1_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Philips_MRH1_Read_Header", nullptr, 0);
  r->flags |= SLICE_ORG_BOT | Image_Flag_Order_Trusted;
  r->res_x = r->res_y = Side;
  Reader_Grey_Pixels(r, 16, 12, true);
  r->g1.flip = 0;
  r->g2.compression = 1;
  if (!Reader_Fill_Text(&r->g4.manufacturer, "Philips", "ima->g4.manufacturer")) return 0;
  Reader_Input input(window, Philips_MRH1_Module);
  if (!input.Open(r)) return 0;
  for (;;) {
    const uint64_t start = input.Tell();
    char key[4];
    int32_t length = 0;
    if (!Block_Head(input, key, &length)) return 0;
    Error_Fct(window, Level_Trace_2, Key_Trace, key, length);
    std::vector<uint8_t> data;
    // Unused data is read too, since this is what brings the input to the next head.
    if (length > 0 && !input.Read_Bytes(static_cast<uint64_t>(length), &data, "data")) return 0;
    if (std::memcmp(key, "IMG1", 4) == 0) r->pixel_offset = static_cast<uint32_t>(start);
    if (std::memcmp(key, "EOF1", 4) == 0) {
      Reader_List_Title(window, "------ ------ ------ ------ ------");
      return 1;
    }
  }
}

int Philips_MRH1_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Philips_MRH1_Read_Image()");
  Reader_Input input(window, Philips_MRH1_Module);
  if (!input.Open(r) || !input.Seek(r->pixel_offset)) return 0;
  char key[4];
  int32_t length = 0;
  if (!Block_Head(input, key, &length)) return 0;
  if (std::memcmp(key, "IMG1", 4) != 0) {
    Error_Fct(window, Flag_Error_Error, Invalid_Key, key);
    return 0;
  }
  std::vector<uint8_t> block;
  if (!input.Read_Bytes(static_cast<uint64_t>(length), &block, "data")) return 0;
  const std::size_t count = static_cast<std::size_t>(r->res_x) * r->res_y;
  // Zeroed memory matters: pixels that a short block does not reach stay 0. Asking for at least
  // one element keeps a null result meaning failure.
  auto* data = static_cast<int16_t*>(std::calloc(count > 0 ? count : 1, sizeof(int16_t)));
  if (data == nullptr) {
    MEMORY_ERROR_CALLOC("ima->data", count, sizeof(int16_t));
    return 0;
  }
  (void)Mrh1_Decode(block.data(), block.size(), data, count);
  // The old pixels go only once the new ones are ready, so every earlier failure leaves r->data as
  // it was.
  Pixel_Free(r->data);
  r->data = data;
  r->flags |= Image_Flag_Order_Trusted;
  return 1;
}
