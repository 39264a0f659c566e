// The file list mode ("DB File Management"): two pages on a tab strip,
// the opened 2D files with their slices ("File View") and the 2D class
// tree down to the frames ("Class View"), each a database list panel of
// the toolbox. Lines are marked for closing ("Close Selected", "Close
// Unselected"); "Update DB" flags the marked slices closed in their files,
// closes every file whose slices are all closed and rebuilds the 2D tree.
// When that closes or opens again a slice of the GPU volume's series, the
// write module's close question comes first ("write: tag 2": asked only
// while the volume holds unsaved work); "Cancel" leaves every slice as it
// was.
#include <cstdint>
#include <vector>

#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/group_frames.h"
#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/class_ids.h"
#include "core/model/database.h"
#include "core/model/database_store.h"
#include "core/model/file_2d.h"
#include "core/model/frame_2d.h"
#include "core/services/file_dialogs.h"
#include "core/services/script_engine.h"
#include "core/services/help_pages.h"
#include "gpu/dispatch/update_dispatch.h"
#include "panels/toolbox/tool_db_class.h"
#include "platform/os/os_export.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/modes/common/mode_frame.h"
#include "plugins/modes/common/mode_panel.h"
#include "plugins/modes/mode_filelist/filelist_texts.h"
#include "support/utilcore/messages.h"
#include "widgets/input_state.h"
#include "widgets/tabs.h"

