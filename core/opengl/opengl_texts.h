// Texts of the messages of the core's opengl area, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace opengl_texts {

// ogl_pixel_format.cpp
inline constexpr char Pixel_Format_Out_Of[] = "------ pixel format #%-d (out of %d) ------";
// Five numbers; Trace_Format has no palette data and passes 0 and 0 for the pair.
inline constexpr char Flags_OpenGL_Palette_Double_Buffer_Stereo[] =
    "Flags: OpenGL:%d, Palette:%d-%d, Double Buffer:%d Stereo:%d";
inline constexpr char Type_Layer[] = "type: %s %s, Layer:%d";
// %-2d pads on the right to two places, so 8 and 16 take the same width. The fifth number is the
// format's own colour total, not a sum made here.
inline constexpr char Color_Bits_R_G_B_A[] = "Color Bits   R:%-2d G:%-2d B:%-2d A:%-2d (%d bits)";
inline constexpr char Shifts_R_G_B_A[] = "Shifts:      R:%-2d G:%-2d B:%-2d A:%-2d";
// Trace_Format passes accum, depth, stencil and overlay in just this order; all four are ints, so
// a swap would show wrong values without any other sign.
inline constexpr char Others_Accum_Depth_Stencil_Overlay[] = "Others  Accum:%d, Depth:%d, Stencil:%d Overlay:%d";
inline constexpr char Layer_Planes_Not_Offered[] = "layer planes are not offered here: the main plane is used";
// The style macro is joined to the text at compile time, so it has to be a string literal. The
// number is the one that failed, or 0 if there was none to try.
inline constexpr char Unable_To_Set_Pixel_Format[] = STYLE_WARNING " Unable to set Pixel Format (%d)!";
// This line and the next two form one message, sent by three calls in this order; the tab sets
// them below the warning.
inline constexpr char You_Have_To_Change_The_Value[] = STYLE_BOLD "\t You have to change the value of the line:";
inline constexpr char OpenGL_Context_Xxx_Set_Xxx_To[] = STYLE_BOLD "\t OpenGL: context xxx (set xxx to 0)";
inline constexpr char In_The_Configuration_File[] = STYLE_BOLD "\t in the configuration file.";
// Ends the fallback when no format could be chosen; Still_Failing ends it when one was chosen but
// not accepted.
inline constexpr char Failed_In_ChoosePixelFormat[] = STYLE_BOLD "\t Failed in ChoosePixelFormat() !";
inline constexpr char Still_Failing[] = STYLE_BOLD "\t Still failing!";
inline constexpr char In_OpenGL_PixelFormat_RGB[] = "in OpenGL_PixelFormat_RGB()";
inline constexpr char Using_Graphic_Context[] = "Using Graphic Context #%d";

// ogl_errors.cpp
inline constexpr char File_Line[] = "file:%s line:%d";
inline constexpr char OpenGL_Error_In[] = "OpenGL Error %d in %s";

// ogl_context.cpp
inline constexpr char OpenGL_Context_Of_A_Closed_Window[] = "OpenGL context of a closed window not freed: %s";
inline constexpr char OpenGL_Buffer_Not_Resized_To_X[] = "OpenGL buffer not resized to %dx%d: %s";
inline constexpr char OpenGL_Context_Not_Made[] = "OpenGL context not made: %s";
inline constexpr char In_ZGL_CONTEXT_RGB[] = STYLE_ERROR " in ZGL_CONTEXT_RGB()";
// STYLE_BLACK ends the yellow, so the colour covers just the first word.
inline constexpr char Warning_GlewInit_Failed[] = STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_BLACK " glewInit() failed!";
inline constexpr char Layer_Planes_Not_Offered_Swap[] =
    "layer planes are not offered here: the main plane is swapped";
inline constexpr char OpenGL_Swap_Failed[] = "OpenGL swap failed: %s";

// ogl_text.cpp
inline constexpr char Unable_To_Create_Font[] = STYLE_ERROR " Unable to create font!";
// Follows Unable_To_Create_Font. The height arrives as the negated pixel height, the weight as 700
// or 0.
inline constexpr char Unable_To_Allocate_Font_Name_Height[] =
    STYLE_BOLD "\t Unable to allocate font:(name:%s height:%d weight:%d )";
inline constexpr char In_Z_Create_Font[] = STYLE_ERROR " in Z_Create_Font()";
// Follows In_Z_Create_Font and receives kFontsMax, 128.
inline constexpr char To_Many_Fonts_Max[] = STYLE_BOLD "\t To many fonts:(max=%d)";

// ogl_gizmo.cpp
inline constexpr char Unable_To_Open[] = STYLE_WARNING " Unable to open " STYLE_BLUE "%s";

// ogl_text_bitmap.cpp
inline constexpr char Unable_To_Create_Compatible_Bitmap[] = STYLE_ERROR " Unable to Create Compatible Bitmap";

}  // namespace opengl_texts
