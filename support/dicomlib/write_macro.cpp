// The current code-sequence macro of a thread and the code files it is
// looked up in.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "support/dicomlib/dicom_texts.h"
#include "support/dicomlib/dicom_write.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Per thread, not a cache: the code sequence being written on this thread.
thread_local Code_Seq* Current = nullptr;

bool Set(const char* s) { return s && *s; }

// Cuts at '|' and trims blanks. Empty fields are kept so that positions hold: "a||b" gives three
// parts, and an empty line gives one empty part.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = line.find('|', start);
    std::string p = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!p.empty() && (p.front() == ' ' || p.front() == '\t')) p.erase(0, 1);
    while (!p.empty() && (p.back() == ' ' || p.back() == '\t' || p.back() == '\r')) p.pop_back();
    parts.push_back(p);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

// A text already present stays. An empty string is freed and replaced by a malloc copy, so the
// fields must come from malloc as well.
bool Fill(char** field, const std::string& text) {
  if (Set(*field)) return true;
  char* copy = strdup(text.c_str());
  if (copy == nullptr) {
    MEMORY_ERROR_STRDUP("code text");
    return false;
  }
  std::free(*field);
  *field = copy;
  return true;
}

}  // namespace

// Makes code the current sequence of this thread, completing it from file if one of its three
// texts is missing. Current borrows the pointer, so code must stay alive until the next Set or a
// Reset.
int DICOM_Macro_CodeSequence_Set(Message_Owner window, Code_Seq* code, const char* file) {
  // Cleared first, so that a failed call does not leave the previous sequence current.
  Current = nullptr;
  if (code == nullptr) return 0;
  if (Set(code->code_value) && Set(code->coding_scheme) && Set(code->code_meaning)) {
    Current = code;
    return 1;
  }
  // The first text present becomes the search key, in the order original name, meaning, value.
  const char* key = Set(code->original_name) ? code->original_name
                    : Set(code->code_meaning) ? code->code_meaning
                                              : code->code_value;
  if (!Set(key) || file == nullptr) return 0;
  std::string path = file;
  if (path.find('/') == std::string::npos) {
    const char* folder = DICOM_Module_Setup(nullptr, nullptr);
    // No separator is inserted, so the folder must end with its own slash.
    path = std::string(folder ? folder : "") + file;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    Error_Fct(window, Flag_Error_Warning, dicom_texts::Unable_To_Open_Code_File, path.c_str(), Error_Perror(errno));
    return 0;
  }
  char line[1024];
  int found = 0;
  while (!found && std::fgets(line, sizeof line, f)) {
    std::string text(line);
    if (const std::size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::vector<std::string> parts = Split(text);
    // A usable line has value, scheme and meaning, in that order; further fields are alternative
    // names.
    if (parts.size() < 3 || parts[0].empty() || parts[1].empty() || parts[2].empty()) continue;
    // The code value must match exactly, while the meaning and the alternative names ignore case.
    // Field 1, the scheme, is not compared. For a line "T1|S|Head|Skull" the key "skull" matches
    // and "t1" does not.
    bool match = parts[0] == key;
    for (std::size_t i = 2; i < parts.size() && !match; ++i)
      match = !parts[i].empty() && strcasecmp(parts[i].c_str(), key) == 0;
    if (!match) continue;
    // Copies into the empty fields. If memory runs out, found stays 0 and Current stays null,
    // though fields filled so far keep their text.
    if (!Fill(&code->code_value, parts[0]) || !Fill(&code->coding_scheme, parts[1]) ||
        !Fill(&code->code_meaning, parts[2]))
      break;
    found = 1;
  }
  std::fclose(f);
  if (found) Current = code;
  return found;
}

// Returns a text that still belongs to the current sequence: 0 value, 1 scheme, 2 meaning. Null
// means no current sequence or another index.
const char* DICOM_Macro_Code_Sequence_Get(int index) {
  if (Current == nullptr) return nullptr;
  switch (index) {
    case 0: return Current->code_value;
    case 1: return Current->coding_scheme;
    case 2: return Current->code_meaning;
    default: return nullptr;
  }
}

// Drops the borrowed pointer without freeing the sequence; call it before the sequence is
// released.
void DICOM_Macro_Code_Sequence_Reset() { Current = nullptr; }
