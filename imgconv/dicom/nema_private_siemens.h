// Handlers of the Siemens and SIENET private creators (the contract of
// nema_private.h), and the decoder of the binary MR parameter header.
//
// [any thread] They carry nothing between elements: everything a file adds
// goes into its own records.
#pragma once

#include <cstdint>

#include "imgconv/dicom/nema_parsers.h"
#include "imgconv/dicom/nema_private.h"

// "SIEMENS CSA HEADER": (0029,xx10) image and (0029,xx20) series headers.
NEMA_PRIVATE_HANDLER(Private_Parse_SIEMENS_CSA_HEADER);
// "SIEMENS CSA NON-IMAGE": spectroscopy name and samples.
NEMA_PRIVATE_HANDLER(Private_Parse_SIEMENS_CSA_N_IMA);
// "SIEMENS MED": NM kind, report values, frame times and NM frames.
NEMA_PRIVATE_HANDLER(Private_Parse_SIEMENS_MED);
// "SIEMENS CM VA0": study, series, acquisition and image numbers from labels.
NEMA_PRIVATE_HANDLER(Private_Parse_SIEMENS_CM_VA0);
// "SIENET" and "ISI": archive images in a compression not decoded here.
NEMA_PRIVATE_HANDLER(Private_Parse_SIENET);
NEMA_PRIVATE_HANDLER(Private_Parse_ISI);

// [any thread] Decodes a binary parameter header (`size` bytes of `data`,
// the value of `element`) into record->g4.spectro. 1 when the header was
// walked (also when it stopped early at a damaged item, with a warning),
// 0 when it is not such a header or memory ran out (values read so far
// stay). With the trace on, a listing of every tag is written into the
// scratch folder (CSA_0010.txt or CSA_0020.txt, Nema_Private_Dump).
int Read_CSA_Header(Message_Owner window, Kest_Image* record, const DICOM_List* element,
                    uint32_t size, const uint8_t* data);
