// Parsers of the Toshiba private creators (the contract of nema_parsers.h:
// (window, root, element, list) -> list, NULL to abort).
//
// [any thread] No state is kept between calls except what a file adds to its
// own records (the PMTF parser's per-read values live in the read's
// private-group context).
#pragma once

#include "imgconv/dicom/nema_parsers.h"

// "TOSHIBA_MEC_1.0": the NM acquisition in group 6B01 (kind, frame ranges
// per phase or rotation, frame durations, angular steps); raw CT data in
// (7FF1,xx04) refused.
Kest_Image** Private_Parse_TOSHIBA_MEC_1(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                                         Kest_Image** list);
