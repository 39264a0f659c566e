/*
 * Lists the tool plug-ins as check boxes in titled groups and opens or closes tools as the boxes
 * change. Main_Menu_Tool_Build makes a sorted tool table and groups that index it;
 * Main_Menu_Tool_Layout then hands the group arrays to the check lists, and before that drawing,
 * hover and clicks do nothing. Clicks and script lines both go through Main_Tool_Select, which
 * compares an old and a new check mask, updates the stacking order and calls the plug-ins, while
 * its caller stores the new mask. The lists point into the group arrays, so Main_Tool_Free clears
 * both together.
 */
#include "host/windows/menu_tools.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <strings.h>

#include "core/view/vorlan_window.h"
#include "core/model/module_tables.h"
#include "host/windows/window_set.h"
#include "host/windows/menu_common.h"
#include "host/windows/windows_texts.h"
#include "plugin_api/plugin_contract.h"
#include "host/plugins/plugin_host.h"
#include "host/windows/window_placement.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "widgets/boxes.h"
#include "widgets/check_lists.h"

char** Tool_Names = nullptr;
std::uint32_t Tool_Group_Nb_Of[Tool_Group_Nb] = {};

namespace {

struct Group_Look {
  const char* prefix;
  const char* title;
  int r, g, b;
};
// The position in this table is the group number. The entry without a prefix must stay last,
// because Main_Tool_Group_Of stops comparing before it.
constexpr Group_Look Looks[Tool_Group_Nb] = {{"0D", windows_texts::Tools_All_Modes, 170, 170, 120},
                                             {"2D", windows_texts::Tools_2D, 170, 120, 120},
                                             {"TA", windows_texts::Tools_TAG, 120, 170, 120},
                                             {"3D", windows_texts::Tools_3D, 120, 120, 170},
                                             {nullptr, windows_texts::Tools_Geom, 120, 170, 170}};

// Entry k of names, tools, active and colors is the same tool, and bit k of mask is its check box.
// The group owns the arrays and the name strings; list is only handed the pointers.
struct Tool_Group {
  char** names = nullptr;           // count + 1 entries, NULL-ended
  std::uint16_t* tools = nullptr;   // tool index per entry
  std::uint8_t* active = nullptr;   // availability per entry
  std::uint32_t* colors = nullptr;  // item colour per entry
  std::uint64_t mask = 0;           // the remembered check mask
  Labels title;
  CheckLists list;
  bool initialised = false;
};

Tool_Group Groups[Tool_Group_Nb];
bool Built = false;
Win_Handle Last_Window = nullptr;
int Last_W = 0, Last_H = 0, Place_W = 0;

// Resolves a sorted tool index to the plug-in's record through Tool_Category and Tool_Index. Any
// index at or past Tool_Nb gives NULL, as does a pair the module tables do not hold.
Module_Functions* Tool_Module(int t) {
  if (t < 0 || t >= Tool_Nb || Tool_Category == nullptr) return nullptr;
  const unsigned c = Tool_Category[t], i = Tool_Index[t];
  if (c >= Module_Table_Nb || Module_Vorlan_Pt[c] == nullptr || i >= Module_Vorlan_Nb[c]) return nullptr;
  return Module_Vorlan_Pt[c][i];
}

std::uint32_t Current_Module() {
  auto* cur = Window_List_Current();
  return cur ? cur->Module_Get() : Module_Cur_None;
}
bool Has_Current_Window() { return Window_List_Current() != nullptr; }

// The arrays come zeroed from calloc, so a group left half filled by a failed build can be
// released too: its missing names are NULL, which free accepts.
void Free_Group(Tool_Group& g, int count) {
  for (int k = 0; g.names && k < count; ++k) std::free(g.names[k]);
  std::free(g.names);
  std::free(g.tools);
  std::free(g.active);
  std::free(g.colors);
  g.names = nullptr;
  g.tools = nullptr;
  g.active = nullptr;
  g.colors = nullptr;
  g.mask = 0;
  g.initialised = false;
}

void Free_Table() {
  for (int t = 0; Tool_Names && t < Tool_Nb; ++t) std::free(Tool_Names[t]);
  std::free(Tool_Names);
  std::free(Tool_Category);
  std::free(Tool_Index);
  std::free(Tool_Window);
  std::free(Tool_Available);
  std::free(Tool_Order);
  Tool_Names = nullptr;
  Tool_Category = nullptr;
  Tool_Index = nullptr;
  Tool_Window = nullptr;
  Tool_Available = nullptr;
  Tool_Order = nullptr;
  Tool_Nb = 0;
}

int Memory_New(int line) {
  Error_Fct(hwnd, Level_Error, windows_texts::Line_Of_Memory_Error_In_New, line, "menu_3");
  return 0;
}

int Memory_Strdup(int line, const char* var) {
  Error_Fct(hwnd, Level_Error, windows_texts::Line_Of_Memory_Error_In_Strdup, line, "menu_3", var);
  return 0;
}

// NULL stands for an empty name as well as a failed copy; the build tells them apart by looking at
// the source name.
char* Copy_Name(const char* name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  return strdup(name);
}

}  // namespace

