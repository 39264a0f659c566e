// The texts of file_browser, in one place: each is exact data.
#pragma once

#include "support/utilcore/messages.h"

// With the two constants below as arguments this reads "file_browser.dll 6.0 (rev-3d)". Both
// places are %s, so version and revision stay strings.
inline constexpr char BROWSE_BANNER[] = "file_browser.dll %s (rev-%s)";
inline constexpr char BROWSE_VERSION[] = "6.0";
inline constexpr char BROWSE_REVISION[] = "3d";

// Window classes and titles.
inline constexpr char BROWSE_CLASS_MAIN[] = "BROWSER MAIN";
// A window class is looked up by its name, so registering the class and creating its window must
// use the same constant, and no two classes may share a name.
inline constexpr char BROWSE_CLASS_CONFIG[] = "Browse Config";
inline constexpr char BROWSE_CLASS_PATH[] = "Browse Path";
inline constexpr char BROWSE_CLASS_MENU[] = "Browse Menu";
inline constexpr char BROWSE_CLASS_CONTENT[] = "Browse Content";
inline constexpr char BROWSE_CLASS_SCRIPT[] = "Browse Script";
inline constexpr char BROWSE_CLASS_LIST[] = "Browse List";
inline constexpr char BROWSE_CLASS_IMAGE[] = "Browse Image";
inline constexpr char BROWSE_CLASS_INFO[] = "Browse Info";
// The three titles follow the kinds that Browse_Kind_Flags numbers 0, 1 and 2.
inline constexpr char BROWSE_TITLE_DICOM[] = "Vorlanworks DICOM Browser";
inline constexpr char BROWSE_TITLE_IMAGE[] = "Vorlanworks Medical Image Browser";
inline constexpr char BROWSE_TITLE_SCRIPT[] = "Vorlanworks Script Browser";

// Settings files.
inline constexpr char BROWSE_SETTINGS_INSTALL[] = "Browser_ini.scp";
// A bare file name: the folder has to be put in front, or opening it would depend on the current
// directory.
inline constexpr char BROWSE_SETTINGS_USER[] = "Browser.scp";
inline constexpr char BROWSE_TABLE_0[] = "By File";
inline constexpr char BROWSE_KIND_DICOM[] = "dicom";

// Traces of the library.
inline constexpr char BROWSE_TRACE_OPEN[] = "Browser_Open()";
// The traces carry no line break at their end, so ending the line is left to whatever prints them.
inline constexpr char BROWSE_TRACE_READ[] = "in Browser_Lib: Browse_File_Read(%s)";
inline constexpr char BROWSE_TRACE_START[] = "Start thread %d";
inline constexpr char BROWSE_TRACE_BUSY[] = "*** BUSY! *** Browser_File_Read_Thread(%s)";
inline constexpr char BROWSE_TRACE_THREAD_IN[] = "in Browser_File_Read_Thread(%s)";
inline constexpr char BROWSE_TRACE_EXPECT[] = "-> Browse_File_Read: Expecting %d files.";
// Adjacent string literals are joined by the compiler, so the STYLE_ names must expand to
// literals, not variables. STYLE_BLACK closes the span that STYLE_BLUE opens, which leaves the
// count alone marked.
inline constexpr char BROWSE_TRACE_THREAD_OUT[] = "out Browser_File_Read_Thread: " STYLE_BLUE "%d" STYLE_BLACK " files";
inline constexpr char BROWSE_TRACE_RECURS_IN[] = "in Browser_Lib: Browse_File_Read_Recurs(%s)";
inline constexpr char BROWSE_TRACE_RECURS_DIR[] = "-> Browse_File_Read_Recurs: sub-directory:%s";
inline constexpr char BROWSE_TRACE_RECURS_FILE[] = "-> Browse_File_Read_Recurs: file:%s";
inline constexpr char BROWSE_TRACE_RECURS_OUT[] = "out Browser_Lib: Browse_File_Read_Recurs(%s)";
inline constexpr char BROWSE_TRACE_BAD_VALUE[] = "Unable to find sorting value (%s)";
inline constexpr char BROWSE_TRACE_FILE_LINE[] = "file:%s line:%d";

