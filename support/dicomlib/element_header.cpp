// Element headers: the four encodings, the swapped-tag and Fuji variants.
#include <climits>

#include "support/dicomlib/element_cursor.h"
#include "support/dicomlib/lists.h"

namespace {

constexpr uint16_t Known_VR[] = {
    DICOM_VR_AE, DICOM_VR_AS, DICOM_VR_AT, DICOM_VR_CS, DICOM_VR_DA, DICOM_VR_DS, DICOM_VR_DT,
    DICOM_VR_FD, DICOM_VR_FL, DICOM_VR_IS, DICOM_VR_LO, DICOM_VR_LT, DICOM_VR_OB, DICOM_VR_OD,
    DICOM_VR_OF, DICOM_VR_OL, DICOM_VR_OV, DICOM_VR_OW, DICOM_VR_PN, DICOM_VR_SH, DICOM_VR_SL,
    DICOM_VR_SQ, DICOM_VR_SS, DICOM_VR_ST, DICOM_VR_SV, DICOM_VR_TM, DICOM_VR_UC, DICOM_VR_UI,
    DICOM_VR_UL, DICOM_VR_UN, DICOM_VR_UR, DICOM_VR_US, DICOM_VR_UT, DICOM_VR_UV,
    DICOM_VR_Code('O', 'T'),
};

// Known_VR as one bit per second letter for each first letter: the VR check
// runs for every element header.
struct VR_Letters {
  uint32_t second[26] = {};
  constexpr VR_Letters() {
    for (uint16_t k : Known_VR) second[(k >> 8) - 'A'] |= 1u << ((k & 0xFF) - 'A');
  }
};
constexpr VR_Letters Known_Letters;

int32_t Length_Of(uint32_t raw) {
  if (raw == 0xFFFFFFFFu) return -1;
  // Beyond any 32-bit position: handed on as the largest length so that the
  // caller's check against the data cuts or refuses it.
  if (raw > static_cast<uint32_t>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(raw);
}

// The meta group keeps explicit VR little endian whatever the mode says.
bool Is_Meta(const Dicom_Cursor& c) {
  uint16_t g = 0;
  if (!c.peek16(0, 0, &g) || g != 0x0002 || !c.has(6)) return false;
  return Dicom_Is_VR(c.here()[4], c.here()[5]);
}

}  // namespace

bool Dicom_Is_VR(uint8_t a, uint8_t b) {
  const unsigned first = static_cast<unsigned>(a) - 'A', second = static_cast<unsigned>(b) - 'A';
  if (first >= 26 || second >= 26) return false;
  return (Known_Letters.second[first] >> second) & 1u;
}

bool Dicom_VR_Long(uint16_t vr) {
  switch (vr) {
    case DICOM_VR_OB: case DICOM_VR_OD: case DICOM_VR_OF: case DICOM_VR_OL: case DICOM_VR_OV:
    case DICOM_VR_OW: case DICOM_VR_SQ: case DICOM_VR_UC: case DICOM_VR_UN: case DICOM_VR_UR:
    case DICOM_VR_UT: case DICOM_VR_SV: case DICOM_VR_UV:
      return true;
    default:
      return false;
  }
}

int Dicom_Decode_Header(const Dicom_Cursor& c, int mode, Dicom_Header* h) {
  if (!c.has(8)) return 0;
  int order = mode & 0x01;
  bool explicit_vr = (mode & 0x08) != 0;
  bool swapped = (mode & 0x02) != 0;
  if (Is_Meta(c)) {
    order = 0;
    explicit_vr = true;
    swapped = false;
  }
  Dicom_Header r;
  uint16_t first = 0, second = 0;
  (void)c.peek16(order, 0, &first);
  (void)c.peek16(order, 2, &second);
  r.group = swapped ? second : first;
  r.element = swapped ? first : second;
  uint32_t raw = 0;
  if (r.group == 0xFFFE) {
    // Items and delimiters carry no VR in any encoding.
    (void)c.peek32(order, 4, &raw);
    r.size = 8;
  } else if (explicit_vr && Dicom_Is_VR(c.here()[4], c.here()[5])) {
    r.vr = DICOM_VR_Code(static_cast<char>(c.here()[4]), static_cast<char>(c.here()[5]));
    if (Dicom_VR_Long(r.vr)) {
      if (!c.peek32(order, 8, &raw)) return 0;
      r.size = 12;
    } else {
      uint16_t l16 = 0;
      (void)c.peek16(order, 6, &l16);
      r.length = l16;
      r.size = 8;
      *h = r;
      return 1;
    }
  } else {
    // Implicit VR, or an explicit file whose element has no VR where one
    // should stand: the implicit form is the only reading left.
    (void)c.peek32(order, 4, &raw);
    r.size = 8;
  }
  r.length = Length_Of(raw);
  *h = r;
  return 1;
}

int Dicom_Decode_Header_Fuji(const Dicom_Cursor& c, int mode, Dicom_Header* h) {
  (void)mode;
  if (!c.has(8)) return 0;
  Dicom_Header r;
  (void)c.peek16(0, 0, &r.group);
  (void)c.peek16(0, 2, &r.element);
  uint32_t raw = 0;
  if (r.group != 0xFFFE && Dicom_Is_VR(c.here()[4], c.here()[5])) {
    r.vr = DICOM_VR_Code(static_cast<char>(c.here()[4]), static_cast<char>(c.here()[5]));
    if (!c.peek32(0, 8, &raw)) return 0;
    r.size = 12;
  } else {
    (void)c.peek32(0, 4, &raw);
    r.size = 8;
  }
  r.length = Length_Of(raw);
  *h = r;
  return 1;
}

int Dicom_Guess_Mode(const Dicom_Cursor& c) {
  if (!c.has(6)) return 8;
  const bool explicit_vr = Dicom_Is_VR(c.here()[4], c.here()[5]);
  uint16_t little = 0, big = 0;
  (void)c.peek16(0, 0, &little);
  (void)c.peek16(1, 0, &big);
  // A group written big endian reads with its low byte 0 the other way
  // round (0008 becomes 0800); little-endian groups are taken otherwise.
  const bool big_endian = (little & 0x00FF) == 0 && (big & 0x00FF) == 0 ? false
                          : (little & 0x00FF) == 0 && big < little;
  return (explicit_vr ? 8 : 0) | (big_endian ? 1 : 0);
}
