/*
 * Gathers the items a text pattern selects into a local vector, then passes it to Deliver, which
 * cuts the list to the caller's room, gives the warnings and copies it out; only the current frame
 * skips that step. Files, points, markers and tags are read from module variables by name at each
 * call, windows from the window list, and frames and geometries from iterators, whose slot must be
 * ended after the walk. A null pattern or output array answers 0 before anything is traced or
 * read. Fct_Tag_Enable stands apart: it counts tag pixels over frames and writes its decision into
 * a module array.
 */
#include "core/services/name_templates.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/model/class_ids.h"
#include "core/model/file_2d.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/model/window_record.h"
#include "core/geometry/geom_3d.h"
#include "core/geometry/iterators_3d.h"
#include "core/geometry/user_point.h"
#include "core/services/script_vars.h"
#include "core/services/services_texts.h"
#include "plugin_api/names/system_label_names.h"
#include "plugin_api/names/system_pin_names.h"
#include "plugin_api/names/system_planar_names.h"
#include "plugin_api/names/system_pointer_names.h"
#include "plugin_api/names/unregistered_names.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

// Nouns put into the warnings of Deliver. A null Words pointer there makes the call silent.
struct Words {
  const char* too_many;
  const char* act_on;
  const char* none;
};

bool Is_All(const char* p) { return strcasecmp(p, "all") == 0; }
// Only the first three letters count, in either case, so "cur", "Current" and "CURVE" all select
// the current item. Callers test this before any name match, so such a pattern never reaches the
// names.
bool Is_Cur(const char* p) { return strncasecmp(p, "cur", 3) == 0; }
bool Is_Amb(const char* p) { return strncasecmp(p, "amb", 3) == 0; }

// The number is matched as decimal text, so a wildcard can select several numbers at once. Sixteen
// bytes hold the longest 32-bit int, 11 characters, and its terminator.
bool Match_Number(int number, const char* pattern) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", number);
  return Str_Match(text, pattern) != 0;
}

void Trace(const char* member, const char* pattern) {
  if (Flag_Trace > 5) Error_Fct(hwnd, Level_Trace_5, services_texts::In_Fct_Match_Template, member, pattern);
}

// Caps the candidates found at max (warning) or warns when there are none.
template <typename T>
int Deliver(const std::vector<T>& found, int max, T* out, const Words* words, const char* pattern) {
  // A negative room counts as none, so the copy loop below never runs with it.
  if (max < 0) max = 0;
  int n = int(found.size());
  if (n > max) {
    if (words != nullptr) {
      Error_Fct(hwnd, Level_Warning, services_texts::To_Many, words->too_many);
      Error_Fct(hwnd, Level_Warning, services_texts::We_Can_Only_Act_On_At, max, words->act_on);
    }
    // The first max candidates are kept, in the order they were found: 5 found with room for 3
    // gives two warnings, writes entries 0 to 2 and answers 3.
    n = max;
  } else if (n == 0 && words != nullptr) {
    Error_Fct(hwnd, Level_Warning, services_texts::Unable_To_Locate_Any, words->none);
    Error_Fct(hwnd, Level_Warning, services_texts::With, pattern);
  }
  for (int i = 0; i < n; ++i) out[i] = found[std::size_t(i)];
  return n;
}

// The integer value of a module variable of integer type; false when it is
// not registered or not an integer.
bool Var_Integer(const char* name, long* value) {
  // The type flags choose the width and sign of the read. *value is written only on success, so
  // callers set a default first.
  int count = 0;
  Var_Type flags = 0;
  void* p = Fct_Variable_Get(name, &count, &flags, nullptr, 1);
  if (p == nullptr) return false;
  const bool is_unsigned = (flags & Var_Unsigned) != 0;
  // An array variable's storage holds a pointer, which must not be read as a number, so this test
  // comes before the element types.
  if ((flags & Var_Array) != 0) return false;
  if ((flags & Var_Char) != 0)
    *value = is_unsigned ? long(*static_cast<std::uint8_t*>(p)) : long(*static_cast<std::int8_t*>(p));
  else if ((flags & Var_Short) != 0)
    *value = is_unsigned ? long(*static_cast<std::uint16_t*>(p)) : long(*static_cast<std::int16_t*>(p));
  else if ((flags & Var_Int) != 0)
    *value = is_unsigned ? long(*static_cast<std::uint32_t*>(p)) : long(*static_cast<std::int32_t*>(p));
  else
    return false;
  return true;
}

