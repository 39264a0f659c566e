// The 3D database module's texts. Styling bytes: 0x01 blue, 0x02 black,
// 0x03 white, 0x05 yellow, 0xF0 normal, 0xF1 bold, 0xF2 oblique. Literals
// are split after each escape so a following letter is never a hex digit.
#pragma once

#include "support/utilcore/messages.h"

namespace scene_texts {

inline constexpr char Name[] = "3D";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
inline constexpr char Help_Title[] = STYLE_BOLD STYLE_WHITE "------ Geom commands -------------";
inline constexpr char Help_List[] = STYLE_BLUE " 3D: list";
inline constexpr char Help_Tree[] = STYLE_BLUE " 3D: tree [str_1 ... str_n]";
inline constexpr char Help_Stool[] = STYLE_BLUE " 3D: stool";
inline constexpr char Help_Update[] = STYLE_BLUE " 3D: update";
inline constexpr char Help_Write[] = STYLE_BLUE " 3D: " STYLE_OBLIQUE STYLE_BLACK "t_surf" STYLE_NORMAL STYLE_BLUE " write " STYLE_OBLIQUE STYLE_BLACK "format file_name";
inline constexpr char Help_Delete[] = STYLE_BLUE " 3D: " STYLE_OBLIQUE STYLE_BLACK "t_surf" STYLE_NORMAL STYLE_BLUE " delete";
inline constexpr char Help_Note[] = STYLE_WHITE "Note: ";
inline constexpr char Help_Note_Surf[] = STYLE_OBLIQUE STYLE_BLACK "   t_surf" STYLE_NORMAL STYLE_BLUE " is a template for the surface's names";
inline constexpr char Help_Note_Format[] = STYLE_OBLIQUE STYLE_BLACK "   format" STYLE_NORMAL STYLE_BLUE " is one of:";
inline constexpr char Help_Mov[] = STYLE_BLUE "      \"mov\"       for MOVIE.BYU format file";
inline constexpr char Help_Dxf[] = STYLE_BLUE "      \"dxf\"       for DXF format file";
inline constexpr char Help_Stl[] = STYLE_BLUE "      \"stl\"       for STL format file (binary form)";
inline constexpr char Help_Stl_Ascii[] = STYLE_BLUE "      \"stl_ascii\" for STL format file (ASCII form)";
inline constexpr char Help_Obj[] = STYLE_BLUE "      \"obj\"       for Waveform OBJ format file";

inline constexpr const char* Help_Lines[] = {Help_Title,  Help_List,      Help_Tree,        Help_Stool,
                                             Help_Update, Help_Write,     Help_Delete,      Help_Note,
                                             Help_Note_Surf, Help_Note_Format, Help_Mov,    Help_Dxf,
                                             Help_Stl,    Help_Stl_Ascii, Help_Obj};

// Usage lines of the surface forms, as the argument check shows them.
inline constexpr char Usage_Write[] = " 3D: t_surf write format file_name";
inline constexpr char Usage_Delete[] = " 3D: t_surf delete";

inline constexpr char Warning_No_Surface[] = STYLE_WARNING " found 0 matching surfaces for %s";

}  // namespace scene_texts
