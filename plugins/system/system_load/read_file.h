// Opening one image file: the checks of the name, the conversion library's
// format probe and header read, the reader's warnings, and the pixel read
// that leaves one single-image record per image.
#pragma once

struct Kest_Image;

// [gui thread] The NULL-terminated list of the file's image records (a heap
// array the caller frees; the records are released through the conversion
// library), or NULL after messages.
Kest_Image** Read_File_GLI(const char* name);
