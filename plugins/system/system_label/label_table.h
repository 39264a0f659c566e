// The label table: per-label display colour, opacity, name, enable and
// select bytes, the surface materials, and the scalars ($TAG_NB, $TAG_CUR,
// $TAG_MIX, $TAG_AUTOSAVE) published as the $TAG_* variables.
// [gui thread] throughout, except that the autosave thread reads
// $TAG_AUTOSAVE and writes the state script (Script_Save only reads).
#pragma once

#include <cstdint>

#include "core/services/script_types.h"

namespace label_table {

inline constexpr std::uint16_t Tag_Max = 256;
// How many labels are in use after Init, and what $TAG_MIX starts at.
inline constexpr std::uint16_t Tag_Nb_Start = 10;
inline constexpr float Mix_Start = 0.5f;

struct Values {
  // Tag_Max entries each once Init ran; NULL before and after.
  std::uint16_t* red = nullptr;
  std::uint16_t* grn = nullptr;
  std::uint16_t* blu = nullptr;
  float* alpha = nullptr;
  char** label = nullptr;  // owned texts (malloc), NULL for none
  std::uint8_t* enable = nullptr;
  std::uint8_t* select = nullptr;
  // Materials: 0x00BBGGRR words and exponents, Tag_Max entries each.
  std::uint32_t* ambient = nullptr;
  std::uint32_t* diffuse = nullptr;
  std::uint32_t* specular = nullptr;
  std::uint8_t* shininess = nullptr;
  std::uint16_t max = Tag_Max;
  std::uint16_t nb = Tag_Nb_Start;
  std::uint16_t cur = 0;
  float mix = Mix_Start;
  std::uint16_t autosave = 0;
};
extern Values V;

// One label's start material.
struct Material {
  std::uint32_t ambient, diffuse, specular;
  std::uint8_t shininess;
};
// [any thread] The start material of label `tag` (the reference Script_Save
// compares against): the ten-entry table, repeated for labels 10 and up.
Material Default_Material(int tag);
// [any thread] The start colour of label `tag` (16-bit components).
void Default_Colour(int tag, std::uint16_t* red, std::uint16_t* green, std::uint16_t* blue);
// [any thread] A packed 0x00BBGGRR word from three values taken modulo 256.
std::uint32_t Pack(long red, long green, long blue);

// Init's two halves, around the default key bindings: the colour, alpha,
// text, enable and select tables (texts none but label 0's "none"); then
// the start colours, $TAG_NB and the material tables. 0 (reported) when
// memory ran out.
int Create_Tables();
int Create_Materials();
// Frees every text and table.
void Free_All();

// Change callbacks of $TAG_NB, $TAG_CUR and $TAG_MIX (each answers 1).
int On_Number();
int On_Current();
int On_Mix();

// Variable_Register / Variable_Get.
int Register(char*** names);
void* Get(const char* name, int* count, Var_Type* type, Var_Callback* callback);

}  // namespace label_table
