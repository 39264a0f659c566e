// Every text the colour scheme module writes, in one place.
#pragma once

namespace palette_texts {

inline constexpr char Name[] = "2D Color Scheme";
inline constexpr char Word[] = "Color";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

inline constexpr char Trace_Init[] = "Tool Color_Scheme: Init";
inline constexpr char Trace_Parse[] = "Tool 2D Color_Scheme: Script_Parse(nb_arg=%d)";
inline constexpr char Trace_Var_Get[] = "Tool 2D Color Scheme: Variable_Get(%s)";

inline constexpr const char* Help[] = {
    "\xF1\x03" "------ Color commands -------------",
    "\x01" "Color: grey",
    "\x01" "Color: mixed [" "\xF2\x02" "value" "\xF0" "] " "\x03" "(0<value<1)",
    "\x01" "Color: tint  [" "\xF2\x02" "value" "\xF0" "] " "\x03" "(0<value<1)",
    "\x01" "Color: over",
    "\x01" "Color: tag",
    "\x01" "Color: black " "\xF2\x02" "value",
    "\x01" "Color: white " "\xF2\x02" "value",
    "\x01" "Color: clasic (on|off|toggle)",
};

inline constexpr char Usage_Clasic[] = "\x01" "Color:\t clasic (on|off|toggle)";
inline constexpr char Usage_Grey[] = "\x01" "Color:\t grey";
inline constexpr char Usage_Mixed[] = "\x01" "Color:\t mixed [" "\xF2" "value" "\xF0" "]";
inline constexpr char Usage_Over[] = "\x01" "Color:\t over";
inline constexpr char Usage_Tag[] = "\x01" "Color:\t tag";
inline constexpr char Usage_Black[] = "\x01" "Color:\t black " "\xF2" "value";
inline constexpr char Usage_White[] = "\x01" "Color:\t white " "\xF2" "value";

inline constexpr char Not_A_Number[] =
    "\xF1\x05" "WARNING:" "\x02" " Color: " "\x01" "%s" "\x02" " is not a finite grey level";

// The label mixing variable of the label module, and its default keys.
inline constexpr char Tag_Mix[] = "$TAG_MIX";
inline constexpr char Key_Line[] = "key: \"%s\"%smap \"%s\"";

}  // namespace palette_texts
