/*
 * Holds the process-wide identity texts and paths, and changes them through two helpers with
 * different rules for text that is too long. The fixed arrays go through Copy_Into, which cuts the
 * text and says so; the two owned folders go through Replace_Owned, which refuses it and keeps the
 * old value. No lock guards any of this, so a setter must not run while another thread reads the
 * same text.
 */
#include "support/utilcore/identity.h"

#include <cstdlib>
#include <cstring>

#include "support/utilcore/memory_error.h"

Win_Handle hwnd = nullptr;

char Prog_Name[256] = "";
char Prog_ID[64] = "";
char Prog_Date[64] = "";
char Prog_Version[128] = "";
void* Kest_Instance = nullptr;

char* Inst_Path = nullptr;
char* Application_Path = nullptr;
char Kest_Scratch_Dir[Util_Path_Max] = "";
char Kest_Trace_File[Util_Path_Max] = "";
char Kest_Log_File[Util_Path_Max] = "";
char Kest_Audit_File[Util_Path_Max] = "";
int64_t Kest_File_Size = 0;

namespace {

template <std::size_t N>
int Copy_Into(char (&out)[N], const char* text) {
  if (text == nullptr) text = "";
  // A count equal to N means no terminator was found within the array's size. For Prog_Name, 255
  // characters fit whole, while 256 are cut to 255 and answer 0.
  std::size_t n = strnlen(text, N);
  int whole = n < N ? 1 : 0;
  if (n >= N) n = N - 1;
  // memmove rather than memcpy, because `text` may point into the array being set.
  std::memmove(out, text, n);
  out[n] = '\0';
  return whole;
}

int Replace_Owned(char*& field, const char* text, const char* var) {
  if (text == nullptr) {
    std::free(field);
    field = nullptr;
    return 1;
  }
  std::size_t n = strnlen(text, Util_Path_Max);
  if (n >= Util_Path_Max) return 0;
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy == nullptr) {
    MEMORY_ERROR_STRDUP(var);
    return 0;
  }
  std::memcpy(copy, text, n);
  copy[n] = '\0';
  std::free(field);  // after the copy: `text` may be the old value itself
  field = copy;
  return 1;
}

}  // namespace

int Prog_Name_Set(const char* text) { return Copy_Into(Prog_Name, text); }
int Prog_ID_Set(const char* text) { return Copy_Into(Prog_ID, text); }
int Prog_Date_Set(const char* text) { return Copy_Into(Prog_Date, text); }
int Prog_Version_Set(const char* text) { return Copy_Into(Prog_Version, text); }
int Kest_Scratch_Dir_Set(const char* text) { return Copy_Into(Kest_Scratch_Dir, text); }
int Kest_Trace_File_Set(const char* text) { return Copy_Into(Kest_Trace_File, text); }
int Kest_Log_File_Set(const char* text) { return Copy_Into(Kest_Log_File, text); }
int Kest_Audit_File_Set(const char* text) { return Copy_Into(Kest_Audit_File, text); }

int Inst_Path_Set(const char* text) { return Replace_Owned(Inst_Path, text, "Inst_Path"); }
int Application_Path_Set(const char* text) {
  return Replace_Owned(Application_Path, text, "Application_Path");
}
