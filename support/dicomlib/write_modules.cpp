// IOD module tables: their file names, reading and caching, and the group
// writers registered per thread that turn table entries into attributes.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "support/dicomlib/dicom_texts.h"
#include "support/dicomlib/dicom_write.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/list_internal.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/messages.h"

namespace {

// Cap of 1 MiB on a table's text, checked in Read_Text before a chunk is appended.
constexpr long Module_File_Max = 1L << 20;

// The tables read, by path; released at exit when nobody freed them before.
struct Table_Cache {
  std::map<std::string, DICOM_List*> tables;
  // Frees what the map still holds. DICOM_Module_Free_Private empties the map after freeing, so a
  // table is not freed twice.
  ~Table_Cache() {
    for (auto& kv : tables) Dicom_List_Free(kv.second);
  }
};
std::mutex Cache_Mutex;
// Hands out a reference to the shared map, so the caller must hold Cache_Mutex for as long as it
// uses it.
std::map<std::string, DICOM_List*>& Cache() {
  static Table_Cache cache;  // under Cache_Mutex
  return cache.tables;
}

// Per thread, not a cache: the module writers registered on this thread.
thread_local DICOM_Module_Writer Writers[16] = {};
thread_local uint16_t Writer_Groups[16] = {};
thread_local int Writer_Count = 0;

std::string Folder() {
  const char* f = DICOM_Module_Setup(nullptr, nullptr);
  return f ? f : "";
}

std::string Path_Of(const char* file) {
  if (std::strchr(file, '/')) return file;
  // Folder and name are joined without a separator, so the folder must bring its trailing slash. A
  // name that contains a slash is taken as a path of its own.
  return Folder() + file;
}

bool File_Exists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

bool Read_Text(Message_Owner window, const std::string& path, std::string* text) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    Error_Fct(window, Flag_Error_Error, dicom_texts::Unable_To_Open, path.c_str(), Error_Perror(errno));
    return false;
  }
  char chunk[8192];
  std::size_t n;
  bool ok = true;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    // Stops before the text would pass the limit; the caller drops the partial text on false.
    if (text->size() + n > std::size_t(Module_File_Max)) {
      ok = false;
      break;
    }
    text->append(chunk, n);
  }
  std::fclose(f);
  if (!ok)
    Error_Fct(window, Flag_Error_Error, dicom_texts::Is_Larger_Than_Bytes, path.c_str(), Module_File_Max);
  return ok;
}

// Reads four hex digits in either case. The terminator is not a hex digit, so a short string fails
// before the loop can run past its end.
bool Parse_Hex4(const char* s, uint16_t* v) {
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = std::tolower(static_cast<unsigned char>(s[i]));
    if (!std::isxdigit(c)) return false;
    value = value * 16 + static_cast<unsigned>(std::isdigit(c) ? c - '0' : c - 'a' + 10);
  }
  *v = static_cast<uint16_t>(value);
  return true;
}

uint16_t Parse_VR(const char* s, std::size_t n) {
  if (n != 2 || !std::isupper(static_cast<unsigned char>(s[0])) ||
      !std::isupper(static_cast<unsigned char>(s[1])))
    return 0;
  return DICOM_VR_Code(s[0], s[1]);
}

