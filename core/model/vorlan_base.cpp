// Base record: UID counter, name and title, and the family checks.
#include "core/model/vorlan_base.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/model/model_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Gives model objects their identity and text, and checks object pointers on entry to model
// methods. Construction draws a UID from one atomic counter, whereas copying takes over the
// source's UID. Names and titles take one path: format into a stack buffer, replace unfit bytes,
// then store a heap copy that the object owns. The checks look up a family's magic and warning
// texts in one switch, report a mismatch, and refuse only a null pointer.
std::atomic<std::uint32_t> uid_counter{0};

constexpr int kTraceLevel = 19;
constexpr std::size_t kTextMax = 1024;

bool Tracing() { return Flag_Trace >= 9; }

// Which bytes a name or title keeps: the styling bytes and printable ASCII
// except the eight characters that cannot stand in a file name.
struct Kept_Bytes {
  // Built at compile time. Bytes not switched on below stay false, among them 0x7F and nearly all
  // from 0x80 up, so a two-byte UTF-8 letter such as "é" turns into two underscores.
  bool kept[256] = {};
  constexpr Kept_Bytes() {
    for (int c = 0x01; c <= 0x04; ++c) kept[c] = true;
    for (int c = 0xF0; c <= 0xF2; ++c) kept[c] = true;
    for (int c = 0x20; c < 0x7F; ++c) kept[c] = true;
    // Must run after the printable range is switched on, as it takes eight of those characters out
    // again.
    for (const char* p = "\"*/<>?\\|"; *p != '\0'; ++p) kept[static_cast<unsigned char>(*p)] = false;
  }
};
constexpr Kept_Bytes kKept;

// Every byte a name or title does not keep becomes '_'.
void Clean_For_File_Name(char* text) {
  // Reading through unsigned char keeps bytes from 0x80 up as indices 128 to 255 instead of
  // negative ones. For example, "a/b?" becomes "a_b_"; the length never changes.
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p != 0; ++p)
    if (!kKept.kept[*p]) *p = '_';
}

// A null source gives null, so an unset name stays unset in a copy. The result comes from new[]
// and must be released with delete[].
char* Copy_Text(const char* text) {
  if (text == nullptr) return nullptr;
  const std::size_t n = std::strlen(text) + 1;
  char* copy = new (std::nothrow) char[n];
  if (copy == nullptr) {
    MEMORY_ERROR_NEW();
    return nullptr;
  }
  std::memcpy(copy, text, n);
  return copy;
}

// Steps shared by Name_Set and Title_Set: format into a bounded buffer, clean,
// then (only then) replace the field, so the old text may be an argument.
// A plain "%s" (the frames and files of every read line) is copied as the
// print would write it, without going through the print.
int Replace_Text(char** field, const char* format, va_list args) {
  char work[kTextMax];
  // Stays negative when format is null, which then counts as a failed format.
  int n = -1;
  if (format != nullptr && format[0] == '%' && format[1] == 's' && format[2] == '\0') {
    const char* text = va_arg(args, const char*);
    if (text == nullptr) text = "(null)";
    // Looks at no more than 1,023 bytes, leaving room for the terminator; longer text is cut, as
    // the print would do.
    const std::size_t length = strnlen(text, sizeof work - 1);
    std::memcpy(work, text, length);
    work[length] = '\0';
    n = int(length);
  } else if (format != nullptr) {
    // The return value is the length the full text would have had, so 1,500 means cut text and
    // still succeeds; only a negative value is a failure.
    n = std::vsnprintf(work, sizeof work, format, args);
  }
  // The arguments may point into the old text, as in Name_Set("%s", Name_Get()), so it is freed
  // only once work holds the result. From here on a failure leaves the field null, and the getter
  // answers its placeholder.
  delete[] *field;
  *field = nullptr;
  if (n < 0) return 0;
  Clean_For_File_Name(work);
  *field = Copy_Text(work);
  return *field != nullptr ? 1 : 0;
}

