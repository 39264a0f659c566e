// Modality ids: the DICOM codes they are read from and written as, and their
// long names.
#include <cstring>

#include "imgconv/core/image_names.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

// One row serves both directions: Kest_Image_From_Modality_Str searches by code, while Find
// searches by id for the long name and the written code.
struct Modality {
  uint16_t id;
  const char* code;  // written code; NULL: written as "OT"
  const char* name;  // NULL: "Unknown"
  // Must be false wherever code is NULL, because the reading loop hands the code to strcmp once
  // this is true. It is also false for "DF", which is still written but reads back as RF through
  // Retired_Codes.
  bool read;         // the code reads back as this id
};

// Ids must stay unique, since Find returns the first match. Most ids are the two letters of the
// code, as Id_Of packs them; longer codes that share their first letters, such as RTIMAGE and
// RTDOSE, need ids of their own.
constexpr Modality Modalities[] = {
    {0x4155, "AU", "Audio", true},
    {0x4249, "BI", "Biomagnetic imaging", true},
    {0x4344, "CD", "Color flow Doppler", true},
    {0x4352, "CR", "Computed Radiography", true},
    {0x4354, "CT", "Computed Tomography", true},
    {0x4444, "DD", "Duplex Doppler", true},
    {0x4446, "DF", "Digital Fluoroscopy", false},
    {0x4447, "DG", "Diaphanography", true},
    {0x4458, "DX", "Digital Radiography", true},
    {0x4531, "ECG", "Electrocardiography", true},
    {0x4532, "EPS", "Cardiac Electrophysiology", true},
    {0x4553, "ES", "Endoscopy", true},
    {0x474D, "GM", "General Microscopy", true},
    {0x4843, "HC", "Hard Copy", true},
    {0x4844, "HD", "Hemodynamic Waveform", true},
    {0x4931, "IVUS", "Intravascular Ultrasound", true},
    {0x494F, "IO", "Intra-Oral Radiography", true},
    {0x4C53, "LS", "Laser Surface Scan", true},
    {0x4D47, "MG", "Mammography", true},
    {0x4D52, "MR", "Magnetic Resonance", true},
    {0x4E4D, "NM", "Nuclear Medecine", true},
    {0x4F50, "OP", nullptr, true},
    {0x4F54, "OT", "Other", true},
    {0x5048, nullptr, "Photography", false},
    {0x5052, "PR", "Presentation State", true},
    {0x5054, "PT", "Positron emission tomography (PET)", true},
    {0x5058, "PX", "Panoramic X-Ray", true},
    {0x5231, "RTIMAGE", "Radiotherapy Image", true},
    {0x5232, "RTDOSE", "Radiotherapy Dose", true},
    {0x5233, "RTSTRUCT", "Radiotherapy Structure Set", true},
    {0x5234, "RTPLAN", "Radiotherapy Plan", true},
    {0x5235, "RTRECORD", "RT Treatment Record", true},
    {0x5246, "RF", "Radio fluoroscopy", true},
    {0x5247, "RG", "Radiographic imaging (conventional film)", true},
    {0x5343, nullptr, "Secondary capture", false},
    {0x534D, "SM", "Slide Microscopy", true},
    {0x5352, "SR", "SR Document", true},
    {0x5354, "ST", "Single-photon emission tomography (SPECT)", true},
    {0x5447, "TG", "Thermography", true},
    {0x5553, "US", "Ultrasound", true},
    {0x5841, "XA", "Xray Angiography", true},
    {0x5843, "XC", "External-camera Photography", true},
};

// Puts the first letter in the high byte: "CR" gives 0x43 and 0x52, hence 0x4352. The code needs
// at least two characters, and the casts to uint8_t prevent sign extension.
constexpr uint16_t Id_Of(const char* code) {
  return static_cast<uint16_t>((static_cast<uint8_t>(code[0]) << 8) | static_cast<uint8_t>(code[1]));
}

// A retired code, its successor and the warning that names both; the
// successor is written into the format itself, the caller's code only ever
// travels as an argument.
struct Retired_Code {
  const char* code;
  // Goes through Id_Of, so it must be a two-letter code whose table id is made of those same
  // letters.
  const char* successor;
  const char* warning;
};

// The successor has to be a string literal, because it is joined to its neighbours at compile
// time. The format consumes two integers and then one string, in that order.
#define KEST_RETIRED(code, successor)                                                        \
  {code, successor,                                                                          \
   STYLE_BLACK "    (" STYLE_BLUE "%04x" STYLE_BLACK "," STYLE_BLUE "%04x" STYLE_BLACK ") Modality \"%s\"Retired from DICOM.  Using \"" successor \
   "\" instead"}

constexpr Retired_Code Retired_Codes[] = {
    KEST_RETIRED("DR", "CR"), KEST_RETIRED("DS", "XA"), KEST_RETIRED("CF", "RF"),
    KEST_RETIRED("DF", "RF"), KEST_RETIRED("VF", "RF"), KEST_RETIRED("AS", "OT"),
    KEST_RETIRED("CS", "OT"), KEST_RETIRED("EC", "OT"), KEST_RETIRED("LP", "OT"),
    KEST_RETIRED("FA", "OT"), KEST_RETIRED("CP", "OT"), KEST_RETIRED("DM", "OT"),
    KEST_RETIRED("FS", "OT"), KEST_RETIRED("MA", "MR"), KEST_RETIRED("MS", "MR"),
};

#undef KEST_RETIRED

// Ignores the read flag, so ids that no code reads back as still find their row.
const Modality* Find(uint16_t id) {
  for (const Modality& entry : Modalities) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

}  // namespace

// The match is exact and case-sensitive. Current codes come first, then retired ones, then "SC";
// NULL and unknown codes give Other without a warning.
uint16_t Kest_Image_From_Modality_Str(const char* code) {
  constexpr uint16_t Other = 0x4F54;
  if (code == nullptr) return Other;
  for (const Modality& entry : Modalities) {
    if (entry.read && std::strcmp(code, entry.code) == 0) return entry.id;
  }
  for (const Retired_Code& entry : Retired_Codes) {
    if (std::strcmp(code, entry.code) == 0) {
      Error_Fct(hwnd, Flag_Error_Warning, entry.warning, 0x0008, 0x0060, code);
      return Id_Of(entry.successor);
    }
  }
  // The table row for this id has no code to compare, so the code is matched here. The id is
  // written back as "OT".
  if (std::strcmp(code, "SC") == 0) return 0x5343;
  return Other;
}

// The result is never NULL: an id without a row and a row without a name, such as "OP", both give
// "Unknown".
const char* Kest_Image_Get_Str_Modality(uint16_t modality) {
  const Modality* entry = Find(modality);
  return entry != nullptr && entry->name != nullptr ? entry->name : "Unknown";
}

const char* Kest_Image_To_Modality_Str(uint16_t modality) {
  const Modality* entry = Find(modality);
  return entry != nullptr && entry->code != nullptr ? entry->code : "OT";
}
