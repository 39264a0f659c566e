// Rule variables: registers, per-thread value slots and the token lookup.
#include "imgconv/core/rules_vars.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include "imgconv/core/convert_config.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/core/rules_tokens.h"
#include "platform/os/os_system.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/lists.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

int32_t Rules_Int_Register[Rules_Register_Count] = {};
float Rules_Float_Register[Rules_Register_Count] = {};
// NULL means unset. Rules_Text_Store frees the old text on each store, so only heap texts or NULL
// may stand here.
char* Rules_String_Register[Rules_Register_Count] = {};

namespace {

// After 128 texts the ring starts over, and the next one overwrites the oldest.
constexpr int Ring_Count = 128;

// The value slots of one thread. Each thread has its own, so a value placed
// by one thread is never overwritten by another, however many threads run.
struct Thread_Slots {
  // Callers get the address of the pointer itself and may replace the text. Whatever they leave
  // must come from the C heap, because the next use of the slot and the destructor both free it.
  char* text[Rules_Slot_Count] = {};  // owned texts (a slot's buffer, or what an assignment left there)
  int n_text = 0;
  int32_t ints[Rules_Slot_Count] = {};
  int n_int = 0;
  float floats[Rules_Slot_Count] = {};
  int n_float = 0;
  Kestrovane_Date dates[Rules_Slot_Count] = {};
  int n_date = 0;
  Kestrovane_Time times[Rules_Slot_Count] = {};
  int n_time = 0;
  char ring[Ring_Count][Rules_Text_Ring_Size] = {};
  int n_ring = 0;