// Messages of the list area (one or two lines).
inline constexpr char BROWSE_LIST_ABORTING[] = "Aborting previous read...";
inline constexpr char BROWSE_LIST_ANALYSING_DIR[] = "%s\nAnalysing dir...";
// Takes a string, then an int. Variadic arguments are not converted to fit the format, so a count
// from size() needs a cast to int before it is passed for %d.
inline constexpr char BROWSE_LIST_ANALYSING_FILES[] = "%s\nAnalysing %d files...";
inline constexpr char BROWSE_LIST_ABORTED[] = "%s\nOperation aborted!";
// One message for each browser kind; the folder fills the first line and the \n starts the second.
inline constexpr char BROWSE_LIST_NO_SCRIPT[] = "%s\nDoes not contain any script files.";
inline constexpr char BROWSE_LIST_NO_DICOM[] = "%s\nDoes not contain any DICOM files.";
inline constexpr char BROWSE_LIST_NO_IMAGE[] = "%s\nDoes not contain any image files.";

// Progress window lines.
inline constexpr char BROWSE_PROGRESS_TITLE[] = "Analysing dir: %s";
inline constexpr char BROWSE_PROGRESS_ESTIMATE_SCRIPT[] = "Estimating the number of script files...";
inline constexpr char BROWSE_PROGRESS_ESTIMATE_IMAGE[] = "Estimating the number of image files...";
inline constexpr char BROWSE_PROGRESS_ANALYSING[] = "Analysing " STYLE_BLUE "%d" STYLE_BLACK " files";
inline constexpr char BROWSE_PROGRESS_SUBDIR[] = STYLE_BOLD " --- sub-directory: " STYLE_BLUE "%s" STYLE_BLACK " ---";
inline constexpr char BROWSE_PROGRESS_FILE[] = "  -> file: " STYLE_BLUE "%s" STYLE_BLACK " ---";
inline constexpr char BROWSE_PROGRESS_SORT_FILES[] = "Creating temporary sort files";
inline constexpr char BROWSE_PROGRESS_SORT_TREES[] = "Creating sorted trees";
inline constexpr char BROWSE_PROGRESS_SORTING[] = "Sorting: %s";
inline constexpr char BROWSE_PROGRESS_SORT_DONE[] = "Sorting: Done";

// Failures.
inline constexpr char BROWSE_ERROR_THREAD[] = "Unable to start Browser_File_Read_Thread thread\n %s";
inline constexpr char BROWSE_INVALID_TESTS[] = STYLE_WARNING " Invalid sorting tests!";
// Failure texts come in threes: title, caption and text. Just the text has places to fill in.
inline constexpr char BROWSE_BAD_VALUE_TITLE[] = "Error!";
inline constexpr char BROWSE_BAD_VALUE_CAPTION[] = "Bad sorting test value";
inline constexpr char BROWSE_BAD_VALUE_TEXT[] = " Unable to find sorting value:\n " STYLE_BLUE "%s";
inline constexpr char BROWSE_READ_ERROR_TITLE[] = "Error!";
inline constexpr char BROWSE_READ_ERROR_CAPTION[] = "Unable to read image data";
inline constexpr char BROWSE_READ_ERROR_TEXT[] = " Unable to read image data:\n file: " STYLE_BLUE "%s";
inline constexpr char BROWSE_NOT_INIT[] = "%s: You must call \"Browse_Lib_Init\" first!";
// Our own: a settings line or folder the browser refuses rather than cut.
inline constexpr char BROWSE_LINE_TOO_LONG[] =
    STYLE_WARNING " line %d of %s is longer than %d characters; it is ignored.";
// The limit comes first here and the folder last, while the line message above takes line number,
// file name and then limit.
inline constexpr char BROWSE_FOLDER_TOO_LONG[] =
    STYLE_WARNING " The folder name is longer than %d characters; it is not read:\n " STYLE_BLUE "%s";

