// The eight attribute choices of the selector level: one (group, element)
// pair per choice, numbered 0 to 7 inside and 1 to 8 in scripts. A tree that
// uses the level several times gives its n-th use choice n - 1.
//
// The table exists from Init to Exit. [gui thread] for everything here.
#pragma once

#include <cstdint>

namespace selector {

inline constexpr int Choice_Nb = 8;

struct Choice {
  std::uint16_t group = 0;
  std::uint16_t element = 0;
  bool operator==(const Choice&) const = default;
};

// 1 when the table was made (or already exists); 0 after a memory report.
int Choices_Init();
// Frees the table; afterwards Choices_Ready is false.
void Choices_Exit();
bool Choices_Ready();

// The choice `index` holds now / held at Init. An index outside 0..7, or a
// table not made, gives the start value of the nearest choice.
Choice Choice_Get(int index);
Choice Choice_Default(int index);
// Ignored outside 0..7 or without a table.
void Choice_Set(int index, Choice choice);

// Whether the dictionary knows the attribute.
bool Choice_In_Dictionary(Choice choice);
// The dictionary name of the attribute, or NULL when it has none.
const char* Choice_Dictionary_Name(Choice choice);

// Reads 1 to 4 hexadecimal digits and nothing else. False otherwise.
bool Parse_Hex4(const char* text, std::uint16_t* out);
// Reads "(gggg,eeee)" (blanks allowed around the parts, parentheses
// optional, 1 to 4 digits each). False otherwise.
bool Parse_Pair(const char* text, Choice* out);

}  // namespace selector