// Two characters are compared, so "2d_cut" gives 1, while "2" alone matches no prefix and falls
// through to the last group.
int Main_Tool_Group_Of(const char* key) {
  if (key != nullptr)
    for (int g = 0; g < Tool_Group_Nb - 1; ++g)
      if (strncasecmp(key, Looks[g].prefix, 2) == 0) return g;
  return Tool_Group_Nb - 1;
}

// Counts the plug-ins, fills the table, sorts it, counts each group, then fills the groups. It
// starts from Main_Tool_Free, so the boxes come back unchecked and a new layout is needed. Answers
// 0 after an allocation failure, with everything released.
int Main_Menu_Tool_Build() {
  Main_Tool_Free();
  int n = 0;
  for (int c : {Category_Tool, Category_User_Tool})
    for (int i = 0; i < Module_Vorlan_Nb[c]; ++i) {
      Module_Functions* m = Module_Vorlan_Pt[c][i];
      if (m && m->Register && m->Ctrl_Register) ++n;
    }
  if (n > 63) {
    Error_Fct(hwnd, Level_Warning, windows_texts::To_Many_Tools);
    Error_Fct(hwnd, Level_Warning, windows_texts::Vorlanworks_Can_Not_Support_More);
    Error_Fct(hwnd, Level_Warning, windows_texts::Than_63_Tools_At_The_Same);
  }
  if (n > 0xFFFF) n = 0xFFFF;
  // At least one element is requested, because calloc may answer NULL for a zero size and that
  // would read as a failure below.
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 1;
  Tool_Category = static_cast<std::uint16_t*>(std::calloc(count, sizeof(std::uint16_t)));
  Tool_Index = static_cast<std::uint16_t*>(std::calloc(count, sizeof(std::uint16_t)));
  Tool_Window = static_cast<std::int16_t*>(std::calloc(count, sizeof(std::int16_t)));
  Tool_Available = static_cast<std::uint8_t*>(std::calloc(count, 1));
  Tool_Order = static_cast<std::uint16_t*>(std::calloc(count, sizeof(std::uint16_t)));
  Tool_Names = static_cast<char**>(std::calloc(count + 1, sizeof(char*)));
  if (!Tool_Category || !Tool_Index || !Tool_Window || !Tool_Available || !Tool_Order || !Tool_Names) {
    Free_Table();
    return Memory_New(__LINE__);
  }
  int t = 0;
  for (int c : {Category_Tool, Category_User_Tool})
    for (int i = 0; i < Module_Vorlan_Nb[c] && t < n; ++i) {
      Module_Functions* m = Module_Vorlan_Pt[c][i];
      if (!m || !m->Register || !m->Ctrl_Register) continue;
      Tool_Category[t] = static_cast<std::uint16_t>(c);
      Tool_Index[t] = static_cast<std::uint16_t>(i);
      // Keeps the position the tool had before the sort, since the swap below carries it along.
      Tool_Window[t] = static_cast<std::int16_t>(t);
      ++t;
    }
  // Must come before the sort: its key function goes through Tool_Module, which answers NULL for
  // every index while Tool_Nb is 0.
  Tool_Nb = static_cast<std::uint16_t>(t);
  Main_Menu_Sort(
      Tool_Nb, [](int i) { return Main_Module_Key(Tool_Module(i)); },
      [](int i, int j) {
        std::swap(Tool_Category[i], Tool_Category[j]);
        std::swap(Tool_Index[i], Tool_Index[j]);
        std::swap(Tool_Window[i], Tool_Window[j]);
      });
  for (int i = 0; i < Tool_Nb; ++i) {
    const int g = Main_Tool_Group_Of(Main_Module_Key(Tool_Module(i)));
    // A tool over the limit stays in the sorted table but gets no check box. The fill below walks
    // the same order up to the same count, so it leaves out exactly the tools reported here.
    if (Tool_Group_Nb_Of[g] < static_cast<std::uint32_t>(Tool_Group_Max)) {
      ++Tool_Group_Nb_Of[g];
    } else {
      Error_Fct(hwnd, Level_Warning, windows_texts::Tool_Is_Not_Listed_Holds_Tools,
                Main_Module_Name(Tool_Module(i)), Looks[g].title, Tool_Group_Max);
    }
  }
  for (int g = 0; g < Tool_Group_Nb; ++g) {
    const std::size_t c = Tool_Group_Nb_Of[g];
    Groups[g].names = static_cast<char**>(std::calloc(c + 1, sizeof(char*)));
    Groups[g].tools = static_cast<std::uint16_t*>(std::calloc(c + 1, sizeof(std::uint16_t)));
    Groups[g].active = static_cast<std::uint8_t*>(std::calloc(c + 1, 1));
    Groups[g].colors = static_cast<std::uint32_t*>(std::calloc(c + 1, sizeof(std::uint32_t)));
    if (!Groups[g].names || !Groups[g].tools || !Groups[g].active || !Groups[g].colors) {
      Main_Tool_Free();
      return Memory_New(__LINE__);
    }
  }
  std::uint32_t filled[Tool_Group_Nb] = {};
  for (int i = 0; i < Tool_Nb; ++i) {
    Module_Functions* m = Tool_Module(i);
    Tool_Names[i] = Copy_Name(Main_Module_Name(m));
    if (Tool_Names[i] == nullptr && Main_Module_Name(m)[0] != '\0') {
      Main_Tool_Free();
      return Memory_Strdup(__LINE__, "Tool_Names[i]");
    }
    const int g = Main_Tool_Group_Of(Main_Module_Key(m));
    if (filled[g] >= Tool_Group_Nb_Of[g]) continue;
    Tool_Group& group = Groups[g];
    const std::uint32_t k = filled[g]++;
    group.names[k] = strdup(Main_Module_Name(m));
    if (group.names[k] == nullptr) {
      Main_Tool_Free();
      return Memory_Strdup(__LINE__, "Tool_Group_Names[j][Tool_Group_Nb[j]]");
    }
    group.tools[k] = static_cast<std::uint16_t>(i);
    group.colors[k] = Tool_Category[i] == Category_User_Tool ? Tools_Rgb(130, 180, 180) : Tools_Rgb(170, 170, 170);
  }
  return 1;
}

