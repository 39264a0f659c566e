// Steps of the header read shared by its files. Internal to imgconv/dicom.
#pragma once

#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "imgconv/dicom/nema_source.h"
#include "platform/os/os_handle.h"
#include "support/dicomlib/lists.h"

// The reading pass: walks the elements of `src` from its position into the
// flat list *flat (file order), calling the early parsers on `list`.
// Answers the list to go on with (NULL when an early parser aborted).
[[nodiscard]] Kest_Image** Nema_Reading_Pass(Message_Owner window, DICOM_Root* root,
                                             Nema_Source& src,
                                             Kest_Image* record, Kest_Image** list,
                                             DICOM_List** flat);

// From the flat list to the parsed records (tree, checks, parse, dumps,
// clean-up, pixel position check). Takes the flat list over. Answers the
// list, or NULL (the caller releases what NEMA_Parse_State_Get()->list holds).
[[nodiscard]] Kest_Image** Nema_Parse_Pass(Message_Owner window, DICOM_Root* root,
                                           Kest_Image* record,
                                           Kest_Image** list, DICOM_List* flat);

// Registers the group, SPI and private-creator parsers of the parse pass on
// the calling thread, in their fixed order. `spi` adds the SPI group parsers.
void Nema_Register_Parsers(bool spi);

// A banner of the reader's trace: three line feeds, 79 dashes, the title
// framed by "-----", 79 dashes (written while the trace level is above 2).
void Nema_Banner(Message_Owner window, const char* title);

// Whether the trace level is above `level` (a negative level traces to the file only).
[[nodiscard]] bool Nema_Trace_Above(int level);

// Whether the record's data set has pixels the image read can find. Plain
// DICOM and NEMA data sets without a Pixel Data element (directories,
// plans, reports, palettes, or a file whose pixels were left out) hold none;
// the other formats of this reader keep their pixels in their own elements,
// and a data set after a long preamble has them at the end of the file.
[[nodiscard]] bool Nema_Holds_Pixels(const Kest_Image* record);
