// Element-header reads of the header reader and the probe, checked against
// the bytes left first so that the element reader never has to complain
// about data that simply ends. Internal to imgconv/dicom.
#pragma once

#include <cstdint>

#include "imgconv/dicom/nema_source.h"
#include "support/dicomlib/lists.h"

struct Nema_Header {
  uint16_t group = 0;
  uint16_t element = 0;
  uint16_t vr = 0;
  int32_t length = 0;
};

// Reads the header at the current position of `src` in `mode` (Fuji layout
// when `fuji`), bounded by `limit` bytes (0: the source's size). False when
// fewer than 8 bytes are left or the header cannot be read; the position is
// then unchanged.
[[nodiscard]] bool Nema_Read_Element(Nema_Source& src, int mode, bool fuji, uint32_t limit,
                                     Nema_Header* h);

// Where the first data element of `src` starts and how the elements are
// encoded, for data without the 128-byte preamble (NEMA_Get_Offset on an
// open source, whose window it shares). Searches the whole file whatever
// size the source was given. 1 with *offset and *mode set, 0 otherwise.
[[nodiscard]] int Nema_Find_First_Element(Nema_Source& src, uint32_t* offset, int* mode);

// Whether a VR (read, or given by the dictionary: "ox" is OB or OW) holds
// bytes or words, the VRs of encapsulated pixel data.
[[nodiscard]] inline bool Nema_Is_OB_OW(uint16_t vr) {
  return vr == DICOM_VR_OB || vr == DICOM_VR_OW || vr == DICOM_VR_Code('o', 'x');
}
