/*
 * Builds the drop-down of modes and classes, switches windows from one module to another, and
 * reads and writes the script line that does the same. Collect gathers the plug-ins into titled
 * groups and Layout gives them frames and buttons. A menu click and the script command both set
 * Vorlan_Module_Cur, close the module left behind and go through Sub_Menu_Mode_Click, which stores
 * the module word in the windows and opens the plug-in. That word packs a category, an index into
 * the loaded plug-ins and an id. Groups is shared by all of this, and its titles outlive a
 * rebuild.
 */
#include "host/windows/menu_modes.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "core/model/broadcast.h"
#include "core/model/model_variables.h"
#include "core/view/vorlan_window.h"
#include "core/model/module_tables.h"
#include "core/services/help_pages.h"
#include "core/services/name_templates.h"
#include "core/services/script_checks.h"
#include "core/services/script_engine.h"
#include "host/windows/window_set.h"
#include "host/windows/menu_common.h"
#include "host/plugins/plugin_host.h"
#include "host/windows/window_placement.h"
#include "host/windows/windows_texts.h"
#include "platform/window/win_window.h"
#include "plugin_api/names/system_viewport_names.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"

// Module and window of the latest switch. Prev has to be saved before Vorlan_Module_Cur is
// overwritten, because closing the old module needs its word.
std::uint32_t Vorlan_Module_Prev = Module_Cur_None;
Vorlan_Window* Vorlan_Module_Wind = nullptr;

