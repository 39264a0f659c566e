#include "vr/modes/common/vr_undo_panel.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "core/model/model_variables.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/model/undo_ring.h"
#include "plugin_api/names/system_history_names.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/modes/common/vr_after_strokes.h"
#include "vr/modes/common/vr_board.h"
#include "vr/modes/common/vr_board_texts.h"

namespace {

namespace texts = vr_board_texts;

Model_Variable v_undo_nb(var_names::UNDO_NB);

constexpr int Rows = VR_Undo_Rows;
constexpr char Mark = '\x01';
constexpr std::size_t Row_Text = 80;  // a longer entry text is cut to 79 characters
constexpr std::int32_t Button_Style = TOOL_TEXT_HCENTER | TOOL_TEXT_VCENTER;
constexpr std::int32_t Greyed_Style = Button_Style | TOOL_FLAT;
constexpr float Right_Edge = 540.0f;

// What an undo or redo hands to the refresh worker: the labels clipped into
// the work volume again, or the grey levels with their filter and threshold,
// over the whole volume.
constexpr Dispatch_Word Labels_Changed = CUDA_UPDATE_FULL | CUDA_UPDATE_CLIP_TAG;
constexpr Dispatch_Word Grey_Changed =
    CUDA_UPDATE_FULL | CUDA_UPDATE_CLIP_GLI | CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_FILTER;
constexpr std::uint32_t Refresh_Wanted = 0x100;

// The panel stands opposite the option panel: on the x = -4.95 side for a
// right-handed user.
struct Placement_Row {
  double turn_y, x, y, z;
};
constexpr Placement_Row Placements[2] = {
    {std::numbers::pi / 2.0, -4.95, -0.75, -0.51},
    {-std::numbers::pi / 2.0, 4.95, -0.75, -2.67},
};

struct Undo_Board {
  VR_Frames frame;
  VR_Buttons undo, redo;
  VR_Boxs list;
  VR_Labels entry[Rows];
  VR_Labels detail[Rows];
  bool shown[Rows] = {};
  VR_Board_Place place[2];
  int drawn = -1;  // the placement the latest pick chose; -1 before any
  float u = 0.0f, v = 0.0f;
  bool on_panel = false;
};

Undo_Board* g_board = nullptr;
// What the rows were last built for; kept across layouts, as the module
// keeps them, so the buttons keep their layout look until the first change.
int g_seen_undo = 0, g_seen_redo = 0;
std::uint32_t g_seen_id = 0;
std::string g_oldest_detail;

std::uint32_t* g_pending = nullptr;
mode_frame::Workers* g_request = nullptr;

// The ring's capacity as the panel may show it: never more rows than it has.
int Capacity() {
  const std::uint16_t* nb = v_undo_nb.As<std::uint16_t>();
  return nb != nullptr ? std::min<int>(*nb, Rows) : 0;
}

void Button(VR_Buttons& b, std::int16_t x, const char* name, Win_Handle window) {
  b.X = x;
  b.Y = 20;
  b.W = (540 - 80 - 20) / 2;
  b.H = 70;
  b.Style = Button_Style;
  b.Bevel = 7;
  b.Font_Face = texts::Font;
  b.Font_Weight = texts::Bold;
  b.Font_Size = 36;
  b.Value = 0;
  (void)b.Set_Name("%s", name);
  b.Init(window);
}

void Row_Label(VR_Labels& l, std::int16_t x, int row, std::int16_t w, std::int32_t style, std::uint32_t colour) {
  l.X = x;
  l.Y = std::int16_t(107 + 25 * row);
  l.W = w;
  l.H = 25;
  l.Style = style;
  l.Bevel = 7;
  l.Font_Face = texts::Font;
  l.Font_Weight = nullptr;
  l.Font_Size = 20;
  l.Set_Color(colour);
}

// The detail after the last mark of the oldest entry changed since the
// latest look (a full ring that dropped its oldest entry for a new one).
bool Oldest_Changed() {
  const char* s = Undo_String_Command(0);
  if (s == nullptr) return false;
  const char* mark = std::strrchr(s, Mark);
  if (mark == nullptr || g_oldest_detail == mark + 1) return false;
  g_oldest_detail = mark + 1;
  return true;
}

void Grey_Button(VR_Buttons& b, bool usable) {
  if (usable) {
    b.Style = Button_Style;
    return;
  }
  b.Deselect();
  b.Style = Greyed_Style;
}

void Row_Build(Undo_Board& board, int j, int undoable) {
  board.shown[j] = false;
  const char* s = Undo_String_Command(j);
  if (s == nullptr || std::strlen(s) <= 1) return;
  board.shown[j] = true;
  char text[Row_Text];
  std::snprintf(text, sizeof text, "%s", s);
  const std::size_t length = std::strlen(text);
  const char* detail = nullptr;
  for (std::size_t p = 0; p < length; ++p) {
    if (text[p] != Mark) continue;
    // The blank before the mark ends the entry's name.
    if (p >= 1) text[p - 1] = '\0';
    text[p] = '\0';
    detail = text + p + 1;
  }
  VR_Labels& e = board.entry[j];
  e.Set_Color(0, 0, 1);
  e.Font_Weight = nullptr;
  if (j == undoable - 1 || j == undoable) e.Font_Weight = texts::Bold;
  if (j == undoable) e.Set_Color(0, 0, 160);
  (void)board.detail[j].Set_Name("%s", detail != nullptr ? detail : "");
  board.detail[j].Init(nullptr);
  (void)e.Set_Name("%s", text);
  e.Init(nullptr);
}

void Rows_Build(Undo_Board& board, int undoable, int redoable) {
  g_seen_undo = undoable;
  g_seen_redo = redoable;
  Grey_Button(board.undo, undoable > 0);
  Grey_Button(board.redo, redoable > 0);
  const int n = Capacity();
  for (int j = n; j < Rows; ++j) board.shown[j] = false;
  for (int j = n - 1; j >= 0; --j) Row_Build(board, j, undoable);
}

// One arrow: the fill in yellow at depth 1 (the head, the shaft, the bar
// along the frame's edge and the foot under the button), the outline in
// black at depth 2.
void Arrow_Draw(bool redo, int undoable) {
  const VR_Undo_Arrow a = VR_Undo_Arrow_Outline(redo, undoable);
  const float tip = a.y[0];
  const auto x = [redo](float v) { return redo ? Right_Edge - v : v; };
  const auto rect = [&](float x0, float x1, float y0, float y1) {
    const float xa = x(x0), xb = x(x1);
    const float q[6][2] = {{xa, y0}, {xb, y0}, {xb, y1}, {xa, y0}, {xb, y1}, {xa, y1}};
    for (const auto& p : q) glVertex3f(p[0], p[1], 1.0f);
  };
  glColor3ub(255, 255, 0);
  glBegin(GL_TRIANGLES);
  glVertex3f(x(40), tip, 1.0f);
  glVertex3f(x(25), tip - 8, 1.0f);
  glVertex3f(x(25), tip + 8, 1.0f);
  rect(11, 25, tip - 3, tip + 3);
  rect(11, 17, 52, tip - 3);
  rect(17, 40, 52, 58);
  glEnd();
  glColor3ub(0, 0, 0);
  glBegin(GL_LINE_STRIP);
  for (int i = 0; i < 12; ++i) glVertex3f(a.x[i], a.y[i], 2.0f);
  glEnd();
}

}  // namespace

