// Configuration variables of the conversion library. Nothing inside the
// library assigns them: a host sets them after loading the library and before
// the first read, and the library only reads them (without a lock).
// [gui thread to assign, before reading starts; any thread to read]
#pragma once

#include <cstdint>

// Orientation labels (image orientation).
extern uint8_t Config_Label_Horiz;   // 2
extern uint8_t Config_Label_Vert;    // 4
// Take the slice position from the table position (header post-processing).
extern char Config_Z_From_TablePos;  // 1
// Ceiling of MR values brought into 16 bits (image read, DICOM export).
extern int Config_MR_Max_UShort;     // 64000
// Vendor corrections of the pixel post-processing.
extern uint8_t Config_GE_CT_Adjust_PixFill;        // 1
extern uint8_t Config_GE_MR_Adjust_PixFill;        // 1
extern uint8_t Config_GE_Prospeed_Adjust_PixFill;  // 1
extern uint8_t Config_Toshiba_CT_Adjust_PixFill;   // 1
extern uint8_t Config_Toshiba_CT_Adjust_Overflow;  // 1
extern uint8_t Config_Elscint_CT_Clip_Data;        // 1
// Patient-position settings of the DICOM export.
extern uint8_t Config_Patient_Pos_V;  // 0
extern uint8_t Config_Patient_Pos_D;  // 0
// Background colour: rule variables and the DSR colour maps.
extern uint8_t Background_R;  // 0
extern uint8_t Background_G;  // 0
extern uint8_t Background_B;  // 0
// Colour-map switch of the photometric conversion and the DSR image reader.
extern uint8_t Flag_Colormap;  // 1
// Name of the watch file the header read writes; NULL: none. The text is the
// host's (the library never frees it).
extern char* Flag_Watch;
// Exported for the host, not consulted by the library.
extern uint8_t Config_FOR;                          // 0
extern int Config_Picker_IQPQ_Rescale_Intercept;   // 0
extern char Flag_CR_LF;                             // 0
// The readers' header-dump level is utilcore's Flag_Stool (messages.h), as
// the reading thread sees it: Stool_Level_Here() (trace_scope.h).

// Values of the rule variables USER_0 ... USER_F and PATH_0 ... PATH_9: each
// pointer leads to its own zeroed buffer of the library of the size below
// (terminator included). Writers copy into the buffer, bounded by its size;
// nobody frees or re-points them.
inline constexpr int Kest_User_Str_Count = 16;
inline constexpr int Kest_User_Str_Size = 256;
inline constexpr int Kest_Path_Str_Count = 10;
inline constexpr int Kest_Path_Str_Size = 259;
extern char* const Kest_User_Str[Kest_User_Str_Count];
extern char* const Kest_Path_Str[Kest_Path_Str_Count];
