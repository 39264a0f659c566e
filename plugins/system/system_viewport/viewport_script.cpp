// The "Window" word: the places of the host's windows, the layout mode, the
// split point and the per-window forms; and the lines that restore them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/model/broadcast.h"
#include "core/services/name_templates.h"
#include "core/services/script_checks.h"
#include "core/services/script_vars.h"
#include "core/view/window_changes.h"
#include "platform/os/os_export.h"
#include "platform/window/win_window.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugins/system/system_viewport/viewport_state.h"
#include "plugins/system/system_viewport/viewport_texts.h"

using namespace viewport;
using module_words::Sub_Is;

namespace {

// Size of the match array and the limit given to the matcher; the two must stay equal.
constexpr int Template_Max = 100;

// Text without leading digits gives 0 and trailing text is ignored, so "12px" reads as 12 and no
// error is reported.
int Int(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }
// strtoul accepts a minus sign and wraps, so "-1" becomes 4294967295.
std::uint32_t Unsigned(const char* text) { return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)); }
float Number(const char* text) { return std::strtof(text, nullptr); }

// Three of the lines are built at call time, two of them because they show the current number of
// windows. Their buffers are local, so they have to last until module_words::Help returns.
void Help() {
  char current[160], color[160], note[200];
  std::snprintf(current, sizeof current, "%s" " (1<=id<=%u)", viewport_texts::Usage_Current, V.nb);
  std::snprintf(color, sizeof color, "%s%s", viewport_texts::Usage_Color, viewport_texts::Help_Color_Range);
  std::snprintf(note, sizeof note, viewport_texts::Help_Note, V.nb);
  const char* const lines[] = {
      viewport_texts::Help_Title,   viewport_texts::Usage_Main,        viewport_texts::Usage_Text,
      viewport_texts::Usage_Tool,   viewport_texts::Usage_Mode_Window, viewport_texts::Usage_Config,
      viewport_texts::Usage_Split,  current,                           viewport_texts::Usage_Mode,
      color,                        viewport_texts::Usage_State,       viewport_texts::Usage_Pos,
      viewport_texts::Usage_Sliders, note,
  };
  module_words::Help(lines);
}

// Sets the place of one host window; `dim_y` NULL leaves the height alone.
int Place(int nb_arg, char** args, const char* usage, int count, std::uint32_t* pos_x, std::uint32_t* pos_y,
          std::uint32_t* dim_x, std::uint32_t* dim_y) {
  // The count includes the word itself, so "main" with four numbers needs 5 and the other places
  // need 4. Nothing is stored when the check fails.
  if (!Script_Arg_Check(usage, nb_arg, count)) return 0;
  *pos_x = Unsigned(args[1]);
  *pos_y = Unsigned(args[2]);
  *dim_x = Unsigned(args[3]);
  if (dim_y != nullptr) *dim_y = Unsigned(args[4]);
  (void)Fct_Update(UPDATE_FLOATING, nullptr, nullptr, nullptr);
  return 1;
}

// Changes the mode variable and nothing else; no layout or redraw is started from here. An unknown
// word leaves the mode as it was and still returns 1.
int Config(int nb_arg, char** args) {
  if (!Script_Arg_Check(viewport_texts::Usage_Config, nb_arg, 2)) return 0;
  if (Sub_Is(args[1], "split", 3))
    V.split_mode = Mode_Split;
  else if (Sub_Is(args[1], "floating", 3))
    V.split_mode = Mode_Floating;
  else if (Sub_Is(args[1], "free", 3))
    V.split_mode = Mode_Free;
  return 1;
}

// Sets the split point from a script line and lays the windows out at once.
int Split(int nb_arg, char** args) {
  if (!Script_Arg_Check(viewport_texts::Usage_Split, nb_arg, 3)) return 0;
  // Slots from Windows_Made upwards are switched off first, which leaves the first Windows_Made
  // slots to the split.
  for (int i = Windows_Made; i < WINDOW_SLOTS; ++i)
    if (V.pt[i] != nullptr) V.pt[i]->State = 0;
  // In an area 600 high, "split 400 150" stores 400 and 600 - 150 - 1 = 449. Script_Save inverts
  // the same formula, so it writes 150 again.
  V.split_vert = Int(args[1]);
  // The line counts from the top; the variable from the bottom.
  V.split_horiz = V.ima_dim_y - Int(args[2]) - 1;
  Split_Apply();
  (void)Fct_Redraw(REDRAW_2D_PHASES, nullptr, nullptr, nullptr);
  return 1;
}

