/*
 * Sorts the loaded Menu plug-ins into four groups by key and shows each group as a titled frame of
 * buttons. Main_Menu_File_Build runs Collect to fill the lists and then Layout to create the
 * buttons, and sets Built only when both succeed. Draw, Hover and Click do nothing until then. The
 * height is computed from the lists, so Main_Menu_File_Place fits the menu only after a Build. The
 * state is shared at file level and lasts until the next Build or Main_Menu_Free.
 */
#include "host/windows/menu_file.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "core/model/module_tables.h"
#include "host/windows/window_set.h"
#include "host/windows/menu_common.h"
#include "host/plugins/plugin_host.h"
#include "host/windows/windows_texts.h"
#include "platform/window/win_window.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"

namespace {

struct Group_Look {
  const char* title;
  int r, g, b;
};
// Indexed by the same group number as Groups, so the order here must follow the key ranges: entry
// 0 serves keys 100-199.
constexpr Group_Look Looks[Menu_File_Group_Nb] = {
    {windows_texts::File_Open_Files, 170, 130, 130},
    {windows_texts::File_Save_Files, 130, 170, 130},
    {windows_texts::File_Geom, 130, 130, 170},
    {windows_texts::File_Others, 130, 170, 170}};

constexpr std::uint32_t Button_Inactive = 0x23;

// list, index and buttons run in parallel: buttons[l] belongs to list[l]. Whatever reorders one
// must reorder the others.
struct File_Group {
  std::vector<Module_Functions*> list;
  std::vector<int> index;  // the plug-in's index in the Menu category
  Boxs frame;
  std::unique_ptr<Buttons[]> buttons;
  int count = 0;  // entries with buttons (list.size() once built)
};

File_Group Groups[Menu_File_Group_Nb];
bool Built = false;
Win_Handle Last_Window = nullptr;
int Last_W = 0, Last_H = 0;
int Place_W = 0;

// Window and size are remembered separately, and a size counts only when both parts are positive.
// After 200 by 400, a call with 300 by 0 still yields 200 by 400.
void Remember(Win_Handle* window, int* width, int* height) {
  if (*window != nullptr) Last_Window = *window;
  if (*width > 0 && *height > 0) {
    Last_W = *width;
    Last_H = *height;
  }
  *window = Last_Window;
  *width = Last_W;
  *height = Last_H;
}

// The plug-in reports its state through Ctrl_Create called with null and zeros. State 0 makes the
// button inactive; a plug-in without the function counts as 1, thus active.
std::uint32_t Entry_Flags(Module_Functions* module, int* state) {
  int s = module->Ctrl_Create ? module->Ctrl_Create(nullptr, 0, 0) : 1;
  if (state) *state = s;
  return s == 0 ? Button_Inactive : 0;
}

void Set_Fonts(Tools& w, const Menu_Sizes& s, int scale) {
  w.Border = static_cast<short>(s.border);
  w.Font_Name = s.tool_font;
  w.Font_Weight = s.tool_weight;
  w.Font_Size = static_cast<short>(scale);
}

// Refills the group lists from the Menu plug-ins. 0 after a memory error.
int Collect() {
  for (File_Group& g : Groups) {
    g.list.clear();
    g.index.clear();
    g.buttons.reset();
    g.count = 0;
  }
  // Names the list being grown, so that the handler below can report which one ran out of memory.
  const char* var = "list_pt[ID]";
  try {
    for (int j = 0; j < Module_Vorlan_Nb[Category_Menu]; ++j) {
      Module_Functions* module = Module_Vorlan_Pt[Category_Menu][j];
      if (module == nullptr || module->Sort == nullptr) continue;
      const char* key = module->Sort();
      int g = Main_Menu_File_Group(key);
      if (g < 0) {
        // A key outside the four groups would index past them: not listed.
        Error_Fct(hwnd, Level_Warning, windows_texts::Menu_Module_Sort_Key_Is_Not,
                  Main_Module_Name(module), key ? key : "");
        continue;
      }
      var = "list_pt[ID]";
      Groups[g].list.push_back(module);
      var = "list_j[ID]";
      Groups[g].index.push_back(j);
    }
  } catch (const std::bad_alloc&) {
    Error_Fct(hwnd, Level_Error, windows_texts::Line_Of_Memory_Error_In_Realloc, __LINE__, "menu_1",
              var, static_cast<int>(Module_Vorlan_Nb[Category_Menu]), 8);
    return 0;
  }
  // Both vectors are swapped together, which keeps each plug-in next to its index in the category.
  for (File_Group& g : Groups)
    Main_Menu_Sort(
        static_cast<int>(g.list.size()), [&](int i) { return Main_Module_Key(g.list[i]); },
        [&](int i, int j) {
          std::swap(g.list[i], g.list[j]);
          std::swap(g.index[i], g.index[j]);
        });
  return 1;
}

int Layout(Win_Handle window, int width) {
  const Menu_Sizes s = Main_Menu_Sizes();
  int y = 1;
  // Y grows upwards here, so the last group is placed first, at the bottom, and group 0 ends on
  // top.
  for (int gi = Menu_File_Group_Nb - 1; gi >= 0; --gi) {
    File_Group& g = Groups[gi];
    const int count = static_cast<int>(g.list.size());
    Boxs& f = g.frame;
    f.Flags = 0x40002;
    f.Name = Looks[gi].title;
    f.X = 1;
    f.W = static_cast<short>(width - 3);
    if (count == 0) {
      f.Y = 1;
      f.H = 0;
      continue;
    }
    f.Y = static_cast<short>(y);
    // With space 4, big 24 and three entries the frame is 16 + 72 = 88 high, and the next one
    // starts 89 further up.
    f.H = static_cast<short>(4 * s.space + count * s.big);
    Set_Fonts(f, s, s.tool_scale - 3);
    f.Color = Colors(Looks[gi].r, Looks[gi].g, Looks[gi].b);
    f.Init(window);
    y += f.H + 1;
    g.buttons.reset(new (std::nothrow) Buttons[count]);
    if (!g.buttons) {
      Error_Fct(hwnd, Level_Error, windows_texts::Line_Of_Memory_Error_In_New, __LINE__, "menu_1");
      return 0;
    }
    for (int l = 0; l < count; ++l) {
      Buttons& b = g.buttons[l];
      int state = 1;
      b.Flags = Entry_Flags(g.list[l], &state);
      // State 2 keeps the button active but tints it red.
      if (state == 2) b.Color = Colors(200, 100, 100);
      b.X = static_cast<short>(f.X + 2 * s.space);
      // Entry 0 gets the greatest Y and so the top row. The double negation adds 1.5 times the
      // space, truncated: space 3 adds 4, space 4 adds 6.
      b.Y = static_cast<short>(f.Y + (count - l - 1) * s.big - static_cast<int>(-1.5 * s.space));
      b.W = static_cast<short>(f.W - 4 * s.space);
      b.H = static_cast<short>(s.big);
      Set_Fonts(b, s, s.tool_scale);
      b.Name = Main_Module_Name(g.list[l]);
      b.Init(window);
    }
    // Set only once the group's buttons are all initialised; a group whose allocation failed keeps
    // 0 and is skipped elsewhere.
    g.count = count;
  }
  return 1;
}

}  // namespace

