// The marker table: per-marker colour, name, enable, select and list
// entries, the marker size and the scalars $MARKER_NB and $MARKER_CUR,
// published as the $MARKER_* variables. [gui thread]; Script_Save only
// reads and may run on the autosave thread.
#pragma once

#include <cstdint>

#include "core/services/script_types.h"

namespace pin_table {

inline constexpr std::uint16_t Marker_Max = 64;
inline constexpr std::uint16_t Marker_Nb_Start = 32;
inline constexpr float Size_Start = 10.0f;

struct Values {
  // Marker_Max entries each once Init ran; NULL before and after.
  std::uint32_t* colour = nullptr;  // red in the low byte, then green, blue
  char** label = nullptr;           // owned texts (malloc), NULL for none
  std::uint8_t* enable = nullptr;
  std::uint8_t* select = nullptr;
  std::uint16_t* list = nullptr;  // 1 ... Marker_Max
  float size = Size_Start;
  std::uint16_t max = Marker_Max;
  std::uint16_t nb = Marker_Nb_Start;
  std::uint16_t cur = 0;
};
extern Values V;

// [any thread] The start colour of marker `i` in a table of `n` markers:
// hues spread so that consecutive markers lie far apart, full saturation,
// lightness 0.5; red in the low byte.
std::uint32_t Default_Colour(int i, int n);
// [any thread] The start name of marker `i` ("Ref-%-2d") into `out`.
void Default_Label(int i, char* out, int size);

// Allocates and fills every table; 0 (reported) when memory ran out.
int Create();
// Frees every text and table.
void Free_All();

// Change callbacks of $MARKER_NB and $MARKER_CUR (each answers 1).
int On_Number();
int On_Current();

// Variable_Register / Variable_Get.
int Register(char*** names);
void* Get(const char* name, int* count, Var_Type* type, Var_Callback* callback);

}  // namespace pin_table
