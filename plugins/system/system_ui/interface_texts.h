// Every text the interface module writes, in one place.
#pragma once

#include "support/utilcore/messages.h"

namespace interface_texts {

inline constexpr char Name[] = "Interface";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Init[] = "System Interface: Init";
inline constexpr char Trace_Exit[] = "System Interface: Exit";

inline constexpr const char* Help[] = {
    STYLE_BOLD STYLE_WHITE "------ Interface -------------",
    STYLE_BLUE "Interface: size" STYLE_OBLIQUE STYLE_BLACK " (Small|Medium|Large|4K)",
    STYLE_BLUE "Interface: floating" STYLE_OBLIQUE STYLE_BLACK " (on|off|toggle)",
};
inline constexpr char Usage_Size[] = STYLE_BLUE "Interface: size" STYLE_OBLIQUE STYLE_BLACK " (Small|Medium|Large|4K)";
inline constexpr char Usage_Floating[] = STYLE_BLUE "Interface: floating" STYLE_OBLIQUE STYLE_BLACK " (on|off|toggle)";

// Source named in the report of a failed string copy.
inline constexpr char Source[] = "interface";

// The help site; only the folder differs between the editions.
inline constexpr char Help_Site[] = "https://help.kestrovane.example";
inline constexpr char Help_Path[] = "/Vorlan_Help/";
inline constexpr char Help_Path_Pomu[] = "/PomuVorlan_Help/";
inline constexpr char Help_Name[] = "Vorlan_Help";
inline constexpr char Help_Name_Pomu[] = "Pomu_Help";
inline constexpr char Edition_Pomu[] = "Pomu";

}  // namespace interface_texts
