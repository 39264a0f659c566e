// Volumes as IGB files: <base>.gli (32-bit little-endian floats) and
// <base>.tag (one byte a voxel). The text header ends with a form feed and is
// padded with line feeds so the voxels start at Igb_Data_Offset; voxels follow
// in memory order (x fastest, then rows, slices, frames), and org_* is the
// position of the first voxel. The header's crc32 is the CRC-32 of the voxel
// bytes (eight hexadecimal digits), so that a reader can tell voxels changed
// after the save; its crc32_header, the last line, is the CRC-32 of the
// header's bytes up to the voxels (padding and form feed included) with
// that token itself left out, so that a reader can tell a size, origin or
// spacing changed after the save as well. Files written before them have
// none, or only the first.
#include "support/datawriter/dw_volume.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/datawriter/dw_file.h"
#include "support/datawriter/dw_texts.h"
#include "support/utilcore/crc32.h"
#include "support/utilcore/messages.h"

static_assert(std::endian::native == std::endian::little, "the volume files are written in host order");

namespace dw {

namespace {

constexpr uint64_t Max_Voxels = uint64_t{1} << 34;

std::string Header(const Data_Volume& v, bool labels, uint32_t crc) {
  char text[1024];
  int t = v.res[3] > 0 ? v.res[3] : 1;
  int n = std::snprintf(text, sizeof text,
                        "x:%d y:%d z:%d t:%d type:%s\n"
                        "inc_x:%.9g inc_y:%.9g inc_z:%.9g\n"
                        "org_x:%.9g org_y:%.9g org_z:%.9g\n"
                        "dir_h_x:%.9g dir_h_y:%.9g dir_h_z:%.9g\n"
                        "dir_v_x:%.9g dir_v_y:%.9g dir_v_z:%.9g\n"
                        "crc32:%08x\n",
                        v.res[0], v.res[1], v.res[2], t, labels ? "byte" : "float", v.inc[0], v.inc[1], v.inc[2],
                        v.org[0], v.org[1], v.org[2], v.dir_h[0], v.dir_h[1], v.dir_h[2], v.dir_v[0], v.dir_v[1],
                        v.dir_v[2], static_cast<unsigned>(crc));
  std::string h(text, n > 0 && static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n) : 0);
  constexpr char Key[] = "crc32_header:";
  const std::size_t at = h.size(), digits = at + sizeof Key - 1;
  h += Key;
  h += "00000000\n";
  h.resize(Igb_Data_Offset - 1, '\n');
  h += '\f';
  const auto* bytes = reinterpret_cast<const uint8_t*>(h.data());
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(Crc32_Around(bytes, h.size(), at, digits + 8 - at)));
  h.replace(digits, 8, hex);
  return h;
}

}  // namespace

uint64_t Volume_Voxels(const char* who, const Data_Volume& v) {
  int t = v.res[3] > 0 ? v.res[3] : 1;
  uint64_t n = 1;
  bool ok = v.res[0] > 0 && v.res[1] > 0 && v.res[2] > 0;
  if (ok) n = uint64_t(v.res[0]) * uint64_t(v.res[1]) * uint64_t(v.res[2]) * uint64_t(t);
  if (!ok || n > Max_Voxels) {
    Error_Fct(hwnd, Level_Warning, dw_text::Bad_Volume, who, v.res[0], v.res[1], v.res[2], v.res[3]);
    return 0;
  }
  return n;
}

bool Write_Igb(const char* who, const std::string& path, const Data_Volume& v, bool labels) {
  uint64_t voxels = Volume_Voxels(who, v);
  if (voxels == 0) return false;
  Safe_File f(who, path);
  const uint8_t* data = labels ? v.tag : reinterpret_cast<const uint8_t*>(v.grey);
  const uint64_t bytes = voxels * (labels ? 1u : 4u);
  std::string h = Header(v, labels, Crc32(0, data, bytes));
  f.Write_Large(h.data(), h.size(), data, bytes);
  return f.Commit();
}

}  // namespace dw

int Data_Write_Volume(const char* base, const Data_Volume* volume) {
  constexpr const char* Who = "Data_Write_Volume";
  if (base == nullptr || base[0] == '\0' || volume == nullptr) {
    Error_Fct(hwnd, Level_Warning, dw_text::Bad_Arguments, Who, "no file name or no volume");
    return 0;
  }
  if (volume->grey == nullptr && volume->tag == nullptr) {
    Error_Fct(hwnd, Level_Warning, dw_text::Bad_Arguments, Who, "the volume holds no voxels");
    return 0;
  }
  int written = 0;
  if (volume->grey != nullptr && dw::Write_Igb(Who, std::string(base) + ".gli", *volume, false)) ++written;
  if (volume->tag != nullptr && dw::Write_Igb(Who, std::string(base) + ".tag", *volume, true)) ++written;
  return written;
}