// Applies one mode word to the matched windows. An unknown word returns 0 before a window is
// touched.
int Mode(Vorlan_Window* const* found, int n, const char* word) {
  const bool toggle = Sub_Is(word, "toggle", 3);
  std::uint8_t mode = 0;
  if (Sub_Is(word, "one", 3))
    mode = WINDOW_MODE_ONE;
  else if (Sub_Is(word, "all", 3))
    mode = WINDOW_MODE_ALL;
  else if (Sub_Is(word, "3D", 2))
    mode = WINDOW_MODE_3D;
  else if (!toggle)
    return 0;
  for (int i = 0; i < n; ++i) {
    Vorlan_Window* w = found[i];
    if (!toggle) {
      Fct_Change_Mode(w, mode);
    } else if (w->Class_A_Get() != WINDOW_MODE_3D) {
      // A window showing all goes to one, and another 2D mode goes to all. 3D windows are skipped
      // by the test above, so a toggle does not take them out of 3D.
      Fct_Change_Mode(w, w->Class_A_Get() == WINDOW_MODE_ALL ? WINDOW_MODE_ONE : WINDOW_MODE_ALL);
    }
  }
  return 1;
}

// Wraps a colour component into 0 to 255, negatives included: 300 gives 44 and -1 gives 255. The
// second modulo is needed because % keeps the sign of a negative number in C++.
short Component(const char* text) { return static_cast<short>(((Int(text) % 256) + 256) % 256); }

// Here args[0] is a template that may match several windows and args[1] is the action.
// Script_Parse calls this with at least two arguments, so reading args[1] is within range.
int Per_Window(int nb_arg, char** args) {
  Vorlan_Window* found[Template_Max];
  const char* action = args[1];
  if (Sub_Is(action, "current", 3)) {
    if (!Script_Arg_Check(viewport_texts::Usage_Current, nb_arg, 2)) return 0;
    // Just one window can be current, so a template that matches none or several changes nothing,
    // yet the command returns 1.
    if (Fct_Match_Template_Window(args[0], Template_Max, found) == 1) {
      Fct_Change_Window(found[0]);
      (void)Fct_Redraw(REDRAW_2D_PHASES, nullptr, nullptr, nullptr);
    }
    return 1;
  }
  // The chosen usage text also serves as the mark of the action: the code below compares its
  // address, not its characters. The branches must therefore keep using distinct usage constants.
  int count = 0;
  const char* usage = nullptr;
  if (Sub_Is(action, "mode", 3)) {
    count = 3, usage = viewport_texts::Usage_Mode;
  } else if (Sub_Is(action, "color", 3)) {
    count = 5, usage = viewport_texts::Usage_Color;
  } else if (Sub_Is(action, "sliders", 3)) {
    count = 4, usage = viewport_texts::Usage_Sliders;
  } else if (Sub_Is(action, "state", 3)) {
    count = 3, usage = viewport_texts::Usage_State;
  } else if (Sub_Is(action, "pos", 3)) {
    count = 6, usage = viewport_texts::Usage_Pos;
  } else {
    return 0;
  }
  // Checked before args[2] to args[5] are read. The count includes the template and the action, so
  // "pos" with its four numbers needs 6.
  if (!Script_Arg_Check(usage, nb_arg, count)) return 0;
  const int n = Fct_Match_Template_Window(args[0], Template_Max, found);
  // The mode word is the same for the whole set, so Mode reads it once and loops over the windows
  // itself.
  if (usage == viewport_texts::Usage_Mode) return Mode(found, n, args[2]);
  for (int i = 0; i < n; ++i) {
    Vorlan_Window* w = found[i];
    if (usage == viewport_texts::Usage_Color) {
      Colors& c = w->Image_Box.Color;
      c.R = Component(args[2]);
      c.G = Component(args[3]);
      c.B = Component(args[4]);
      (void)Fct_Redraw(REDRAW_2D_WINDOWS, w, nullptr, nullptr);
    } else if (usage == viewport_texts::Usage_Sliders) {
      w->Scroll_H.Value = Number(args[2]);
      w->Scroll_V.Value = Number(args[3]);
      (void)Fct_Update(UPDATE_REFRESH | UPDATE_CONTENT, w, nullptr, nullptr);
      (void)Fct_Redraw(REDRAW_2D_WINDOWS, w, nullptr, nullptr);
    } else if (usage == viewport_texts::Usage_State) {
      // "on" switches the window on and other words switch it off. No update or redraw is
      // requested here.
      w->State = Sub_Is(args[2], "on", 2) ? 1 : 0;
    } else {
      Frame_Move(w, Int(args[2]), Int(args[3]), Int(args[4]), Int(args[5]));
      (void)Fct_Update(UPDATE_LAYOUT | UPDATE_REFRESH, w, nullptr, nullptr);
    }
  }
  return 1;
}

