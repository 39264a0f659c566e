// The parser of the creator "PMTF INFORMATION DATA": Toshiba ultrasound
// files that keep a second DICOM data set in (0029,xx90), describing a 3D/4D
// acquisition with its own private groups (parameter records in 2101, raw
// blocks in 3101, time, frame and angle tables in 4101). The inner data set
// is parsed by the same registered parsers, so its elements come back here.
//
// [any thread] What the handler carries between elements of one read lives
// in the read context's Pmtf_State, never in statics.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imgconv/dicom/nema_parsers.h"
#include "imgconv/dicom/nema_private.h"

// An inner data set holds the volume; one nested in it is read, deeper ones
// (which only a damaged or crafted file has) are not.
inline constexpr int Pmtf_Depth_Max = 2;

struct Pmtf_State {
  // The record that collects the parameters and models every volume record
  // (owned); NULL until the first (0029,xx90).
  Kest_Image* model = nullptr;
  // File position of the value of (0029,xx90): inner positions count from it.
  uint32_t inner_base = 0;
  // Inner data sets being parsed (one inside another at most Pmtf_Depth_Max deep).
  int depth = 0;
  Pmtf_State() = default;
  ~Pmtf_State();
  Pmtf_State(const Pmtf_State&) = delete;
  Pmtf_State& operator=(const Pmtf_State&) = delete;
};

// [any thread] The handler; its state is the read context's Pmtf_State.
NEMA_PRIVATE_HANDLER(Private_Parse_PMTF);

// [any thread] Applies the parameter records of one group 2101 element to
// `model` (traced at the dump level). 1.
int PMTF_Parameters_Read(Message_Owner window, Kest_Image* model, const DICOM_List* element);

// [any thread] Parses `size` bytes of DICOM elements (no preamble) in the byte
// order and VR mode of `record` into a new attribute tree, complemented as
// the reader's own (positions relative to `data`). NULL when no element
// could be read. The caller releases it with DICOM_Attribute_Delete.
[[nodiscard]] DICOM_List* NEMA_Parse_Buffer(Message_Owner window, const Kest_Image* record,
                                            const uint8_t* data, std::size_t size);
