// Parsers of the small vendor private creators, each correcting or
// completing a few fields of the file's record (the contract of
// nema_parsers.h: (window, root, element, list) -> list, NULL to abort).
//
// [any thread] Values that span several elements of one file (the ELSCINT1
// pixel element length, the Zonare sweep) live in the read's private-group
// context, never in statics.
#pragma once

#include <cstdint>

#include "imgconv/dicom/nema_parsers.h"

// "ALOKA:1.2.392.200039.105.2": frame and slice counts and the geometry of a 3D sweep.
Kest_Image** Private_Parse_ALOKA_1_2_392_200039_105_2(Message_Owner window, DICOM_Root* root,
                                                      DICOM_List* element, Kest_Image** list);
// "AMICAS0" and "Fischer Imaging": pixels in a companion file (vendor fix codes).
Kest_Image** Private_Parse_AMICAS0(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                                   Kest_Image** list);
Kest_Image** Private_Parse_FISCHER(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                                   Kest_Image** list);
// "PAPYRUS 3.0": several images in one data set, one record each, each
// parsed from its own item of (0041,1050).
Kest_Image** Private_Parse_PAPYRUS_3(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                                     Kest_Image** list);
// "SCANCO calibration": units, rescale slope and intercept; "SCANCO statistic": trace only.
Kest_Image** Private_Parse_SCANCO_calibration(Message_Owner window, DICOM_Root* root,
                                              DICOM_List* element, Kest_Image** list);
Kest_Image** Private_Parse_SCANCO_statistic(Message_Owner window, DICOM_Root* root,
                                            DICOM_List* element, Kest_Image** list);
// "TOSHIBA_MEC_CT_1.0": patient position, slice location, scan type.
Kest_Image** Private_Parse_TOSHIBA_MEC_CT(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                                          Kest_Image** list);

// "ELSCINT1": compressed CT pixels in a private element; the compression
// name sizes the image when the header does not. The pixel element's length
// is kept for the name that follows it.
struct Elscint_State {
  int32_t pixel_length = 0;
};
Kest_Image** Elscint_Parse(Message_Owner window, DICOM_Root* root, DICOM_List* element, Kest_Image** list,
                           Elscint_State& state);

// "ZONARE_US_01": the geometry of a 3D sweep, given in parts (mm × 1000 for
// y and z, × 100000 for x) before the counts that complete it.
struct Zonare_State {
  float y_start = 0, y_end = 0, z_start = 0, z_end = 0, x_start = 0, x_end = 0, x_extra = 0;
};
Kest_Image** Zonare_Parse(Message_Owner window, DICOM_Root* root, DICOM_List* element, Kest_Image** list,
                          Zonare_State& state);