// Dumps at trace level 11.
inline constexpr char BROWSE_DUMP_DICOM_COUNT[] = "We have %d elements in the DICOM table";
// %04X pads to four digits but does not cut. A uint16_t group 0x0010 prints as 0010, while a
// negative int16_t, as Browse_Tag_Value can hold, is sign-extended: -2 prints as FFFFFFFE unless
// it is cast to uint16_t first.
inline constexpr char BROWSE_DUMP_DICOM_ENTRY[] = "    [%d] (%04X,%04X) = \"%s\"";
inline constexpr char BROWSE_DUMP_SORT_COUNT[] = "We have %d sort tables";
inline constexpr char BROWSE_DUMP_SORT_NAME[] = "---- %s ----";
inline constexpr char BROWSE_DUMP_NAMED[] = "%s \"%s\"";
inline constexpr char BROWSE_DUMP_BAD[] = "%s Bad value (%04X,%04X)";
inline constexpr char BROWSE_DUMP_TAG[] = "%s (%04X,%04X) (id=%d) \"%s\"";
// Takes five strings; a part with nothing to show must be passed as an empty string, because a
// null pointer for %s is undefined.
inline constexpr char BROWSE_DUMP_TREE[] = "%s %s%s%s  %s";
inline constexpr char BROWSE_DUMP_CHILDREN[] = "(%d child)";

// Values shown for items.
inline constexpr char BROWSE_UNDEFINED[] = "undefined";
// The replacements are fixed texts without a format place, so not even the length of the real
// value shows.
inline constexpr char BROWSE_ANON_NAME[] = "Anonymous";
inline constexpr char BROWSE_ANON_ID[] = "XXXXX";
inline constexpr char BROWSE_ANON_SEX[] = "?";
inline constexpr char BROWSE_TAG_TITLE[] = "(%04X,%04X)";

// Menu window: the read button's captions and the lines it sends.
inline constexpr char BROWSE_MENU_NONE[] = "No file selected";
inline constexpr char BROWSE_MENU_ONE_SCRIPT[] = "Read 1 Scrip file";
inline constexpr char BROWSE_MENU_ONE_DICOM[] = "Read 1 DICOM file";
inline constexpr char BROWSE_MENU_ONE_IMAGE[] = "Read 1 image file";
inline constexpr char BROWSE_MENU_SCRIPTS[] = "Read %d Script files";
inline constexpr char BROWSE_MENU_DICOMS[] = "Read %d DICOM files";
inline constexpr char BROWSE_MENU_IMAGES[] = "Read %d image files";
inline constexpr char BROWSE_MENU_EXIT[] = "Exit";
inline constexpr char BROWSE_TRACE_SENDING[] = "Browser sending: %s";
// Our own: a file whose name no script line can carry is not sent.
inline constexpr char BROWSE_NAME_REFUSED[] =
    STYLE_WARNING " The file name can not be passed to the program; it is not read:\n " STYLE_BLUE "%s";

// List window.
inline constexpr char BROWSE_HELP_SIZE[] = "Use the +/- (plus & minus) keys to change the icon's size";
inline constexpr char BROWSE_HELP_NETWORK[] = "Note: To reach a newtork directory you need to map it to a drive letter first";
inline constexpr char BROWSE_PATH_NAME[] = "path: ";
inline constexpr char BROWSE_TRACE_LIST_CLICK[] = "Browser Lib: Browse_List_Click()";
inline constexpr char BROWSE_TRACE_LIST_SCROLL[] = "Browser Lib: Browse_List_Scroll()";
inline constexpr char BROWSE_TRACE_LIST_KEY[] = "Browser Lib: Browse_List_Key()";
inline constexpr char BROWSE_TRACE_SCRIPT_CLICK[] = "Browser Lib: Browse_Script_Click()";
inline constexpr char BROWSE_TRACE_KEY_NEXT[] = "Key: next";
inline constexpr char BROWSE_TRACE_KEY_PREVIOUS[] = "Key: previous";
// Unlike BROWSE_NOT_INIT this takes two strings, the second being the call to make first. Passing
// one argument would be undefined behaviour.
inline constexpr char BROWSE_NOT_CREATED[] = "%s: You must call \"%s\" first!";

