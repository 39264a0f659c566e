// Texts of the messages of the core's view area, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace view_texts {

// database_view.cpp
inline constexpr char Skipping_Locked_Class[] = "%s: skipping locked class = %s";
// The conversions fix the number, order and types of the arguments: here a string, then an int.
// Changing a text means changing its callers too.
inline constexpr char In_Database_2D_Viewport_Frame_Window[] = "in Database_2D_Viewport(frame:%s, window:%d)";
inline constexpr char In_Database_2D_Current_Window[] = "in Database_2D_Current(%s:%s, window:%d)";
inline constexpr char In_Database_2D_Resize_Window[] = "in Database_2D_Resize(window:%d)";
inline constexpr char In_Database_2D_Visibility_Set_Window[] = "in Database_2D_Visibility_Set(window:%d)";

// frame_view.cpp
inline constexpr char In_Vorlan_2D_Frame[] = "in Vorlan_2D_Frame::%s(%s)";
// Holds no conversions, so it is passed without further arguments.
inline constexpr char In_Vorlan_2D_Frame_Resize[] = "in Vorlan_2D_Frame::Resize()";

// view_common.cpp
inline constexpr char File_Line[] = "file:%s line:%d";
// Gl_Errors casts the code to int for %d, so it appears in decimal: GL_INVALID_ENUM, 0x0500, reads
// 1280.
inline constexpr char OpenGL_Error_In[] = "OpenGL Error %d in %s";
// Written by On_Gui when the hand-over to the GUI thread answers 0.
inline constexpr char Window_Change_Dropped_The_Window_Layer[] = "window change dropped: the window layer is closed";

// database_input.cpp
inline constexpr char Database_2D_Select[] = "Database_2D_Select()";

// vorlan_window.cpp
inline constexpr char In_Vorlan_Window_Vorlan_Window[] = "in Vorlan_Window::Vorlan_Window()";
// The destructor fills %s from Name_Get(), before it checks the window's magic.
inline constexpr char In_Vorlan_Window_Destroy_Vorlan_Window[] = "in Vorlan_Window::~Vorlan_Window(%s)";

// node_draw.cpp
inline constexpr char In_Class_Class_Draw_Base_Wind_Flag[] = "in Class_Class_Draw_Base(%s:%s, wind:%d, flag:%llX)";
// Repeats only the two strings of the "in" text, without window and flag.
inline constexpr char Out_Class_Class_Draw_Base[] = "out Class_Class_Draw_Base(%s:%s)";

// window_changes.cpp
inline constexpr char In_Fct_Change_Child_Cur_wind_New_Old[] = "in Fct_Change_Child(cur_wind=%d,new=%s,old=%s)";
// Takes the new and old child as hexadecimal numbers where the "in" text takes strings, so the two
// calls cannot share one argument list.
inline constexpr char Out_Fct_Change_Child_Cur_wind_New_Old[] = "out Fct_Change_Child(cur_wind=%d,new=%08x,old=%08x)";
inline constexpr char In_Fct_Change_Mode_Cur_wind_Mode[] = "in Fct_Change_Mode(cur_wind=%d,mode=%d)";
// The mode is a string here but an int in the "in" text.
inline constexpr char Out_Fct_Change_Mode_Cur_wind_Mode[] = "out Fct_Change_Mode(cur_wind=%d,mode=%s)";
// %.4f takes a floating-point value and prints four decimals: 1.25 reads 1.2500.
inline constexpr char In_Fct_Change_Scale_Cur_wind_Fact[] = "in Fct_Change_Scale(cur_wind=%d,fact=%.4f)";
inline constexpr char Out_Fct_Change_Scale_Cur_wind_Fact[] = "out Fct_Change_Scale(cur_wind=%d,fact=%.4f)";
inline constexpr char In_Fct_Change_Window_Cur_wind[] = "in Fct_Change_Window(cur_wind=%d)";
inline constexpr char Out_Fct_Change_Window_Cur_wind[] = "out Fct_Change_Window(cur_wind=%d)";

// cine_loop.cpp
inline constexpr char To_Many_Active_Loops_Max[] = STYLE_WARNING " To many active loops! (max=%d)";
// STYLE_WARNING is joined to the text at compile time, which works only while it expands to a
// string literal.
inline constexpr char Unable_To_Start_Loop_Timer[] = STYLE_WARNING " Unable to start loop timer!";
inline constexpr char Failed_To_Kill_Timer_For[] = STYLE_WARNING " Failed to kill timer for %s!";
inline constexpr char In_TimerProc_Id_Pt_ABORT[] = "in TimerProc(id:%d,pt:%08x): ABORT!";
// Same arguments as the Fct_Change_Child pair: strings going in, hexadecimal numbers coming out.
inline constexpr char In_Local_Change_Child_Cur_wind_New_Old[] = "in Local_Change_Child(cur_wind=%d,new=%s,old=%s)";
inline constexpr char Out_Local_Change_Child_Cur_wind_New_Old[] =
    "out Local_Change_Child(cur_wind=%d,new=%08x,old=%08x)";

// frame_draw.cpp
inline constexpr char In_Class_Frame_Draw_Base_Wind_Flag[] = "in Class_Frame_Draw_Base(%s,%s, wind:%d, flag:%llX)";
// Takes one string, while the "in" text takes two strings, the window and the flag.
inline constexpr char Out_Class_Frame_Draw_Base[] = "out Class_Frame_Draw_Base(%s)";
inline constexpr char In_Class_Frame_Draw_Highlight_Wind_Flag[] =
    "in Class_Frame_Draw_Highlight(%s,%s, wind:%d, flag:%llX)";

}  // namespace view_texts
