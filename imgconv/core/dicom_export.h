// DICOM export: prepares an image record so that dicomlib writes it as a
// DICOM file (pixel conversion, instance UIDs, cleaning of the record's own
// attributes, the merged output list), the pixel-data writers and the file
// write itself.
//
// Exports share the UID parts and the writer registrations below: run one
// export at a time (the calls take no lock). [any thread, one at a time]
#pragma once

#include <cstddef>
#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"

// The pieces the instance UIDs are made of, rewritten by every
// Kest_DICOM_Postproc: each empty or "." and decimal digits and full stops.
inline constexpr std::size_t UID_Part_Format_Size = 16;
inline constexpr std::size_t UID_Part_Patient_Size = 80;
inline constexpr std::size_t UID_Part_Size = 40;
extern char UID_Part_Format[UID_Part_Format_Size];
extern char UID_Part_Patient[UID_Part_Patient_Size];
extern char UID_Part_Study[UID_Part_Size];
extern char UID_Part_Series[UID_Part_Size];
extern char UID_Part_Image[UID_Part_Size];
extern char UID_Part_Frame[UID_Part_Size];

// Which UID Kest_DICOM_UID builds.
enum Kest_DICOM_UID_Kind : int {
  Kest_UID_Instance = 0,  // SOP Instance UID (0002,0003), (0008,0018)
  Kest_UID_Creator,       // Instance Creator UID (0008,0014)
  Kest_UID_Study,         // (0020,000D)
  Kest_UID_Series,        // (0020,000E)
  Kest_UID_Frame,         // Frame of Reference UID (0020,0052)
};

// [one export at a time] Computes the UID parts of `record` (the parts
// above and the suffixes that make the UIDs unique). Part of
// Kest_DICOM_Postproc; exposed for the writers and tests.
void Kest_DICOM_UID_Parts(const Kest_Image* record);
// [one export at a time] The UID of `kind` from the root, the parts and a
// suffix: a time-and-counter number for instances (unique per
// Kest_DICOM_UID_Parts call), a hash of the patient, study and series
// identity for study, series and frame of reference (the same for every
// image of a series). The suffix takes at most the room left within 64
// characters. Answers the joined length (the UID is then in `out`), or
// that length without writing `out` when it exceeds 64 or `size`.
std::size_t Kest_DICOM_UID(int kind, char* out, std::size_t size);

// [one export at a time] Prepares `record` in place (see above) and
// leaves the final list in record->DICOM_export. 1; 0 when the pixels
// could not be converted or the module table not read (reported): the
// record must then not be written.
int Kest_DICOM_Postproc(Message_Owner window, Kest_Image* record);
// [one export at a time] Kest_DICOM_Postproc, then the file `path` (written
// under a temporary name and renamed when complete). 1, or 0 (reported).
int Kest_DICOM_Write_File(Message_Owner window, Kest_Image* record, const char* path);

// Pixel conversions into 16-bit values (the record keeps them, and the
// rescale that maps them back to the values they stand for). 1, or 0 after
// a memory report (record unchanged). Signed pixels stay signed.
int NEMA_Image_Reformat_Byte(Message_Owner window, Kest_Image* record);
int NEMA_Image_Reformat_Float(Message_Owner window, Kest_Image* record);
int NEMA_Image_Reformat_Long(Message_Owner window, Kest_Image* record);

// The pixel-data writers dicomlib calls (`record` is the Kest_Image).
// Appends the whole (7FE0,0010) element at `offset`; bytes appended, 0 when
// the buffer cannot grow.
int DICOM_Write_Pixels(Message_Owner window, uint8_t flags, uint32_t offset, uint8_t** buffer,
                       void* record);
// One plane (frame, slice) into the buffer from its start, with the element
// header before the first plane and the pad after the last; bytes of the
// chunk, 0 when the buffer cannot grow or the plane is outside the record.
int DICOM_Write_Pixels_B(Message_Owner window, uint8_t flags, uint8_t** buffer, int frame,
                         int slice,
                         void* record);
