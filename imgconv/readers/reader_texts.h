// Texts the vendor readers' kit writes. The open, read and seek failure
// lines are the core's (imgconv/core/read_texts.h), named here too; the
// per-format texts live at the top of each reader's source.
#pragma once

#include "imgconv/core/read_texts.h"
#include "support/utilcore/messages.h"

namespace reader_text {

using namespace read_text;
inline constexpr char Text_Reading_File[] = STYLE_ERROR " reading file %s";
inline constexpr char Line_Too_Long[] = STYLE_ERROR " line too long in header";
inline constexpr char Line_Too_Long_Text[] = "[max= %d char] -> \"%s\"";
inline constexpr char Bad_Character[] = STYLE_ERROR " bad. charact. 0x%x in header";
inline constexpr char Companion_Refused[] =
    "    " STYLE_ERROR " Data file outside the header's folder refused (" STYLE_BLUE "%s" STYLE_BLACK ")";
inline constexpr char Header_Cut[] =
    "    " STYLE_ERROR " The header ends before " STYLE_BLUE "%s" STYLE_BLACK ": the file is cut short";
inline constexpr char Images_Missing[] = "    " STYLE_ERROR " The file ends early: " STYLE_BLUE "%s" STYLE_BLACK
                                         " missing";
inline constexpr char Code_Ends[] =
    "    " STYLE_ERROR " %s code ends after " STYLE_BLUE "%llu" STYLE_BLACK " of " STYLE_BLUE "%llu" STYLE_BLACK
    " pixels";
inline constexpr char Companion_From_Stream[] =
    "    " STYLE_ERROR " The data file (" STYLE_BLUE "%s" STYLE_BLACK
    ") of a header read from memory cannot be found";

}  // namespace reader_text
