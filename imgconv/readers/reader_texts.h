// Texts the vendor readers' kit writes, kept in one place. The per-format
// texts live at the top of each reader's source.
#pragma once

#include "support/utilcore/messages.h"

namespace reader_text {

inline constexpr char Trace_Site[] = "file:%s line:%d";
inline constexpr char Unable_To_Open[] = STYLE_ERROR " Unable to open file";
inline constexpr char File_Of[] = "file: (%s)";
inline constexpr char Error_Reading[] = "Error reading file %s";
inline constexpr char End_Of_File[] = "End of File while reading: (%d /vs/ %d) (%s)";
inline constexpr char Seek_Failed[] = STYLE_ERROR " while seeking pos %ld";
inline constexpr char Text_Reading_File[] = STYLE_ERROR " reading file %s";
inline constexpr char Line_Too_Long[] = STYLE_ERROR " line too long in header";
inline constexpr char Line_Too_Long_Text[] = "[max= %d char] -> \"%s\"";
inline constexpr char Bad_Character[] = STYLE_ERROR " bad. charact. 0x%x in header";
inline constexpr char Companion_Refused[] =
    "    " STYLE_ERROR " Data file outside the header's folder refused (" STYLE_BLUE "%s" STYLE_BLACK ")";
inline constexpr char Companion_From_Stream[] =
    "    " STYLE_ERROR " The data file (" STYLE_BLUE "%s" STYLE_BLACK
    ") of a header read from memory cannot be found";

}  // namespace reader_text
