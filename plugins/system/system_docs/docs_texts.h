// Every text the document module writes, in one place.
#pragma once

namespace docs_texts {

inline constexpr char Name[] = "document";
inline constexpr char Word[] = "Document";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Parse[] = "System Document: Script_Parse(nb_arg=%d)";

inline constexpr const char* Help[] = {
    "\xF1\x03" "------ Document commands -------------",
    "\x01" "Document: append" "\xF2\x02" " file_name",
    "\x01" "Document: open" "\xF2\x02" " file_name",
    "\x01" "Document: close",
    "\x01" "Document: write " "\xF2\x02" " string1 ...",
};

inline constexpr char Usage_Open[] = "\x01" "Document: open" "\xF2\x02" " file_name";
inline constexpr char Usage_Append[] = "\x01" "Document: append" "\xF2\x02" " file_name";
inline constexpr char Usage_Close[] = "\x01" "Document: close";

inline constexpr char Already_Open[] = "\xF1\x05" "WARNING:" "\x02" " Document " "\x01" "%s" "\x02" " already open!";
inline constexpr char Opened[] = "    --> opened " "\x01" "%s";
inline constexpr char Cannot_Open[] = "\xF1\x05" "WARNING:" "\x02" " unable to open " "\x01" "%s";
inline constexpr char System_Text[] = "\t\t%s";
inline constexpr char None_Open[] = "\xF1\x05" "WARNING:" "\x02" " no document are opened!";

// The checks this module adds: a line cut at its bound, a macro that does
// not exist, and a document whose writes or close failed.
inline constexpr char Line_Cut[] =
    "\xF1\x05" "WARNING:" "\x02" " document line cut to " "\x01" "%d" "\x02" " characters";
inline constexpr char Unknown_Macro[] = "\xF1\x05" "WARNING:" "\x02" " unknown macro " "\x01" "%s";
inline constexpr char Cannot_Close[] = "\xF1\x05" "WARNING:" "\x02" " unable to write " "\x01" "%s";

}  // namespace docs_texts
