// The 3D light tool ("3D Light"): one ambient light and up to seven
// directional lights, each with a state, a colour and a direction. At draw
// bit 39 of every 3D window (after the camera's bit 36, so the modelview is
// the identity and the lights stay fixed to the viewer, not to the turning
// object) it loads them into OpenGL; the surface drawers switch lighting on
// and take the ambient colour from the same variables. "Light:" lines set
// states, colours and directions, and the state script keeps what differs
// from the defaults. The panel (lighting_panel.cpp) edits the same lights.
#include <GL/glew.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/model/change_words.h"
#include "core/model/geometry_types.h"
#include "core/services/name_templates.h"
#include "core/services/script_checks.h"
#include "core/services/script_engine.h"
#include "support/utilcore/strings.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/tool_light_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/tools/tool_lighting/lighting_state.h"
#include "plugins/tools/tool_lighting/lighting_texts.h"
#include "support/utilcore/messages.h"

namespace {

constexpr std::uint64_t Light_Bit = 1ull << 39;
using lighting::Light_Max;
using lighting::Lights;
using lighting::State_Ambient;
using lighting::State_Off;
using lighting::State_On;

struct Defaults {
  const char* name;
  std::uint8_t state;
  std::uint8_t r, g, b;
  float x, y, z;
};
// Lights 5 to 7 are named by their index plus one, as the list always did.
constexpr Defaults Initial[Light_Max] = {
    {"Amb.", State_Ambient, 48, 48, 48, 0.0f, 0.0f, 0.0f}, {"1", State_On, 160, 160, 160, 0.369f, 0.3535f, 0.8595f},
    {"2", State_Off, 48, 48, 48, -0.4f, -0.7f, 0.3f},      {"3", State_Off, 48, 48, 48, 1.0f, 0.0f, 0.0f},
    {"4", State_Off, 48, 48, 48, 0.0f, 0.0f, 1.0f},        {"6", State_Off, 0, 0, 0, 0.0f, 0.0f, 0.0f},
    {"7", State_Off, 0, 0, 0, 0.0f, 0.0f, 0.0f},           {"8", State_Off, 0, 0, 0, 0.0f, 0.0f, 0.0f},
};

std::uint32_t Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
}

Lights* L = nullptr;
std::uint16_t light_nb = 5;
std::uint16_t light_max = Light_Max;
std::uint16_t* list_pt = nullptr;
std::uint8_t* state_pt = nullptr;
std::uint32_t* colour_pt = nullptr;
Point_3D* dir_pt = nullptr;

const module_words::Var_Entry kVars[] = {
    {var_names::LIGHT_NB, &light_nb, Var_Type(0x8020), 1},
    {"$LIGHT_MAX", &light_max, Var_Type(0x8022), 1},
    {"$LIGHT_LIST", &list_pt, Var_Type(0xC022), Light_Max},
    {var_names::LIGHT_STATE, &state_pt, Var_Type(0xC010), Light_Max},
    {var_names::LIGHT_COLOR, &colour_pt, Var_Type(0x4800), Light_Max},
    {var_names::LIGHT_DIR, &dir_pt, Var_Type(0x6000), Light_Max},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Var_Names[kVar_Nb];

using lighting::Count;

// Every array holds `$LIGHT_MAX` lights and other modules (the GPU shading,
// the ray-cast) index them up to `$LIGHT_NB`: a larger count is brought back
// to the arrays' size as soon as it is written, and said so.
int Light_Nb_Changed() {
  if (light_nb > Light_Max) {
    Error_Fct(hwnd, Level_Warning, lighting_texts::Nb_Clamped, unsigned(light_nb), Light_Max, Light_Max);
    light_nb = Light_Max;
  }
  return 1;
}
const Var_Callback kCallbacks[kVar_Nb] = {Light_Nb_Changed, nullptr, nullptr, nullptr, nullptr, nullptr};

void Colour_Floats(std::uint32_t c, GLfloat out[4]) {
  out[0] = float(c & 0xFF) / 255.0f;
  out[1] = float((c >> 8) & 0xFF) / 255.0f;
  out[2] = float((c >> 16) & 0xFF) / 255.0f;
  out[3] = 1.0f;
}

float Number(const char* text) { return std::strtof(text, nullptr); }
// The low byte of the value as an integer, as the colour words keep it.
std::uint8_t Byte(const char* text) { return std::uint8_t(std::strtol(text, nullptr, 10) & 0xFF); }

bool Defaults_Kept_States() {
  if (L->state[0] == State_Off || L->state[1] == State_Off) return false;
  for (int i = 2; i < Count(); ++i)
    if (L->state[i] != State_Off) return false;
  return true;
}

bool Defaults_Kept_Colours() {
  for (int i = 0; i < Count(); ++i) {
    const std::uint32_t want = i == 1 ? Colour(160, 160, 160) : Colour(48, 48, 48);
    if ((L->colour[i] & 0xFFFFFF) != want) return false;
  }
  return true;
}

bool Defaults_Kept_Dirs() {
  for (int i = 1; i <= 4 && i < Count(); ++i) {
    const Defaults& d = Initial[i];
    if (L->dir[i].x != d.x || L->dir[i].y != d.y || L->dir[i].z != d.z) return false;
  }
  return true;
}

}  // namespace

namespace lighting {

Lights* Get() { return L; }
int Count() { return light_nb < Light_Max ? light_nb : Light_Max; }
const char* Name(int i) { return i >= 0 && i < Light_Max ? Initial[i].name : ""; }

void Load_GL() {
  if (L == nullptr) return;
  GLfloat c[4];
  Colour_Floats(L->colour[0], c);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
  for (int i = 1; i < Count(); ++i) {
    const GLenum light = GLenum(GL_LIGHT0 + i - 1);
    if (L->state[i] != State_On) {
      glDisable(light);
      continue;
    }
    const GLfloat position[4] = {L->dir[i].x, L->dir[i].y, L->dir[i].z, 0.0f};
    glLightfv(light, GL_POSITION, position);
    Colour_Floats(L->colour[i], c);
    glLightfv(light, GL_DIFFUSE, c);
    glLightfv(light, GL_SPECULAR, c);
    glEnable(light);
  }
}

}  // namespace lighting

