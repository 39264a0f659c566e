// The brush module's state: the $BRUSH_* variables, the size table, the
// list of brush numbers and the masks the brush panel and the paint modes
// fill. [gui thread] throughout; the drawing code reads the sizes through
// $BRUSH_SIZE and $BRUSH_CUR.
#pragma once

#include <cstdint>

#include "core/services/script_types.h"
#include "plugins/common/module_words.h"

namespace brush_state {

struct Values {
  std::uint16_t cur = 0;  // 0-based here, 1-based in scripts
  std::uint16_t big = 15;
  std::uint16_t max = 8;  // entries of the size table, the list and the masks
  std::uint16_t radius = 50;
  std::uint16_t nb = 6;
  std::uint16_t* size = nullptr;    // malloc'd, `max` entries
  std::uint16_t* list = nullptr;    // malloc'd, `max` entries: 1 .. max
  std::uint8_t*** masks = nullptr;  // malloc'd, `max` masks of 2 * radius + 1 rows
};
extern Values V;

inline constexpr int Var_Nb = 8;
// The variables in registration order, and each one's change callback
// (same index; NULL when none).
extern const module_words::Var_Entry Vars[Var_Nb];
extern const Var_Callback Callbacks[Var_Nb];

// Builds the size table, the list and the zeroed masks; 0 (reported) when
// the memory is not there, with whatever was made freed again.
int Tables_Create();
// Frees every table and mask; the pointers become NULL.
void Tables_Free();

// The brush callback: keeps $BRUSH_NB within 1 .. $BRUSH_MAX and
// $BRUSH_CUR below it, then announces the brush change (update bit 23).
int On_Brush();

}  // namespace brush_state
