// The DSR system map, the colour map of a map code, and the codes' names.
#include "imgconv/readers/dsr_colormaps.h"

#include <cstdio>

#include "imgconv/core/convert_config.h"
#include "imgconv/readers/dsr_colortables.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Unknown_Map[] = "    " STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_BLACK " Unknow color map (#%d)";

constexpr uint8_t Opaque = 0xFF;

struct Rgb {
  uint8_t r, g, b;
};

// The green ramp of the system overlay, shown twice (206 to 217, 218 to 229).
constexpr Rgb Green_Ramp[12] = {{0x20, 0x50, 0x35}, {0x1F, 0x57, 0x36}, {0x1F, 0x5F, 0x36}, {0x1E, 0x66, 0x37},
                                {0x1D, 0x6E, 0x38}, {0x1D, 0x75, 0x39}, {0x1C, 0x7C, 0x39}, {0x1B, 0x84, 0x3A},
                                {0x1B, 0x8B, 0x3B}, {0x1A, 0x93, 0x3C}, {0x1A, 0x9A, 0x3C}, {0x19, 0xA1, 0x3D}};

// The overlay colours from entry 230 to 253, by pairs of entries.
constexpr Rgb Overlay_Pairs[12] = {{0x3F, 0x3F, 0x3F}, {0xB4, 0xB4, 0xB4}, {0x2D, 0x3C, 0x56}, {0xFF, 0xFF, 0xFF},
                                   {0x8C, 0x8C, 0x8C}, {0x12, 0x12, 0x12}, {0x5A, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
                                   {0x8C, 0x8C, 0x8C}, {0x3F, 0x3F, 0x3F}, {0x3F, 0x3F, 0x3F}, {0x3F, 0x3F, 0x3F}};

DSR_Map Build_System_Map() {
  DSR_Map m{};
  auto set = [&m](int i, Rgb c, uint8_t control = Opaque) { m[i] = DSR_Word(c.r, c.g, c.b, control); };
  for (int i = 0; i < 200; ++i) {
    const auto v = static_cast<uint8_t>(i * 256 / 200);
    set(i, {v, v, v});
  }
  set(200, {0x22, 0x22, 0x22});
  set(201, {0x22, 0x22, 0x22});
  set(202, {0xFF, 0x64, 0x41});
  set(203, {0xFF, 0x64, 0x41});
  set(204, {0xFF, 0x7C, 0x41});
  set(205, {0xFF, 0x64, 0x41});
  for (int k = 0; k < 12; ++k) {
    set(206 + k, Green_Ramp[k]);
    set(218 + k, Green_Ramp[k]);
  }
  for (int k = 0; k < 12; ++k) {
    set(230 + 2 * k, Overlay_Pairs[k]);
    set(231 + 2 * k, Overlay_Pairs[k]);
  }
  // The background, transparent.
  const Rgb background = {Background_R, Background_G, Background_B};
  set(254, background, 0);
  set(255, background, 0);
  return m;
}

// Codes without a table of their own that still have a name; 26 to 35 name
// the same maps as the codes 58 higher.
const char* Named(int code) {
  switch (code) {
    case 84: case 26: return "AQ Blood";
    case 85: case 27: return "AQ Border";
    case 86: case 28: return "CK Systole Dyskinesis";
    case 87: return "CK Systole";
    case 88: case 30: return "CK Expand Dyskinesis";
    case 89: case 33: return "CK Expand";
    case 90: case 34: return "CK Contract";
    case 91: case 35: return "CK Contract Dyskinesis";
    case 95: return "Angio Contrast Y-map";
    case 96: return "Angio Contrast Z-map";
    case 29: return "CK Systole Map";
    case 31: return "Cineloop Color VCR";
    case 32: return "NULL System Color";
    case 36: return "Color Flow Q-map";
    case 37: return "NULL B&W";
    case 92: return "AQ/CK Graphics without border";
    default: return nullptr;
  }
}

}  // namespace

const DSR_Map& DSR_Colormap_Init() {
  // Built once, on the first call, whichever thread makes it.
  static const DSR_Map System = Build_System_Map();
  return System;
}

DSR_Map DSR_Colormap_Build(Message_Owner window, uint8_t code) {
  // The inverted colour-flow codes name the tables of the plain ones.
  const int table = code >= 100 && code <= 125 ? code - 100 : code;
  DSR_Map m{};
  if (dsr_tables::Flow_Table(table, m) || dsr_tables::Kinesis_Table(table, m)) return m;
  Error_Fct(window, Flag_Error_Warning, Unknown_Map, static_cast<int>(code));
  return dsr_tables::Fallback_Table();
}

std::string DSR_Colormap_Name(int code) {
  char text[32];
  if (code >= 0 && code <= 25) {
    std::snprintf(text, sizeof text, "Color Flow %c", 'A' + code);
    return text;
  }
  if (code >= 100 && code <= 125) {
    std::snprintf(text, sizeof text, "Inverted Clor Flow %c", 'A' + code - 100);
    return text;
  }
  const char* name = Named(code);
  return name != nullptr ? name : "Invalid";
}