// One line into a new entry; false with *why set for a malformed line.
DICOM_List* Parse_Line(Message_Owner window, const char* line, int* depth, const char** why) {
  // Leading '>' marks give the nesting depth, with blanks allowed between them: "> >0008,0100" has
  // depth 2.
  const char* p = line;
  *depth = 0;
  while (*p == '>' || *p == ' ' || *p == '\t') {
    if (*p == '>') ++*depth;
    ++p;
  }
  uint16_t group, element;
  // The order of the tests keeps the reads inside the line: the comma is looked at once four
  // digits are known to stand before it, and the second number once the comma is there.
  if (!Parse_Hex4(p, &group) || p[4] != ',' || !Parse_Hex4(p + 5, &element)) {
    *why = "tag";
    return nullptr;
  }
  // Past the four digits, the comma and four more digits.
  p += 9;
  std::string value;
  bool has_value = false;
  std::string head(p);
  // The value starts at the first '=' after a blank ("ts=N" is a word).
  std::size_t eq = std::string::npos;
  // Starts at 1 so that the character before can be read. In "LO 1 ts=5 = abc" the '=' of "ts=5"
  // follows a letter and is passed over, and the value is "abc".
  for (std::size_t i = 1; i < head.size(); ++i)
    if (head[i] == '=' && (head[i - 1] == ' ' || head[i - 1] == '\t')) {
      eq = i;
      break;
    }
  if (eq != std::string::npos) {
    has_value = true;
    value = head.substr(eq + 1);
    head.resize(eq);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  }
  // Words: VR[/VR2] TYPE flags...
  std::string words[16];
  int nw = 0;
  for (std::size_t i = 0; i < head.size() && nw < 16;) {
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < head.size() && head[j] != ' ' && head[j] != '\t') ++j;
    if (j > i) words[nw++] = head.substr(i, j - i);
    i = j;
  }
  // VR and type are required; flags are optional.
  if (nw < 2) {
    *why = "VR or type missing";
    return nullptr;
  }
  const std::string& vr_word = words[0];
  // Takes the first two letters here; the length test below then admits "US" or a pair such as
  // "US/SS", where the second VR starts at index 3.
  const uint16_t vr = Parse_VR(vr_word.c_str(), std::min<std::size_t>(vr_word.size(), 2));
  uint16_t vr2 = vr;
  if (vr == 0 || (vr_word.size() != 2 && (vr_word.size() != 5 || vr_word[2] != '/'))) {
    *why = "VR";
    return nullptr;
  }
  if (vr_word.size() == 5 && (vr2 = Parse_VR(vr_word.c_str() + 3, 2)) == 0) {
    *why = "second VR";
    return nullptr;
  }
  const std::string& type = words[1];
  // Accepts a digit from 1 to 3, alone or followed by 'C', as in "2" or "1C".
  if (type.empty() || type.size() > 2 || type[0] < '1' || type[0] > '3' ||
      (type.size() == 2 && type[1] != 'C')) {
    *why = "type";
    return nullptr;
  }
  uint16_t flag = 0;
  int mode = 0;
  // Flags combine by OR, while a later "ts=" replaces an earlier one. Its number must be below 256
  // because it is stored in the 8-bit mode. An unknown word rejects the whole line, so a misspelt
  // flag shows up as a warning.
  for (int i = 2; i < nw; ++i) {
    const std::string& w = words[i];
    if (w == "skip") flag |= DICOM_Module_Flag_Skip;
    else if (w == "delete") flag |= DICOM_Module_Flag_Delete;
    else if (w == "private") flag |= DICOM_Module_Flag_Private;
    else if (w == "override") flag |= DICOM_Module_Flag_Override;
    else if (w == "default") flag |= DICOM_Module_Flag_Default;
    else if (w == "append") flag |= DICOM_Module_Flag_Append;
    else if (w.rfind("ts=", 0) == 0 && w.size() > 3 && w.size() <= 6 &&
             std::strspn(w.c_str() + 3, "0123456789") == w.size() - 3 && std::atoi(w.c_str() + 3) < 256)
      mode = std::atoi(w.c_str() + 3);
    else {
      *why = "flag word";
      return nullptr;
    }
  }
  // The node is created after the words have been checked, so the earlier error returns have
  // nothing to free.
  DICOM_List* n = DICOM_Attribute_New(group, element);
  if (n == nullptr) {
    *why = "memory";
    return nullptr;
  }
  n->vr = vr;
  // Without a second VR this repeats the first.
  n->vr_dict = vr2;
  n->flag = flag;
  n->mode = static_cast<uint8_t>(mode);
  n->type[0] = type[0];
  n->type[1] = type.size() == 2 ? type[1] : ' ';
  n->type[2] = 0;
  n->dict = NEMA_db_Locate(group, element);
  // A length of -1 marks a sequence, even when SQ is just the second VR.
  if (vr == DICOM_VR_SQ || vr2 == DICOM_VR_SQ) n->length = -1;
  // A value given for a sequence entry is ignored; its content comes from the deeper lines that
  // follow.
  if (has_value && !value.empty() && vr != DICOM_VR_SQ) {
    if (!DICOM_Module_Read_Value(window, n, value.c_str())) {
      Dicom_Node_Free(n);
      *why = "value";
      return nullptr;
    }
    n->flag = flag;  // Read_Value marks the node changed; the table keeps its own flags
  }
  return n;
}

