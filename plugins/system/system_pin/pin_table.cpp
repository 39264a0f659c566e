/*
 * Holds the single marker table V and keeps it consistent: it builds the start values, frees them,
 * and publishes each field by name through kVars. Create must run before the tables are used, and
 * it begins with Free_All so that it can be run again. Users of the variables receive addresses
 * inside V and write there directly; On_Number and On_Current then pull the written scalars back
 * into range. The start colours and names are computed by functions of their own, so that saving
 * can compare against them.
 */
#include "plugins/system/system_pin/pin_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/model/broadcast.h"
#include "plugin_api/names/system_pin_names.h"
#include "plugins/common/module_tables.h"
#include "plugins/system/system_pin/pin_texts.h"
#include "support/utilcore/colour.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace pin_table {

Values V{};

namespace {


template <typename T>
bool Allocate(T*& table) {
  return module_tables::Allocate(table, Marker_Max, pin_texts::Source, __LINE__);
}

using module_tables::Release;

// Registration order; arrays are handed out by the address of their pointer.
struct Entry {
  const char* name;
  void* address;
  Var_Type type;
  bool counted_by_nb;  // element count $MARKER_NB, else 1
  Var_Callback callback;
};
// The addresses point at the fields of V, not at the allocated blocks, so they stay valid when
// Create replaces the tables. Only the two scalars that need a range check carry a callback.
const Entry kVars[] = {
    {var_names::MARKER_COLOR, &V.colour, 0xC040, true, nullptr},
    {var_names::MARKER_SIZE, &V.size, 0x0080, false, nullptr},
    {var_names::MARKER_LIST, &V.list, 0xC022, true, nullptr},
    {var_names::MARKER_LABEL, &V.label, 0x5000, true, nullptr},
    {var_names::MARKER_ENABLE, &V.enable, 0xC010, true, nullptr},
    {var_names::MARKER_SELECT, &V.select, 0xC010, true, nullptr},
    {var_names::MARKER_MAX, &V.max, 0x8022, false, nullptr},
    {var_names::MARKER_NB, &V.nb, 0x8020, false, &On_Number},
    {var_names::MARKER_CUR, &V.cur, 0x8020, false, &On_Current},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
// Static because Register hands its address to the caller, who reads it after the call has
// returned.
char* Var_Names[kVar_Nb];

// Cuts off the fraction, so 0.5 gives 127, and limits out-of-range input before the cast.
std::uint8_t Byte_Of(float unit) {
  const float v = unit * 255.0f;
  return v <= 0.0f ? 0 : v >= 255.0f ? 255 : std::uint8_t(v);
}

}  // namespace

// With n = 64, steps of 8 hues come first and each group of eight markers shifts by one: markers
// 0, 1, 2 get hues 0, 8, 16 and marker 8 gets (1 + 64) % 64 = 1. All 64 hues are thus used once.
std::uint32_t Default_Colour(int i, int n) {
  if (n <= 0) return 0;
  const int h = ((i / 8) + i * (n / 8)) % n;
  float red = 0, green = 0, blue = 0;
  HLS_to_RGB(float(h) / float(n), 0.5f, 1.0f, &red, &green, &blue);
  return std::uint32_t(Byte_Of(red)) | (std::uint32_t(Byte_Of(green)) << 8) | (std::uint32_t(Byte_Of(blue)) << 16);
}

// The number is padded to two places on the right: marker 5 becomes "Ref-5" plus a blank, marker
// 12 becomes "Ref-12".
void Default_Label(int i, char* out, int size) { std::snprintf(out, std::size_t(size), pin_texts::Default_Label, i); }

// A failure returns 0 and leaves the tables built so far in V, where a later Free_All finds them.
int Create() {
  Free_All();
  // Must follow Free_All, since resetting the pointers first would lose the blocks.
  V = Values{};
  auto* col = static_cast<std::uint32_t*>(std::malloc(Marker_Max * sizeof(std::uint32_t)));
  if (col == nullptr) {
    Error_Memory(Memory_Call::Malloc, __LINE__, pin_texts::Source, pin_texts::Var_Colours, Marker_Max,
                 sizeof(std::uint32_t));
    return 0;
  }
  for (int i = 0; i < Marker_Max; ++i) col[i] = Default_Colour(i, Marker_Max);
  if (!Allocate(V.colour)) {
    std::free(col);
    return 0;
  }
  std::memcpy(V.colour, col, Marker_Max * sizeof(std::uint32_t));
  std::free(col);
  if (!Allocate(V.label)) return 0;
  char name[16];
  for (int i = 0; i < Marker_Max; ++i) {
    Default_Label(i, name, sizeof name);
    // Each name is a block of its own because Free_All frees them one by one. Entries not yet
    // filled must be null if this fails midway.
    V.label[i] = strdup(name);
    if (V.label[i] == nullptr) {
      Error_Memory(Memory_Call::Strdup, __LINE__, pin_texts::Source, pin_texts::Var_Label, 0, 0);
      return 0;
    }
  }
  if (!Allocate(V.enable) || !Allocate(V.select) || !Allocate(V.list)) return 0;
  for (int i = 0; i < Marker_Max; ++i) V.list[i] = std::uint16_t(i + 1);
  return 1;
}

void Free_All() {
  // The texts go before the table that holds their pointers. Null entries are fine, as free
  // ignores them.
  if (V.label != nullptr)
    for (int i = 0; i < Marker_Max; ++i) std::free(V.label[i]);
  Release(V.label);
  Release(V.colour);
  Release(V.enable);
  Release(V.select);
  Release(V.list);
}

// Rounds down to a multiple of 4 and keeps the result within 16 and V.max: 35 becomes 32, 10
// becomes 16 and 100 becomes 64. The update goes out after the value is settled, so listeners see
// the final number.
int On_Number() {
  int n = V.nb & ~3;
  if (n <= 16) n = 16;
  if (n >= V.max) n = V.max;
  V.nb = std::uint16_t(n);
  (void)Fct_Update(UPDATE_ALL, nullptr, nullptr, nullptr);
  return 1;
}

int On_Current() {
  // Zero is left alone, and the test on nb keeps nb - 1 from turning into 65535 when no markers
  // are in use.
  if (V.cur != 0 && V.nb > 0 && V.cur >= V.nb - 1) V.cur = std::uint16_t(V.nb - 1);
  return 1;
}

int Register(char*** names) {
  for (int i = 0; i < kVar_Nb; ++i) Var_Names[i] = const_cast<char*>(kVars[i].name);
  if (names != nullptr) *names = Var_Names;
  return kVar_Nb;
}

void* Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, pin_texts::Trace_Var_Get, name != nullptr ? name : "");
  if (name == nullptr) return nullptr;
  for (const Entry& e : kVars) {
    if (std::strcmp(e.name, name) != 0) continue;
    // Capped because V.nb may hold a larger value between an outside write and the run of
    // On_Number.
    if (count != nullptr) *count = e.counted_by_nb ? (V.nb < Marker_Max ? int(V.nb) : int(Marker_Max)) : 1;
    if (type != nullptr) *type = e.type;
    if (callback != nullptr) *callback = e.callback;
    return e.address;
  }
  // An unknown name leaves all three outputs untouched.
  return nullptr;
}

}  // namespace pin_table
