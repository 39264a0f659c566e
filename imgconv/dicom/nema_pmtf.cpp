// Walks of the parameter and table records of the inner PMTF data set, and
// the identifiers of the parameter records this reader interprets.
#include "imgconv/dicom/nema_pmtf.h"

#include <cstring>

#include "support/utilcore/fields.h"

namespace {

constexpr std::size_t Parameter_Head = 28;
constexpr std::size_t Table_Head = 8;

// Low bytes of `count` 16-bit characters.
void Narrow(char* out, const uint8_t* wide, int count) {
  for (int k = 0; k < count; ++k) out[k] = static_cast<char>(wide[2 * k]);
  out[count] = '\0';
}

uint16_t Count_Of(int32_t n) {
  return static_cast<uint16_t>(n < 0 ? 0 : n > 65535 ? 65535 : n);
}

}  // namespace

Pmtf_Walk_Result Pmtf_Parameter_Walk(const uint8_t* data, std::size_t size,
                                     const std::function<void(const Pmtf_Parameter&)>& visit,
                                     uint32_t* stopped) {
  if (data == nullptr) return Pmtf_Complete;
  std::size_t pos = 0;
  while (size - pos >= Parameter_Head) {
    Pmtf_Parameter p{};
    Narrow(p.id, data + pos, 8);
    Narrow(p.type, data + pos + 16, 4);
    p.length = Get_UInt(0, data + pos + 24);
    if (p.length > size - pos - Parameter_Head) {
      if (stopped != nullptr) *stopped = static_cast<uint32_t>(pos);
      return Pmtf_Truncated;
    }
    p.value = data + pos + Parameter_Head;
    visit(p);
    pos += Parameter_Head + p.length;
  }
  return Pmtf_Complete;
}

Pmtf_Walk_Result Pmtf_Table_Walk(const uint8_t* data, std::size_t size, int order,
                                 const std::function<bool(const Pmtf_Table_Record&)>& visit,
                                 uint32_t* stopped) {
  if (data == nullptr) return Pmtf_Complete;
  std::size_t pos = 0;
  for (int index = 0; size - pos >= Table_Head; ++index) {
    Pmtf_Table_Record r{};
    r.index = index;
    r.group = Get_UShort(order, data + pos);
    r.element = Get_UShort(order, data + pos + 2);
    if (r.element == 0xE0DD) break;
    r.size = Get_UInt(order, data + pos + 4);
    if (r.size > size - pos - Table_Head) {
      if (stopped != nullptr) *stopped = static_cast<uint32_t>(pos);
      return Pmtf_Truncated;
    }
    r.data = data + pos + Table_Head;
    r.position = static_cast<uint32_t>(pos);
    if (!visit(r)) break;
    pos += Table_Head + r.size;
  }
  return Pmtf_Complete;
}

bool Pmtf_Frame_Angles(const Pmtf_Table_Record& record, int order, Pmtf_Angles* out) {
  // Offsets from the record's first byte; its data starts at byte 8.
  if (record.size < 28 - Table_Head) return false;
  const uint8_t* r = record.data - Table_Head;
  const auto twelve = [](uint16_t v) { return (v & 0x800) != 0 ? int(v & 0xFFF) - 0x1000 : int(v & 0xFFF); };
  out->first = Get_UShort(order, r + 18);
  out->angle = twelve(Get_UShort(order, r + 20));
  out->second = twelve(Get_UShort(order, r + 22));
  out->last = Get_Int(order, r + 24);
  return true;
}

// Identifiers (integers and floats little-endian, 4 bytes):
//   00010131 int n   position z := -n * 0.5
//   00020001 int     rows
//   00020002 int     columns
//   00020003 int n   slices := n; with position z < 0 and n > 1,
//                    spacing z := position z * -2 / (n - 1)
//   00020005 float   vertical origin := -value
//   00020007 float   position x
//   00020008 float   spacing x := value / (columns - 1)
//   00020009 float   position y
//   0002000A float   spacing y := value / (rows - 1); position y += 90
//   0002004B float   spacing x *= value
//   00020100 int n   bits allocated and stored := 8n, high bit 8n - 1
//   0002010B int n   flags |= 3; columns := n / (bits allocated / 8)
Pmtf_Apply Pmtf_Parameter_Apply(Kest_Image* r, const Pmtf_Parameter& p, const char** reason) {
  if (p.length < 4) return Pmtf_Apply::Unknown;
  const int32_t n = Get_Int(0, p.value);
  const float f = Get_Float(0, p.value);
  const auto is = [&p](const char* id) { return std::strcmp(p.id, id) == 0; };
  const auto skip = [reason](const char* why) {
    if (reason != nullptr) *reason = why;
    return Pmtf_Apply::Skipped;
  };
  if (is("00010131")) {
    r->g1.org.z = static_cast<float>(-n * 0.5);
  } else if (is("00020001")) {
    r->res_y = Count_Of(n);
  } else if (is("00020002")) {
    r->res_x = Count_Of(n);
  } else if (is("00020003")) {
    r->res_z = Count_Of(n);
    if (r->g1.org.z < 0 && r->res_z > 1) r->g1.dim.z = r->g1.org.z * -2.0f / static_cast<float>(r->res_z - 1);
  } else if (is("00020005")) {
    r->g1.origin_v = -f;
  } else if (is("00020007")) {
    r->g1.org.x = f;
  } else if (is("00020008")) {
    if (r->res_x < 2) return skip("columns - 1");
    r->g1.dim.x = f / static_cast<float>(r->res_x - 1);
  } else if (is("00020009")) {
    r->g1.org.y = f;
  } else if (is("0002000A")) {
    r->g1.org.y += 90.0f;
    if (r->res_y < 2) return skip("rows - 1");
    r->g1.dim.y = f / static_cast<float>(r->res_y - 1);
  } else if (is("0002004B")) {
    r->g1.dim.x *= f;
  } else if (is("00020100")) {
    const int bits = n < 0 ? 0 : n > 4 ? 32 : 8 * n;
    r->g2.pix_store = static_cast<uint16_t>(bits);
    r->g2.pix_size = static_cast<uint16_t>(bits);
    r->g2.pix_high_bit = static_cast<uint8_t>(bits > 0 ? bits - 1 : 0);
  } else if (is("0002010B")) {
    r->flags |= 3;
    const int bytes = r->g2.pix_store / 8;
    if (bytes == 0) return skip("bits allocated / 8");
    r->res_x = Count_Of(n / bytes);
  } else {
    return Pmtf_Apply::Unknown;
  }
  return Pmtf_Apply::Applied;
}