// ---- saving ---------------------------------------------------------------

int Nb() { return static_cast<int>(V.nb < WINDOW_SLOTS ? V.nb : WINDOW_SLOTS); }

// A null file writes nothing, so Script_Save can run without one and still return whether there is
// something to save.
void Out(FILE* file, const char* text) {
  if (file != nullptr) std::fprintf(file, "%s\n", text);
}

// The default is the first window on and the others off; empty slots are ignored.
bool States_Default() {
  for (int i = 0; i < Nb(); ++i)
    if (V.pt[i] != nullptr && V.pt[i]->State != (i == 0 ? 1 : 0)) return false;
  return true;
}

// The default is 3D in the first slot and anything but "all" in the others, so a later window in
// "one" or "3D" does not cause a mode block.
bool Modes_Default() {
  for (int i = 0; i < Nb(); ++i) {
    const Vorlan_Window* w = V.pt[i];
    if (w == nullptr) continue;
    if (i == 0 && w->Class_A_Get() != WINDOW_MODE_3D) return false;
    if (i != 0 && w->Class_A_Get() == WINDOW_MODE_ALL) return false;
  }
  return true;
}

bool Sliders_Zero() {
  for (int i = 0; i < Nb(); ++i)
    if (V.pt[i] != nullptr && (V.pt[i]->Scroll_H.Value != 0.0f || V.pt[i]->Scroll_V.Value != 0.0f)) return false;
  return true;
}

// The frame window's rectangle relative to its parent's.
void Frame_Rect(const Vorlan_Window* w, int* left, int* top, int* width, int* height) {
  Win_Rect own, parent;
  *left = *top = *width = *height = 0;
  // The four results are zeroed first, so a window without a handle, or one whose rectangle cannot
  // be read, reports 0 0 0 0.
  if (w->Window_Handle == nullptr || !Win_Get_Window_Rect(w->Window_Handle, &own)) return;
  Win_Handle up = Win_Get_Parent(w->Window_Handle);
  // Screen coordinates become relative to the parent: a left edge at 150 in a parent at 100 gives
  // 50. Without a parent rectangle the position stays 0 0, but the size is still filled in.
  if (up != nullptr && Win_Get_Window_Rect(up, &parent)) {
    *left = own.left - parent.left;
    *top = own.top - parent.top;
  }
  *width = own.Width();
  *height = own.Height();
}

std::uint8_t Floating() {
  // The flag is owned by another module, so it is read through the variable registry as a byte. If
  // the variable is not found it counts as not floating.
  const auto* value =
      static_cast<const std::uint8_t*>(Fct_Variable_Get(var_names::INTERFACE_FLOATING, nullptr, nullptr, nullptr, 1));
  return value != nullptr ? *value : 0;
}

}  // namespace

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return viewport_texts::Word; }

// The fixed words are tried first and the per-window forms last, so a window template that reads
// like "main" or "split" is taken as that word.
VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (module_words::Is_Help(nb_arg, args)) {
    Help();
    return 1;
  }
  const char* first = args[0];
  if (Sub_Is(first, "main", 3))
    return Place(nb_arg, args, viewport_texts::Usage_Main, 5, &V.main_pos_x, &V.main_pos_y, &V.main_dim_x,
                 &V.main_dim_y);
  if (Sub_Is(first, "text", 3))
    return Place(nb_arg, args, viewport_texts::Usage_Text, 4, &V.text_pos_x, &V.text_pos_y, &V.text_dim_x, nullptr);
  if (Sub_Is(first, "tool", 3))
    return Place(nb_arg, args, viewport_texts::Usage_Tool, 4, &V.tool_pos_x, &V.tool_pos_y, &V.tool_dim_x, nullptr);
  if (Sub_Is(first, "mode", 3))
    return Place(nb_arg, args, viewport_texts::Usage_Mode_Window, 4, &V.mode_pos_x, &V.mode_pos_y, &V.mode_dim_x,
                 nullptr);
  if (Sub_Is(first, "config", 3)) return Config(nb_arg, args);
  if (Sub_Is(first, "split", 3)) return Split(nb_arg, args);
  if (nb_arg >= 2) return Per_Window(nb_arg, args);
  return 0;
}

