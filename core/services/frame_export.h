// A changed frame exported as a new single-frame DICOM image: the record
// (a copy of the frame's source header changed to describe the frame
// alone, marked DERIVED, with the frame's current grey levels) and its file
// "<folder><name>_<nnn>.dcm", under a name no file holds, placed without
// ever replacing a file that appeared meanwhile.
#pragma once

#include <string>

struct Kest_Image;
class Vorlan_2D_Frame;

// [thread holding broadcasting; the caller keeps the frame alive] The
// export record of `frame`: the source header copied; one slice and one
// frame of the frame's size, data type and fill value; its spacing and
// directions; the position of its first pixel's centre; image type
// DERIVED; 8-bit (sample size 1) or 16-bit (size 2) storage described
// afresh, 32-bit values (a float or double frame's grey levels are the
// integers its read mapped the floats onto, with the header's rescale; an
// unsigned 32-bit frame's are its values halved, with the rescale's slope
// doubled) with the range the frame holds now; pixels from the frame's
// current grey rows, values without a
// grey level (0x7FFFFFFE, 0x7FFFFFFF) replaced by the fill value above one
// byte. Colour frames (three or four samples of any size) become 8-bit RGB
// with the samples of a pixel together (planar configuration 0), a CT or
// MR modality becoming SC; their values without a level take the fill
// value's three low bytes. NULL after a report. Released with
// Kest_Image_Header_Free.
Kest_Image* Frame_Export_Record(Vorlan_2D_Frame* frame);

// [one export at a time] Writes `record` as DICOM into `folder` (ending
// with '/'), named "<name>_%03d.dcm" with `name` made safe by
// Export_Name_Part and `number`, the first free of that name and its
// numbered variants. The file is written complete under a temporary name
// and placed by Export_Place: a file that took the name meanwhile is
// kept, and the export refused. Answers the path, empty after a report.
std::string Frame_Export_Write(Kest_Image* record, const std::string& folder, const char* name, int number);
