// The DICOM data dictionary: tag → value representation, multiplicity, name.
//
// The tables live in the "DICOM Tables/" folder (installation copy, then the
// user's copy) with a "version.txt" whose first number is the tables' version.
// The table file is "dicom_dictionary.txt"; its format is described in
// tools/dicom_tables/README.md.
//
// Threads: setup publishes a new, immutable table atomically, so readers that
// run meanwhile go on with the old one. Every table, and every entry handed
// out, stays valid until NEMA_db_Cleanup, which must not run while readers do.
#pragma once

#include <cstdint>

#include "platform/os/os_handle.h"

// One dictionary entry. Repeating groups (50xx, 60xx, 7Fxx...) and element
// ranges (gggg,xx00) are stored once with masks; `group`/`element` of a
// located entry are the asked ones.
struct NEMA_db_Entry {
  uint16_t group;
  uint16_t element;
  char vr[3];          // "US", "OB", ... ; "ox" style pseudo-VRs for "US or SS" etc.
  char vm[8];          // "1", "1-n", "2-2n" ...
  const char* name;    // "Patient's Name"; empty text when unknown
  const char* keyword; // "PatientName"; empty text when unknown
  uint8_t retired;     // 1 for retired attributes
};

// The name callers that copy dictionary records (the file browser) know it by.
using TAG_db_Elems = NEMA_db_Entry;

// Pseudo VRs for attributes whose VR the standard leaves open; lower case so
// they never equal a real VR. Items and delimiters (FFFE,E000/E00D/E0DD) have
// an empty VR.
inline constexpr char NEMA_db_VR_OB_or_OW[] = "ox";
inline constexpr char NEMA_db_VR_US_or_SS[] = "xs";
inline constexpr char NEMA_db_VR_US_or_OW[] = "uw";
inline constexpr char NEMA_db_VR_US_SS_or_OW[] = "xw";

// The table file inside the dictionary folder, and the version file.
inline constexpr char NEMA_db_Table_Name[] = "dicom_dictionary.txt";
inline constexpr char NEMA_db_Version_Name[] = "version.txt";

// [any thread] Sets the dictionary folder (copied; a trailing '/' is added)
// and loads its tables; with NULL answers the current folder (NULL when none).
// The answer points to storage of the library, valid until NEMA_db_Cleanup.
// An empty folder means the current working folder. Malformed table lines are
// reported through Error_Fct (owner `window`) and skipped. When the folder
// has no table yet (the host copies the tables into the user's folder after
// pointing the dictionary there) loading waits for the first NEMA_db_Locate,
// which reports once when the table is still missing and then answers NULL.
const char* DICOM_Module_Setup(Message_Owner window, const char* folder);

// [any thread once set up] The entry for (group, element), or NULL when the
// dictionary has no such attribute. Private creators (gggg,0010-00FF with odd
// gggg) and group lengths (gggg,0000) answer their generic entries ("Private
// Creator" LO, "Group Length" UL). The entry is storage of the library, valid
// until NEMA_db_Cleanup; never freed by the caller. NULL leaves it to the
// caller to build a placeholder (a zeroed record with group and element);
// the library never invents entries for unknown tags.
const NEMA_db_Entry* NEMA_db_Locate(uint16_t group, uint16_t element);

// [gui thread, no reader running] Frees the loaded tables, every entry and
// folder text handed out, and forgets the folder.
void NEMA_db_Cleanup();

// [any thread] The first number of "version.txt" in `folder` (with or without
// its trailing '/'), or `fallback` when the file is missing, unreadable or
// does not start with a number. The host passes 0 for the user's copy and
// 2004 for the installation's.
[[nodiscard]] double DICOM_Tables_Version(const char* folder, double fallback);
