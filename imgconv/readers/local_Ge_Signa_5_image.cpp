// The pixel decoders of GE Signa 4, 5 and 5B images whose compression code
// is 1 (all pixels, 16 bits each), 2 (each row's stored pixels, the rest
// fill), 3 (a byte-oriented difference code) or 4 (the code over each
// row's stored pixels). Pixels come out 16-bit, in the machine's order.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "imgconv/readers/ge_signa.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_pixels.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

// Turns an image's stored pixel bytes into a 16-bit buffer and hands that buffer to the image. The
// plain and packed readers open the input, seek to pixel_offset, read one block and unpack it,
// while the two coded readers share Decode_Coded. Rows with trimmed edges are described by a table
// in the image's g2 storage, which Row_Span interprets for both unpacking and decoding. Each path
// ends in Adopt, so the functions here replace r->data only once a new buffer is filled.
constexpr char Ge_Signa_5_image_Module[] = "local_Ge_Signa_5_image";
constexpr char Decoding[] = STYLE_ERROR " Decoding \"Compress\" pixel data!";

// Order 1 takes the first byte as the high one and any other value takes it as the low one: bytes
// 0x12 0x34 give 0x1234 for order 1, else 0x3412.
uint16_t Pixel(const uint8_t* p, int order) {
  return order == 1 ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

// A row's left fill and stored counts, held inside the row.
void Row_Span(std::span<const uint8_t> unpack, int row, int width, int* left, int* count) {
  const std::size_t at = static_cast<std::size_t>(row) * 4;
  // A row beyond the end of the table becomes all left fill, so an empty table yields an image of
  // nothing but fill.
  if (at + 4 > unpack.size()) {
    *left = width;
    *count = 0;
    return;
  }
  // Both numbers are signed and big-endian whatever the pixel order. The left fill is clamped
  // first because it limits the count: at width 512, a stored 100 and 500 become 100 and 412, and
  // negatives become 0.
  const int l = static_cast<int16_t>(unpack[at] << 8 | unpack[at + 1]);
  const int c = static_cast<int16_t>(unpack[at + 2] << 8 | unpack[at + 3]);
  *left = std::clamp(l, 0, width);
  *count = std::clamp(c, 0, width - *left);
}

// The span borrows the table from the image's storage and must not outlive it.
std::span<const uint8_t> Unpack_Of(const Kest_Image* r) {
  const auto* s = static_cast<const Ge_Signa_Storage*>(r->g2.storage);
  if (s == nullptr || s->unpack == nullptr || s->unpack_size <= 0) return {};
  return {s->unpack, static_cast<std::size_t>(s->unpack_size)};
}

uint16_t* New_Pixels(const Kest_Image* r) {
  const std::size_t count = static_cast<std::size_t>(r->res_x) * r->res_y;
  // At least one element is requested because calloc of zero may return null, which would be taken
  // for a failed allocation.
  auto* data = static_cast<uint16_t*>(std::calloc(count > 0 ? count : 1, sizeof(uint16_t)));
  if (data == nullptr) MEMORY_ERROR_MALLOC("ima->data", count, 2);
  return data;
}

// The image takes ownership of data, so the caller must not free it afterwards.
void Adopt(Kest_Image* r, uint16_t* data) {
  Pixel_Free(r->data);
  r->data = data;
}

// Codes 3 and 4: the coded bytes and the zeroed pixels, decoded; running
// out of code is reported and keeps what was decoded.
int Decode_Coded(Message_Owner window, Kest_Image* r, bool packed, const char* indent) {
  Reader_Input input(window, Ge_Signa_5_image_Module);
  std::vector<uint8_t> bytes;
  void* pixels = nullptr;
  if (!Reader_Coded_Pixels(input, r, UINT64_MAX, &bytes, &pixels)) return 0;
  std::size_t start = 0, length = 0;
  Ge_Signa_Code_Span(bytes.data(), bytes.size(), &start, &length);
  const std::span<const uint8_t> unpack = Unpack_Of(r);
  auto* data = static_cast<uint16_t*>(pixels);
  // A null table means full rows, whereas an empty one means rows of fill, so the unpacked case
  // must pass null. The cast keeps a negative fill's bit pattern: -1500 is stored as 64036.
  if (!Ge_Signa_Decode(bytes.data() + start, length, packed ? &unpack : nullptr, r->res_x, r->res_y,
                       static_cast<uint16_t>(r->g2.pix_fill), data))
    Error_Fct(window, Flag_Error_Error, "%s%s", indent, Decoding);
  Adopt(r, data);
  return 1;
}

}  // namespace

bool Ge_Signa_Unpack_Rows(const uint8_t* bytes, std::size_t n, std::span<const uint8_t> unpack, int width,
                          int rows, int order, uint16_t fill, uint16_t* out) {
  std::size_t at = 0;
  for (int j = 0; j < rows; ++j) {
    uint16_t* row = out + static_cast<std::size_t>(j) * width;
    int left = 0, count = 0;
    Row_Span(unpack, j, width, &left, &count);
    std::fill(row, row + left, fill);
    // The offset never passes n, so the unsigned subtraction cannot wrap. On a short input the
    // rows already done stay and the rest of out is left untouched.
    if (n - at < static_cast<std::size_t>(count) * 2) return false;
    for (int i = 0; i < count; ++i, at += 2) row[left + i] = Pixel(bytes + at, order);
    std::fill(row + left + count, row + width, fill);
  }
  return true;
}

