// The host's hooks into the conversion library. All are NULL at load; a host
// assigns them after loading the library and before the first read, and the
// library reads them without a lock.
// [gui thread to assign, before reading starts; called on the reading thread]
#pragma once

#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"

// Takes over Kest_Get_File: answers the whole file in a buffer that
// User_Free_File (or free, without it) releases, and sets *size when size is
// not NULL; NULL for a failure.
using Kest_User_Get_File_Fct = char* (*)(Message_Owner window, const char* file, unsigned* size);
// Takes over Kest_Free_File.
using Kest_User_Free_File_Fct = void (*)(char* buffer);
// Record hooks: copy (target, source), free, and the ends of header
// post-processing, image pre-processing and image post-processing. Their
// result becomes the result of the step that calls them (ignored for free).
using Kest_User_Header_Copy_Fct = int (*)(Message_Owner window, Kest_Image* target,
                                          const Kest_Image* source);
using Kest_User_Record_Fct = int (*)(Message_Owner window, Kest_Image* record);

extern Kest_User_Get_File_Fct User_Get_File;
extern Kest_User_Free_File_Fct User_Free_File;
extern Kest_User_Header_Copy_Fct User_Header_Copy;
extern Kest_User_Record_Fct User_Header_Free;
extern Kest_User_Record_Fct User_Header_PostProc;
extern Kest_User_Record_Fct User_Image_PreProc;
extern Kest_User_Record_Fct User_Image_PostProc;
