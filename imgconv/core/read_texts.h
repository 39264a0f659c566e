// The lines every read of an image writes, kept in one place: the failure
// lines of opening, reading and seeking an input (the core's own reads and
// the vendor readers' kit, imgconv/readers/reader_texts.h, write the same
// words), and the header and pixel dispatchers' refusals. Styling bytes are
// those of support/utilcore/messages.h.
#pragma once

#include "support/utilcore/messages.h"

namespace read_text {

// Opening, reading and seeking an input (each after a Trace_Site line).
inline constexpr char Trace_Site[] = "file:%s line:%d";
inline constexpr char Unable_To_Open[] = STYLE_ERROR " Unable to open file";
inline constexpr char File_Of[] = "file: (%s)";
inline constexpr char Error_Reading[] = "Error reading file %s";
inline constexpr char End_Of_File[] = "End of File while reading: (%d /vs/ %d) (%s)";
inline constexpr char Seek_Failed[] = STYLE_ERROR " while seeking pos %ld";

// Header dispatch.
inline constexpr char Unsupported_Format[] =
    "    " STYLE_ERROR " Unsupported image type ! (format=" STYLE_BLUE "%s" STYLE_BLACK ")";
inline constexpr char Unsupported_File[] = "    " STYLE_BOLD "\t\t file: " STYLE_BLUE "%s";
inline constexpr char Not_Built_Here[] =
    "    \t\t the reader of this format (" STYLE_BLUE "%u" STYLE_BLACK ") is not built in this program";
inline constexpr char Invalid_Resolution[] =
    "    " STYLE_ERROR " Invalid image resolution (x:" STYLE_BLUE "%d" STYLE_BLACK ",y:" STYLE_BLUE
    "%d" STYLE_BLACK ",z:" STYLE_BLUE "%d" STYLE_BLACK ",t:" STYLE_BLUE "%d" STYLE_BLACK ")";
inline constexpr char Stat_Failed[] = "    " STYLE_ERROR " Func \"stat\" failed in Kest_Image_Header_Read()";
inline constexpr char Data_File_Missing[] =
    "    " STYLE_ERROR " The data file (" STYLE_BLUE "%s" STYLE_BLACK ") of this header cannot be found";

// Pixel dispatch and its pre-processing.
inline constexpr char Unsupported_Image[] = "    " STYLE_ERROR " Unsupported image type !";
inline constexpr char Format_Line[] = "\t\t  " STYLE_BOLD " Format=" STYLE_BLUE "%s";
inline constexpr char File_Line[] = "\t\t  " STYLE_BOLD " File=" STYLE_BLUE "%s";
inline constexpr char No_Compression_For[] = "    " STYLE_ERROR " %s";
inline constexpr char No_Compression_File[] =
    "\t\t  " STYLE_BOLD " File:" STYLE_BLUE "%s" STYLE_BLACK " compression:" STYLE_BLUE "%d";
inline constexpr char No_Compression_This_Type[] = "No compression supported for this image type!";
inline constexpr char No_Compression_Siemens[] = "No compression supported for SIEMENS NATIVE images!";

}  // namespace read_text
