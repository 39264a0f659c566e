/*
 * Owns the label table V: colours, opacities, names, flags and materials, in arrays of Tag_Max
 * elements. Create_Tables must succeed before Create_Materials, which fills the colour arrays
 * without testing them; Free_All releases both sets. Get hands out addresses inside V, so outside
 * code can write to it directly. The On_ functions are the callbacks to run after such a write:
 * they bring the value into range and broadcast the change.
 */
#include "plugins/system/system_label/label_table.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/model/broadcast.h"
#include "plugin_api/names/system_label_names.h"
#include "plugins/common/module_tables.h"
#include "plugins/system/system_label/label_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace label_table {

Values V{};

namespace {


constexpr float Mix_Low = 0.1f;
constexpr float Mix_High = 0.9f;

struct Material_Row {
  std::uint8_t r, g, b;  // ambient = diffuse
  std::uint8_t sr, sg, sb;
  std::uint8_t shininess;
};
// Repeats every ten labels through Default_Material, so label 13 uses row 3.
constexpr Material_Row kMaterials[10] = {
    {252, 164, 158, 80, 80, 80, 30}, {240, 208, 185, 80, 80, 80, 30}, {238, 190, 152, 80, 80, 80, 30},
    {232, 198, 150, 80, 80, 80, 30}, {212, 165, 95, 80, 80, 80, 30},  {189, 166, 125, 80, 80, 80, 30},
    {194, 138, 87, 80, 80, 80, 30},  {142, 95, 69, 80, 80, 80, 30},   {115, 85, 61, 80, 80, 80, 30},
    {176, 176, 176, 0, 0, 0, 30},
};

// The first test that holds, in this order, gives a label its colour.
struct Colour_Rule {
  int bit;
  std::uint16_t red, green, blue;
};
// Order matters because labels often have several bits set: label 3 has 0x01 and 0x02, and 0x02
// comes first, giving 0, 65535, 65535. Label 128 has none of these bits and stays black.
constexpr Colour_Rule kColours[] = {
    {0x20, 65535, 65535, 65535}, {0x08, 65535, 0, 65535},       {0x02, 0, 65535, 65535},        {0x10, 65535, 0, 0},
    {0x04, 0, 65535, 0},         {0x01, 65535, 0xA0A0, 0x7070}, {0x40, 0x7F7F, 0x7F7F, 0x7F7F},
};

template <typename T>
bool Allocate(T*& table) {
  return module_tables::Allocate(table, Tag_Max, label_texts::Source, __LINE__);
}

using module_tables::Release;

// Registration order; arrays are handed out by the address of their pointer.
struct Entry {
  const char* name;
  // Points into V, which is never moved, so it stays valid when the arrays are allocated anew.
  void* address;
  Var_Type type;
  bool counted_by_nb;  // element count $TAG_NB, else 1
  Var_Callback callback;
};
const Entry kVars[] = {
    {var_names::TAG_RED, &V.red, 0xC020, true, nullptr},
    {var_names::TAG_GRN, &V.grn, 0xC020, true, nullptr},
    {var_names::TAG_BLU, &V.blu, 0xC020, true, nullptr},
    {var_names::TAG_ALPHA, &V.alpha, 0x4080, true, nullptr},
    {var_names::TAG_LABEL, &V.label, 0x5000, true, nullptr},
    {var_names::TAG_ENABLE, &V.enable, 0xC010, true, nullptr},
    {var_names::TAG_SELECT, &V.select, 0xC010, true, nullptr},
    {var_names::TAG_MAX, &V.max, 0x8022, false, nullptr},
    {var_names::TAG_NB, &V.nb, 0x8020, false, &On_Number},
    {var_names::TAG_CUR, &V.cur, 0x8020, false, &On_Current},
    {var_names::TAG_MIX, &V.mix, 0x0080, false, &On_Mix},
    {var_names::TAG_AUTOSAVE, &V.autosave, 0x8020, false, nullptr},
    {var_names::TAG_AMBIENT, &V.ambient, 0xC040, false, nullptr},
    {var_names::TAG_DIFFUSE, &V.diffuse, 0xC040, false, nullptr},
    {var_names::TAG_SPECULAR, &V.specular, 0xC040, false, nullptr},
    {var_names::TAG_SHININESS, &V.shininess, 0xC010, false, nullptr},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
// Static because Register hands out its address, which must outlive the call.
char* Var_Names[kVar_Nb];

}  // namespace

// Red goes in the lowest byte: 252, 164, 158 gives 0x9EA4FC. Components keep their low eight bits,
// so 256 becomes 0 and -1 becomes 255.
std::uint32_t Pack(long red, long green, long blue) {
  const auto byte = [](long v) { return std::uint32_t(static_cast<unsigned long>(v) & 0xFFu); };
  return byte(red) | (byte(green) << 8) | (byte(blue) << 16);
}

Material Default_Material(int tag) {
  // Negative numbers are raised to 0 first, as % would keep the sign and index before the table.
  const Material_Row& row = kMaterials[(tag < 0 ? 0 : tag) % 10];
  const std::uint32_t colour = Pack(row.r, row.g, row.b);
  return {colour, colour, Pack(row.sr, row.sg, row.sb), row.shininess};
}

void Default_Colour(int tag, std::uint16_t* red, std::uint16_t* green, std::uint16_t* blue) {
  *red = *green = *blue = 0;
  if (tag <= 0) return;
  for (const Colour_Rule& rule : kColours) {
    if ((tag & rule.bit) == 0) continue;
    *red = rule.red;
    *green = rule.green;
    *blue = rule.blue;
    return;
  }
}

int Create_Tables() {
  Free_All();
  // Must come after Free_All; resetting first would lose the old pointers and leak the arrays.
  V = Values{};
  if (!Allocate(V.red) || !Allocate(V.grn) || !Allocate(V.blu) || !Allocate(V.alpha)) return 0;
  // Label 0 stays fully opaque; On_Mix also starts at 1 to keep it so.
  V.alpha[0] = 1.0f;
  for (int i = 1; i < Tag_Max; ++i) V.alpha[i] = V.mix;
  if (!Allocate(V.label)) return 0;
  // Copied to the heap because Free_All frees this name like the others; a literal here would
  // break it.
  V.label[0] = strdup("none");
  if (V.label[0] == nullptr) {
    Error_Memory(Memory_Call::Strdup, __LINE__, label_texts::Source, label_texts::Var_Label_0, 0, 0);
    return 0;
  }
  if (!Allocate(V.enable) || !Allocate(V.select)) return 0;
  for (int i = 1; i < Tag_Max; ++i) V.enable[i] = 1;
  return 1;
}

int Create_Materials() {
  for (int i = 0; i < Tag_Max; ++i) Default_Colour(i, &V.red[i], &V.grn[i], &V.blu[i]);
  V.nb = Tag_Nb_Start;
  // Every label number gets a material, so templates and the current label
  // can never index past the tables, whatever $TAG_NB becomes.
  if (!Allocate(V.ambient) || !Allocate(V.diffuse) || !Allocate(V.specular) || !Allocate(V.shininess)) return 0;
  for (int i = 0; i < Tag_Max; ++i) {
    const Material m = Default_Material(i);
    V.ambient[i] = m.ambient;
    V.diffuse[i] = m.diffuse;
    V.specular[i] = m.specular;
    V.shininess[i] = m.shininess;
  }
  return 1;
}

void Free_All() {
  // The names go before the array that holds their pointers. Each entry must be null or a heap
  // string.
  if (V.label != nullptr)
    for (int i = 0; i < Tag_Max; ++i) std::free(V.label[i]);
  Release(V.label);
  Release(V.red);
  Release(V.grn);
  Release(V.blu);
  Release(V.alpha);
  Release(V.enable);
  Release(V.select);
  Release(V.ambient);
  Release(V.diffuse);
  Release(V.specular);
  Release(V.shininess);
}

int On_Number() {
  // Clearing the two low bits rounds down to a multiple of four, so 30 becomes 28, while 10
  // becomes 8 and is then raised to 16. V.max is applied last and wins.
  int n = V.nb & ~3;
  if (n <= 16) n = 16;
  if (n >= V.max) n = V.max;
  V.nb = std::uint16_t(n);
  (void)Fct_Update(UPDATE_TAG_CUR | UPDATE_TAG_COLOURS | UPDATE_TAG_LOCK | UPDATE_TAG_ENABLE | UPDATE_TAG_SELECT | UPDATE_TAG_NAMES, nullptr, nullptr, nullptr);
  return 1;
}

int On_Current() {
  // With V.nb at 16, label 40 becomes 15. The test for V.nb > 0 matters: with no labels, V.nb - 1
  // would be stored as 65535.
  if (V.cur != 0 && V.nb > 0 && V.cur >= V.nb - 1) V.cur = std::uint16_t(V.nb - 1);
  (void)Fct_Update(UPDATE_TAG_CUR, nullptr, nullptr, nullptr);
  return 1;
}

int On_Mix() {
  // Negated because comparisons with NaN are false; "V.mix <= Mix_Low" would let NaN through to
  // the opacities.
  if (!(V.mix > Mix_Low)) V.mix = Mix_Low;  // NaN too
  if (V.mix >= Mix_High) V.mix = Mix_High;
  // The null test lets the mix be set while no opacity array exists.
  for (int i = 1; V.alpha != nullptr && i < V.max; ++i) V.alpha[i] = V.mix;
  (void)Fct_Update(UPDATE_DISPLAY_TAG, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(DRAW_DB_OPENGL.Nth(1), nullptr, nullptr, nullptr);
  return 1;
}

int Register(char*** names) {
  for (int i = 0; i < kVar_Nb; ++i) Var_Names[i] = const_cast<char*>(kVars[i].name);
  if (names != nullptr) *names = Var_Names;
  return kVar_Nb;
}

void* Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, label_texts::Trace_Var_Get, name != nullptr ? name : "");
  if (name == nullptr) return nullptr;
  for (const Entry& e : kVars) {
    if (std::strcmp(e.name, name) != 0) continue;
    // V.nb can be written through its address before On_Number limits it, so the count is capped
    // at the real array length.
    if (count != nullptr) *count = e.counted_by_nb ? (V.nb < Tag_Max ? int(V.nb) : int(Tag_Max)) : 1;
    if (type != nullptr) *type = e.type;
    if (callback != nullptr) *callback = e.callback;
    // The caller gets direct access; Get does not run the callback itself.
    return e.address;
  }
  return nullptr;
}

}  // namespace label_table
