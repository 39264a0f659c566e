// The room module's texts, as the user and the trace see them.
#pragma once

#include "support/utilcore/messages.h"

namespace vr_room_texts {

inline constexpr char Unit[] = "vr_draw_box";
inline constexpr char Trace_Draw[] = "in VR_Draw_Box()";
inline constexpr char Trace_File_Line[] = "file:%s line:%d";
// Neighbouring literals join at compile time, so each STYLE_ name has to be a macro that expands
// to a string literal; a variable would not compile here.
inline constexpr char Wrong_Size[] = STYLE_BOLD STYLE_RED "ERROR:" STYLE_BLACK " Texture file of the wrong size!";
inline constexpr char Wrong_Size_Dir[] = STYLE_BOLD "\t dir:" STYLE_BLUE "%s";
// Takes one string and then four ints in that order, two sizes to compare, such as 512x512 /vs/
// 1024x1024.
inline constexpr char Wrong_Size_File[] = STYLE_BOLD "\t file" STYLE_BLUE "%s (%dx%d /vs/ %dx%d)";
// The %-4d pads the number on its right to four columns, so 87 and 1200 leave the following text
// aligned.
inline constexpr char Memory[] = "line %-4d of %s \nmemory error in malloc (var=%s, dim=%dx%d)";
inline constexpr char No_Bitmap[] = STYLE_BOLD STYLE_RED "ERROR:" STYLE_BLACK " Unable to Create Compatible Bitmap";
inline constexpr char Set_Bits[] = STYLE_BOLD STYLE_RED "ERROR:" STYLE_BLACK " in SetBitmapBits()";
// Five ints follow: the count written, the count it is compared with, then three dimensions.
inline constexpr char Set_Bits_Sizes[] = STYLE_BOLD "\t Writing text bitmap (write %d /vs/ %d (%dx%dx%d))";
inline constexpr char Get_Bits[] = STYLE_BOLD STYLE_RED "ERROR:" STYLE_BLACK " in GetBitmapBits()";
inline constexpr char Get_Bits_Sizes[] = STYLE_BOLD "\t Reading back text bitmap (read %d /vs/ %d (%dx%dx%d))";
// GL error steps.
inline constexpr char Step_Bind[] = "VR_Box_Draw: glBindTexture";
inline constexpr char Step_Parameters[] = "VR_Box_Draw: glTexParameter";
inline constexpr char Step_Upload[] = "VR_Box_Draw: glTexImage2D";
inline constexpr char Step_Panels[] = "VR_Box_Draw: glBegin/End";
inline constexpr char Step_Box[] = "VR_Box_Draw";

}  // namespace vr_room_texts