// Information window.
inline constexpr char BROWSE_INFO_STARS[] = "***** ";
// The spaces belong to the pieces: joined around a count of 12, the five parts read "***** This
// file contains 12 frames *****".
inline constexpr char BROWSE_INFO_CONTAINS[] = "This file contains ";
inline constexpr char BROWSE_INFO_FRAMES[] = " frames";
inline constexpr char BROWSE_INFO_STARS_END[] = " *****";
inline constexpr char BROWSE_INFO_FILE[] = "------------- File Info -----------";
inline constexpr char BROWSE_INFO_PATIENT[] = "------------- Patient Info -----------";
inline constexpr char BROWSE_INFO_STUDY[] = "------------- Study Info -----------";
inline constexpr char BROWSE_INFO_HEADERS[] = "------------- Header Info -----------";
inline constexpr char BROWSE_INFO_IMAGE[] = "------------- Image Info -----------";
inline constexpr char BROWSE_INFO_HEADER_N[] = "----Header:%d ---- Image Info ------";
inline constexpr char BROWSE_INFO_DOTS[] = "...";
inline constexpr char BROWSE_INFO_SKIPPING[] = "----Skipping %d headers";
// Differs from the BROWSE_ANON_ texts in case, and the ID below has seven letters instead of five,
// so sharing one set of constants would change what is shown.
inline constexpr char BROWSE_INFO_ANONYMOUS[] = "anonymous";
inline constexpr char BROWSE_INFO_ANON_ID[] = "XXXXXXX";
inline constexpr char BROWSE_INFO_DIM[] = "%dx%d";
inline constexpr char BROWSE_INFO_DIM_FRAMES[] = "%dx%d (x%d frames)";
// Each number is left-aligned in eight characters: 12.5 becomes "12.50" and three spaces. A longer
// number is not cut and pushes the later columns right. The three places leave out the fourth
// element of a float[4] such as position.
inline constexpr char BROWSE_INFO_POS[] = "%-8.2f %-8.2f %-8.2f mm";
inline constexpr char BROWSE_INFO_PIXEL_DIM[] = "%-8.3f %-8.3f %-8.3f mm";
inline constexpr char BROWSE_INFO_PIXEL[] = "size:%d bits  stored:%d bits";
// The plane count goes in front: 3, 8, 8 gives "size:3 planes of 8 bits  stored:8 bits", whereas
// the format above starts with the bit size.
inline constexpr char BROWSE_INFO_PIXEL_PLANES[] = "size:%d planes of %d bits  stored:%d bits";

// Content window.
inline constexpr char BROWSE_CONTENT_BAD_TITLE[] = "Error!";
inline constexpr char BROWSE_CONTENT_BAD_CAPTION[] = "Bad characters in Script file";
inline constexpr char BROWSE_CONTENT_BAD_TEXT[] =
    " The file:\n " STYLE_BLUE "%s" STYLE_BLACK "\n contains " STYLE_BLUE "%d" STYLE_BLACK
    " non-printable characters.\n They will be showed as red \"*\" in the text.";
inline constexpr char BROWSE_CONTENT_OPEN_TITLE[] = "Error!";
inline constexpr char BROWSE_CONTENT_OPEN_CAPTION[] = "Unable to open file";
// The file comes first; the second string gets the last line to itself.
inline constexpr char BROWSE_CONTENT_OPEN_TEXT[] = " The file:\n " STYLE_BLUE "%s" STYLE_BLACK "\n can not be opened.\n %s";
inline constexpr char BROWSE_CONTENT_OPEN_TRACE[] = "Unable to open (%s)";

// Preview.
inline constexpr char BROWSE_MEMORY_NEW[] = "line %-4d of %s \nmemory error in new";
