// The host's hooks, NULL until a host assigns them.
#include "imgconv/core/image_hooks.h"

Kest_User_Get_File_Fct User_Get_File = nullptr;
Kest_User_Free_File_Fct User_Free_File = nullptr;
Kest_User_Header_Copy_Fct User_Header_Copy = nullptr;
Kest_User_Record_Fct User_Header_Free = nullptr;
Kest_User_Record_Fct User_Header_PostProc = nullptr;
Kest_User_Record_Fct User_Image_PreProc = nullptr;
Kest_User_Record_Fct User_Image_PostProc = nullptr;
