// The texts the room's boards show (the option panel and the undo panel),
// as the user reads them; the leading and trailing blanks are part of them.
#pragma once

namespace vr_board_texts {

inline constexpr char Font[] = "Arial";
inline constexpr char Bold[] = "bold";

inline constexpr char Open_Menu[] = "Open Option Menu";
inline constexpr char Close_Menu[] = "Close Option Menu";
inline constexpr const char* Option_Names[7] = {"Brush Shape:", "Brush Mode:", "Voxel Grouping:", "GLI Edition Speed:",
                                                "Threshold:",   "Filter Radius:", "Frame:"};
inline constexpr char Off[] = "Off";
inline constexpr const char* Shapes[3] = {"Sphere", " Disk", " Tube"};
inline constexpr char Mask_Minus[] = "Mask -  ";
inline constexpr char Mask_Plus[] = "Mask +  ";
inline constexpr char Smart_Minus[] = "Smart -  ";
inline constexpr char Grey_Minus[] = "Grey -  ";
inline constexpr char Grey_Plus[] = "Grey +  ";
inline constexpr char Project[] = "Project";
inline constexpr char Grouping_None[] = "None";
inline constexpr char Grouping[] = "%dx%dx%d";
inline constexpr char Two_Decimals[] = "%.2f";
inline constexpr char No_Decimals[] = "%.0f";
inline constexpr char Frame_Of[] = "%d of %d";

inline constexpr char Undo_Button[] = "Undo=X";
inline constexpr char Redo_Button[] = "Redo=Y";

}  // namespace vr_board_texts