void VR_Undo_Bind(std::uint32_t* pending_dispatch, mode_frame::Workers* request) {
  g_pending = pending_dispatch;
  g_request = request;
}

int VR_Undo_Layout(Vorlan_Window* window) {
  (void)v_undo_nb.Get();
  const Win_Handle handle = VR_Board_Handle(window);
  if (handle == nullptr) return 0;
  VR_Undo_Release();
  g_board = new Undo_Board;
  Undo_Board& b = *g_board;
  for (int i = 0; i < 2; ++i) {
    const Placement_Row& p = Placements[i];
    b.place[i] = VR_Board_Placement(p.turn_y, p.x, p.y, p.z);
  }
  b.frame.W = 540;
  b.frame.H = 633;
  b.frame.Thickness = 50;
  b.frame.Set_Color(250, 250, 250);
  b.frame.Init(handle);
  Button(b.undo, 40, texts::Undo_Button, handle);
  Button(b.redo, 280, texts::Redo_Button, handle);
  b.list.X = 40;
  b.list.Y = 100;
  b.list.W = 540 - 80;
  b.list.H = 633 - 120;
  b.list.Style = TOOL_NO_FACE | TOOL_INERT;
  b.list.Bevel = 7;
  b.list.Init(handle);
  for (int j = 0; j < Rows; ++j) {
    Row_Label(b.entry[j], 60, j, 260, TOOL_TEXT_RIGHT | TOOL_TEXT_VCENTER, Vr_Rgb(0, 0, 1));
    b.entry[j].Window = handle;
    Row_Label(b.detail[j], 320, j, 240, 0x2000 | TOOL_TEXT_VCENTER, Vr_Rgb(0, 100, 0));
    b.detail[j].Window = handle;
  }
  return 1;
}