bool Ge_Signa_Decode(const uint8_t* code, std::size_t n, const std::span<const uint8_t>* unpack, int width,
                     int rows, uint16_t fill, uint16_t* out) {
  std::size_t at = 0;
  // The running value carries on from one row to the next, and fill pixels neither use code bytes
  // nor change it.
  uint16_t v = 0;
  const auto next = [&](uint16_t* pixel) {
    if (at >= n) return false;
    const uint8_t b = code[at];
    // A clear top bit marks a one-byte difference in seven-bit two's complement, from -64 to 63:
    // 0x05 adds 5 and 0x7F subtracts 1. The sum wraps at 16 bits.
    if ((b & 0x80) == 0) {
      v = static_cast<uint16_t>(v + ((b & 0x40) != 0 ? (b & 0x7F) - 128 : b));
      at += 1;
    } else if ((b & 0x40) == 0) {
      if (n - at < 2) return false;
      // Top bits 10 mark a 14-bit signed difference, from -8192 to 8191: 0x80 0x64 adds 100, and
      // 0xBF 0xFF gives 0x3FFF, which subtracts 1.
      const int d = (b & 0x3F) << 8 | code[at + 1];
      v = static_cast<uint16_t>(v + ((d & 0x2000) != 0 ? d - 0x4000 : d));
      at += 2;
    } else {
      if (n - at < 3) return false;
      // Top bits 11 mark a full big-endian value that replaces the running one; the low six bits
      // of the first byte are ignored.
      v = static_cast<uint16_t>(code[at + 1] << 8 | code[at + 2]);
      at += 3;
    }
    *pixel = v;
    return true;
  };
  for (int j = 0; j < rows; ++j) {
    uint16_t* row = out + static_cast<std::size_t>(j) * width;
    int left = 0, count = width;
    if (unpack != nullptr) Row_Span(*unpack, j, width, &left, &count);
    std::fill(row, row + left, fill);
    for (int i = left; i < left + count; ++i)
      if (!next(row + i)) return false;
    std::fill(row + left + count, row + width, fill);
  }
  return true;
}

void Ge_Signa_Code_Span(const uint8_t* bytes, std::size_t n, std::size_t* start, std::size_t* length) {
  *start = 0;
  *length = n;
  if (n < 4) return;
  const uint64_t word = static_cast<uint64_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
  const uint64_t with_word = word + 4;
  // The first four bytes count as a length word only if that length plus 4 is within one byte of
  // n. For n of 1000, a word of 995, 996 or 997 is accepted, and 997 is cut to 996. Otherwise the
  // whole input is code.
  if (with_word + 1 >= n && with_word <= n + 1) {
    *start = 4;
    *length = std::min<uint64_t>(word, n - 4);
  }
}

int GE_SIGNA_5_Read_Image_Rect(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_4, "in GE_SIGNA_5_Read_Image_Rect()");
  Reader_Input input(window, Ge_Signa_5_image_Module);
  if (!input.Open(r) || !input.Seek(r->pixel_offset)) return 0;
  const std::size_t count = static_cast<std::size_t>(r->res_x) * r->res_y;
  Header_Block swap;
  if (!input.Read_Block(2 * count, r->g2.pix_swap, &swap)) return 0;
  uint16_t* data = New_Pixels(r);
  if (data == nullptr) return 0;
  for (std::size_t i = 0; i < count; ++i) data[i] = swap.UShort(2 * i);
  Adopt(r, data);
  return 1;
}

int GE_SIGNA_5_Read_Image_Packed(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_4, "in GE_SIGNA_5_Read_Image_Packed()");
  Reader_Input input(window, Ge_Signa_5_image_Module);
  if (!input.Open(r) || !input.Seek(r->pixel_offset)) return 0;
  const std::span<const uint8_t> unpack = Unpack_Of(r);
  // The block size is summed from the same clamped counts that Ge_Signa_Unpack_Rows uses later, so
  // both must go through Row_Span to agree on how many bytes are consumed.
  uint64_t needed = 0;
  for (int j = 0; j < r->res_y; ++j) {
    int left = 0, count = 0;
    Row_Span(unpack, j, r->res_x, &left, &count);
    needed += 2 * static_cast<uint64_t>(count);
  }
  Header_Block stored;
  if (!input.Read_Block(needed, r->g2.pix_swap, &stored)) return 0;
  uint16_t* data = New_Pixels(r);
  if (data == nullptr) return 0;
  (void)Ge_Signa_Unpack_Rows(stored.data(), stored.size(), unpack, r->res_x, r->res_y, r->g2.pix_swap,
                             static_cast<uint16_t>(r->g2.pix_fill), data);
  Adopt(r, data);
  return 1;
}

int GE_SIGNA_5_Read_Image_Compress(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_4, "in GE_SIGNA_5_Read_Image_Compress()");
  return Decode_Coded(window, r, false, "    ");
}

int GE_SIGNA_5_Read_Image_Compack(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_4, "in GE_SIGNA_5_Read_Image_Compack()");
  return Decode_Coded(window, r, true, "");
}
