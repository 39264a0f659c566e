// Attribute values as text, and the dump of a list.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "support/dicomlib/element.h"
#include "support/dicomlib/list_internal.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/messages_off.h"

namespace {

// Appends to a bounded buffer; remembers when something did not fit.
struct Out {
  char* b;
  std::size_t size;
  std::size_t len = 0;
  bool cut = false;
  void add(const char* s, std::size_t n) {
    if (cut) return;
    // Leaves room for the closing zero. With size 8 and len 5, adding 4 bytes copies 2 and sets
    // cut; len ends at 7 and b[7] is the zero. Needs size of at least 1, which
    // DICOM_Attribute_Stool_Data checks first.
    if (len + n >= size) {
      n = size - 1 - len;
      cut = true;
    }
    std::memcpy(b + len, s, n);
    len += n;
    b[len] = 0;
  }
  void add(const char* s) { add(s, std::strlen(s)); }
  void finish() {
    // Four bytes with the closing zero: in a full buffer of 8, the dots replace characters 4 to 6.
    if (cut && size >= 4) std::memcpy(b + size - 4, "...", 4);
  }
};

}  // namespace

char* DICOM_Attribute_Stool_Data(const DICOM_List* e, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return nullptr;
  buffer[0] = 0;
  if (e == nullptr) return nullptr;
  Out out{buffer, size};
  char t[64];
  // Comes before the data test, since a sequence keeps its content in items and may have no data.
  if (DICOM_Is_Sequence(e)) {
    std::snprintf(t, sizeof t, "Sequence of %u items", e->nb_items);
    out.add(t);
    return buffer;
  }
  if (e->data == nullptr || e->length <= 0) return nullptr;
  const uint16_t vr = DICOM_VR_Effective(e);
  const int order = e->mode & 1;
  const uint8_t* d = e->data;
  const std::size_t len = static_cast<std::size_t>(e->length);
  if (Dicom_VR_Is_Text(vr)) {
    // Stops at the first zero byte or at the value's length. Padding is then trimmed at both ends
    // of the whole text, not around each value: " A \B " gives "A \B".
    std::size_t n = strnlen(reinterpret_cast<const char*>(d), len);
    while (n > 0 && (d[n - 1] == ' ' || d[n - 1] == 0)) --n;
    std::size_t start = 0;
    while (start < n && d[start] == ' ') ++start;
    out.add(reinterpret_cast<const char*>(d) + start, n - start);
    out.finish();
    return buffer;
  }
  // Bytes per value; 0 selects the hex output. The widths have to agree with those
  // DICOM_Value_Count divides by, or the dump and the count would differ.
  std::size_t step = 0;
  switch (vr) {
    case DICOM_VR_US: case DICOM_VR_SS: step = 2; break;
    case DICOM_VR_UL: case DICOM_VR_SL: case DICOM_VR_FL: case DICOM_VR_AT: step = 4; break;
    case DICOM_VR_FD: case DICOM_VR_SV: case DICOM_VR_UV: step = 8; break;
    default: break;
  }
  if (step == 0) {
    // Bytes in hex; OW and the other word VRs keep their bytes in file order.
    for (std::size_t i = 0; i < len && !out.cut; ++i) {
      std::snprintf(t, sizeof t, i ? " %02x" : "%02x", d[i]);
      out.add(t);
    }
    out.finish();
    return buffer;
  }
  // An incomplete last value is left out: 5 bytes of US print two numbers. Formatting also stops
  // once the buffer is full.
  for (std::size_t i = 0; i + step <= len && !out.cut; i += step) {
    const char* sep = i ? "\\" : "";
    switch (vr) {
      case DICOM_VR_US: std::snprintf(t, sizeof t, "%s%u", sep, Get_UShort(order, d + i)); break;
      case DICOM_VR_SS: std::snprintf(t, sizeof t, "%s%d", sep, Get_Short(order, d + i)); break;
      case DICOM_VR_UL: std::snprintf(t, sizeof t, "%s%u", sep, Get_UInt(order, d + i)); break;
      case DICOM_VR_SL: std::snprintf(t, sizeof t, "%s%d", sep, Get_Int(order, d + i)); break;
      case DICOM_VR_FL: std::snprintf(t, sizeof t, "%s%g", sep, static_cast<double>(Get_Float(order, d + i))); break;
      case DICOM_VR_FD: std::snprintf(t, sizeof t, "%s%.10g", sep, Get_Double(order, d + i)); break;
      case DICOM_VR_AT:
        // Read as two 16-bit numbers because the group comes first in either byte order; a single
        // 32-bit read would swap the halves in little-endian data.
        std::snprintf(t, sizeof t, "%s(%04x,%04x)", sep, Get_UShort(order, d + i), Get_UShort(order, d + i + 2));
        break;
      default: {
        // Big-endian data has the high half first, so the low one is read at offset 4; in
        // little-endian data it is at offset 0. The two are joined unsigned, and SV reinterprets
        // the result as signed.
        const uint64_t lo = Get_UInt(order, d + i + (order ? 4 : 0));
        const uint64_t hi = Get_UInt(order, d + i + (order ? 0 : 4));
        const uint64_t v = (hi << 32) | lo;
        if (vr == DICOM_VR_SV) std::snprintf(t, sizeof t, "%s%" PRId64, sep, static_cast<int64_t>(v));
        else std::snprintf(t, sizeof t, "%s%" PRIu64, sep, v);
      }
    }
    out.add(t);
  }
  out.finish();
  return buffer;
}

namespace {

void Stool_List(DICOM_Root* root, const DICOM_List* list, int level, int depth) {
  char value[160];
  for (const DICOM_List* n = list; n; n = n->next) {
    // A name given to the node itself goes before the dictionary's; with neither the column stays
    // blank.
    const char* name = n->name ? n->name : (n->dict && n->dict->name ? n->dict->name : "");
    const char* text = DICOM_Attribute_Stool_Data(n, value, sizeof value);
    // The empty string padded to 2 * depth makes the indent, so each item level moves two columns
    // to the right.
    Error_Fct(root ? root->window : nullptr, level, "%*s(%04x,%04x) %s %-6d %-32.32s %s", 2 * depth, "",
              n->group, n->element, DICOM_VR_Str(DICOM_VR_Effective(n)), n->length, name,
              text ? text : "");
    // The node's own line is already written; only its items are skipped at the limit, which
    // bounds the recursion and its 160-byte buffer per level.
    if (depth + 1 >= DICOM_Seq_Depth_Max) continue;
    for (uint32_t i = 0; i < n->nb_items && n->items; ++i) Stool_List(root, n->items[i], level, depth + 1);
  }
}

}  // namespace

void DICOM_Attribute_Stool(DICOM_Root* root, const DICOM_List* list, int level) {
  // Every file a series read opens passes here; formatting each attribute's
  // value for lines nobody writes cost more than parsing some of them.
  if (Error_Fct_Drops(level)) return;
  Stool_List(root, list, level, 0);
}