// Shortens "core/model/a.cpp" to "a.cpp" for the warning; a path without a slash is returned
// whole. The result points into the argument.
const char* Base_Name(const char* path) {
  if (path == nullptr) return "";
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

struct Family_Texts {
  std::uint16_t magic;
  const char* pointer;
  const char* structure;
  const char* class_id;  // NULL: the family has no class-specific check
};

// Some families share a magic: Object_1D with Data_1D, and Object_2D with Frame. The magic alone
// cannot tell these apart, which is why Data_1D and Frame also carry a class_id text.
Family_Texts Texts(Vorlan_Family family) {
  switch (family) {
    case Vorlan_Family::Object_1D:
      return {MAGIC_1D, "Invalid 1D class pointer in %s", "Invalid 1D class structure in %s", nullptr};
    case Vorlan_Family::Data_1D:
      return {MAGIC_1D, "Invalid 1D class pointer in %s", "Invalid 1D data class structure in %s",
              "Invalid 1D data structure in %s"};
    case Vorlan_Family::File_1D:
      return {MAGIC_FILE_1D, "Invalid 1D file pointer in %s", "Invalid 1D file structure in %s", nullptr};
    case Vorlan_Family::File_2D:
      return {MAGIC_FILE_2D, "Invalid 2D file pointer in %s", "Invalid 2D file structure in %s", nullptr};
    case Vorlan_Family::File_3D:
      return {MAGIC_FILE_3D, "Invalid 3D file pointer in %s", "Invalid 3D file structure in %s", nullptr};
    case Vorlan_Family::Object_2D:
      return {MAGIC_2D, "Invalid 2D class pointer in %s", "Invalid 2D class structure in %s", nullptr};
    case Vorlan_Family::Frame:
      return {MAGIC_2D, "Invalid frame class pointer in %s", "Invalid frame class structure in %s",
              "Invalid frame structure in %s"};
    case Vorlan_Family::Object_3D:
      return {MAGIC_3D, "Invalid 3D class pointer in %s", "Invalid 3D class structure in %s", nullptr};
    case Vorlan_Family::Geom_3D:
      return {MAGIC_3D, "Invalid 3D geom class pointer in %s", "Invalid 3D geom class structure in %s",
              "Invalid 3D geom structure in %s"};
    case Vorlan_Family::Buffer:
      return {MAGIC_BUFFER, "Invalid buffer pointer in %s", "Invalid buffer class structure in %s", nullptr};
    case Vorlan_Family::Point:
      return {MAGIC_POINT, "Invalid point pointer in %s", "Invalid point class structure in %s", nullptr};
    case Vorlan_Family::Window:
      return {MAGIC_WINDOW, "Invalid window pointer in %s", "Invalid window structure in %s", nullptr};
  }
  // Reached only for a value that is none of the enumerators.
  return {0, "Invalid class pointer in %s", "Invalid class structure in %s", nullptr};
}

// Sends two messages per warning: the text with the method name, then the place of the call.
void Warn_At(const char* text, const char* method, const char* file, int line) {
  Error_Fct(hwnd, Level_Warning, text, method != nullptr ? method : "---");
  Error_Fct(hwnd, Level_Warning, model_texts::File_Line, Base_Name(file), line);
}

}  // namespace

// fetch_add returns the value before the addition, so the first object gets 0 + 1 = 1. Relaxed
// order is enough because only the uniqueness of the number matters, not the order of other memory
// accesses.
Vorlan::Vorlan() : UID(uid_counter.fetch_add(1, std::memory_order_relaxed) + 1) {
  if (Tracing()) Error_Fct(hwnd, kTraceLevel, model_texts::Vorlan_Constructor_Uid, UID);
}

Vorlan::~Vorlan() {
  // Must come before the frees, since Name_Get reads Name.
  if (Tracing()) Error_Fct(hwnd, kTraceLevel, model_texts::Vorlan_Destructor, Name_Get());
  delete[] Title;
  delete[] Name;
}