// Elements of an array variable (its storage holds the pointer), or NULL.
template <typename T>
T* Var_Array_Of(const char* name, int* count) {
  // The flags are not compared with T: the caller must name the element type the variable really
  // has, since the storage is read as a T*.
  Var_Type flags = 0;
  void* p = Fct_Variable_Get(name, count, &flags, nullptr, 1);
  if (p == nullptr) return nullptr;
  return *static_cast<T**>(p);
}

// Numbered entries 0..count-1 matched by number or by their label text.
int Labelled(const char* member, const char* pattern, int max, std::uint16_t* out, const char* nb_var,
             const char* cur_var, const char* label_var, const Words& words) {
  Trace(member, pattern);
  // A missing or negative count becomes 0, so the loops find nothing and Deliver warns.
  long count = 0;
  if (!Var_Integer(nb_var, &count) || count < 0) count = 0;
  std::vector<std::uint16_t> found;
  if (Is_Cur(pattern)) {
    // The current number needs only cur_var, so it is found even when the count is missing.
    long cur = 0;
    if (Var_Integer(cur_var, &cur)) found.push_back(std::uint16_t(cur));
  } else if (Is_All(pattern)) {
    for (long i = 0; i < count; ++i) found.push_back(std::uint16_t(i));
  } else {
    int label_nb = 0;
    char** labels = Var_Array_Of<char*>(label_var, &label_nb);
    for (long i = 0; i < count; ++i) {
      // The label array may be shorter than the count. With 10 entries and 4 labels, entries 4 to
      // 9 can still be selected by number.
      const bool by_label = labels != nullptr && i < label_nb && labels[i] != nullptr &&
                            Str_Match(labels[i], pattern) != 0;
      // One test for both ways of matching, so an entry whose label and number both fit is listed
      // once.
      if (by_label || Match_Number(int(i), pattern)) found.push_back(std::uint16_t(i));
    }
  }
  return Deliver(found, max, out, &words, pattern);
}

}  // namespace

// There is no keyword here: "all" is matched against file names like any other text. Empty places
// in the file array are skipped.
int Fct_Match_Template_File(const char* pattern, int max, Vorlan_2D_File** out) {
  if (pattern == nullptr || out == nullptr) return 0;
  Trace("File", pattern);
  long count = 0;
  if (!Var_Integer(var_names::DB_2D_FILE_NB, &count)) count = 0;
  void* storage = Fct_Variable_Get(var_names::DB_2D_FILE_PT, nullptr, nullptr, nullptr, 1);
  Vorlan_2D_File** files = storage != nullptr ? *static_cast<Vorlan_2D_File***>(storage) : nullptr;
  std::vector<Vorlan_2D_File*> found;
  for (long i = 0; files != nullptr && i < count; ++i)
    if (files[i] != nullptr && Str_Match(files[i]->Name_Get(), pattern) != 0) found.push_back(files[i]);
  static const Words words{"files", "files", "files"};
  return Deliver(found, max, out, &words, pattern);
}