// Reads the leading decimal number and ignores what follows: "250,x" gives 250, and 250 / 100 - 1
// is group 1. No digits, or a number too large for long, gives -1.
int Main_Menu_File_Group(const char* key) {
  if (key == nullptr) return -1;
  errno = 0;
  char* end = nullptr;
  long k = std::strtol(key, &end, 10);
  if (end == key || errno != 0 || k < 100 || k > 499) return -1;
  return static_cast<int>(k / 100 - 1);
}

int Main_Menu_File_Build(Win_Handle window, int width, int height) {
  if (height <= 0 && Last_H <= 0) return 0;
  Remember(&window, &width, &height);
  if (window == nullptr) return 0;
  // Cleared before the old buttons go, so a Build that fails part-way leaves a menu that neither
  // draws nor reacts.
  Built = false;
  if (!Collect()) return 0;
  if (!Layout(window, width)) return 0;
  Built = true;
  return 1;
}

// Repeats the sum that Layout makes, frame height plus 1 for each group with entries. Change the
// two together, or the window no longer fits its frames.
int Main_Menu_File_Height() {
  const Menu_Sizes s = Main_Menu_Sizes();
  int h = 0;
  for (const File_Group& g : Groups)
    if (!g.list.empty()) h += 4 * s.space + static_cast<int>(g.list.size()) * s.big + 1;
  return h;
}

