// The configuration variables with their initial values.
#include "imgconv/core/convert_config.h"

uint8_t Config_Label_Horiz = 2;
uint8_t Config_Label_Vert = 4;
char Config_Z_From_TablePos = 1;
int Config_MR_Max_UShort = 64000;
uint8_t Config_GE_CT_Adjust_PixFill = 1;
uint8_t Config_GE_MR_Adjust_PixFill = 1;
uint8_t Config_GE_Prospeed_Adjust_PixFill = 1;
uint8_t Config_Toshiba_CT_Adjust_PixFill = 1;
uint8_t Config_Toshiba_CT_Adjust_Overflow = 1;
uint8_t Config_Elscint_CT_Clip_Data = 1;
uint8_t Config_Patient_Pos_V = 0;
uint8_t Config_Patient_Pos_D = 0;
uint8_t Background_R = 0;
uint8_t Background_G = 0;
uint8_t Background_B = 0;
uint8_t Flag_Colormap = 1;
char* Flag_Watch = nullptr;
uint8_t Config_FOR = 0;
int Config_Picker_IQPQ_Rescale_Intercept = 0;
char Flag_CR_LF = 0;

namespace {
char User_Buffers[Kest_User_Str_Count][Kest_User_Str_Size];
char Path_Buffers[Kest_Path_Str_Count][Kest_Path_Str_Size];
}  // namespace

// The pointers are constant so that no caller can swap a buffer for a text of
// unknown size or lifetime: the rule variables copy into these buffers.
char* const Kest_User_Str[Kest_User_Str_Count] = {
    User_Buffers[0],  User_Buffers[1],  User_Buffers[2],  User_Buffers[3],
    User_Buffers[4],  User_Buffers[5],  User_Buffers[6],  User_Buffers[7],
    User_Buffers[8],  User_Buffers[9],  User_Buffers[10], User_Buffers[11],
    User_Buffers[12], User_Buffers[13], User_Buffers[14], User_Buffers[15]};
char* const Kest_Path_Str[Kest_Path_Str_Count] = {
    Path_Buffers[0], Path_Buffers[1], Path_Buffers[2], Path_Buffers[3], Path_Buffers[4],
    Path_Buffers[5], Path_Buffers[6], Path_Buffers[7], Path_Buffers[8], Path_Buffers[9]};
