// The 3D database module's texts. Styling bytes: 0x01 blue, 0x02 black,
// 0x03 white, 0x05 yellow, 0xF0 normal, 0xF1 bold, 0xF2 oblique. Literals
// are split after each escape so a following letter is never a hex digit.
#pragma once

namespace scene_texts {

inline constexpr char Help_Title[] = "\xF1\x03" "------ Geom commands -------------";
inline constexpr char Help_List[] = "\x01" " 3D: list";
inline constexpr char Help_Tree[] = "\x01" " 3D: tree [str_1 ... str_n]";
inline constexpr char Help_Stool[] = "\x01" " 3D: stool";
inline constexpr char Help_Update[] = "\x01" " 3D: update";
inline constexpr char Help_Write[] = "\x01" " 3D: " "\xF2\x02" "t_surf" "\xF0\x01" " write " "\xF2\x02" "format file_name";
inline constexpr char Help_Delete[] = "\x01" " 3D: " "\xF2\x02" "t_surf" "\xF0\x01" " delete";
inline constexpr char Help_Note[] = "\x03" "Note: ";
inline constexpr char Help_Note_Surf[] = "\xF2\x02" "   t_surf" "\xF0\x01" " is a template for the surface's names";
inline constexpr char Help_Note_Format[] = "\xF2\x02" "   format" "\xF0\x01" " is one of:";
inline constexpr char Help_Mov[] = "\x01" "      \"mov\"       for MOVIE.BYU format file";
inline constexpr char Help_Dxf[] = "\x01" "      \"dxf\"       for DXF format file";
inline constexpr char Help_Stl[] = "\x01" "      \"stl\"       for STL format file (binary form)";
inline constexpr char Help_Stl_Ascii[] = "\x01" "      \"stl_ascii\" for STL format file (ASCII form)";
inline constexpr char Help_Obj[] = "\x01" "      \"obj\"       for Waveform OBJ format file";

inline constexpr const char* Help_Lines[] = {Help_Title,  Help_List,      Help_Tree,        Help_Stool,
                                             Help_Update, Help_Write,     Help_Delete,      Help_Note,
                                             Help_Note_Surf, Help_Note_Format, Help_Mov,    Help_Dxf,
                                             Help_Stl,    Help_Stl_Ascii, Help_Obj};

// Usage lines of the surface forms, as the argument check shows them.
inline constexpr char Usage_Write[] = " 3D: t_surf write format file_name";
inline constexpr char Usage_Delete[] = " 3D: t_surf delete";

inline constexpr char Warning_No_Surface[] = "\xF1\x05" "WARNING:" "\x02" " found 0 matching surfaces for %s";

}  // namespace scene_texts
