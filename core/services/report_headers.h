// Header blocks at the top of text reports: the creation block, and the
// image, patient and scanner information of a list of frames, in two
// layouts: annotated (lines start with "; ", readable as script comments)
// and table (columns split by $REGIONAL_SEPARATOR, tab when 0, for
// spreadsheets). One block or row per distinct record.
//
// Writing errors are the caller's to check on the stream (ferror).
#pragma once

#include <cstdio>
#include <ctime>

class Vorlan_2D_Frame;

// [any thread] Creation block: title and name, the local time, and (table)
// the program's name and version. 1.
int Fct_Header_Time_ASCII(std::FILE* file, const char* title, const char* name);
int Fct_Header_Time_DB(std::FILE* file, const char* title, const char* name);
// [script thread] Image information of the n frames. 1; 0 for a NULL file.
int Fct_Header_Image_ASCII(std::FILE* file, int n, Vorlan_2D_Frame** frames);
int Fct_Header_Image_DB(std::FILE* file, int n, Vorlan_2D_Frame** frames);
// [script thread] Patient information; "Mode Anonymous!" alone while
// $INTERFACE_ANONYMOUS is set.
int Fct_Header_Patient_ASCII(std::FILE* file, int n, Vorlan_2D_Frame** frames);
int Fct_Header_Patient_DB(std::FILE* file, int n, Vorlan_2D_Frame** frames);
// [script thread] Scanner information.
int Fct_Header_Scanner_ASCII(std::FILE* file, int n, Vorlan_2D_Frame** frames);
int Fct_Header_Scanner_DB(std::FILE* file, int n, Vorlan_2D_Frame** frames);

// [gui thread] The clock of the creation blocks (NULL: std::time), so tests
// can fix the time.
using Header_Clock_Fct = std::time_t (*)();
void Fct_Header_Clock_Set(Header_Clock_Fct clock);
