// Numbers written for people: a precision that follows the magnitude, the
// regional decimal separator ($REGIONAL_FRACTION), and lengths, surfaces and
// volumes in the unit in use ($UNITS_DIST/SURF/VOL, $UNITS_FACTOR,
// $UNITS_LABEL, $UNITS_POWER; unscaled and without unit text when missing).
#pragma once

// Room a caller gives for a number's text.
inline constexpr int NUMBER_TEXT_MAX = 64;
// Room for a unit's name.
inline constexpr int UNIT_TEXT_MAX = 64;

// [script thread] x as text into `buffer` (NUMBER_TEXT_MAX bytes), or into a
// static buffer of the library when it is NULL (overwritten by the next
// call). Answers the text.
char* Fct_Float_2_Text(double x, char* buffer);
// [script thread] x in the current unit; the unit's name (UNIT_TEXT_MAX
// bytes) into unit_out when given.
char* Fct_Float_2_Dist(double x, char* unit_out, char* buffer);
char* Fct_Float_2_Surf(double x, char* unit_out, char* buffer);
char* Fct_Float_2_Vol(double x, char* unit_out, char* buffer);