int Fct_Match_Template_Frame(const char* pattern, int max, Vorlan_2D_Frame** out) {
  if (pattern == nullptr || out == nullptr) return 0;
  Trace("Frame", pattern);
  Vorlan_Window* window = Window_List_Current();
  std::vector<Vorlan_2D_Frame*> found;
  if (Is_Cur(pattern) || std::strcmp(pattern, "0") == 0) {
    // The current frame is answered directly, without Deliver: no window, no current frame or no
    // room gives 0 and no warning.
    if (window == nullptr) return 0;
    void* storage = Fct_Variable_Get(var_names::FRAME_CUR, nullptr, nullptr, nullptr, 1);
    const int slot = Window_Slot(window);
    Vorlan_2D** frames = storage != nullptr ? *static_cast<Vorlan_2D***>(storage) : nullptr;
    // The variable holds one current frame per window, indexed by the window's slot.
    Vorlan_2D* cur = frames != nullptr ? frames[slot] : nullptr;
    if (cur == nullptr || max < 1) return 0;
    out[0] = static_cast<Vorlan_2D_Frame*>(cur);
    return 1;
  }
  const bool all = Is_All(pattern) || std::strcmp(pattern, "*") == 0;
  char* end = nullptr;
  const long number = std::strtol(pattern, &end, 10);
  // strtol leaves end at the start when it read no digits, so a plain name is not taken for the
  // number 0. Leading digits are enough: "12b" also counts as 12.
  const bool numeric = end != pattern;
  const std::uint16_t slot = Iterator_Init("Fct_Match_Template_Frame", nullptr);
  if (slot == 0) return 0;
  int position = 0;
  while (Vorlan_2D* node = Iterator_Class_2D(slot, CLASS_2D_FRAME, window, 0)) {
    // Counts each frame visited, matching or not, so "3" selects the third frame of the walk. A
    // frame whose name matches "3" is selected as well.
    ++position;
    if (all || Str_Match(node->Name_Get(), pattern) != 0 || (numeric && number == position))
      found.push_back(static_cast<Vorlan_2D_Frame*>(node));
  }
  // Gives the slot back. No return may be added between Iterator_Init and this call, or the slot
  // stays taken.
  Iterator_End(slot);
  static const Words words{"frames", "frames", "frames"};
  return Deliver(found, max, out, &words, pattern);
}

int Fct_Match_Template_Geom(const char* pattern, int max, Vorlan_3D_Geom** out) {
  if (pattern == nullptr || out == nullptr) return 0;
  Trace("Geom", pattern);
  const bool all = Is_All(pattern);
  std::vector<Vorlan_3D_Geom*> found;
  const std::uint16_t slot = Iterator_Init("Fct_Match_Template_Geom", nullptr);
  // Slot 0 means none was free; the answer is then 0 without the "unable to locate" warning.
  if (slot == 0) return 0;
  while (Vorlan_3D* node = Iterator_Class_3D(slot, CLASS_3D_GEOM, nullptr, 0))
    if (all || Str_Match(node->Name_Get(), pattern) != 0) found.push_back(static_cast<Vorlan_3D_Geom*>(node));
  Iterator_End(slot);
  static const Words words{"geometries", "geometries", "geometries"};
  return Deliver(found, max, out, &words, pattern);
}

int Fct_Match_Template_Point(const char* pattern, int max, Vorlan_Point** out) {
  if (pattern == nullptr || out == nullptr) return 0;
  Trace("Point", pattern);
  int count = 0;
  Vorlan_Point** points = Var_Array_Of<Vorlan_Point*>(var_names::POINT_PT, &count);
  std::vector<Vorlan_Point*> found;
  const bool all = Is_All(pattern);
  // With "all", null entries are copied too, which keeps each entry's index equal to its place in
  // the point array. Callers must test each pointer before use.
  for (int i = 0; points != nullptr && i < count; ++i)
    if (all || (points[i] != nullptr && Str_Match(points[i]->Name_Get(), pattern) != 0)) found.push_back(points[i]);
  static const Words words{"points", "points", "points"};
  return Deliver(found, max, out, &words, pattern);
}

int Fct_Match_Template_Window(const char* pattern, int max, Vorlan_Window** out) {
  if (pattern == nullptr || out == nullptr) return 0;
  Trace("Window", pattern);
  std::vector<Vorlan_Window*> found;
  static const Words words{"windows", "window", "windows"};
  if (Is_Cur(pattern) || std::strcmp(pattern, "0") == 0) {
    if (Vorlan_Window* w = Window_List_Current()) found.push_back(w);
    // Without a current window the words are left out, so the answer is a silent 0. With one, they
    // stay, and a max of 0 still brings the warning.
    return Deliver(found, max, out, found.empty() ? nullptr : &words, pattern);
  }
  const bool all = Is_All(pattern);
  const int count = Window_List_Count();
  for (int i = 0; i < count; ++i) {
    Vorlan_Window* w = Window_List_Get(i);
    // Windows are numbered from 1 in patterns: "1" selects index 0.
    if (w != nullptr && (all || Match_Number(i + 1, pattern))) found.push_back(w);
  }
  return Deliver(found, max, out, &words, pattern);
}

int Fct_Match_Template_Marker(const char* pattern, int max, std::uint16_t* out) {
  if (pattern == nullptr || out == nullptr) return 0;
  static const Words words{"markers", "marker", "marker"};
  return Labelled("Marker", pattern, max, out, var_names::MARKER_NB, var_names::MARKER_CUR, var_names::MARKER_LABEL,
                  words);
}

