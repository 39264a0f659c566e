/*
 * Owns the brush variables and the three tables behind them, which share one index: sizes, brush
 * numbers and masks. Tables_Create starts from a clean slate, allocates the tables, notes their
 * dimensions and then fills them; its failure paths go through Tables_Free, which copes with a
 * half-built state. On_Brush touches no table: it only pulls the count and the current index back
 * into range before announcing the change.
 */
#include "plugins/system/system_paintbrush/brush_state.h"

#include <algorithm>
#include <cstdlib>

#include "core/model/broadcast.h"
#include "plugin_api/names/system_paintbrush_names.h"
#include "plugins/system/system_paintbrush/brush_texts.h"
#include "support/utilcore/memory_error.h"

namespace brush_state {

Values V{};

namespace {


// Small brushes spread 1 .. 10 over the brushes in use; the spare entries
// up to the table's end grow towards 30.
void Sizes_Fill(std::uint16_t* size, int nb, int max) {
  // Set apart from the loop, so one brush in use never divides by nb - 1 = 0.
  size[0] = 1;
  const int small_end = std::min(nb, max);
  // With nb = 6 the step is 1.8, truncated after adding 1: sizes 1, 2, 4, 6, 8, 10.
  for (int i = 1; i < small_end; ++i)
    size[i] = static_cast<std::uint16_t>(static_cast<float>(i) * 9.0f / static_cast<float>(nb - 1) + 1.0f);
  // The ramp is computed from index 0 of the whole table, so with nb = 6 and max = 8 the spares
  // get 25 and 30.
  for (int i = std::max(nb, 1); i < max; ++i)
    size[i] = static_cast<std::uint16_t>(static_cast<float>(i) * 29.0f / static_cast<float>(max - 1) + 1.0f);
}

void Memory_Error(int line, const char* var, long long dim1, long long dim2) {
  Error_Memory(Memory_Call::Malloc, line, brush_texts::Source, var, dim1, dim2);
}

// One zeroed mask of `side` rows of `side` bytes; NULL (reported) on failure.
std::uint8_t** Mask_Create(int side) {
  auto** rows = static_cast<std::uint8_t**>(std::calloc(std::size_t(side), sizeof(std::uint8_t*)));
  if (rows == nullptr) {
    Memory_Error(__LINE__, brush_texts::Var_Mask, side, sizeof(std::uint8_t*));
    return nullptr;
  }
  for (int j = 0; j < side; ++j) {
    rows[j] = static_cast<std::uint8_t*>(std::calloc(std::size_t(side), 1));
    if (rows[j] != nullptr) continue;
    Memory_Error(__LINE__, brush_texts::Var_Row, side, 1);
    // Only rows before j exist here; freeing them and the row table leaves the caller a whole mask
    // or NULL.
    for (int k = 0; k < j; ++k) std::free(rows[k]);
    std::free(rows);
    return nullptr;
  }
  return rows;
}

void Mask_Free(std::uint8_t** rows, int side) {
  if (rows == nullptr) return;
  for (int j = 0; j < side; ++j) std::free(rows[j]);
  std::free(rows);
}

// The masks keep the radius and count they were made with, so Exit frees
// exactly those rows even if a variable changed meanwhile.
int Made_Max = 0;
int Made_Side = 0;

}  // namespace

using module_words::Var_Entry;

const Var_Entry Vars[Var_Nb] = {
    {var_names::BRUSH_CUR, &V.cur, 0x8020, 1},       {var_names::BRUSH_SIZE, &V.size, 0xC020, 0},
    {var_names::BRUSH_BIG, &V.big, 0x8020, 1},       {var_names::BRUSH_MAX, &V.max, 0x8022, 1},
    {var_names::BRUSH_RADIUS, &V.radius, 0x8022, 1}, {var_names::BRUSH_LIST, &V.list, 0xC022, 0},
    {var_names::BRUSH_NB, &V.nb, 0x8020, 1},         {var_names::BRUSH_PT, &V.masks, 0x6001, 0},
};

// Slots 0, 1 and 6 serve $BRUSH_CUR, $BRUSH_SIZE and $BRUSH_NB; reordering Vars means reordering
// this table too.
const Var_Callback Callbacks[Var_Nb] = {&On_Brush, &On_Brush, nullptr, nullptr, nullptr, nullptr, &On_Brush, nullptr};

int Tables_Create() {
  // Keeps a repeated call from leaking the old tables, and resets Made_Max to 0 for the failure
  // path below.
  Tables_Free();
  const int max = V.max;
  const int side = 2 * int(V.radius) + 1;
  // The extra entry keeps the request above zero bytes when max is 0, so NULL can only mean
  // failure.
  V.size = static_cast<std::uint16_t*>(std::calloc(std::size_t(max) + 1, sizeof(std::uint16_t)));
  V.list = static_cast<std::uint16_t*>(std::calloc(std::size_t(max) + 1, sizeof(std::uint16_t)));
  V.masks = static_cast<std::uint8_t***>(std::calloc(std::size_t(max) + 1, sizeof(std::uint8_t**)));
  const char* missing = V.size == nullptr    ? brush_texts::Var_Size
                        : V.list == nullptr  ? brush_texts::Var_List
                        : V.masks == nullptr ? brush_texts::Var_Masks
                                             : nullptr;
  if (missing != nullptr) {
    Memory_Error(__LINE__, missing, max,
                 missing == brush_texts::Var_Masks ? sizeof(std::uint8_t**) : sizeof(std::uint16_t));
    Tables_Free();
    return 0;
  }
  // Noted before the masks are made: if one fails, Tables_Free walks all max slots, and those not
  // reached are still NULL from calloc.
  Made_Max = max;
  Made_Side = side;
  if (max > 0) Sizes_Fill(V.size, V.nb, max);
  for (int i = 0; i < max; ++i) {
    V.list[i] = static_cast<std::uint16_t>(i + 1);
    V.masks[i] = Mask_Create(side);
    if (V.masks[i] == nullptr) {
      Tables_Free();
      return 0;
    }
  }
  return 1;
}

void Tables_Free() {
  if (V.masks != nullptr)
    for (int i = 0; i < Made_Max; ++i) Mask_Free(V.masks[i], Made_Side);
  std::free(V.masks);
  std::free(V.size);
  std::free(V.list);
  V.masks = nullptr;
  V.size = nullptr;
  V.list = nullptr;
  Made_Max = 0;
  Made_Side = 0;
}

int On_Brush() {
  // A table without brushes would leave no valid current brush.
  V.nb = std::clamp<std::uint16_t>(V.nb, 1, std::max<std::uint16_t>(V.max, 1));
  // With nb = 6, an index of 9 becomes 5. "current 0" wraps to 65535 in the script word and also
  // ends at 5.
  if (V.cur != 0 && V.cur >= V.nb - 1) V.cur = static_cast<std::uint16_t>(V.nb - 1);
  (void)Fct_Update(UPDATE_BRUSH, nullptr, nullptr, nullptr);
  return 1;
}

}  // namespace brush_state