// A NULL window or zero size falls back on the last one given, and 0 is answered while there is
// none. Each successful call also renews the availability of every tool and puts the remembered
// checks back.
int Main_Menu_Tool_Layout(Win_Handle window, int width, int height) {
  if (!Has_Current_Window()) return 0;
  if (window != nullptr) Last_Window = window;
  if (width > 0 && height > 0) {
    Last_W = width;
    Last_H = height;
  }
  for (int t = 0; t < Tool_Nb; ++t) {
    Module_Functions* m = Tool_Module(t);
    int kind = 0;
    if (m && m->Ctrl_Register) (void)m->Ctrl_Register(&kind);
    Tool_Available[t] = kind != 0 ? 1 : 0;
  }
  if (height <= 0 && Last_H <= 0) return 0;
  if (Last_Window == nullptr) return 0;
  const Menu_Sizes s = Main_Menu_Sizes();
  int y = 1;
  // Groups are placed from last to first, so "0D" gets the largest y. A group without tools takes
  // no room.
  for (int gi = Tool_Group_Nb - 1; gi >= 0; --gi) {
    Tool_Group& g = Groups[gi];
    const int count = static_cast<int>(Tool_Group_Nb_Of[gi]);
    if (count == 0 || g.names == nullptr) continue;
    for (int k = 0; k < count; ++k) g.active[k] = Tool_Available[g.tools[k]];
    // With 3 tools, small 20, border 2 and space 4, h is 60 + 10 + 4 = 74, and the next group
    // starts 75 further on.
    const int h = count * s.small + 2 * (s.border + 3) + s.space;
    g.title.Flags = 0x1200;
    g.title.Name = Looks[gi].title;
    g.title.X = 1;
    g.title.Y = static_cast<short>(y);
    g.title.W = static_cast<short>(Last_W - 3);
    g.title.H = static_cast<short>(h - 2);
    g.title.Color = Colors(255, 255, 255);
    g.title.Font_Name = s.tool_font;
    g.title.Font_Weight = s.tool_weight;
    g.title.Font_Size = static_cast<short>(s.tool_scale - 3);
    g.title.Init(Last_Window);
    CheckLists& l = g.list;
    l.Flags = 0x2000000;
    l.X = 1;
    l.Y = static_cast<short>(y);
    l.W = static_cast<short>(Last_W - 3);
    l.H = static_cast<short>(h);
    l.Row_H = static_cast<short>(s.small);
    l.List = g.names;
    l.Active = g.active;
    l.Item_Colors = g.colors;
    l.Color = Colors(Looks[gi].r, Looks[gi].g, Looks[gi].b);
    l.Border = static_cast<short>(s.border);
    l.Font_Name = s.tool_font;
    l.Font_Weight = s.tool_weight;
    l.Font_Size = static_cast<short>(s.tool_scale);
    l.Value = g.mask;
    l.Init(Last_Window);
    g.initialised = true;
    y += h + 1;
  }
  Built = true;
  return 1;
}