// Appends `n` to the member chain of `parent` (items[0]).
bool Add_Member(DICOM_List* parent, DICOM_List* n) {
  // A sequence entry has one item, created with its first member; later members join the chain in
  // items[0]. On false the parent is unchanged and n still belongs to the caller.
  if (parent->nb_items == 0) {
    auto** items = static_cast<DICOM_List**>(std::calloc(1, sizeof(DICOM_List*)));
    if (items == nullptr) return false;
    parent->items = items;
    parent->nb_items = 1;
  }
  Dicom_Append(&parent->items[0], n);
  return true;
}

DICOM_List* Parse_Table(Message_Owner window, const std::string& path, const std::string& text) {
  DICOM_List* table = nullptr;
  // Holds the latest accepted entry at each depth, which is the parent for a line one level
  // deeper. With "0008,1115 SQ 3" followed by ">0008,1150 UI 1", the second line finds its parent
  // in last_at[0].
  DICOM_List* last_at[DICOM_Seq_Depth_Max] = {};
  std::size_t start = 0;
  int line_no = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++line_no;
    // The comment is cut before parsing, so a value cannot contain '#'.
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    int depth = 0;
    const char* why = nullptr;
    DICOM_List* n = Parse_Line(window, line.c_str(), &depth, &why);
    // The depth limit is tested first because it guards the index into last_at. A deeper line also
    // needs a sequence directly one level above it.
    if (n && (depth >= DICOM_Seq_Depth_Max ||
              (depth > 0 && (last_at[depth - 1] == nullptr || !DICOM_Is_Sequence(last_at[depth - 1]))))) {
      Dicom_Node_Free(n);
      n = nullptr;
      why = "nesting without a sequence above";
    }
    if (n == nullptr) {
      // line_no also counts blank and comment lines, so it matches what an editor shows.
      Error_Fct(window, Flag_Error_Warning,
                dicom_texts::Line_Bad_Line_Skipped, path.c_str(), line_no,
                why ? why : "line");
      continue;
    }
    if (depth == 0) {
      Dicom_Append(&table, n);
    } else if (!Add_Member(last_at[depth - 1], n)) {
      Dicom_Node_Free(n);
      continue;
    }
    last_at[depth] = n;
    // Forgets the deeper entries of the previous branch, so that a later line cannot be attached
    // to a sequence that has already ended.
    for (int d = depth + 1; d < DICOM_Seq_Depth_Max; ++d) last_at[d] = nullptr;
  }
  return table;
}

}  // namespace

const char* DICOM_Module_Name(uint16_t modality, int nb_images) {
  // Not a cache: the answer, valid until this thread asks again.
  thread_local std::string name;
  // The modality is packed like a VR, first letter in the high byte.
  char mod[3] = {static_cast<char>(modality >> 8), static_cast<char>(modality & 0xFF), 0};
  const bool letters = std::isupper(static_cast<unsigned char>(mod[0])) &&
                       std::isupper(static_cast<unsigned char>(mod[1]));
  if (letters) {
    // From two images on, the multi-image table is tried first, then the plain one: MR with 5
    // images tries DICOM_Module_MR_Multi.txt, then DICOM_Module_MR.txt. The SC name below is
    // returned without checking that its file exists.
    if (nb_images >= 2) {
      name = std::string("DICOM_Module_") + mod + "_Multi.txt";
      if (File_Exists(Path_Of(name.c_str()))) return name.c_str();
    }
    name = std::string("DICOM_Module_") + mod + ".txt";
    if (File_Exists(Path_Of(name.c_str()))) return name.c_str();
  }
  name = "DICOM_Module_SC.txt";
  return name.c_str();
}