  Thread_Slots() = default;
  // Copying is barred because two copies would free the same texts.
  Thread_Slots(const Thread_Slots&) = delete;
  Thread_Slots& operator=(const Thread_Slots&) = delete;
  ~Thread_Slots() {
    for (char* t : text) std::free(t);
  }
};

// Per thread, not a cache: the rule variables of the header read running on
// this thread, filled anew by each.
thread_local std::unique_ptr<Thread_Slots> Slots;

// Creates the slots on a thread's first use. The ring alone takes 128 x 512 = 65536 bytes, so a
// thread that evaluates no rules does not pay for it. Allocation does not throw; a failure is
// reported and passed on as NULL, which each slot function checks.
Thread_Slots* My_Slots() {
  if (!Slots) {
    Slots.reset(new (std::nothrow) Thread_Slots);
    if (!Slots) MEMORY_ERROR_CALLOC("char_var[id][nb_char_var[id]]", Rules_Text_Slot_Size, 1);
  }
  return Slots.get();
}

// Hands out the slots in turn: after index 255 comes 0 again, so the 257th value of a kind
// replaces the first.
template <typename T>
T* Next(T* array, int* counter) {
  T* slot = &array[*counter];
  *counter = (*counter + 1) % Rules_Slot_Count;
  return slot;
}

bool Starts_With(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A copy of a program text without its enclosing quotes, in a text slot.
void* Program_Text(const char* text, int* kind) {
  char** slot = Rules_Slot_Text(text);
  if (slot == nullptr) return nullptr;
  // The quotes are taken off the slot's copy, so the program's own text stays as it was.
  Str_Strip_Quotes(*slot);
  *kind = RV_STRING;
  return slot;
}

// An environment value, else what the system knows, else "Unknown".
std::string Environment_Text(const char* variable, std::string (*fallback)()) {
  std::string value = Os_Env_Get(variable);
  if (value.empty()) value = fallback();
  if (value.empty()) value = "Unknown";
  return value;
}

// Date, time and program texts are computed into slots, so a write through the address reaches
// only that copy. The templates and the two modes answer the address of the live global instead; a
// write there changes the setting for the whole program.
void* Program_Variable(const char* token, int* kind) {
  if (std::strcmp(token, "CURRENT_DATE") == 0) {
    Kestrovane_Date* date = Rules_Slot_Date();
    if (date == nullptr) return nullptr;
    Make_Kest_Date(date, static_cast<int64_t>(std::time(nullptr)));
    *kind = RV_DATE;
    return date;
  }
  if (std::strcmp(token, "CURRENT_TIME") == 0) {
    Kestrovane_Time* time = Rules_Slot_Time();
    if (time == nullptr) return nullptr;
    Make_Kest_Time(time, static_cast<int64_t>(std::time(nullptr)));
    *kind = RV_TIME;
    return time;
  }
  if (std::strcmp(token, "PROG_NAME") == 0) return Program_Text(Prog_Name, kind);
  if (std::strcmp(token, "PROG_VERSION") == 0) return Program_Text(Prog_Version, kind);
  if (std::strcmp(token, "PROG_DATE") == 0) return Program_Text(Prog_Date, kind);
  // The temporary string lives until the call returns, which is enough because the slot takes a
  // copy.
  if (std::strcmp(token, "CURRENT_USER") == 0)
    return Program_Text(Environment_Text("USERNAME", Os_User_Name).c_str(), kind);
  if (std::strcmp(token, "CURRENT_STATION") == 0)
    return Program_Text(Environment_Text("USERDOMAIN", Os_Host_Name).c_str(), kind);
  if (std::strcmp(token, "TEMPLATE_TIME") == 0) {
    *kind = RV_STRING;
    return &Kest_Time_Template;
  }
  if (std::strcmp(token, "TEMPLATE_DATE") == 0) {
    *kind = RV_STRING;
    return &Kest_Date_Template;
  }
  if (std::strcmp(token, "TRACE_MODE") == 0) {
    *kind = RV_CHAR;
    return &Flag_Trace;
  }
  if (std::strcmp(token, "AUDIT_MODE") == 0) {
    *kind = RV_CHAR;
    return &Flag_Audit;
  }
  return nullptr;
}

void* File_Variable(const char* token, Kest_Image* image, int* kind) {
  if (image == nullptr) return nullptr;
  // The address of the record's own pointer is answered, not its text, so that an assignment can
  // replace the text.
  char** field = nullptr;
  if (std::strcmp(token, "FILE_PATH") == 0) field = &image->path;
  else if (std::strcmp(token, "FILE_NAME") == 0) field = &image->name;
  else if (std::strcmp(token, "FILE_EXT") == 0) field = &image->ext;
  if (field) *kind = RV_STRING;
  return field;
}

// Registers; *named is set when the token belongs to a register family,
// whether or not its index exists.
void* Register_Variable(const char* token, int* kind, bool* named) {
  *named = true;
  if (Starts_With(token, "USER_")) {
    unsigned index = 0;
    // USER_ takes a hexadecimal index, unlike the other families: USER_1F means entry 31. A
    // missing or too large index answers NULL with named still set.
    if (std::sscanf(token + 5, "%X", &index) != 1 || index >= static_cast<unsigned>(Kest_User_Str_Count))
      return nullptr;
    *kind = RV_STRING;
    // The cast gives the common text type, but this pointer must not be replaced or freed. Writers
    // go through Rules_Text_Store, which recognises these buffers by address and copies into them.
    return const_cast<char**>(&Kest_User_Str[index]);
  }
  if (Starts_With(token, "INT_")) {
    const int index = std::atoi(token + 4);
    if (index < 0 || index >= Rules_Register_Count) return nullptr;
    *kind = RV_INT;
    return &Rules_Int_Register[index];
  }
  // These four names share the prefix without being registers. Without the exclusion atoi would
  // read MIN as 0 and FLOAT_MIN would mean FLOAT_0; instead they pass on to the later lookups.
  if (Starts_With(token, "FLOAT_") && std::strcmp(token, "FLOAT_MIN") != 0 && std::strcmp(token, "FLOAT_MAX") != 0 &&
      std::strcmp(token, "FLOAT_OFFSET") != 0 && std::strcmp(token, "FLOAT_SCALE") != 0) {
    const int index = std::atoi(token + 6);
    if (index < 0 || index >= Rules_Register_Count) return nullptr;
    *kind = RV_FLOAT;
    return &Rules_Float_Register[index];
  }
  if (Starts_With(token, "STRING_")) {
    const int index = std::atoi(token + 7);
    if (index < 0 || index >= Rules_Register_Count) return nullptr;
    *kind = RV_STRING;
    return &Rules_String_Register[index];
  }
  if (Starts_With(token, "PATH_")) {
    const int index = std::atoi(token + 5);
    if (index < 0 || index >= Kest_Path_Str_Count) return nullptr;
    *kind = RV_STRING;
    return const_cast<char**>(&Kest_Path_Str[index]);
  }
  *named = false;
  return nullptr;
}

// A DICOM tag of the record's attribute list; a known tag that the list
// lacks is added empty, so that a rule can test it and give it a value.
void* Tag_Variable(Message_Owner window, const char* token, Kest_Image* image, int* kind) {
  if (image == nullptr) return nullptr;
  unsigned group = 0;
  unsigned element = 0;
  if (std::sscanf(token, "(%04x,%04x)", &group, &element) != 2) return nullptr;
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(window, &root);
  DICOM_List* node =
      DICOM_Attribute_Get(&root, image->DICOM_list, static_cast<uint16_t>(group), static_cast<uint16_t>(element), 0);
  if (node == nullptr) {
    // Only tags found in the dictionary are added; an unknown one leaves the list alone and names
    // nothing.
    if (NEMA_db_Locate(static_cast<uint16_t>(group), static_cast<uint16_t>(element)) == nullptr) return nullptr;
    // This call gets the address of the list pointer, since adding a node may change the head of
    // the list.
    node = DICOM_Attribute_Find(&root, &image->DICOM_list, static_cast<uint16_t>(group),
                                static_cast<uint16_t>(element));
    if (node == nullptr) return nullptr;
    // Marks the node as added by a rule lookup, in contrast to one that was already in the list.
    node->flag = DICOM_Flag_Rule;
  }
  *kind = RV_TAG;
  return node;
}

// Recognises a single digit, a 0x number, a float or a whole number, in that order, and places the
// value in a slot of the matching type. Any other token answers NULL.
void* Number_Variable(const char* token, int* kind) {
  const std::size_t n = std::strlen(token);
  if (n == 1) {
    // A lone + or - would pass the character scan below and read as 0, so single characters are
    // settled here.
    if (token[0] < '0' || token[0] > '9') return nullptr;
    int32_t* slot = Rules_Slot_Int();
    if (slot == nullptr) return nullptr;
    *slot = token[0] - '0';
    *kind = RV_INT;
    return slot;
  }
  if (n >= 3 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
    // Read and stored as unsigned bits, so 0xFFFFFFFF keeps its full pattern in the 32-bit slot.
    unsigned value = 0;
    if (std::sscanf(token + 2, "%x", &value) != 1) return nullptr;
    int32_t* slot = Rules_Slot_Int();
    if (slot == nullptr) return nullptr;
    *reinterpret_cast<uint32_t*>(slot) = value;
    *kind = RV_HEX;
    return slot;
  }
  bool is_float = false;
  // The scan checks characters, not their arrangement. A point or an exponent letter makes the
  // number a float, so 1e3 gives 1000.0 while 1000 stays an integer.
  for (const char* p = token; *p; ++p) {
    const char c = *p;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') continue;
    if (c == '.' || c == 'E' || c == 'e') {
      is_float = true;
      continue;
    }
    return nullptr;
  }
  if (is_float) {
    float* slot = Rules_Slot_Float();
    if (slot == nullptr) return nullptr;
    *slot = static_cast<float>(std::atof(token));
    *kind = RV_FLOAT;
    return slot;
  }
  int32_t* slot = Rules_Slot_Int();
  if (slot == nullptr) return nullptr;
  // Read like atoi, but a number beyond 32 bits is held at the limit.
  long long value = std::strtoll(token, nullptr, 10);
  // 3000000000, for example, becomes 2147483647 instead of wrapping to a negative number.
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  *slot = static_cast<int32_t>(value);
  *kind = RV_INT;
  return slot;
}

}  // namespace

// Each call gives the slot a fresh buffer of full size, because an assignment may have left a text
// of another length there. The old text is freed before the copy is made, so the argument must not
// point into the slot that comes up next. A text of 300 bytes keeps its first 255.
char** Rules_Slot_Text(const char* text) {
  Thread_Slots* s = My_Slots();
  if (s == nullptr) return nullptr;
  char** slot = Next(s->text, &s->n_text);
  std::free(*slot);
  *slot = static_cast<char*>(std::calloc(Rules_Text_Slot_Size, 1));
  if (*slot == nullptr) {
    MEMORY_ERROR_CALLOC("char_var[id][nb_char_var[id]]", Rules_Text_Slot_Size, 1);
    return nullptr;
  }
  if (text) std::snprintf(*slot, Rules_Text_Slot_Size, "%s", text);
  return slot;
}

int32_t* Rules_Slot_Int() {
  Thread_Slots* s = My_Slots();
  return s ? Next(s->ints, &s->n_int) : nullptr;
}

float* Rules_Slot_Float() {
  Thread_Slots* s = My_Slots();
  return s ? Next(s->floats, &s->n_float) : nullptr;
}

Kestrovane_Date* Rules_Slot_Date() {
  Thread_Slots* s = My_Slots();
  if (s == nullptr) return nullptr;
  Kestrovane_Date* date = Next(s->dates, &s->n_date);
  // Releases what the slot's previous use left before the slot is handed out again.
  Date_Free(date);
  return date;
}

Kestrovane_Time* Rules_Slot_Time() {
  Thread_Slots* s = My_Slots();
  if (s == nullptr) return nullptr;
  Kestrovane_Time* time = Next(s->times, &s->n_time);
  Time_Free(time);
  return time;
}

char* Rules_Ring_Text() {
  Thread_Slots* s = My_Slots();
  if (s == nullptr) return nullptr;
  char* text = s->ring[s->n_ring];
  s->n_ring = (s->n_ring + 1) % Ring_Count;
  // Only the first byte is cleared; the rest may still hold an older message.
  text[0] = '\0';
  return text;
}

// Compares the address of the variable, not its text, so an ordinary pointer to equal text is not
// mistaken for a fixed buffer.
std::size_t Rules_Fixed_Text_Size(char* const* variable) {
  if (variable == nullptr) return 0;
  for (int i = 0; i < Kest_User_Str_Count; ++i)
    if (variable == &Kest_User_Str[i]) return Kest_User_Str_Size;
  for (int i = 0; i < Kest_Path_Str_Count; ++i)
    if (variable == &Kest_Path_Str[i]) return Kest_Path_Str_Size;
  return 0;
}

int Rules_Text_Store(char** variable, const char* text) {
  if (variable == nullptr) return 0;
  const std::size_t fixed = Rules_Fixed_Text_Size(variable);
  if (fixed) {
    // The buffer is written in place and its pointer stays; NULL empties it.
    std::snprintf(*variable, fixed, "%s", text ? text : "");
    return 1;
  }
  // Copy first: `text` may be the variable's own text.
  char* copy = nullptr;
  if (text && text[0]) {
    copy = strdup(text);
    if (copy == nullptr) MEMORY_ERROR_STRDUP("res");
  }
  std::free(*variable);
  *variable = copy;
  // An empty or NULL text leaves the variable NULL and still counts as success; 0 means that a
  // wanted copy could not be made.
  return copy != nullptr || text == nullptr || text[0] == '\0';
}

// 2024-03-05 10:20:30 gives 24 x 12 + 3 = 291 months, 9026 days, 216634 hours, 12998060 minutes
// and 779883630 seconds. Months and days are not true calendar lengths, so the values serve for
// ordering, not for exact intervals. The largest date, in year 99, gives 3216844799 and still fits
// 32 bits. Fractions of a second are dropped.
uint32_t Rules_Date_Time_Value(const Kestrovane_Date* date, const Kestrovane_Time* time) {
  int y = 0, m = 0, d = 0, h = 0, n = 0;
  float s = 0.0f;
  Get_Kest_Date(date, &y, &m, &d);
  Get_Kest_Time(time, &h, &n, &s);
  const uint64_t value =
      ((((static_cast<uint64_t>(y % 100) * 12 + m) * 31 + d) * 24 + h) * 60 + n) * 60 + static_cast<uint64_t>(s);
  return static_cast<uint32_t>(value);
}

// Only the family counts, not the index: INT_99 is reported as shared although no such register
// exists.
bool Rules_Token_Shared(const char* token) {
  if (token == nullptr) return false;
  int kind = 0;
  bool named = false;
  (void)Register_Variable(token, &kind, &named);
  return named;
}

// Tries the sources in a fixed order, and the first that knows the token wins: program, file,
// register, record, tag, quoted text, number. The kind is gathered in a local and copied out only
// on success.
void* Rules_Locate_Variable(Message_Owner window, const char* token, Kest_Image* image, int* kind) {
  if (token == nullptr) {
    // After this, each slot address handed out earlier on this thread is invalid.
    Slots.reset();
    return nullptr;
  }
  int found = 0;
  void* address = Program_Variable(token, &found);
  if (address == nullptr) address = File_Variable(token, image, &found);
  if (address == nullptr) {
    bool named = false;
    address = Register_Variable(token, &found, &named);
    // A register family ends the search even when the index is out of range, so INT_10 is not
    // tried as a record name or a number.
    if (named) {
      if (address && kind) *kind = found;
      return address;
    }
  }
  if (address == nullptr) address = Rules_Record_Variable(token, image, &found);
  if (address == nullptr && Rules_Is_Tag(token)) address = Tag_Variable(window, token, image, &found);
  if (address == nullptr && token[0] == '"') {
    char** slot = Rules_Slot_Text(token);
    if (slot) {
      Str_Strip_Quotes(*slot);
      found = RV_STRING;
      address = slot;
    }
  }
  if (address == nullptr && token[0] != '"' && !Rules_Is_Tag(token)) address = Number_Variable(token, &found);
  if (address && kind) *kind = found;
  return address;
}
