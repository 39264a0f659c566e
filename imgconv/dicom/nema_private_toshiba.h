// Handler of the Toshiba NM private creator (the contract of nema_private.h).
//
// [any thread] Nothing is carried between elements: the file's own record
// holds what it adds.
#pragma once

#include "imgconv/dicom/nema_parsers.h"
#include "imgconv/dicom/nema_private.h"

// "TOSHIBA_MEC_1.0": the NM acquisition in group 6B01 (kind, frame ranges
// per phase or rotation, frame durations, angular steps); raw CT data in
// (7FF1,xx04) refused.
NEMA_PRIVATE_HANDLER(Private_Parse_TOSHIBA_MEC_1);
