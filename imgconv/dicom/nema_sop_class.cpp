// SOP class UID to modality, and the check of the patient-orientation
// letters against an orientation vector.
#include <cstring>

#include "imgconv/dicom/nema_parsers.h"

namespace {

constexpr uint16_t Code(char a, char b) {
  return static_cast<uint16_t>((static_cast<uint8_t>(a) << 8) | static_cast<uint8_t>(b));
}

struct Sop_Row {
  const char* uid;
  uint16_t modality;
};

// Whole-UID comparison: the storage classes whose modality is certain.
constexpr Sop_Row Sop_Rows[] = {
    {"1.2.840.10008.5.1.4.1.1.1", Code('C', 'R')},
    {"1.2.840.10008.5.1.4.1.1.2", Code('C', 'T')},
    {"1.2.840.10008.5.1.4.1.1.2.1", Code('C', 'T')},
    {"1.2.840.10008.5.1.4.1.1.3.1", Code('U', 'S')},
    {"1.2.840.10008.5.1.4.1.1.6.1", Code('U', 'S')},
    {"1.2.840.10008.5.1.4.1.1.6.2", Code('U', 'S')},
    {"1.2.840.10008.5.1.4.1.1.4", Code('M', 'R')},
    {"1.2.840.10008.5.1.4.1.1.4.1", Code('M', 'R')},
    {"1.2.840.10008.5.1.4.1.1.7", Code('S', 'C')},
    {"1.2.840.10008.5.1.4.1.1.77.1.5.1", Code('O', 'P')},
    {"1.2.840.10008.5.1.4.1.1.20", Code('N', 'M')},
    {"1.2.840.10008.5.1.4.1.1.128", Code('P', 'T')},
};

}  // namespace

uint16_t NEMA_SOP_Class_Modality(const char* uid) {
  if (uid == nullptr) return 0;
  for (const Sop_Row& row : Sop_Rows)
    if (std::strcmp(uid, row.uid) == 0) return row.modality;
  return 0;
}

bool NEMA_Orientation_Check(Kest_Image* record, int code, const Vector_4& vector) {
  if (record == nullptr) return false;
  uint32_t bit = 0;
  switch (code) {
    case 1: bit = vector.x > 0 ? 0x100 : 0; break;  // R: x grows to the left
    case 2: bit = vector.x < 0 ? 0x100 : 0; break;  // L
    case 3: bit = vector.y > 0 ? 0x200 : 0; break;  // A: y grows to the back
    case 4: bit = vector.y < 0 ? 0x200 : 0; break;  // P
    case 5: bit = vector.z > 0 ? 0x400 : 0; break;  // F: z grows to the head
    case 6: bit = vector.z < 0 ? 0x400 : 0; break;  // H
    default: break;
  }
  if (bit == 0) return false;
  record->flags |= bit;
  return true;
}
