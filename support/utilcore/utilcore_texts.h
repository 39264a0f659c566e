// Texts of the utilcore library's messages, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace utilcore_texts {

// xml.cpp
inline constexpr char XML_Element_Has_No_End[] = STYLE_WARNING " XML element <%.64s> has no end";

// matrix4x4.cpp
inline constexpr char Matrix_4x4_Matrix_Left_Unchanged[] = STYLE_WARNING " Matrix_4x4::%s: %s, matrix left unchanged";
// The STYLE_ macros are joined to the text by literal concatenation, so each must expand to a
// string literal; this text has no placeholders.
inline constexpr char Matrix_4x4_No_Values_Given_Identity_Used[] =
    STYLE_ERROR " Matrix_4x4: no values given, identity used";
inline constexpr char Matrix_4x4_Row_Outside_0_3[] = STYLE_ERROR " Matrix_4x4: row %d outside 0..3";
inline constexpr char Matrix_4x4_Inverse_Of_A_Singular_Matrix[] =
    STYLE_WARNING " Matrix_4x4: inverse of a singular matrix, identity used";
// Takes a string, then an int: the string completes the method name after Matrix_4x4:: and the int
// is the mode.
inline constexpr char Matrix_4x4_Unknown_Combine_Mode_Matrix_Left[] =
    STYLE_WARNING " Matrix_4x4::%s: unknown combine mode %d, matrix left unchanged";
inline constexpr char Matrix_4x4_To_float_No_Output_Array[] = STYLE_ERROR " Matrix_4x4::to_float: no output array";
inline constexpr char Matrix_4x4_From_float_No_Input_Array[] = STYLE_ERROR " Matrix_4x4::from_float: no input array";

// fields.cpp
inline constexpr char No_Data_To_Read[] = STYLE_WARNING " %s: no data to read";

// image_file.cpp
inline constexpr char Unable_To_Open[] = STYLE_WARNING " %s: Unable to open " STYLE_BLUE "%s" STYLE_BLACK " (%s)";
// Three strings in order; STYLE_BLUE covers only the second, and STYLE_BLACK ends it before the
// bracketed third.
inline constexpr char Reading_File[] = STYLE_ERROR " %s: reading file " STYLE_BLUE "%s" STYLE_BLACK " (%s)";

// vector4.cpp
inline constexpr char Vector_4_Divided_By_0_Vector_Left[] =
    STYLE_WARNING " Vector_4 divided by 0, vector left unchanged";

// syst_message.cpp
inline constexpr char Message_Named[] = "%s: %s (0x%04X) window:%p";
// Takes a string, an unsigned offset, an unsigned value and a pointer. WM_APP is 0x8000, so offset
// 5 belongs with 0x8005.
inline constexpr char Message_WM_App[] = "%s: WM_APP+%u (0x%04X) window:%p";
// WM_USER is 0x0400, so offset 5 belongs with 0x0405; %04X supplies the leading zero.
inline constexpr char Message_WM_User[] = "%s: WM_USER+%u (0x%04X) window:%p";
// The hex value follows the name directly, so the argument list is one shorter than for the two
// texts above.
inline constexpr char Message_Other[] = "%s: message (0x%04X) window:%p";

// matrix_nxm.cpp
inline constexpr char Element_Size_Not_Supported_Doubles_8[] =
    STYLE_WARNING " %s: element size %d not supported, doubles (8) used";
inline constexpr char Vector_N_Length_Not_Possible[] = STYLE_ERROR " Vector_N: length %d not possible";
// The range reads as inclusive, so the second int is the last index, not the length: 0..3 for four
// elements.
inline constexpr char Vector_N_Element_Outside[] = STYLE_ERROR " Vector_N: element %d outside 0..%d";
inline constexpr char Vector_N_Sum_Of_Lengths_And[] = STYLE_ERROR " Vector_N: sum of lengths %d and %d";
inline constexpr char Matrix_NxM_Size_Not_Possible[] = STYLE_ERROR " Matrix_NxM: size %dx%d not possible";
inline constexpr char Matrix_NxM_Column_Outside[] = STYLE_ERROR " Matrix_NxM: column %d outside 0..%d";
inline constexpr char Matrix_NxM_Row_Outside[] = STYLE_ERROR " Matrix_NxM: row %d outside 0..%d";
// Four ints, left size then right size. A product needs the left's columns to equal the right's
// rows: 2x3 by 3x4 fits, 2x3 by 2x3 does not.
inline constexpr char Matrix_NxM_Product_Of_Matrices[] =
    STYLE_ERROR " Matrix_NxM: product of %dx%d by %dx%d (rows x columns)";
inline constexpr char Matrix_NxM_Product_By_Vector[] = STYLE_ERROR " Matrix_NxM: product of %dx%d by a vector of %d";
inline constexpr char Matrix_NxM_Inverse_Not_Square[] = STYLE_ERROR " Matrix_NxM: inverse of a %dx%d matrix";

}  // namespace utilcore_texts