VORLAN_MODULE_TEXT_ENTRIES(lighting_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return lighting_texts::Word; }
VORLAN_PLUGIN_ENTRY std::uint64_t Draw_Register() { return Light_Bit; }

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, lighting_texts::Trace_Init);
  L = new (std::nothrow) Lights;
  if (L == nullptr) {
    Error_Fct(hwnd, Level_Error, lighting_texts::Memory_New, __LINE__, lighting_texts::Source);
    return 0;
  }
  for (int i = 0; i < Light_Max; ++i) {
    const Defaults& d = Initial[i];
    L->list[i] = std::uint16_t(i + 1);
    L->state[i] = d.state;
    L->colour[i] = Colour(d.r, d.g, d.b);
    L->dir[i] = Point_3D(SPACE_NONE, d.x, d.y, d.z);
  }
  light_nb = 5;
  list_pt = L->list;
  state_pt = L->state;
  colour_pt = L->colour;
  dir_pt = L->dir;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, lighting_texts::Trace_Exit);
  lighting_panel::Forget();
  list_pt = nullptr;
  state_pt = nullptr;
  colour_pt = nullptr;
  dir_pt = nullptr;
  delete L;
  L = nullptr;
  return 1;
}

// [gui thread, the window's context current, after the camera's bit 36]
VORLAN_PLUGIN_ENTRY int Draw(std::uint64_t bit, Vorlan_Window*, int) {
  Error_Fct(hwnd, Level_Trace_3, lighting_texts::Trace_Draw, static_cast<unsigned long long>(bit));
  if (L == nullptr) return 1;
  lighting::Load_GL();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, lighting_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(lighting_texts::Help_Lines);
    return 0;
  }
  if (nb_arg < 2 || L == nullptr) return 0;
  const char* what = args[1];
  int count = 0;
  const char* usage = nullptr;
  if (module_words::Sub_Is(what, "dir", 3) || module_words::Sub_Is(what, "pos", 3)) {
    count = 5, usage = lighting_texts::Usage_Dir;
  } else if (module_words::Sub_Is(what, "color", 3)) {
    count = 5, usage = lighting_texts::Usage_Color;
  } else if (module_words::Sub_Is(what, "on", 2)) {
    count = 2, usage = lighting_texts::Usage_On;
  } else if (module_words::Sub_Is(what, "of", 2)) {
    count = 2, usage = lighting_texts::Usage_Off;
  } else {
    return 0;
  }
  if (!Script_Arg_Check(usage, nb_arg, count)) return 0;
  char pattern[256];
  std::snprintf(pattern, sizeof pattern, "%s", args[0]);
  Str_Strip_Quotes(pattern);
  std::uint16_t found[Light_Max];
  const int n = Fct_Match_Template_Light(pattern, Count(), found);
  if (n <= 0) return 0;
  for (int k = 0; k < n && k < Light_Max; ++k) {
    const int i = found[k];
    if (i < 0 || i >= Count()) continue;
    if (usage == lighting_texts::Usage_Dir) {
      L->dir[i].Set(Number(args[2]), Number(args[3]), Number(args[4]));
    } else if (usage == lighting_texts::Usage_Color) {
      L->colour[i] = Colour(Byte(args[2]), Byte(args[3]), Byte(args[4]));
    } else if (usage == lighting_texts::Usage_Off) {
      L->state[i] = State_Off;
    } else {
      // Light 0 is only ever the ambient light: the state script writes it
      // as "on", and reading that back as a directional state would drop the
      // ambient term of the ray-cast shading.
      L->state[i] = i == 0 ? State_Ambient : State_On;
    }
  }
  (void)lighting_panel::Update(lighting_panel::Word_Configure);
  (void)lighting_panel::Update(lighting_panel::Word_Widgets);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  if (L == nullptr) return -1;
  const bool states = !Defaults_Kept_States(), colours = !Defaults_Kept_Colours(), dirs = !Defaults_Kept_Dirs();
  if (file != nullptr) {
    if (states) {
      std::fputs(lighting_texts::Save_States, file);
      for (int i = 0; i < Count(); ++i) std::fprintf(file, "light: %d %s\n", i, L->state[i] != State_Off ? "on" : "off");
      std::fputs("\n", file);
    }
    if (colours) {
      std::fputs(lighting_texts::Save_Colors, file);
      for (int i = 0; i < Count(); ++i)
        std::fprintf(file, "light: %d color %u %u %u\n", i, unsigned(L->colour[i] & 0xFF),
                     unsigned((L->colour[i] >> 8) & 0xFF), unsigned((L->colour[i] >> 16) & 0xFF));
      std::fputs("\n", file);
    }
    if (dirs) {
      std::fputs(lighting_texts::Save_Dirs, file);
      for (int i = 1; i < Count(); ++i)
        std::fprintf(file, "light: %d dir %.2f %.2f %.2f\n", i, double(L->dir[i].x), double(L->dir[i].y),
                     double(L->dir[i].z));
      std::fputs("\n", file);
    }
  }
  return states || colours || dirs ? 1 : -1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  void* address = module_words::Get(kVars, kVar_Nb, name, count, type, callback, kCallbacks);
  // The arrays are counted by the lights in use, never past their size.
  if (address != nullptr && count != nullptr && address != &light_nb && address != &light_max) *count = Count();
  return address;
}
