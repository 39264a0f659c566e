// Siemens ultrasound TIFF (id 113): a plain TIFF picture with two text
// companions of "key=value" lines, "<name>.cal" beside it and "study.dat" in
// the folder above, that carry the patient, the exam and the calibrated
// regions of the picture. Any thread; nothing is kept between calls.
#pragma once

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"

class Reader_Input;

// The longest line a companion may hold; one more character fails the read.
inline constexpr std::size_t Tiff_Siemens_Line_Limit = 259;
// The probe's name is kept to this many characters in "probe: <name>".
inline constexpr std::size_t Tiff_Siemens_Probe_Limit = 184;

// [any thread] Reads one opened companion into the record: fields a
// companion read before has set stay. 1 when read to its end (or to a form
// feed); 0 after the reported read error, over-long line or memory failure
// (fields of the lines before stay). The input stays open.
int TIFF_Siemens_Read_Header_Cal(Message_Owner window, Reader_Input& file, Kest_Image* record);

// [any thread] The companions of a file record: the ".cal" beside it, then
// "study.dat" one folder up, each when it exists, listed at the dump level
// and added to the watch file. 0 when one exists but cannot be opened
// (reported); a companion that reads badly is reported and the read goes on.
int TIFF_Siemens_Read_Companions(Message_Owner window, Kest_Image* record);
