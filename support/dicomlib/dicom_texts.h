// Texts of the DICOM library's messages, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace dicom_texts {

// name.cpp
inline constexpr char Kest_Name_Unsupported_Format[] =
    "Make_Kest_Name_From_Buf: unsupported name format \"%s\"";

// write_modules.cpp
inline constexpr char Unable_To_Open[] =
    STYLE_BOLD STYLE_RED "ERROR:" STYLE_NORMAL " unable to open " STYLE_BLUE "%s" STYLE_BLACK ": %s";
// The limit must be passed as a long; an int does not match %ld.
inline constexpr char Is_Larger_Than_Bytes[] =
    STYLE_BOLD STYLE_RED "ERROR:" STYLE_NORMAL " " STYLE_BLUE "%s" STYLE_BLACK " is larger than %ld bytes";
// The last string lands behind "bad", so it has to be a noun that names the faulty part of the
// line.
inline constexpr char Line_Bad_Line_Skipped[] =
    "    " STYLE_WARNING " " STYLE_BLUE "%s" STYLE_BLACK " line %d: bad %s, line skipped";
// Takes one string, the name of the table.
inline constexpr char Module_Table_Has_No_Entry[] =
    STYLE_BOLD STYLE_RED "ERROR:" STYLE_NORMAL " module table " STYLE_BLUE "%s" STYLE_BLACK " has no entry";

// element_io.cpp
inline constexpr char Incomplete_Element_Header_At_Pos[] =
    "    " STYLE_WARNING " Incomplete element header at pos=" STYLE_BLUE "%llu";
// An int count, then the position as unsigned long long. Cast a uint64_t, which is a plain
// unsigned long on some platforms.
inline constexpr char End_Of_Data_While_Reading_Bytes[] =
    "    " STYLE_WARNING " End of data while reading " STYLE_BLUE "%d" STYLE_BLACK " bytes at pos=" STYLE_BLUE "%llu";

// write_macro.cpp
inline constexpr char Unable_To_Open_Code_File[] =
    "    " STYLE_WARNING " unable to open code file " STYLE_BLUE "%s" STYLE_BLACK ": %s";

// value_access.cpp
inline constexpr char Value_Of_Bytes_Was_Not_Loaded[] =
    "    " STYLE_WARNING " (%04x,%04x) value of " STYLE_BLUE "%d" STYLE_BLACK " bytes was not loaded";

// element_stream.cpp
inline constexpr char Bytes_Left_At_The_End[] =
    "    " STYLE_WARNING " " STYLE_BLUE "%zu" STYLE_BLACK " bytes left at the end, too few for an element";
// The position is a size_t, padded to eight hexadecimal digits: 4660 prints as 0x00001234.
inline constexpr char Invalid_Tag_At_Pos[] = "    " STYLE_WARNING " Invalid tag at pos= 0x%08zX";
// Here the position is an unsigned int, unlike in Invalid_Tag_At_Pos; a size_t has to be converted
// by the caller.
inline constexpr char Pixel_Data_Fragment_Of_Undefined_Length[] =
    "    " STYLE_WARNING " Pixel data fragment of undefined length at pos= 0x%08X";
// Group and element come first, as four hexadecimal digits each, then the limit as an int.
// Sequences_Nested_Deeper_Than_Levels_At takes them the other way round.
inline constexpr char Sequences_Nested_Deeper_Than_Levels[] =
    "    " STYLE_WARNING " (%04x,%04x) Sequences nested deeper than " STYLE_BLUE "%d" STYLE_BLACK " levels";
// Three unsigned values: group, element and a 32-bit position.
inline constexpr char Undefined_Length_Outside_A_Sequence[] =
    "    " STYLE_WARNING " (%04x,%04x) Undefined length outside a sequence at pos= 0x%08X";
// The size is printed signed, so an undefined length of 0xFFFFFFFF held in an int shows as -1.
inline constexpr char Invalid_Tag_Length_Size[] = "    " STYLE_WARNING " (%04x,%04x) Invalid tag length (size=%d)!";
// States that the file meta group was read, so it fits only once that has happened.
inline constexpr char Deflated_Data_Sets_Are_Not_Read[] =
    "    " STYLE_WARNING " Deflated data sets are not read: only the file meta group was";
// Takes the number of sequences still open as an int.
inline constexpr char Sequences_Without_Their_End[] =
    "    " STYLE_WARNING " " STYLE_BLUE "%d" STYLE_BLACK " sequences without their end at the end of the data";
inline constexpr char No_DICOM_Element_Found[] = "    " STYLE_ERROR " No DICOM element found";
// Two strings: the first gets a line of its own, the second goes between the brackets. Swapping
// them compiles without complaint.
inline constexpr char Unable_To_Open_File[] = "    " STYLE_ERROR " Unable to open file\n%s\nfile: (%s)";
inline constexpr char Error_Reading_File[] = "    " STYLE_ERROR " Error reading file %s";

// dictionary.cpp
inline constexpr char Unable_To_Open_The_DICOM_Dictionary[] =
    "Unable to open the DICOM dictionary " STYLE_BLUE "%s" STYLE_BLACK ": %s";