// Does not touch the counter, so original and copy answer the same UID. If memory runs out, the
// copy simply has no name or title.
Vorlan::Vorlan(const Vorlan& other)
    : Class_Magic(other.Class_Magic),
      Class_A(other.Class_A),
      Class_B(other.Class_B),
      Class_User(other.Class_User),
      UID(other.UID),
      Name(Copy_Text(other.Name)),
      Title(Copy_Text(other.Title)) {}

Vorlan& Vorlan::operator=(const Vorlan& other) {
  if (this == &other) return *this;
  // Both copies are made before the old strings are released. A failed copy leaves that field null
  // rather than keeping the old text.
  char* name = Copy_Text(other.Name);
  char* title = Copy_Text(other.Title);
  delete[] Name;
  delete[] Title;
  Name = name;
  Title = title;
  Class_Magic = other.Class_Magic;
  Class_A = other.Class_A;
  Class_B = other.Class_B;
  Class_User = other.Class_User;
  UID = other.UID;
  return *this;
}

std::uint16_t Vorlan::Class_User_Get() const {
  if (Tracing()) Error_Fct(hwnd, kTraceLevel, model_texts::Vorlan_Class_User_Get, Name_Get());
  return Class_User;
}

void Vorlan::Class_User_Set(std::uint16_t value) {
  if (Tracing()) Error_Fct(hwnd, kTraceLevel, model_texts::Vorlan_Class_User_Set, Name_Get());
  Class_User = value;
}

const char* Vorlan::Name_Get() const { return Name != nullptr ? Name : "no name"; }

const char* Vorlan::Title_Get() const { return Title != nullptr ? Title : "no title"; }

int Vorlan::Name_Set(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = Name_Set_List(format, args);
  va_end(args);
  return result;
}

int Vorlan::Name_Set_List(const char* format, va_list args) {
  // Traced before the replacement, so the message shows the old name.
  if (Tracing()) Error_Fct(hwnd, kTraceLevel, model_texts::Vorlan_Name_Set, Name_Get());
  return Replace_Text(&Name, format, args);
}

int Vorlan::Title_Set(const char* format, ...) {
  // The trace identifies the object by its name, not by the title being replaced.
  if (Tracing()) Error_Fct(hwnd, kTraceLevel, model_texts::Vorlan_Title_Set, Name_Get());
  va_list args;
  va_start(args, format);
  const int result = Replace_Text(&Title, format, args);
  va_end(args);
  return result;
}

std::uint16_t Vorlan_Family_Magic(Vorlan_Family family) { return Texts(family).magic; }

// The result says only whether the pointer may be used: 0 for null, 1 otherwise, even after a
// magic warning. A caller that needs the right family cannot rely on the 1.
int Vorlan_Check(const Vorlan* object, Vorlan_Family family, const char* method, const char* file, int line) {
  const Family_Texts texts = Texts(family);
  if (object == nullptr) {
    Warn_At(texts.pointer, method, file, line);
    return 0;
  }
  if (object->Class_Magic_Get() != texts.magic) {
    Warn_At(texts.structure, method, file, line);
    // For 3D objects a further line gives title and name, so the mismatched object can be found.
    if (family == Vorlan_Family::Object_3D) {
      Error_Fct(hwnd, Level_Warning, model_texts::Type_Name, object->Title_Get(), object->Name_Get());
    }
  }
  return 1;
}

// A wrong magic does not end the check, so one call can warn about both structure and class id.
// For families without a class_id text, class_a is ignored.
int Vorlan_Check_Class(const Vorlan* object, Vorlan_Family family, std::uint16_t class_a, const char* method,
                       const char* file, int line) {
  if (Vorlan_Check(object, family, method, file, line) == 0) return 0;
  const Family_Texts texts = Texts(family);
  if (texts.class_id != nullptr && object->Class_A_Get() != class_a) Warn_At(texts.class_id, method, file, line);
  return 1;
}