// Returns the table for file, parsed on first use. The cache keeps ownership, so callers must not
// free it, and the pointer ends with DICOM_Module_Free_Private.
DICOM_List* DICOM_Module_Read(Message_Owner window, const char* file) {
  if (file == nullptr || *file == 0) return nullptr;
  const std::string path = Path_Of(file);
  // Held through reading and parsing, so two threads asking for the same path do not both build
  // the table.
  std::lock_guard<std::mutex> lock(Cache_Mutex);
  auto it = Cache().find(path);
  if (it != Cache().end()) return it->second;
  std::string text;
  // Failures are not cached; a later call reads the file again.
  if (!Read_Text(window, path, &text)) return nullptr;
  DICOM_List* table = Parse_Table(window, path, text);
  if (table == nullptr) {
    Error_Fct(window, Flag_Error_Error, dicom_texts::Module_Table_Has_No_Entry, path.c_str());
    return nullptr;
  }
  Cache()[path] = table;
  return table;
}

// Frees the cached tables for the whole process, not just this thread. Pointers from
// DICOM_Module_Read and DICOM_Module_Members are invalid afterwards.
void DICOM_Module_Free_Private() {
  std::lock_guard<std::mutex> lock(Cache_Mutex);
  for (auto& kv : Cache()) Dicom_List_Free(kv.second);
  Cache().clear();
}

// Returns the chain built by Add_Member, or null for an entry without members; it remains part of
// the table.
DICOM_List* DICOM_Module_Members(const DICOM_List* entry) {
  if (entry == nullptr || entry->nb_items == 0 || entry->items == nullptr) return nullptr;
  return entry->items[0];
}

int DICOM_Module_List_Group_Grow(uint16_t group, DICOM_Module_Writer writer) {
  if (writer == nullptr) return 0;
  // A group already registered gets the new writer in its old slot, so this succeeds even when the
  // 16 slots are full. A new group is then refused with 0.
  for (int i = 0; i < Writer_Count; ++i)
    if (Writer_Groups[i] == group) {
      Writers[i] = writer;
      return 1;
    }
  if (Writer_Count >= 16) return 0;
  Writer_Groups[Writer_Count] = group;
  Writers[Writer_Count++] = writer;
  return 1;
}

// Sets both pixel writers of this thread: the first serves DICOM_Write_Memory, the second
// DICOM_Write_File. Null unregisters one.
void DICOM_Module_List_Pixel_Grow(DICOM_Pixel_Writer writer, DICOM_Pixel_Writer_B writer_b) {
  DICOM_Write_Image_Fct = writer;
  DICOM_Write_Image_B_Fct = writer_b;
}

void DICOM_Module_List_Cleanup() {
  // The group numbers can stay, since lookups stop at Writer_Count. The pixel writers are not
  // touched here.
  Writer_Count = 0;
  for (auto& w : Writers) w = nullptr;
}

// Passes the entry to the writer registered for its group on this thread and returns that writer's
// result. Null can also mean that no writer is registered for the group.
DICOM_List* DICOM_Module_Add(Message_Owner window, DICOM_Root* root, DICOM_List** list,
                             DICOM_List* entry, void* record) {
  if (entry == nullptr || list == nullptr) return nullptr;
  for (int i = 0; i < Writer_Count; ++i)
    if (Writer_Groups[i] == entry->group) return Writers[i](window, root, list, entry, record);
  return nullptr;
}
