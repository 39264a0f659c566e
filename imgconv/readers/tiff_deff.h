// DEFF ultrasound clips (id 110): the private record of the open TIFF handle
// into the image record, and the archive database "ARCHIVEQ.DB" that the
// acquiring system keeps one folder above its image files, which names the
// series and study of each image it archived.
//
// Both run inside the TIFF header read, on the caller's thread, and write
// only into the record (texts and the region array it owns and releases).
#pragma once

#include "imgconv/core/kest_image.h"
#include "imgconv/readers/tiff_private.h"
#include "platform/os/os_handle.h"

class Reader_Input;

// [any thread] Format, modality, patient, protocol, machine and spatial
// calibration from `deff`, the header listing, then the database of the
// folder above the image's (a record read from memory has none). 1 when done,
// also when there is no database or it is malformed; 0 after a memory report
// or when the database exists but cannot be opened.
int TIFF_Read_DEFF(Message_Owner window, Kest_Image* record, const DEFF_Record& deff);

// [any thread] Walks the open database `db`: the record of this patient that
// names the image gives the series comment and study ID (when still unset)
// and the series number (its rank among the patient's records). 1 when every
// record was walked; 0 after a read failure, a short file or a malformed
// field (one warning; what earlier records set stays).
int TIFF_Read_DEFF_DB(Message_Owner window, Reader_Input& db, Kest_Image* record);