void Main_Menu_File_Place(Win_Handle window, int bar_width, int height) {
  // The height passed in only tells whether the width is real; the window's height comes from the
  // group lists.
  if (bar_width > 0 && height > 0) Place_W = bar_width;
  if (window == nullptr) window = Main_Windows.submenu[0];
  Main_Menu_Move_Dropdown(window, 0, Place_W, Main_Menu_File_Height() + 2);
}

void Main_Menu_File_Draw() {
  if (!Built) return;
  for (File_Group& g : Groups) {
    if (g.count == 0 || !g.buttons) continue;
    g.frame.Draw();
    for (int l = 0; l < g.count; ++l) {
      // The state is asked again at each draw, so a button turns active or inactive without a
      // rebuild.
      g.buttons[l].Flags = Entry_Flags(g.list[l], nullptr);
      g.buttons[l].Draw();
    }
  }
}

void Main_Menu_File_Hover() {
  if (!Built) return;
  for (File_Group& g : Groups)
    for (int l = 0; g.buttons && l < g.count; ++l) (void)g.buttons[l].Select(0);
}

int Main_Menu_File_Click() {
  if (!Built) return 0;
  for (File_Group& g : Groups)
    for (int l = 0; g.buttons && l < g.count; ++l) {
      Buttons& b = g.buttons[l];
      // The first button hit ends the search. It is shown pressed while Ctrl_Open runs and
      // released afterwards.
      if (!b.Select(2)) continue;
      b.Value = 1;
      b.Adjust();
      Module_Functions* module = g.list[l];
      // A plug-in without Ctrl_Open gives 1, the same result as a click that hits nothing.
      int result = module->Ctrl_Open ? module->Ctrl_Open(0) : 1;
      b.Value = 0;
      b.Adjust();
      return result;
    }
  return 1;
}

void Sub_Menu_File_Help() { Error_Fct(hwnd, Level_Trace, windows_texts::In_Sub_Menu_File_Help); }

void Main_Menu_Free() {
  for (File_Group& g : Groups) {
    g.buttons.reset();
    g.list = {};
    g.index = {};
    g.count = 0;
  }
  Built = false;
  // The remembered window and sizes go too, so the next Build needs real ones again.
  Last_Window = nullptr;
  Last_W = Last_H = Place_W = 0;
}

// A group number out of range counts as empty; the entry and title lookups below rely on this for
// their bounds.
int Main_Menu_File_Count(int group) {
  return group >= 0 && group < Menu_File_Group_Nb ? static_cast<int>(Groups[group].list.size()) : 0;
}

Module_Functions* Main_Menu_File_Entry(int group, int entry) {
  if (entry < 0 || entry >= Main_Menu_File_Count(group)) return nullptr;
  return Groups[group].list[entry];
}

const char* Main_Menu_File_Title(int group) {
  return Main_Menu_File_Count(group) > 0 ? Looks[group].title : nullptr;
}

Buttons* Main_Menu_File_Button(int group, int entry) {
  // Checked against count and not the list size, since only count entries have buttons.
  if (!Built || entry < 0 || group < 0 || group >= Menu_File_Group_Nb || entry >= Groups[group].count) return nullptr;
  return &Groups[group].buttons[entry];
}
