// Sort tables of the browser: the tests of each level, the DICOM table that
// the tag tests share, the settings files that define them, and their dump.
//
// Threads: tables are defined and the DICOM table built on the user-interface
// thread before any scan; scans only read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panels/browser/browse_records.h"
#include "platform/os/os_handle.h"

// Group of the named tests; their element is the key's number.
inline constexpr uint16_t BROWSE_NAMED_GROUP = 0xFFFF;

enum : uint16_t {
  BROWSE_KEY_FILE_NAME = 1,
  BROWSE_KEY_POS_D = 2,
  BROWSE_KEY_PATIENT_NAME = 3,
  BROWSE_KEY_PATIENT_ID = 4,
  BROWSE_KEY_STUDY_NUM = 5,
  BROWSE_KEY_SERIES_NUM = 6,
  BROWSE_KEY_STUDY_ID = 7,
  BROWSE_KEY_ACQUISITION_NUM = 8,
  BROWSE_KEY_IMAGE_NUM = 9,
  BROWSE_KEY_ACCESSION_NUM = 10,
  BROWSE_KEY_STUDY_DATE = 16,
  BROWSE_KEY_SERIES_DATE = 17,
  BROWSE_KEY_IMAGE_DATE = 18,
};

struct Browse_Key_Word {
  const char* word;   // as the settings spell it
  uint16_t element;
  const char* title;  // title of the tree items it makes
};

// [any thread] The key word, matched without regard to case; NULL when unknown.
[[nodiscard]] const Browse_Key_Word* Browse_Key_Find(const char* word);
// [any thread] The key of a named test's element; NULL when unknown.
[[nodiscard]] const Browse_Key_Word* Browse_Key_Of(uint16_t element);

// Longest settings line, terminator excluded.
inline constexpr int BROWSE_SETTINGS_LINE_MAX = 2047;

class Browse_Tables {
 public:
  std::vector<Browse_Sort> sorts;
  std::vector<Browse_Dicom_Entry> dicom;

  // (Re)defines table `table` (taken modulo 256) with `name`; its levels are
  // emptied. 1.
  int Define(int table, const char* name);
  // Appends the named test `word` to the level; 0 when the word is unknown.
  int Add_Named(int table, int level, const char* word);
  // Appends the tag test (group, element) to the level. 1.
  int Add_Tag(int table, int level, uint16_t group, uint16_t element);
  // Gives every test its DICOM-table entry, adding entries in order of first
  // use (dictionary names from dicomlib). 1.
  int Build_Dicom();
  // The table dump at trace level 11.
  void Dump(Win_Handle owner) const;

 private:
  Browse_Level& Level(int table, int level);
};

// [gui thread] Reads one settings file into `tables`: lines whose command
// begins with "bro" and whose kind word is "dicom" (`dicom_kind`) or any
// other word (not `dicom_kind`). 1 when valid (a missing file is valid), 0
// when a test could not be added (after a pop-up and a trace).
int Browse_Settings_Read(Browse_Tables& tables, const std::string& path, bool dicom_kind, Win_Handle owner);
