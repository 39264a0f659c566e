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

uint8_t* Gzip_Read_Member(const uint8_t* data, uint32_t length, int32_t* count, uint32_t limit) {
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
  uint32_t crc = 0;
  uint8_t* out = codec::Inflate(data + pos, length - pos, hint, &n, &status, &used, limit, &crc);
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
  if (crc != Le32(data + pos)) {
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