// Has to agree with the layout: 7 is the 2 * 3 added to the borders there plus the 1 between
// groups. Its example of 3 tools gives 60 + 4 + 4 + 7 = 75 here too.
int Main_Menu_Tool_Height() {
  const Menu_Sizes s = Main_Menu_Sizes();
  int h = 0;
  for (int g = 0; g < Tool_Group_Nb; ++g)
    if (Tool_Group_Nb_Of[g] > 0) h += static_cast<int>(Tool_Group_Nb_Of[g]) * s.small + 2 * s.border + s.space + 7;
  return h;
}

// The width is remembered even when the move is skipped. The height of the drop-down comes from
// the group counts, not from the argument.
void Main_Menu_Tool_Place(Win_Handle window, int bar_width, int height) {
  if (bar_width > 0 && height > 0) Place_W = bar_width;
  if (!Has_Current_Window() || Module_Cur_Category(Current_Module()) == 0xFF) return;
  if (window == nullptr) window = Main_Windows.submenu[2];
  Main_Menu_Move_Dropdown(window, 2, Place_W, Main_Menu_Tool_Height() + 2);
}

void Main_Menu_Tool_Draw() {
  if (!Built) return;
  for (Tool_Group& g : Groups)
    if (g.initialised) {
      // The title lies within the list's rectangle, so it is drawn second to stay visible.
      g.list.Draw();
      g.title.Draw();
    }
}

void Main_Menu_Tool_Hover() {
  if (!Built) return;
  for (Tool_Group& g : Groups)
    if (g.initialised) (void)g.list.Select(0);
}

// Applies each list's changes first and places the tools once at the end, when the orders are
// final. Answers 1 even if no box changed.
int Main_Menu_Tool_Click() {
  if (!Built || Module_Cur_Category(Current_Module()) == 0xFF) return 0;
  bool changed = false;
  for (int gi = 0; gi < Tool_Group_Nb; ++gi) {
    Tool_Group& g = Groups[gi];
    if (!g.initialised) continue;
    const std::int64_t now = g.list.Read();
    // Without this test a reading of -1 would become a mask with every bit set and open the whole
    // group.
    if (now < 0) continue;
    const auto mask = static_cast<std::uint64_t>(now);
    Main_Tool_Select(gi, mask, g.mask, static_cast<int>(Tool_Group_Nb_Of[gi]), Tool_Order);
    changed = changed || mask != g.mask;
    g.mask = mask;
    g.list.Value = mask;
    g.list.Adjust();
  }
  (void)Main_Tool_Place();
  if (changed && Last_Window != nullptr) (void)Win_Invalidate(Last_Window);
  return 1;
}

void Sub_Menu_Tool_Help() { Error_Fct(hwnd, Level_Trace, windows_texts::In_Sub_Menu_Tool_Help); }

