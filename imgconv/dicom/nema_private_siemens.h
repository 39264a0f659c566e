// Parsers of the Siemens and SIENET private creators (the contract of
// nema_parsers.h: (window, root, element, list) -> list, NULL to abort), and
// the decoder of the binary MR parameter header they share.
//
// [any thread] Each keeps no state between calls: everything a file adds goes
// into its own records.
#pragma once

#include <cstdint>

#include "imgconv/dicom/nema_parsers.h"

// "SIEMENS CSA HEADER": (0029,xx10) image and (0029,xx20) series headers.
Kest_Image** Private_Parse_SIEMENS_CSA_HEADER(Message_Owner window, DICOM_Root* root,
                                              DICOM_List* element, Kest_Image** list);
// "SIEMENS CSA NON-IMAGE": spectroscopy name and samples.
Kest_Image** Private_Parse_SIEMENS_CSA_N_IMA(Message_Owner window, DICOM_Root* root,
                                             DICOM_List* element, Kest_Image** list);
// "SIEMENS MED": NM kind, report values, frame times and NM frames.
Kest_Image** Private_Parse_SIEMENS_MED(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                                       Kest_Image** list);
// "SIEMENS CM VA0": study, series, acquisition and image numbers from labels.
Kest_Image** Private_Parse_SIEMENS_CM_VA0(Message_Owner window, DICOM_Root* root,
                                          DICOM_List* element, Kest_Image** list);
// "SIEMENS SMS-AX": trace only.
Kest_Image** Private_Parse_SIEMENS_SMS_AX(Message_Owner window, DICOM_Root* root,
                                          DICOM_List* element, Kest_Image** list);
// "SIENET" and "ISI": archive images in a compression not decoded here.
Kest_Image** Private_Parse_SIENET(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                                  Kest_Image** list);
Kest_Image** Private_Parse_ISI(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                               Kest_Image** list);

// [any thread] Decodes a binary parameter header (`size` bytes of `data`,
// the value of `element`) into record->g4.spectro. 1 when the header was
// walked (also when it stopped early at a damaged item, with a warning),
// 0 when it is not such a header or memory ran out (values read so far
// stay). With the trace on, a listing of every tag is written into the
// scratch folder (CSA_00xx_*.txt).
int Read_CSA_Header(Message_Owner window, Kest_Image* record, const DICOM_List* element,
                    uint32_t size, const uint8_t* data);