int Fct_Match_Template_TAG(const char* pattern, int max, std::uint16_t* out) {
  if (pattern == nullptr || out == nullptr) return 0;
  static const Words words{"tags", "tag", "tag"};
  return Labelled("TAG", pattern, max, out, var_names::TAG_NB, var_names::TAG_CUR, var_names::TAG_LABEL, words);
}

int Fct_Match_Template_Light(const char* pattern, int count, std::uint16_t* out) {
  if (pattern == nullptr || out == nullptr) return 0;
  Trace("Light", pattern);
  std::vector<std::uint16_t> found;
  if (Is_Amb(pattern)) {
    // The ambient light is number 0, and exists only when there is at least one light.
    if (count > 0) found.push_back(0);
  } else {
    const bool all = Is_All(pattern);
    for (int i = 0; i < count; ++i)
      if (all || Match_Number(i, pattern)) found.push_back(std::uint16_t(i));
  }
  // count is both the number of lights and the room in out, so the list can never be cut.
  return Deliver(found, count, out, static_cast<const Words*>(nullptr), pattern);
}

int Fct_Match_Template_Id(const char* pattern, int count, std::uint16_t* out) {
  if (pattern == nullptr || out == nullptr) return 0;
  Trace("Id", pattern);
  std::vector<std::uint16_t> found;
  const bool all = Is_All(pattern);
  for (int i = 0; i < count; ++i)
    if (all || Match_Number(i + 1, pattern)) found.push_back(std::uint16_t(i));
  return Deliver(found, count, out, static_cast<const Words*>(nullptr), pattern);
}

int Fct_Tag_Enable(std::uint16_t threshold) {
  long n = 0;
  if (!Var_Integer(var_names::TAG_NB, &n) || n <= 0) return 0;
  int enable_nb = 0;
  std::uint8_t* enable = Var_Array_Of<std::uint8_t>(var_names::TAG_ENABLE, &enable_nb);
  if (enable == nullptr) return 0;
  // The limit is the size of the counts table, then the length of the enable array. A TAG_NB of
  // 300 with 20 enable entries gives 256, then 20, so labels 1 to 19 are decided.
  if (n > 256) n = 256;
  if (enable_nb > 0 && n > enable_nb) n = enable_nb;
  // The trailing parentheses set the counters to zero; they are only ever incremented below.
  std::uint64_t* counts = new (std::nothrow) std::uint64_t[256]();
  if (counts == nullptr) {
    Error_Fct(hwnd, Level_Error, services_texts::Line_Of_Memory_Error_In_New, __LINE__, "fct_tag_enable");
    return 0;
  }
  Vorlan_Window* window = Window_List_Current();
  const std::uint16_t slot = Iterator_Init("Fct_Tag_Enable", nullptr);
  // Without a slot no pixel is counted and the labels below are still written: all off, unless
  // threshold is 0, which any count reaches.
  if (slot != 0) {
    while (Vorlan_2D* node = Iterator_Class_2D(slot, CLASS_2D_FRAME, window, 1)) {
      if (Vorlan_Check_Class(node, Vorlan_Family::Frame, CLASS_2D_FRAME, "3D Shell: Ctrl_Update", "fct_tag_enable",
                             __LINE__) == 0)
        continue;
      auto* frame = static_cast<Vorlan_2D_Frame*>(node);
      std::uint16_t** rows = frame->Work_TAG_Get();
      if (rows == nullptr) continue;
      for (int y = 0; y < frame->Res_Y; ++y) {
        if (rows[y] == nullptr) continue;
        // Only the low byte of a pixel is the label, which keeps the index inside the 256
        // counters: 0x0103 counts for label 3.
        for (int x = 0; x < frame->Res_X; ++x) ++counts[rows[y][x] & 0xFF];
      }
    }
    Iterator_End(slot);
  }
  // Label 0 is switched off whatever its count, and the loop starts at 1 so that it stays off.
  enable[0] = 0;
  int enabled = 0;
  for (long i = 1; i < n; ++i) {
    enable[i] = counts[i] >= threshold ? 1 : 0;
    enabled += enable[i];
  }
  delete[] counts;
  return enabled;
}