// An order of 0 means closed; the open tools hold 1, 2, 3 and so on without gaps, 1 being the one
// opened last. Opening C with A=1 and B=2 gives C=1, A=2, B=3; closing A then gives C=1, B=2. Only
// bits that differ between old and now are acted on, so the caller must store now afterwards or
// the same change is applied again.
void Main_Tool_Select(int group, std::uint64_t now, std::uint64_t old, int count, std::uint16_t* orders) {
  if (group < 0 || group >= Tool_Group_Nb || orders == nullptr || Groups[group].tools == nullptr) return;
  if (count > static_cast<int>(Tool_Group_Nb_Of[group])) count = static_cast<int>(Tool_Group_Nb_Of[group]);
  // Everything ordered after `t` moves up by one (t leaves its place).
  auto close_gap = [orders](int t) {
    // Compares against orders[t] throughout, so the caller may set that to 0 only after this has
    // run.
    for (int o = 0; o < Tool_Nb; ++o)
      if (orders[o] > orders[t]) --orders[o];
  };
  for (int k = 0; k < count && k < Tool_Group_Max; ++k) {
    const int t = Groups[group].tools[k];
    const std::uint64_t bit = 1ull << k;
    Module_Functions* m = Tool_Module(t);
    if ((now & bit) && !(old & bit)) {
      if (orders[t] != 0) {
        close_gap(t);
        orders[t] = 0;
      }
      for (int o = 0; o < Tool_Nb; ++o)
        if (orders[o] != 0) ++orders[o];
      orders[t] = 1;
      if (m && m->Ctrl_Open) (void)m->Ctrl_Open(0);
    } else if (!(now & bit) && (old & bit)) {
      if (orders[t] != 0) {
        close_gap(t);
        orders[t] = 0;
      }
      if (m && m->Ctrl_Close) (void)m->Ctrl_Close();
    }
  }
}

// Opens the first listed tool that matches, ignoring case and one pair of surrounding quotes. If
// it is already checked the mask stays the same, so its order does not change either, yet the
// answer is 1.
int Main_Tool_Parse(int nb_arg, char** args) {
  if (nb_arg < 2 || args == nullptr || args[1] == nullptr) return 0;
  std::string name = args[1];
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  for (int gi = 0; gi < Tool_Group_Nb; ++gi) {
    Tool_Group& g = Groups[gi];
    for (std::uint32_t k = 0; g.names && k < Tool_Group_Nb_Of[gi]; ++k) {
      if (strcasecmp(g.names[k], name.c_str()) != 0) continue;
      const std::uint64_t now = g.mask | (1ull << k);
      Main_Tool_Select(gi, now, g.mask, static_cast<int>(Tool_Group_Nb_Of[gi]), Tool_Order);
      g.mask = now;
      if (g.initialised) {
        g.list.Value = now;
        g.list.Adjust();
      }
      (void)Main_Tool_Place();
      return 1;
    }
  }
  return 0;
}

int Main_Tool_Save(FILE* file) {
  bool any = false;
  for (int t = 0; Tool_Order && t < Tool_Nb; ++t) any = any || Tool_Order[t] != 0;
  if (!any || file == nullptr) return 1;
  std::fputs("; main: tool \"tool_name\"\n", file);
  // Runs from the highest order down, because each line read back puts its tool at 1 and pushes
  // the others up. With A=1 and B=2, B is written first, then A, and reading them restores A=1 and
  // B=2.
  for (int k = Tool_Nb; k >= 1; --k)
    for (int t = 0; t < Tool_Nb; ++t)
      if (Tool_Order[t] == k) std::fprintf(file, "main: tool \"%s\"\n", Tool_Names[t] ? Tool_Names[t] : "");
  std::fputs("\n", file);
  return 1;
}

// Free_Group needs the count to release the names, so the count is zeroed after it. A second call
// finds only NULLs and zeros.
void Main_Tool_Free() {
  for (int g = 0; g < Tool_Group_Nb; ++g) {
    Free_Group(Groups[g], static_cast<int>(Tool_Group_Nb_Of[g]));
    Groups[g].list.List = nullptr;
    Groups[g].list.Active = nullptr;
    Groups[g].list.Item_Colors = nullptr;
    Tool_Group_Nb_Of[g] = 0;
  }
  Free_Table();
  Built = false;
  Last_Window = nullptr;
  Last_W = Last_H = Place_W = 0;
}

const char* const* Main_Tool_Group_Names(int group) {
  return group >= 0 && group < Tool_Group_Nb ? Groups[group].names : nullptr;
}

int Main_Tool_Group_Tool(int group, int entry) {
  if (group < 0 || group >= Tool_Group_Nb || entry < 0 || entry >= static_cast<int>(Tool_Group_Nb_Of[group]) ||
      Groups[group].tools == nullptr)
    return -1;
  return Groups[group].tools[entry];
}

std::uint64_t Main_Tool_Group_Mask(int group) {
  return group >= 0 && group < Tool_Group_Nb ? Groups[group].mask : 0;
}