namespace {

constexpr const char* const* Start_Titles = windows_texts::Mode_Group_Titles;
// Start_Titles_Once indexes the table up to Mode_Group_Nb, so a table of another length must not
// compile.
static_assert(sizeof windows_texts::Mode_Group_Titles / sizeof *windows_texts::Mode_Group_Titles == Mode_Group_Nb);

// list, ids, captions and buttons run in parallel. title decides which plug-ins belong to the
// group and survives a rebuild; the other members are refilled by Collect and Layout.
struct Mode_Group {
  char title[Mode_Title_Max + 1] = {};
  char frame_title[Mode_Title_Max + 1] = {};  // the group name of its first entry
  std::vector<Module_Functions*> list;
  // 0 for a mode; for a class, 1 for its first level in the tree, 2 for its second, and so on.
  std::vector<int> ids;
  std::vector<std::string> captions;
  Boxs frame;
  std::unique_ptr<Buttons[]> buttons;
  int count = 0;  // entries with buttons
};

Mode_Group Groups[Mode_Group_Nb];
bool Titles_Set = false;
bool Built = false;
Win_Handle Last_Window = nullptr;
int Last_W = 0, Last_H = 0, Place_W = 0;

// Runs once, so that titles claimed later by Sort keys are not overwritten. Main_Mode_Titles_Reset
// clears the flag to run it again.
void Start_Titles_Once() {
  if (Titles_Set) return;
  for (int i = 0; i < Mode_Group_Nb; ++i)
    std::snprintf(Groups[i].title, sizeof Groups[i].title, "%s", Start_Titles[i]);
  Titles_Set = true;
}

// The group of a plug-in whose Sort key names none. A user category shares the slot of its
// built-in counterpart, and slot 7 takes whatever is left.
int Default_Slot(int category) {
  switch (category) {
    case Category_Class_1D: case Category_User_Class_1D: return 1;
    case Category_Mode_2D: case Category_User_Mode_2D: return 2;
    case Category_Class_2D: case Category_User_Class_2D: return 3;
    case Category_Mode_Geom: case Category_User_Mode_Geom: return 4;
    case Category_Mode_VR: case Category_User_Mode_VR: return 5;
    case Category_Class_3D: case Category_User_Class_3D: return 6;
    default: return 7;
  }
}

bool User_Category(int category) {
  switch (category) {
    case Category_User_Mode_2D: case Category_User_Mode_Geom: case Category_User_Mode_VR:
    case Category_User_Class_1D: case Category_User_Class_2D: case Category_User_Class_3D: return true;
    default: return false;
  }
}

Colors Frame_Color(int category) {
  switch (category) {
    case Category_Mode_2D: case Category_User_Mode_2D: return Colors(170, 120, 120);
    case Category_Mode_Geom: case Category_User_Mode_Geom: return Colors(120, 120, 170);
    case Category_Mode_VR: case Category_User_Mode_VR: return Colors(120, 170, 120);
    // The class categories all share this colour.
    default: return Colors(120, 170, 170);
  }
}

// Category and index of a loaded plug-in; false when it is not loaded.
bool Locate(const Module_Functions* module, int* category, int* index) {
  // Searches every table for the pointer. The outputs stay untouched when nothing matches, so
  // callers preset them.
  for (int c = 0; c < Module_Category_Nb; ++c)
    for (int i = 0; Module_Vorlan_Pt[c] && i < Module_Vorlan_Nb[c]; ++i)
      if (Module_Vorlan_Pt[c][i] == module) {
        *category = c;
        *index = i;
        return true;
      }
  return false;
}

// The plug-in whose Ctrl_Register entry point is `entry`.
Module_Functions* By_Ctrl_Register(const void* entry) {
  if (entry == nullptr) return nullptr;
  for (int c = 0; c < Module_Category_Nb; ++c)
    for (int i = 0; Module_Vorlan_Pt[c] && i < Module_Vorlan_Nb[c]; ++i) {
      Module_Functions* m = Module_Vorlan_Pt[c][i];
      // The class tables hold the entry point as a plain pointer, so the function pointer is
      // converted before comparing.
      if (m && reinterpret_cast<const void*>(m->Ctrl_Register) == entry) return m;
    }
  return nullptr;
}

// The group title a Sort key carries (text before its first comma), cut to
// the title size. False when the key carries none.
bool Title_Of_Key(const Module_Functions* module, char* out, std::size_t size) {
  const char* key = module && module->Sort ? module->Sort() : nullptr;
  const char* comma = key ? std::strchr(key, ',') : nullptr;
  if (comma == nullptr) return false;
  // A key "Extra,120" gives the title "Extra". A longer title is cut to fit, here and in the
  // stored titles alike, so the two still compare equal.
  std::snprintf(out, size, "%.*s", static_cast<int>(comma - key), key);
  return true;
}

// The variable itself holds a pointer; this returns what it points to, or null when the variable
// is not registered.
void* Pointer_Var(const char* name) {
  auto** slot = static_cast<void**>(Model_Variable_Address(name));
  return slot ? *slot : nullptr;
}

// Adds to both lists, which must keep the same length.
void Append(int slot, Module_Functions* module, int id) {
  Groups[slot].list.push_back(module);
  Groups[slot].ids.push_back(id);
}

// The class levels of one tree ('1', '2' or '3').
void Tree_Levels(char dim) {
  char name[48];
  std::snprintf(name, sizeof name, "$DB_%cD_TREE_PT", dim);
  auto* const* tree = static_cast<void* const*>(Pointer_Var(name));
  std::snprintf(name, sizeof name, "$DB_%cD_TREE_NB", dim);
  const long long levels = Main_Var_Integer(name, 0);
  std::snprintf(name, sizeof name, "$DB_%cD_CLASS_NB", dim);
  const long long classes = Main_Var_Integer(name, 0);
  std::snprintf(name, sizeof name, "$DB_%cD_CLASS_INSERT", dim);
  auto* const* inserts = static_cast<void* const*>(Pointer_Var(name));
  std::snprintf(name, sizeof name, "$DB_%cD_CLASS_CTRL_REGISTER", dim);
  auto* const* ctrls = static_cast<void* const*>(Pointer_Var(name));
  // Without all three tables a level cannot be traced to a plug-in, so this tree adds nothing.
  if (tree == nullptr || inserts == nullptr || ctrls == nullptr) return;
  for (long long m = 0; m < levels && m < 0x10000; ++m) {
    Module_Functions* found = nullptr;
    // A level is traced in two steps: its pointer is matched to a class's insert function, then
    // the control function at the same index identifies the plug-in.
    for (long long k = 0; k < classes && found == nullptr; ++k)
      if (inserts[k] == tree[m] && ctrls[k] != nullptr) found = By_Ctrl_Register(ctrls[k]);
    if (found == nullptr) continue;
    // Counts the earlier levels of the same class: a tree of A, B, A gets the ids 1, 1, 2.
    int id = 1;
    for (long long e = 0; e < m; ++e)
      if (tree[e] == tree[m]) ++id;
    Append(Main_Module_Group(found), found, id);
  }
}

// Empties the groups but not their titles, appends the class levels and then the modes, and sorts
// each group by key. Returns 0 after a memory error.
int Collect() {
  for (Mode_Group& g : Groups) {
    g.list.clear();
    g.ids.clear();
    g.captions.clear();
    g.buttons.reset();
    g.count = 0;
  }
  try {
    for (char dim : {'1', '2', '3'}) Tree_Levels(dim);
    // Relies on the order of the category enum: a category added between these two is listed as
    // well.
    for (int c = Category_Mode_2D; c <= Category_User_Mode_VR; ++c)
      for (int i = 0; Module_Vorlan_Pt[c] && i < Module_Vorlan_Nb[c]; ++i) {
        Module_Functions* m = Module_Vorlan_Pt[c][i];
        // A plug-in without Ctrl_Register cannot be switched to, so it gets no entry.
        if (m && m->Ctrl_Register) Append(Main_Module_Group(m), m, 0);
      }
  } catch (const std::bad_alloc&) {
    Error_Fct(hwnd, Level_Error, windows_texts::Line_Of_Memory_Error_In_Realloc, __LINE__, "menu_4",
              "list_pt[grp]", 0, 8);
    return 0;
  }
  for (Mode_Group& g : Groups)
    Main_Menu_Sort(
        static_cast<int>(g.list.size()), [&](int i) { return Main_Module_Key(g.list[i]); },
        [&](int i, int j) {
          // The ids move along with the plug-ins, or a class button would open the wrong level.
          std::swap(g.list[i], g.list[j]);
          std::swap(g.ids[i], g.ids[j]);
        });
  return 1;
}

int Layout(Win_Handle window, int width) {
  const Menu_Sizes s = Main_Menu_Sizes();
  int y = 1;
  // As in the File menu, the last group is laid out first and ends lowest, with group 0 on top.
  for (int gi = Mode_Group_Nb - 1; gi >= 0; --gi) {
    Mode_Group& g = Groups[gi];
    const int count = static_cast<int>(g.list.size());
    Boxs& f = g.frame;
    if (count == 0) {
      f.Y = 1;
      f.H = 0;
      continue;
    }
    // The first entry after sorting decides the frame's title and colour for the whole group.
    int category = 0, index = 0;
    (void)Locate(g.list[0], &category, &index);
    f.Flags = 0x40002;
    // Copied at once, because the returned title may sit in a static buffer that the next call
    // overwrites.
    std::snprintf(g.frame_title, sizeof g.frame_title, "%s", Main_Module_Group_Name(g.list[0]));
    f.Name = g.frame_title;
    f.X = 1;
    f.Y = static_cast<short>(y);
    f.W = static_cast<short>(width - 3);
    f.H = static_cast<short>(4 * s.space + count * s.big);
    f.Border = static_cast<short>(s.border);
    f.Font_Name = s.tool_font;
    f.Font_Weight = s.tool_weight;
    f.Font_Size = static_cast<short>(s.tool_scale - 3);
    f.Color = Frame_Color(category);
    f.Init(window);
    y += f.H + 1;
    try {
      // Sized before any button takes a pointer to its caption; growing the vector later could
      // move the strings.
      g.captions.resize(count);
    } catch (const std::bad_alloc&) {
      Error_Fct(hwnd, Level_Error, windows_texts::Line_Of_Memory_Error_In_New, __LINE__, "menu_4");
      return 0;
    }
    g.buttons.reset(new (std::nothrow) Buttons[count]);
    if (!g.buttons) {
      Error_Fct(hwnd, Level_Error, windows_texts::Line_Of_Memory_Error_In_New, __LINE__, "menu_4");
      return 0;
    }
    for (int z = 0; z < count; ++z) {
      Buttons& b = g.buttons[z];
      const char* name = Main_Module_Name(g.list[z]);
      // A mode shows its bare name, while a class adds its id, so its second level reads as the
      // name followed by 2.
      if (g.ids[z] == 0) {
        g.captions[z] = name;
      } else {
        char caption[160];
        std::snprintf(caption, sizeof caption, "%s %d", name, g.ids[z]);
        g.captions[z] = caption;
      }
      int c = 0, i = 0;
      (void)Locate(g.list[z], &c, &i);
      if (User_Category(c)) b.Color = Colors(130, 180, 180);
      b.X = static_cast<short>(f.X + 2 * s.space);
      // Entry 0 takes the highest row. The last term adds 1.5 times the space, truncated to a
      // whole number.
      b.Y = static_cast<short>(f.Y + (count - z - 1) * s.big - static_cast<int>(-1.5 * s.space));
      b.W = static_cast<short>(f.W - 4 * s.space);
      b.H = static_cast<short>(s.big);
      b.Border = static_cast<short>(s.border);
      b.Font_Name = s.tool_font;
      b.Font_Weight = s.tool_weight;
      b.Font_Size = static_cast<short>(s.tool_scale);
      b.Name = g.captions[z].c_str();
      b.Init(window);
    }
    // Set last, so that loops over count never reach a button that has not been initialised.
    g.count = count;
  }
  return 1;
}

Vorlan_Window* Current_Window() { return Window_List_Current(); }

void Undefined_Warning(const Module_Functions* module) {
  Error_Fct(hwnd, Level_Warning, windows_texts::Module_Mode_Is_Undefined_In_Fct,
            Main_Module_Name(module));
}

// Strips one pair of quotes and only when both ends have one; a lone quote character is left as it
// is.
std::string Unquoted(const char* text) {
  std::string s = text ? text : "";
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

}  // namespace

// Unpacks the word and looks the plug-in up. A category or index outside the loaded tables gives
// null, so callers must test the result.
Module_Functions* Main_Module_Of(std::uint32_t word) {
  const unsigned c = Module_Cur_Category(word), i = Module_Cur_Index(word);
  if (c >= static_cast<unsigned>(Module_Category_Nb) || Module_Vorlan_Pt[c] == nullptr || i >= Module_Vorlan_Nb[c])
    return nullptr;
  return Module_Vorlan_Pt[c][i];
}

// Takes the group whose title equals the one in the Sort key, ignoring case. If none does, the
// first group with an empty title is given this one and keeps it, so asking can change Groups.
// With no title in the key, or no free group, the category decides.
int Main_Module_Group(const Module_Functions* module) {
  Start_Titles_Once();
  char title[Mode_Title_Max + 1];
  if (Title_Of_Key(module, title, sizeof title)) {
    for (int i = 0; i < Mode_Group_Nb; ++i)
      if (Groups[i].title[0] != '\0' && strcasecmp(Groups[i].title, title) == 0) return i;
    for (int i = 0; i < Mode_Group_Nb; ++i)
      if (Groups[i].title[0] == '\0') {
        std::snprintf(Groups[i].title, sizeof Groups[i].title, "%s", title);
        return i;
      }
  }
  int category = 0, index = 0;
  // A plug-in that is not loaded has no category and falls into group 7.
  return Locate(module, &category, &index) ? Default_Slot(category) : 7;
}

// The result may point to a static buffer, valid until the next call.
const char* Main_Module_Group_Name(const Module_Functions* module) {
  Start_Titles_Once();
  // The title the module's group holds: its own from the Sort key, or the
  // default of its category (none for other categories).
  static char title[Mode_Title_Max + 1];
  if (Title_Of_Key(module, title, sizeof title)) return title;
  int category = 0, index = 0;
  if (!Locate(module, &category, &index)) return "";
  const int slot = Default_Slot(category);
  return slot == 7 ? "" : Start_Titles[slot];
}

// The lists are refilled even without a window or size, so script commands can use it before the
// menu is shown. The result is 1 only for a positive height: a successful Build(nullptr, 0, 0)
// still returns 0.
int Main_Menu_Mode_Build(Win_Handle window, int width, int height) {
  if (window != nullptr) Last_Window = window;
  if (width > 0 && height > 0) {
    Last_W = width;
    Last_H = height;
  }
  Start_Titles_Once();
  Built = false;
  if (!Collect()) return 0;
  // The buttons always follow the lists, so a rebuild without a size lays
  // them out with the size remembered.
  if (Last_Window != nullptr && Last_H > 0) {
    if (!Layout(Last_Window, Last_W)) return 0;
    Built = true;
  }
  return height > 0 ? 1 : 0;
}

// Must match the heights Layout gives: space 4, big 24 and two entries make 16 + 48 + 1 = 65 for a
// group.
int Main_Menu_Mode_Height() {
  const Menu_Sizes s = Main_Menu_Sizes();
  int h = 0;
  for (const Mode_Group& g : Groups)
    if (!g.list.empty()) h += 4 * s.space + static_cast<int>(g.list.size()) * s.big + 1;
  return h;
}

void Main_Menu_Mode_Place(Win_Handle window, int bar_width, int height) {
  // The width is kept for later calls without one; the window's height comes from the lists.
  if (bar_width > 0 && height > 0) Place_W = bar_width;
  if (window == nullptr) window = Main_Windows.submenu[3];
  Main_Menu_Move_Dropdown(window, 3, Place_W, Main_Menu_Mode_Height() + 1);
}

void Main_Menu_Mode_Draw() {
  if (!Built) return;
  for (Mode_Group& g : Groups) {
    if (g.count == 0) continue;
    g.frame.Draw();
    for (int z = 0; z < g.count; ++z) g.buttons[z].Draw();
  }
}

void Main_Menu_Mode_Hover() {
  if (!Built) return;
  for (Mode_Group& g : Groups)
    for (int z = 0; z < g.count; ++z) (void)g.buttons[z].Select(0);
}

// Releases all buttons, then switches to the module of each button hit, without stopping at the
// first. The last one hit stays pressed to mark the choice.
int Main_Menu_Mode_Click() {
  if (!Built) return 0;
  Vorlan_Window* cur = Current_Window();
  for (Mode_Group& g : Groups)
    for (int z = 0; z < g.count; ++z) {
      g.buttons[z].Value = 0;
      g.buttons[z].Adjust();
    }
  Buttons* last = nullptr;
  for (Mode_Group& g : Groups)
    for (int z = 0; z < g.count; ++z) {
      if (!g.buttons[z].Select(2)) continue;
      int category = 0, index = 0;
      if (!Locate(g.list[z], &category, &index)) continue;
      const int d = g.ids[z];
      Vorlan_Module_Wind = cur;
      Vorlan_Module_Prev = Vorlan_Module_Cur;
      // The ids count from 1 but the word stores them from 0: id 2 becomes 1, and a mode's 0 stays
      // 0.
      Vorlan_Module_Cur = Module_Cur_Make(category, index, d > 0 ? d - 1 : 0);
      // The old module is closed before the new one opens. This also happens when the same entry
      // is chosen again, unlike in Main_Module_Parse.
      Main_Module_Close(Vorlan_Module_Prev);
      (void)Sub_Menu_Mode_Click(Vorlan_Module_Wind, Vorlan_Module_Cur);
      (void)Fct_Update(UPDATE_MENU_TOOLS, nullptr, nullptr, nullptr);
      last = &g.buttons[z];
    }
  if (last != nullptr) {
    last->Value = 1;
    last->Adjust();
  }
  (void)Main_Tool_Place();
  return 1;
}

void Sub_Menu_Mode_Help() {
  Error_Fct(hwnd, Level_Trace, windows_texts::In_Sub_Menu_Mode_Help);
  (void)Fct_Help("main_modes", nullptr);
}

// Drops the lists and buttons but keeps the titles and the remembered window and size, so a later
// Build without arguments can lay the menu out again.
void Main_Menu_Mode_Reset() {
  if (Vorlan_Module_Prev != Module_Cur_None) {
    Main_Module_Close(Vorlan_Module_Prev);
    Vorlan_Module_Prev = Module_Cur_None;
  }
  for (Mode_Group& g : Groups) {
    g.buttons.reset();
    g.list = {};
    g.ids = {};
    g.captions = {};
    g.count = 0;
  }
  Built = false;
}

// Hides the module before closing it. Either function may be missing, and a word that names no
// loaded plug-in has no effect.
void Main_Module_Close(std::uint32_t word) {
  Module_Functions* m = Main_Module_Of(word);
  if (m == nullptr) return;
  if (m->Ctrl_Hide) (void)m->Ctrl_Hide();
  if (m->Ctrl_Close) (void)m->Ctrl_Close();
}

// Stores the module in the windows, registers its controls and, for the current window, opens and
// shows it. A null window means the current one and a word of 0 means Vorlan_Module_Cur. Callers
// set Vorlan_Module_Cur beforehand, since the first loop gives it to every listed window.
int Sub_Menu_Mode_Click(Vorlan_Window* window, std::uint32_t word) {
  Vorlan_Window* cur = Current_Window();
  for (int i = 0; i < Window_List_Count(); ++i)
    if (Vorlan_Window* w = Window_List_Get(i)) w->Module_Set(Vorlan_Module_Cur);
  if (window == nullptr) window = cur;
  if (word == 0) word = Vorlan_Module_Cur;
  // Comes after the loop, which would otherwise overwrite the target's own word.
  if (window != nullptr) window->Module_Set(word);
  Module_Functions* m = Main_Module_Of(word);
  if (m == nullptr) return 0;
  if (m->Ctrl_Register == nullptr) {
    Undefined_Warning(m);
    return 0;
  }
  int record[256] = {};
  (void)m->Ctrl_Register(record);
  // Only the current window gets the module's controls; another window just carries the word.
  if (window != cur) return 1;
  // Ctrl_Open runs only when Ctrl_Query exists and returns 0, whereas Ctrl_Show follows in either
  // case.
  if (m->Ctrl_Query && m->Ctrl_Query() == 0 && m->Ctrl_Open) (void)m->Ctrl_Open(static_cast<int>(Module_Cur_Id(word)));
  if (m->Ctrl_Show) (void)m->Ctrl_Show();
  (void)Fct_Update(UPDATE_MENU_TOOLS, nullptr, nullptr, nullptr);
  (void)Main_Tool_Place();
  (void)Fct_Redraw(REDRAW_ALL, nullptr, nullptr, nullptr);
  return 1;
}

// Accepts the word module, a name and an optional id, with a window template allowed in front. A
// wrong argument count or a missing name returns 0; an unknown or unusable module only logs a
// message and returns 1.
int Main_Module_Parse(int nb_arg, char** args) {
  if (!Script_Arg_Check_Range(windows_texts::Main_Mode_Usage, nb_arg, 2, 4)) return 0;
  (void)Main_Menu_Mode_Build(nullptr, 0, 0);
  Vorlan_Window* windows[100];
  int nb_windows = 0, a = 0;
  // A first word starting with "modu", in either case, means the current window. Anything else is
  // a template matching up to 100 windows, which moves the remaining arguments by one.
  if (strncasecmp(args[0], "modu", 4) != 0) {
    nb_windows = Fct_Match_Template_Window(args[0], 100, windows);
    a = 1;
  } else {
    windows[0] = Current_Window();
    nb_windows = windows[0] != nullptr ? 1 : 0;
  }
  // args[a] is the word module; the name and the optional id follow it.
  if (a + 1 >= nb_arg) return 0;
  const std::string name = Unquoted(args[a + 1]);
  int id = 0;
  if (a + 2 < nb_arg) {
    // Scripts count ids from 1: "3" is stored as 2 and "300" is limited to 255. Zero or text that
    // is no number gives 0.
    long v = std::strtol(args[a + 2], nullptr, 10) - 1;
    id = v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v);  // the id is one byte of the word
  }
  Module_Functions* found = nullptr;
  int category = 0, index = 0;
  // Names are tried in every category, ignoring case, before any Sort key is looked at, so a name
  // wins over an equal key.
  for (int c = 0; c < Module_Category_Nb && !found; ++c)
    for (int i = 0; Module_Vorlan_Pt[c] && i < Module_Vorlan_Nb[c] && !found; ++i) {
      Module_Functions* m = Module_Vorlan_Pt[c][i];
      if (m && m->Register && m->Register(0) && strcasecmp(m->Register(0), name.c_str()) == 0) {
        found = m;
        category = c;
        index = i;
      }
    }
  // Second try, by Sort key, which has to match exactly.
  for (int c = 0; c < Module_Category_Nb && !found; ++c)
    for (int i = 0; Module_Vorlan_Pt[c] && i < Module_Vorlan_Nb[c] && !found; ++i) {
      Module_Functions* m = Module_Vorlan_Pt[c][i];
      if (m && m->Sort && m->Sort() && std::strcmp(m->Sort(), name.c_str()) == 0) {
        found = m;
        category = c;
        index = i;
      }
    }
  if (found == nullptr) {
    Error_Fct(hwnd, Level_Warning, windows_texts::Unable_To_Find_Module, name.c_str());
    return 1;
  }
  if (found->Ctrl_Register == nullptr) {
    Undefined_Warning(found);
    return 1;
  }
  // A saved set's script restores the state a headset mode worked on, not
  // its session: opening the mode would start one on whatever headset is
  // there when the set is read.
  if (Script_State_Only() && (category == Category_Mode_VR || category == Category_User_Mode_VR)) {
    Error_Fct(hwnd, Level_Trace, windows_texts::Headset_Mode_Left_Out, name.c_str());
    return 1;
  }
  const std::uint32_t word = Module_Cur_Make(category, index, id);
  Vorlan_Window* cur = Current_Window();
  for (int w = 0; w < nb_windows; ++w) {
    // Only a switch of the current window changes the shared module state and closes the old
    // module.
    if (windows[w] == cur && cur != nullptr) {
      Vorlan_Module_Wind = cur;
      // Read before Sub_Menu_Mode_Click, which replaces the word in the windows.
      Vorlan_Module_Prev = cur->Module_Get();
      Vorlan_Module_Cur = word;
      // Asking for the module already in place leaves it open.
      if (Vorlan_Module_Prev != word) Main_Module_Close(Vorlan_Module_Prev);
    }
    (void)Sub_Menu_Mode_Click(windows[w], word);
  }
  (void)Fct_Update(UPDATE_LAYOUT | UPDATE_REFRESH | UPDATE_WINDOW_CUR | UPDATE_CONTENT | UPDATE_FLOATING, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(REDRAW_ALL, nullptr, nullptr, nullptr);
  return 1;
}

// Writes one line per window in the form Main_Module_Parse reads. Returns 0 only when the window
// variable is not registered; a null file or nothing to save gives 1.
int Main_Module_Save(FILE* file) {
  if (Model_Variable_Address(var_names::WINDOW_PT) == nullptr) return 0;
  const int n = Window_List_Count();
  bool any = false;
  // This first pass looks for at least one window with a named module, so the heading is not
  // written on its own.
  for (int w = 0; w < n && !any; ++w) {
    Vorlan_Window* window = Window_List_Get(w);
    Module_Functions* m = window ? Main_Module_Of(window->Module_Get()) : nullptr;
    any = m != nullptr && m->Register != nullptr;
  }
  if (!any || file == nullptr) return 1;
  std::fputs("; main: t_window module \"module_name\" [module_id]\n", file);
  for (int w = 0; w < n; ++w) {
    Vorlan_Window* window = Window_List_Get(w);
    if (window == nullptr) continue;
    const std::uint32_t word = window->Module_Get();
    Module_Functions* m = Main_Module_Of(word);
    if (m == nullptr || m->Register == nullptr) continue;
    const unsigned id = Module_Cur_Id(word);
    // The stored id counts from 0 and the script's from 1: 0 is left out and 1 is written as 2,
    // which Main_Module_Parse turns back into 1.
    if (id == 0)
      std::fprintf(file, "main: %d module \"%s\"\n", w + 1, Main_Module_Name(m));
    else
      std::fprintf(file, "main: %d module \"%s\" %u\n", w + 1, Main_Module_Name(m), id + 1);
  }
  std::fputs("\n", file);
  return 1;
}

// Gives the title as it stands now, including one claimed by a Sort key.
const char* Main_Mode_Group_Title(int slot) {
  Start_Titles_Once();
  return slot >= 0 && slot < Mode_Group_Nb ? Groups[slot].title : "";
}
int Main_Mode_Group_Count(int slot) {
  return slot >= 0 && slot < Mode_Group_Nb ? static_cast<int>(Groups[slot].list.size()) : 0;
}
Module_Functions* Main_Mode_Group_Entry(int slot, int entry) {
  return entry >= 0 && entry < Main_Mode_Group_Count(slot) ? Groups[slot].list[entry] : nullptr;
}
// Returns -1 for a missing entry, because 0 is the valid id of a mode.
int Main_Mode_Group_Id(int slot, int entry) {
  return entry >= 0 && entry < Main_Mode_Group_Count(slot) ? Groups[slot].ids[entry] : -1;
}
const char* Main_Mode_Button_Name(int slot, int entry) {
  // Captions are filled by Layout, so the bound is count and not the list size.
  if (!Built || slot < 0 || slot >= Mode_Group_Nb || entry < 0 || entry >= Groups[slot].count) return "";
  return Groups[slot].captions[entry].c_str();
}
// Puts the start titles back and so drops those claimed by Sort keys. The lists keep their
// grouping until the next Build.
void Main_Mode_Titles_Reset() {
  Titles_Set = false;
  Start_Titles_Once();
}
