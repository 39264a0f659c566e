// Modal boxes and the file dialogs.
//
// Each runs a nested message loop (the owner is disabled meanwhile) and holds
// no lock of the layer while it waits. Answers queued by a test are taken
// first and in order, on every backend. Without a queued answer the headless
// backend gives the cautious answer (IDOK for an OK box, IDNO for Yes/No,
// IDCANCEL otherwise; file dialogs are cancelled) and the X11 backend shows a
// plain dialog of its own (text and buttons; file dialogs take a typed path,
// several separated by ';').
#pragma once

#include <string>
#include <vector>

#include "platform/window/win_types.h"

// [gui thread] MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL with MB_ICON*.
// Answers IDOK, IDCANCEL, IDYES or IDNO; while nobody answers
// (Win_Nobody_Answers) at once the answer closing the box gives.
int Win_Message_Box(Win_Handle owner, const char* text, const char* caption, unsigned flags);

enum class Win_File_Dialog_Kind { Open, Save, Folder };

struct Win_File_Filter {
  std::string description;            // "DICOM (*.dcm,*.dic)"
  std::vector<std::string> patterns;  // "*.dcm", "*.dic"
};

struct Win_File_Request {
  Win_File_Dialog_Kind kind = Win_File_Dialog_Kind::Open;
  std::string title;
  std::vector<Win_File_Filter> filters;
  std::string start_folder;
  std::string file_name;          // save: the name proposed
  std::string default_extension;  // save: added when the name has none
  bool multi_select = false;      // open: several files may be chosen
  bool must_exist = true;         // open: only existing files
  bool confirm_overwrite = true;  // save
};

struct Win_File_Answer {
  bool chosen = false;
  std::vector<std::string> paths;  // full paths; one for save and folder
  int filter_index = 0;            // 1-based filter chosen (save), 0 when none
};

// [gui thread] Shows the dialog. `chosen` false when cancelled. A save's
// `filter_index` follows the chosen name: when its extension is one a
// filter lists and the filter chosen does not, the answer names that filter
// (Win_File_Filter_Of_Name), so what is written is what the name says.
// While nobody answers (Win_Nobody_Answers) nothing is shown: cancelled.
Win_File_Answer Win_File_Dialog(Win_Handle owner, const Win_File_Request& request);

// [any thread] The first extension a filter lists by a "*.ext" pattern
// ("stl" for "*.stl;*.STL"); "" when it has none ("*.*", "*").
std::string Win_File_Filter_Extension(const Win_File_Filter& filter);
// [any thread] The 1-based filter that the extension of `path` names:
// `chosen` when that filter lists the extension, else the first filter that
// lists it ("*.ext", any case); `chosen` as given when the name has no
// extension or no filter lists it.
int Win_File_Filter_Of_Name(const std::vector<Win_File_Filter>& filters, const std::string& path, int chosen);

// [any thread] Queues the answer of the next message box (tests).
void Win_Dialog_Queue_Box_Answer(int answer);
// [any thread] Queues the answer of the next file dialog (tests).
void Win_Dialog_Queue_File_Answer(const Win_File_Answer& answer);
// [any thread] Discards answers not used.
void Win_Dialog_Clear_Answers();

// What a dialog showed, for tests.
struct Win_Dialog_Record {
  std::string caption;
  std::string text;  // box text or file dialog title
  unsigned flags = 0;
  int answer = 0;
};
// [any thread] Every box and dialog shown since Win_Init (a copy).
std::vector<Win_Dialog_Record> Win_Dialog_History();