namespace {

constexpr char Title[] = "------- DB File Management (2D) -------";
constexpr std::uint32_t Title_Colour = Tools_Rgb(170, 120, 120);
constexpr const char* Page_Names[2] = {"File View", "Class View"};
constexpr std::uint32_t Page_Colours[2] = {Tools_Rgb(170, 150, 150), Tools_Rgb(150, 150, 170)};
constexpr const char* Help_Anchors[2] = {"close", "class"};
constexpr char Update_Caption[] = "Update DB";
constexpr char Close_Selected[] = "Close Selected";
constexpr char Close_Unselected[] = "Close Unselected";
constexpr char Enter[] = " " STYLE_BOLD "--- Entering DB File Management Mode ---" STYLE_NORMAL;
constexpr char Class_Op[] = "Mode DB File::File_Class_To_DB";
constexpr char Class_Source[] = "file_ctrl_class";
constexpr char No_Object[] = "Invalid 2D class pointer in %s\nfile:%s line:%d";
constexpr char Wrong_Magic[] = "Invalid 2D class structure in %s\nfile:%s line:%d";
constexpr char Trace_Update[] = "Mode DB File: Ctrl_Update(flag:%016llx)";
// The write module's question before the GPU volume's series changes.
constexpr char Close_Question[] = "write: tag 2";

constexpr int Database_2D = 2;
constexpr std::uint16_t Selected = DB_SELECT_FULL;
constexpr std::uint16_t Marked = DB_SELECT_MARKED;
constexpr Update_Word Update_Listens = UPDATE_PANELS | UPDATE_WINDOW_CUR | UPDATE_SELECTION | UPDATE_FILES | UPDATE_TREE;
constexpr Update_Word Relayout = UPDATE_PANELS;
constexpr Update_Word Applied_Update = UPDATE_CONTENT | UPDATE_MEMORY | UPDATE_FILES_2D | UPDATE_TREE_2D;
constexpr Redraw_Word Applied_Redraw = REDRAW_2D_WINDOWS;
constexpr Redraw_Word Closed_Redraw = DRAW_CLEAR | REDRAW_2D_FRAMES;
constexpr Dispatch_Word New_Data_Code = DISPATCH_NEW_DATA;
constexpr int Key_Shift = 0x10;
constexpr int Key_Ctrl = 0x11;

struct Page {
  Tool_DB_List* list;
  Boxs box;
  Buttons close_selected;
  Buttons close_unselected;
};

std::uint32_t open_state = 0;
tool_frame::Panel P;
Tool_DB_File file_list{Database_2D};
Tool_DB_Class class_list{Database_2D};
Page pages[2] = {{&file_list, {}, {}, {}}, {&class_list, {}, {}, {}}};
std::uint16_t current = 0;
Tabs strip;
Buttons update_db;
bool strip_made = false;

bool Ready() { return P.window != nullptr && strip_made; }

// The height of the title's row and of the tab strip's row below it:
// `$INTERFACE_TITLE_DIM_BIG`, which stays 0 until an interface size is
// applied (the program starts without one); then the small button height,
// so that the tabs, the only way to the class page, are there to be clicked
// and the list keeps off the title.
int Title_Row(const tool_frame::Metrics& m) { return m.title_big > 0 ? m.title_big : m.button_sml; }

unsigned Keys() {
  unsigned keys = 0;
  if (getkey(Key_Shift) != 0) keys |= DB_KEY_SHIFT;
  if (getkey(Key_Ctrl) != 0) keys |= DB_KEY_CTRL;
  return keys;
}

void Make_Strip() {
  if (strip_made || strip.Grow(2, 0) == 0) return;
  for (int t = 0; t < 2; ++t) {
    (void)strip.Item[t]->Set_Name("%s", Page_Names[t]);
    const std::uint32_t c = Page_Colours[t];
    strip.Item[t]->Color = Colors(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
  }
  strip_made = true;
}

// The current page in its rectangle: the close buttons along its bottom,
// the list box above them.
void Layout_Page() {
  const tool_frame::Metrics& m = P.metrics;
  const int s = m.space, W = P.width - 2, H = P.height - 2;
  const int x = 3 * s + 1, y = 3 * s + 1 + m.button_big;
  const int w = W - 6 * s, h = H - 5 * s - 2 * Title_Row(m) - m.button_big;
  Page& page = pages[current];
  const mode_frame::Row row{x, w};
  mode_frame::Light_Button(P, page.close_selected, mode_frame::Row{x, (w - 1) / 2}, y, m.button_sml, Close_Selected);
  mode_frame::Light_Button(P, page.close_unselected, mode_frame::Row{x + (w - 1) / 2 + 1, w - (w - 1) / 2 - 1}, y,
                           m.button_sml, Close_Unselected);
  tool_frame::Place(page.box, row.x, y + m.button_sml + s, row.w, h - m.button_sml - s);
  tool_frame::Tool_Font(page.box, m);
  page.box.Border = static_cast<short>(m.border);
  const std::uint32_t c = Page_Colours[current];
  page.box.Color = Colors(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
  page.box.Flags = Tools_Flat;
  page.box.Init(P.window);
  page.box.Flags = Tools_Transparent;
  (void)page.list->Resize(page.box, s, m.val_sml, m.button_sml);
}

void Layout() {
  const tool_frame::Metrics& m = P.metrics;
  const int s = m.space, W = P.width - 2, H = P.height - 2;
  mode_frame::Light_Button(P, update_db, mode_frame::Row{s + 1, W - 2 * s}, s + 1, m.button_big, Update_Caption);
  Make_Strip();
  if (!strip_made) return;
  tool_frame::Place(strip, s + 1, H + 1 - 2 * Title_Row(m), W - 2 * s, Title_Row(m));
  tool_frame::Tool_Font(strip, m, 1);
  strip.Current = static_cast<short>(current);
  strip.Page_H = static_cast<short>(strip.Y - (2 * s + 1 + m.button_big));
  strip.Init(P.window);
  Layout_Page();
}

void Draw_Page() {
  if (!Ready() || !P.Visible()) return;
  strip.Page(0);
  Page& page = pages[current];
  page.list->Draw();
  page.close_selected.Draw();
  page.close_unselected.Draw();
}

// "Close Selected" marks the lines selected exactly, "Close Unselected"
// the lines not selected at all; a line already marked is neither.
void Mark(std::uint16_t state) {
  Tool_DB_List& list = *pages[current].list;
  for (int i = 0; i < list.list_nb; ++i)
    if (list.list_pt[i].select == state) list.list_pt[i].select |= Marked;
  list.Draw();
}

// One slice's state as the marks of the page want it.
struct Slice_State {
  Vorlan_2D_File* file;
  int slice;
  bool closed;
};

// The slice's state word in its file; NULL when the file has none for it.
std::uint8_t* State_Word(const Slice_State& s) {
  Vorlan_2D_File* file = s.file;
  if (file == nullptr || file->Record_State == nullptr || s.slice < 0 || s.slice >= file->Record_Nb) return nullptr;
  return &file->Record_State[s.slice];
}

void Close_Flag(const Slice_State& s) {
  std::uint8_t* state = State_Word(s);
  if (state == nullptr) return;
  if (s.closed)
    *state |= RECORD_CLOSED;
  else
    *state &= std::uint8_t(~RECORD_CLOSED);
}

// Whether the slice's state is another than the one its file holds.
bool Changes(const Slice_State& s) {
  const std::uint8_t* state = State_Word(s);
  return state != nullptr && ((*state & RECORD_CLOSED) != 0) != s.closed;
}

std::vector<Slice_State> File_Page_States() {
  std::vector<Slice_State> states;
  for (int i = 0; i < file_list.list_nb; ++i) {
    const DB_List& line = file_list.list_pt[i];
    if (line.level != 2) continue;
    states.push_back({static_cast<Vorlan_2D_File*>(line.object), line.index, (line.select & Marked) != 0});
  }
  return states;
}

std::vector<Slice_State> Class_Page_States() {
  std::vector<Slice_State> states;
  for (int i = 0; i < class_list.list_nb; ++i) {
    const DB_List& line = class_list.list_pt[i];
    auto* object = static_cast<Vorlan_2D*>(line.object);
    if (object == nullptr) {
      Error_Fct(hwnd, Level_Warning, No_Object, Class_Op, Class_Source, __LINE__);
      continue;
    }
    if (object->Class_Magic_Get() != MAGIC_2D) {
      Error_Fct(hwnd, Level_Warning, Wrong_Magic, Class_Op, Class_Source, __LINE__);
      continue;
    }
    if (object->Class_A_Get() != CLASS_2D_FRAME) continue;
    auto* frame = static_cast<Vorlan_2D_Frame*>(object);
    states.push_back({frame->File, frame->Image_Index, (line.select & Marked) != 0});
  }
  return states;
}

// Whether the states close or open again a slice of a file the GPU
// volume's series is read from: the tree built after them makes that
// series of other frames, and the load stage reads its volume anew.
bool Changes_The_Volume(const std::vector<Slice_State>& states) {
  const std::vector<Group_Frame> frames = Group_Frames_Of(cuda_vars::Group());
  for (const Slice_State& s : states) {
    if (!Changes(s)) continue;
    for (const Group_Frame& f : frames)
      if (s.file != nullptr && f.file == s.file->UID_Get()) return true;
  }
  return false;
}

// Every file whose slices are all closed (one without slices too) is
// closed, from the last file to the first.
void Close_Files() {
  const Database_2D_Store& store = Model_2D_Store();
  for (std::uint32_t f = store.file_nb; f-- > 0;) {
    if (store.file_pt == nullptr || f >= store.file_nb) continue;
    Vorlan_2D_File* file = store.file_pt[f];
    if (file == nullptr) continue;
    bool all = true;
    for (int r = 0; r < file->Record_Nb && all; ++r)
      all = file->Record_State != nullptr && (file->Record_State[r] & RECORD_CLOSED) != 0;
    if (all && file->Path != nullptr) (void)Fct_File_Delete(file->Path);
  }
  (void)Fct_Update(Applied_Update, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(Applied_Redraw, nullptr, nullptr, nullptr);
}

void Apply_Marks() {
  const std::vector<Slice_State> states = current == 0 ? File_Page_States() : Class_Page_States();
  // The volume's unsaved work is asked about first, as a quit asks; after
  // "Cancel" (or a save that failed) nothing closes.
  if (Changes_The_Volume(states) && Script_Read_Line(Close_Question) != 1) return;
  update_db.Light = 1;
  update_db.Adjust();
  for (const Slice_State& s : states) Close_Flag(s);
  Close_Files();
  (void)Database_2D_Tree_Generate();
  update_db.Light = 0;
  update_db.Adjust();
}

int Ctrl_Update(std::uint64_t word) {
  if (open_state == 0) return 1;
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, Trace_Update, static_cast<unsigned long long>(word));
  if ((word & Relayout) != 0 && Ready()) Layout();
  const bool data = (word & UPDATE_2D) != 0;
  if ((word & (UPDATE_TREE | UPDATE_SELECTION)) != 0 && data) {
    (void)Fct_Cuda_Group();
    (void)Fct_Cuda_Dispatch(New_Data_Code);
  }
  const bool window = (word & DB_UPDATE_WINDOW) != 0;
  const bool file_page = current == 0 && (((word & (UPDATE_SELECTION | UPDATE_FILES)) != 0 && data) || window);
  const bool class_page = current == 1 && (((word & (UPDATE_SELECTION | UPDATE_FILES | UPDATE_TREE)) != 0 && data) || window);
  if (file_page || class_page) {
    (void)pages[current].list->Update(word);
    if (Ready() && P.Visible()) pages[current].list->Draw();
  }
  if (Ready() && P.Visible()) mode_frame::Show_Drawn(P);
  return 1;
}

// The widgets of the current page under the cursor take a click.
int Page_Click(int flags, int x, int y) {
  Page& page = pages[current];
  (void)page.list->Click(flags, x, y, Keys());
  if (flags == 0) return 0;
  Buttons* hit = nullptr;
  if (page.close_selected.Select(flags)) {
    hit = &page.close_selected;
    Mark(Selected);
  } else if (page.close_unselected.Select(flags)) {
    hit = &page.close_unselected;
    Mark(0);
  }
  if (hit == nullptr) return 0;
  hit->Light = 0;
  hit->Adjust();
  return 1;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(filelist_texts)
VORLAN_MODULE_SORT_ENTRY(filelist_texts)

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = 256;
  const tool_frame::Metrics m = interface_metrics::Read();
  return 20 * m.button_sml + 2 * m.space + 2 * Title_Row(m) + 2;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  mode_frame::Title(P, window, width, height, Title, Title_Colour);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (window != nullptr)
    mode_frame::Title(P, window, width, height, Title, Title_Colour);
  else
    P.Metrics_Again();
  if (P.window == nullptr) return 0;
  Layout();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  if (!Ready() || !P.Visible()) return 1;
  P.title.Draw();
  strip.Draw();
  Draw_Page();
  update_db.Draw();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int x, int y) {
  if (!Ready()) return 0;
  if (update_db.Select(flags)) {
    if (flags == 0) return 1;
    Apply_Marks();
    return 1;
  }
  if (strip.Select(flags)) {
    const int t = strip.Read();
    if (flags == 0 || t < 0 || t > 1) return 1;
    current = std::uint16_t(t);
    strip.Current = static_cast<short>(t);
    strip.Adjust();
    Layout_Page();
    (void)Ctrl_Update((UPDATE_TREE | UPDATE_2D).bits);
    Draw_Page();
    mode_frame::Show_Drawn(P);
    return 1;
  }
  return Page_Click(flags, x, y);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int x, int y) {
  if (!Ready()) return 1;
  P.inside = 1;
  const int event = tool_frame::Motion_Event(flags);
  (void)strip.Select(event);
  (void)update_db.Select(event);
  Page& page = pages[current];
  if (page.box.Select(Mouse_Hit_Test) != 0) {
    (void)page.list->Motion(flags, x, y);
  } else {
    (void)page.close_selected.Select(event);
    (void)page.close_unselected.Select(event);
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int x, int y) {
  if (Ready() && pages[current].box.Select(Mouse_Hit_Test) != 0) (void)pages[current].list->Scroll(clicks, x, y);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Key(Win_Handle, int, int, int) { return 0; }

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  if (open_state == 0 || !Ready() || !P.Visible() || P.inside == 0) return 1;
  P.inside = 0;
  update_db.Deselect();
  pages[current].list->Leave();
  mode_frame::Show_Drawn(P);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  (void)Fct_Help("mode_2d_file", Help_Anchors[current]);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  open_state = mode_frame::Window_Style_Open();
  P.open = 1;
  Error_Fct(hwnd, Level_Report, "%s", Enter);
  (void)Ctrl_Update((UPDATE_SELECTION | UPDATE_FILES | UPDATE_TREE | UPDATE_2D).bits);
  (void)Fct_Redraw(DRAW_3D_HEADSET_END, Broadcast_Target::None(), Broadcast_Target::None(), nullptr);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Close() {
  open_state = 0;
  P.open = 0;
  (void)Fct_Redraw(Closed_Redraw, nullptr, nullptr, nullptr);
  return 1;
}

VORLAN_MODE_PANEL_ENTRIES(open_state, P)

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Update_Listens; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Ctrl_Update(word); }
