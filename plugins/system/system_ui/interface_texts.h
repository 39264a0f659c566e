// Every text the interface module writes, in one place.
#pragma once

namespace interface_texts {

inline constexpr char Name[] = "Interface";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Init[] = "System Interface: Init";
inline constexpr char Trace_Exit[] = "System Interface: Exit";

inline constexpr const char* Help[] = {
    "\xF1\x03" "------ Interface -------------",
    "\x01" "Interface: size" "\xF2\x02" " (Small|Medium|Large|4K)",
    "\x01" "Interface: floating" "\xF2\x02" " (on|off|toggle)",
};
inline constexpr char Usage_Size[] = "\x01" "Interface: size" "\xF2\x02" " (Small|Medium|Large|4K)";
inline constexpr char Usage_Floating[] = "\x01" "Interface: floating" "\xF2\x02" " (on|off|toggle)";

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
