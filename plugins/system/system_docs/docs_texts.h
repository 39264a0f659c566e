// Every text the document module writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace docs_texts {

inline constexpr char Name[] = "document";
inline constexpr char Word[] = "Document";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Parse[] = "System Document: Script_Parse(nb_arg=%d)";

inline constexpr const char* Help[] = {
    STYLE_BOLD STYLE_WHITE "------ Document commands -------------",
    STYLE_BLUE "Document: append" STYLE_OBLIQUE STYLE_BLACK " file_name",
    STYLE_BLUE "Document: open" STYLE_OBLIQUE STYLE_BLACK " file_name",
    STYLE_BLUE "Document: close",
    STYLE_BLUE "Document: write " STYLE_OBLIQUE STYLE_BLACK " string1 ...",
};

inline constexpr char Usage_Open[] = STYLE_BLUE "Document: open" STYLE_OBLIQUE STYLE_BLACK " file_name";
inline constexpr char Usage_Append[] = STYLE_BLUE "Document: append" STYLE_OBLIQUE STYLE_BLACK " file_name";
inline constexpr char Usage_Close[] = STYLE_BLUE "Document: close";

inline constexpr char Already_Open[] = STYLE_WARNING " Document " STYLE_BLUE "%s" STYLE_BLACK " already open!";
inline constexpr char Opened[] = "    --> opened " STYLE_BLUE "%s";
inline constexpr char Cannot_Open[] = STYLE_WARNING " unable to open " STYLE_BLUE "%s";
inline constexpr char System_Text[] = "\t\t%s";
inline constexpr char None_Open[] = STYLE_WARNING " no document are opened!";

// The checks this module adds: a line cut at its bound, a macro that does
// not exist, and a document whose writes or close failed.
inline constexpr char Line_Cut[] =
    STYLE_WARNING " document line cut to " STYLE_BLUE "%d" STYLE_BLACK " characters";
inline constexpr char Unknown_Macro[] = STYLE_WARNING " unknown macro " STYLE_BLUE "%s";
inline constexpr char Cannot_Close[] = STYLE_WARNING " unable to write " STYLE_BLUE "%s";

}  // namespace docs_texts
