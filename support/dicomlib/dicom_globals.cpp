// The library's globals: message levels, modality override, the file being
// read and the stream position ring.
#include "support/dicomlib/element.h"

int Flag_Error_Error = 1;
int Flag_Error_Warning = 2;
int Flag_Error_Report = 4;
int DICOM_Modality = 0;
uint16_t DICOM_Delete_Tags[DICOM_Delete_Tags_Max][2] = {};

// Per thread, not a cache (element.h).
thread_local const char* DICOM_Lib_File_Name = nullptr;
thread_local int DICOM_Lib_File_Source = 0;
thread_local uint32_t DICOM_Lib_File_Size = 0;

// Per thread, not a cache: the stream position ring (element.h).
thread_local int32_t File_Work_File_Pos[File_Work_File_Slots] = {};
thread_local int32_t File_Work_File_Count = 0;
thread_local uint32_t File_Work_File_Size[File_Work_File_Slots] = {};

int File_Work_File_Open(uint32_t size) {
  int slot = File_Work_File_Count;
  if (slot < 0 || slot >= File_Work_File_Slots) slot = 0;
  File_Work_File_Pos[slot] = 0;
  File_Work_File_Size[slot] = size;
  File_Work_File_Count = (slot + 1) % File_Work_File_Slots;
  return slot;
}