// Name, then the limit as a long; the wording promises that nothing was loaded.
inline constexpr char The_DICOM_Dictionary_Is_Larger_Than[] =
    "The DICOM dictionary " STYLE_BLUE "%s" STYLE_BLACK " is larger than %ld bytes: not loaded";
// The second string is the reason for the failure.
inline constexpr char Unable_To_Read_The_DICOM_Dictionary[] =
    "Unable to read the DICOM dictionary " STYLE_BLUE "%s" STYLE_BLACK ": %s";
// The word WARNING is plain text here, not STYLE_WARNING, so it carries no style of its own.
inline constexpr char DICOM_Dictionary_Has_No_Entries[] =
    "    WARNING: DICOM dictionary " STYLE_BLUE "%s" STYLE_BLACK " has no entries";
// The two strings are joined without a separator, so a directory passed first must bring its own
// slash.
inline constexpr char The_DICOM_Dictionary_Does_Not_Exist[] =
    "The DICOM dictionary " STYLE_BLUE "%s%s" STYLE_BLACK " does not exist: DICOM tags will not be named";
// The line number is left-aligned in four columns: 12 prints with two blanks after it.
inline constexpr char Line_Of_Memory_Error_In_New[] = "line %-4d of %s \nmemory error in new";

// write_postproc.cpp
inline constexpr char Not_A_Valid_UID[] =
    "    " STYLE_WARNING " (%04x,%04x) is not a valid UID (" STYLE_BLUE "%.80s" STYLE_BLACK "): not written";
// The number is the limit, as a size_t, not the length of the value.
inline constexpr char Value_Longer_Than_Characters_Cut[] =
    "    " STYLE_WARNING " (%04x,%04x) value longer than " STYLE_BLUE "%zu" STYLE_BLACK " characters: cut";
// Takes a signed byte count; Value_Of_Bytes_Too_Long_For_Unsigned has the same wording for an
// unsigned one.
inline constexpr char Value_Of_Bytes_Too_Long_For[] =
    "    " STYLE_WARNING " (%04x,%04x) value of " STYLE_BLUE "%d" STYLE_BLACK " bytes too long for %s: not written";

// list_format.cpp
inline constexpr char Sequences_Nested_Deeper_Than_Levels_The[] =
    "    " STYLE_WARNING " (%04x,%04x) Sequences nested deeper than " STYLE_BLUE "%d" STYLE_BLACK " levels: the rest is left out";
// Takes no arguments, like the other texts here without a percent sign.
inline constexpr char Unable_To_Build_The_Sequence_Tree[] = "    " STYLE_ERROR " Unable to build the sequence tree";

// list_cursor.cpp
inline constexpr char Sequences_Nested_Deeper_Than_Levels_At[] =
    "    " STYLE_WARNING " Sequences nested deeper than " STYLE_BLUE "%d" STYLE_BLACK " levels at (%04x,%04x)";

// write_file.cpp
inline constexpr char Value_Of_Bytes_Too_Long_For_Unsigned[] =
    "    " STYLE_WARNING " (%04x,%04x) value of " STYLE_BLUE "%u" STYLE_BLACK " bytes too long for %s: not written";
inline constexpr char No_SOP_Class_Or_SOP_Instance[] =
    STYLE_BOLD STYLE_RED "ERROR:" STYLE_NORMAL " no SOP Class or SOP Instance UID: the DICOM file is not written";
inline constexpr char Pixel_Data_Not_Written[] =
    STYLE_BOLD STYLE_RED "ERROR:" STYLE_NORMAL " the pixel data could not be written";
// The name comes first, then the reason; Unable_To_Write takes the same pair.
inline constexpr char Unable_To_Create[] =
    STYLE_BOLD STYLE_RED "ERROR:" STYLE_NORMAL " unable to create " STYLE_BLUE "%s" STYLE_BLACK ": %s";
inline constexpr char Unable_To_Write[] =
    STYLE_BOLD STYLE_RED "ERROR:" STYLE_NORMAL " unable to write " STYLE_BLUE "%s" STYLE_BLACK ": %s";

// dictionary_parse.cpp
inline constexpr char DICOM_Dictionary_Line_Skipped[] =
    "    WARNING: DICOM dictionary " STYLE_BLUE "%s" STYLE_BLACK " line %d: %s (line skipped)";
// Gives a count where DICOM_Dictionary_Line_Skipped names a single line; "more" makes sense only
// after some of those.
inline constexpr char DICOM_Dictionary_More_Malformed_Lines[] =
    "    WARNING: DICOM dictionary " STYLE_BLUE "%s" STYLE_BLACK ": %d more malformed lines skipped";

// list_checks.cpp
inline constexpr char Length_Is_No_Multiple_Of[] =
    "    " STYLE_WARNING " (%04x,%04x) length " STYLE_BLUE "%d" STYLE_BLACK " is no multiple of " STYLE_BLUE "%d";

// list_add.cpp
inline constexpr char NULL_Value_Array_Not_Added[] = "    " STYLE_WARNING " (%04x,%04x) NULL value array not added";
// Prints at most 64 characters of the value, so a long one cannot swamp the message. The VR's name
// follows as a terminated string.
inline constexpr char Value_Does_Not_Fit_VR[] =
    "    " STYLE_WARNING " (%04x,%04x) value " STYLE_BLUE "%.64s" STYLE_BLACK " does not fit VR %s";

}  // namespace dicom_texts
