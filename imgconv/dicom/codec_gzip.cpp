// Gzip members (RFC 1952): the header with its optional fields, the DEFLATE
// data, and the trailer check. A member that is cut short, corrupt or fails
// its CRC is refused as a whole: a volume with a silent hole would read as a
// valid one.
#include <cstdlib>
#include <cstring>

#include "imgconv/dicom/codec_inflate.h"
#include "imgconv/dicom/codecs.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Msg_Not_Gzip[] = "Input not in gzip format.";
constexpr char Msg_Method[] = "Unrecognized compression method.";
constexpr char Msg_Premature[] = "GZIP: Premature end of file.";
constexpr char Msg_Crc[] = "GZIP: CRC error, the data are corrupt.";
constexpr char Msg_Size[] = "GZIP: length error, the data are corrupt.";

enum : uint8_t { F_Hcrc = 0x02, F_Extra = 0x04, F_Name = 0x08, F_Comment = 0x10 };

// Slicing by 16: sixteen table look-ups per 16 bytes, independent of each other.
struct Crc_Tables {
  uint32_t t[16][256];
  Crc_Tables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int s = 1; s < 16; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};

const Crc_Tables& Tables() {
  static const Crc_Tables tables;
  return tables;
}

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Passes a zero-ended field; false when the data end first.
bool Skip_Text(const uint8_t* data, uint32_t length, uint32_t* pos) {
  const void* z = std::memchr(data + *pos, 0, length - *pos);
  if (z == nullptr) return false;
  *pos = static_cast<uint32_t>(static_cast<const uint8_t*>(z) - data) + 1;
  return true;
}

}  // namespace

uint32_t Gzip_Crc32(uint32_t crc, const uint8_t* data, std::size_t length) {
  const auto& t = Tables().t;
  crc = ~crc;
  while (length >= 16) {
    const uint32_t a = Le32(data) ^ crc;
    const uint32_t b = Le32(data + 4);
    const uint32_t c = Le32(data + 8);
    const uint32_t d = Le32(data + 12);
    crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
          t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
          t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
          t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    data += 16;
    length -= 16;
  }
  while (length--) crc = t[0][(crc ^ *data++) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint8_t* Gzip_Read_Member(const uint8_t* data, uint32_t length, int32_t* count) {
  if (count) *count = 0;
  if (data == nullptr || length < 2 || data[0] != 31 || data[1] != 139) {
    Error_Fct(hwnd, Level_Warning, "%s", Msg_Not_Gzip);
    return nullptr;
  }
  if (length < 10) {
    Error_Fct(hwnd, Level_Warning, "%s", Msg_Premature);
    return nullptr;
  }
  if (data[2] != 8) {
    Error_Fct(hwnd, Level_Warning, "%s", Msg_Method);
    return nullptr;
  }
  const uint8_t flags = data[3];
  uint32_t pos = 10;
  bool ok = true;
  if (flags & F_Extra) {
    if (length - pos < 2) {
      ok = false;
    } else {
      const uint32_t xlen = data[pos] | (data[pos + 1] << 8);
      pos += 2;
      if (length - pos < xlen) ok = false; else pos += xlen;
    }
  }
  if (ok && (flags & F_Name)) ok = Skip_Text(data, length, &pos);
  if (ok && (flags & F_Comment)) ok = Skip_Text(data, length, &pos);
  if (ok && (flags & F_Hcrc)) {
    if (length - pos < 2) ok = false; else pos += 2;
  }
  if (!ok) {
    Error_Fct(hwnd, Level_Warning, "%s", Msg_Premature);
    return nullptr;
  }
  // The stored size is only a first guess for the buffer: several members
  // may follow each other, and a corrupt one may claim anything.
  uint32_t hint = length >= 18 ? Le32(data + length - 4) : 0;
  const uint64_t most = static_cast<uint64_t>(length - pos) * 1032 + 1024;
  if (hint > most) hint = 0;
  int32_t n = 0;
  int status = Gzip_Inflate_Partial;
  uint32_t used = 0;
  uint8_t* out = codec::Inflate(data + pos, length - pos, hint, &n, &status, &used);
  if (out == nullptr || status != Gzip_Inflate_Done) {
    std::free(out);
    return nullptr;
  }
  pos += used;
  if (length - pos < 8) {
    Error_Fct(hwnd, Level_Warning, "%s", Msg_Premature);
    std::free(out);
    return nullptr;
  }
  if (Gzip_Crc32(0, out, static_cast<std::size_t>(n)) != Le32(data + pos)) {
    Error_Fct(hwnd, Level_Warning, "%s", Msg_Crc);
    std::free(out);
    return nullptr;
  }
  if (static_cast<uint32_t>(n) != Le32(data + pos + 4)) {
    Error_Fct(hwnd, Level_Warning, "%s", Msg_Size);
    std::free(out);
    return nullptr;
  }
  if (count) *count = n;
  return out;
}
