// Handlers of the small vendor private creators, each correcting or
// completing a few fields of the file's record (the contract of
// nema_private.h).
//
// [any thread] Values that span several elements of one file (the ELSCINT1
// pixel element length, the Zonare sweep) live in the read's private-group
// context, never in statics.
#pragma once

#include <cstdint>

#include "imgconv/dicom/nema_parsers.h"
#include "imgconv/dicom/nema_private.h"

// "ALOKA:1.2.392.200039.105.2": frame and slice counts and the geometry of a 3D sweep.
NEMA_PRIVATE_HANDLER(Private_Parse_ALOKA_1_2_392_200039_105_2);
// "AMICAS0" and "Fischer Imaging": pixels in a companion file (vendor fix codes).
NEMA_PRIVATE_HANDLER(Private_Parse_AMICAS0);
NEMA_PRIVATE_HANDLER(Private_Parse_FISCHER);
// "PAPYRUS 3.0": several images in one data set, one record each, each
// parsed from its own item of (0041,1050).
NEMA_PRIVATE_HANDLER(Private_Parse_PAPYRUS_3);
// "SCANCO calibration": units, rescale slope and intercept.
NEMA_PRIVATE_HANDLER(Private_Parse_SCANCO_calibration);
// "TOSHIBA_MEC_CT_1.0": patient position, slice location, scan type.
NEMA_PRIVATE_HANDLER(Private_Parse_TOSHIBA_MEC_CT);

// "ELSCINT1": compressed CT pixels in a private element; the compression
// name sizes the image when the header does not. The pixel element's length
// is kept for the name that follows it.
struct Elscint_State {
  int32_t pixel_length = 0;
};
NEMA_PRIVATE_HANDLER(Private_Parse_ELSCINT1);

// "ZONARE_US_01": the geometry of a 3D sweep, given in parts (mm × 1000 for
// y and z, × 100000 for x) before the counts that complete it.
struct Zonare_State {
  float y_start = 0, y_end = 0, z_start = 0, z_end = 0, x_start = 0, x_end = 0, x_extra = 0;
};
NEMA_PRIVATE_HANDLER(Private_Parse_Zonare_US);