int VR_Undo_Draw() {
  if (g_board == nullptr || g_board->drawn < 0) return 0;
  Undo_Board& b = *g_board;
  const int a = Undo_Undo_Enable(), r = Undo_Redo_Enable();
  bool rebuild = a != g_seen_undo || r != g_seen_redo;
  if (!rebuild && Capacity() > 0) {
    rebuild = Oldest_Changed();
    // A new entry in a full ring leaves both counts as they were; its id
    // tells, whatever the oldest entry's detail.
    const std::uint32_t id = Undo_State().last_id;
    if (id != g_seen_id) rebuild = true;
    g_seen_id = id;
  }
  if (rebuild) Rows_Build(b, a, r);

  VR_Board_Draw_Begin(b.place[b.drawn].to_room);
  b.frame.Draw();
  b.list.Draw();
  b.undo.Draw();
  b.redo.Draw();
  for (int j = Rows - 1; j >= 0; --j) {
    if (!b.shown[j]) continue;
    b.entry[j].Draw();
    b.detail[j].Draw();
  }
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_CULL_FACE);
  if (r > 0) Arrow_Draw(true, a);
  if (a > 0) Arrow_Draw(false, a);
  glPopAttrib();
  VR_Board_Draw_End();
  return 1;
}

float VR_Undo_Distance(int flags, float, float) {
  if (g_board == nullptr) return VR_Page_No_Hit;
  Undo_Board& b = *g_board;
  b.drawn = VR_Board_Side();
  return VR_Board_Distance(b.place[b.drawn], b.frame, flags & VR_Page_Flag_Click, &b.u, &b.v, &b.on_panel);
}

namespace {

// The refresh after an undo or redo that changed labels (1) or grey levels (2).
void Refresh_After(int result) {
  if (result != 1 && result != 2) return;
  if (g_pending != nullptr) (void)Shared_Set_Bits(g_pending, (result == 1 ? Labels_Changed : Grey_Changed).bits);
  if (g_request != nullptr) g_request->Set(Refresh_Wanted);
}

}  // namespace

int VR_Undo_Hit(Vorlan_Window*, int flags, float, float) {
  if (g_board == nullptr || !g_board->on_panel) return 0;
  Undo_Board& b = *g_board;
  const int click = flags & VR_Page_Flag_Click;
  // Each waits for the strokes drawn before the click: the edit worker may
  // still be brushing the last one, whose record is then not yet saved.
  if (b.undo.Select(click, b.u, b.v) != 0) {
    if (click == 0) return 1;
    vr_scene::After_Strokes([] { Refresh_After(Undo_Undo_Command()); });
  } else if (b.redo.Select(click, b.u, b.v) != 0 && click != 0) {
    vr_scene::After_Strokes([] { Refresh_After(Undo_Redo_Command()); });
  }
  return 1;
}

void VR_Undo_Deselect() {
  if (g_board == nullptr) return;
  g_board->undo.Deselect();
  g_board->redo.Deselect();
}

void VR_Undo_Release() {
  delete g_board;
  g_board = nullptr;
  // The next layout's rows are all hidden: built again at its first change.
  g_seen_undo = g_seen_redo = 0;
  g_seen_id = 0;
  g_oldest_detail.clear();
}

VR_Undo_Row_View VR_Undo_Row(int row) {
  VR_Undo_Row_View view{false, nullptr, nullptr, false, 0};
  if (g_board == nullptr || row < 0 || row >= Rows) return view;
  const VR_Labels& e = g_board->entry[row];
  view.shown = g_board->shown[row];
  view.entry = e.Name;
  view.detail = g_board->detail[row].Name;
  view.bold = e.Font_Weight != nullptr;
  view.entry_color = e.Color.get();
  return view;
}

VR_Undo_Arrow VR_Undo_Arrow_Outline(bool redo, int a) {
  // e: the middle of row a - 1 (undo); f: the middle of row a (redo).
  const float y = redo ? 25.0f * float(a) + 120.0f : 25.0f * float(a) + 95.0f;
  const float xs[12] = {40, 25, 25, 17, 17, 40, 40, 11, 11, 25, 25, 40};
  const float ys[12] = {y, y - 8, y - 3, y - 3, 58, 58, 52, 52, y + 3, y + 3, y + 8, y};
  VR_Undo_Arrow out{};
  for (int i = 0; i < 12; ++i) {
    out.x[i] = redo ? Right_Edge - xs[i] : xs[i];
    out.y[i] = ys[i];
  }
  return out;
}

std::int32_t VR_Undo_Button_Style(bool redo) {
  if (g_board == nullptr) return 0;
  return redo ? g_board->redo.Style : g_board->undo.Style;
}