// Writes script lines that Script_Parse can read back, one block for each setting that differs
// from its default. It returns 1 if some block applied and -1 if none did. Window ids are written
// from 1, the slot index plus one.
VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  int result = -1;
  char line[128];
  const int nb = Nb();
  // Closes a block with an empty line and records that something was saved.
  auto end_block = [&]() {
    Out(file, "");
    result = 1;
  };
  // One state off its default writes the state of the whole set, so the block does not depend on
  // the defaults when it is read back.
  if (!States_Default()) {
    Out(file, "; --- Define the current windows ---");
    Out(file, "; window: id state (on|off)");
    for (int i = 0; i < nb; ++i)
      if (V.pt[i] != nullptr) {
        std::snprintf(line, sizeof line, "window: %d state %s", i + 1, V.pt[i]->State != 0 ? "on" : "off");
        Out(file, line);
      }
    end_block();
  }
  if (V.split_mode != 0) {
    Out(file, "; window: config (split|floating|free)");
    // Tested from the special cases down: floating, then free and above, and what remains is
    // written as split.
    Out(file, V.split_mode == Mode_Floating ? "window: config floating"
              : V.split_mode >= Mode_Free   ? "window: config free"
                                            : "window: config split");
    end_block();
  }
  // Floating and free layouts are saved as one rectangle for each window, a split layout as its
  // split point; the two are never written together.
  if (V.split_mode > Mode_Split) {
    Out(file, "; window: id pos left top width height");
    for (int i = 0; i < nb; ++i) {
      const Vorlan_Window* w = V.pt[i];
      // Windows that are off get no position line.
      if (w == nullptr || w->State == 0) continue;
      int left = 0, top = 0, width = 0, height = 0;
      Frame_Rect(w, &left, &top, &width, &height);
      std::snprintf(line, sizeof line, "window: %d pos %d %d %d %d", i + 1, left, top, width, height);
      Out(file, line);
    }
    end_block();
  } else if (V.split_vert != 0 || V.split_horiz != V.ima_dim_y - 1) {
    Out(file, "; window: split horiz vert");
    // Undoes the flip made in Split. A vertical split of 0 with a horizontal one of 599 in an area
    // 600 high would be "split 0 0", the case the condition above leaves out.
    std::snprintf(line, sizeof line, "window: split %d %d", V.split_vert, V.ima_dim_y - V.split_horiz - 1);
    Out(file, line);
    end_block();
  }
  if (!Sliders_Zero()) {
    Out(file, "; window: t_window sliders horiz vert");
    for (int i = 0; i < nb; ++i)
      if (V.pt[i] != nullptr) {
        // Values are kept to two decimals, so 0.126 is saved as 0.13.
        std::snprintf(line, sizeof line, "window: %d sliders %.2f %.2f", i + 1, double(V.pt[i]->Scroll_H.Value),
                      double(V.pt[i]->Scroll_V.Value));
        Out(file, line);
      }
    end_block();
  }
  if (!Modes_Default()) {
    Out(file, "; window: t_window mode (one|all|3D)");
    for (int i = 0; i < nb; ++i) {
      if (V.pt[i] == nullptr) continue;
      const std::uint16_t mode = V.pt[i]->Class_A_Get();
      // A mode that is neither 3D nor one is written as "all".
      std::snprintf(line, sizeof line, "window: %d mode %s", i + 1,
                    mode == WINDOW_MODE_3D ? "3D" : mode == WINDOW_MODE_ONE ? "one" : "all");
      Out(file, line);
    }
    end_block();
  }
  // The first window is the default choice, so a line is needed only when another one is current.
  if (V.cur != nullptr && V.cur != V.pt[0]) {
    Out(file, "; window: current id");
    std::snprintf(line, sizeof line, "window: %d current", V.cur->Class_B_Get() + 1);
    Out(file, line);
    end_block();
  }
  // The places of the host windows are saved just while the interface floats.
  if (Floating() != 0) {
    Out(file, "; window: (main|text|tool|mode) pos_x pox_y dim_x [dim_y]");
    std::snprintf(line, sizeof line, "window: text %u %u %u", V.text_pos_x, V.text_pos_y, V.text_dim_x);
    Out(file, line);
    std::snprintf(line, sizeof line, "window: tool %u %u %u", V.tool_pos_x, V.tool_pos_y, V.tool_dim_x);
    Out(file, line);
    std::snprintf(line, sizeof line, "window: mode %u %u %u", V.mode_pos_x, V.mode_pos_y, V.mode_dim_x);
    Out(file, line);
    std::snprintf(line, sizeof line, "window: main %u %u %u %u", V.main_pos_x, V.main_pos_y, V.main_dim_x,
                  V.main_dim_y);
    Out(file, line);
    // Sets the result directly instead of calling end_block, so no empty line follows this last
    // block.
    result = 1;
  }
  return result;
}
