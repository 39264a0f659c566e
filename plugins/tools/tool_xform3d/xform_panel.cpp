// The transform tool's panel: the current window's view transform shown as
// three numbers (rotation angles in degrees, translations or one scale
// factor), the interaction style, the operation, and "Restore" / "Center".
// A value changed on the panel rebuilds the whole matrix from the panel's
// values, so the other operations' values come from the last refresh.
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/services/help_pages.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/os/os_export.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_xform3d/xform_state.h"
#include "plugins/tools/tool_xform3d/xform_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "widgets/buttons.h"
#include "widgets/lists.h"
#include "widgets/valuators.h"

namespace {

using namespace xform;

constexpr int Panel_Kind = 0x520;
constexpr std::uint32_t Group_Style = 0x42;
// Valuator_Hidden doubles as the marker for a row that is out of use: the draw, click, motion,
// scroll and help loops compare Flags with it and skip the row.
constexpr std::uint32_t Valuator_Shown = 0x8000000;
constexpr std::uint32_t Valuator_Log = 0x9000000;
constexpr std::uint32_t Valuator_Hidden = 3;
// The factors are 180/π and π/180. D holds angles in radians, while the rotation valuators hold
// degrees.
constexpr float To_Degrees = 57.295776f;
constexpr float To_Radians = 0.017453292f;

enum Operation : std::uint16_t { Op_Rotation = 0, Op_Translation = 1, Op_Scaling = 2 };

struct Widgets {
  Buttons restore, center;
  Boxs group;
  // The index runs against the axes: valuator i stands for component 2 - i of D's angles and
  // shifts.
  Valuators values[3];  // 0 bottom (z) to 2 top (x)
  Lists operations, styles;
};

tool_frame::Panel P;
// Null before Ctrl_Create and again after Ctrl_Destroy, so entry points test it, mostly through
// Ready, before touching a widget.
std::unique_ptr<Widgets> W;
std::uint16_t Operation_Now = Op_Rotation;
// The last decomposition of a current window's view, with single entries overwritten by panel
// edits. Apply_Values turns the whole of it back into a matrix.
Decomposed D;

// Null when there is no current window or it is a code window; callers then leave the view alone.
Vorlan_Window* Current() {
  Vorlan_Window* w = Window_List_Current();
  return w != nullptr && !Window_Is_Code(w) ? w : nullptr;
}

void Range(Valuators& v, float start, float end, std::uint32_t flags) {
  v.Range_Start = start;
  v.Range_End = end;
  v.Flags = flags;
  v.Init(P.window);
}

// The valuators' ranges and looks for the operation.
void Configure() {
  Valuators* v = W->values;
  switch (Operation_Now) {
    case Op_Rotation:
      for (int i = 0; i < 3; ++i) Range(v[i], -180.0f, 180.0f, Valuator_Shown);
      break;
    case Op_Translation:
      for (int i = 0; i < 3; ++i) Range(v[i], -100.0f, 100.0f, Valuator_Shown);
      break;
    default:
      // One factor serves all three axes, so only the top valuator stays in use. Its range starts
      // at 0.1, which keeps a zero scale from flattening the view.
      v[0].Flags = v[1].Flags = Valuator_Hidden;
      Range(v[2], 0.1f, 10.0f, Valuator_Log);
      break;
  }
}

void Fill_List(Lists& list, const char* const* names, int count, int y, std::uint16_t current) {
  const tool_frame::Metrics& m = P.metrics;
  tool_frame::Place(list, P.title.X + m.space, y, P.title.W - 2 * m.space, m.list_sml);
  tool_frame::Tool_Font(list, m);
  // When the list can't grow to count items it is left without names, selection or Init.
  if (list.Grow(count) != 1) return;
  for (int i = 0; i < count; ++i) {
    (void)list.Item[i]->Set_Name("%s", names[i]);
    tool_frame::Tool_Font(*list.Item[i], m);
  }
  list.Current = static_cast<short>(current);
  list.Init(P.window);
}

void Layout() {
  const tool_frame::Metrics& m = P.metrics;
  const int x = P.title.X + m.space;
  const int w = P.title.W - 2 * m.space;
  // The two buttons share the row with a gap of one: for w = 101, half is 50, and the second
  // button starts at x + 51 and ends at the row's edge.
  const int half = (w - 1) / 2;
  int y = P.title.Y + m.space;
  for (Buttons* b : {&W->restore, &W->center}) {
    tool_frame::Place(*b, b == &W->restore ? x : x + half + 1, y, half, m.button_sml);
    tool_frame::Tool_Font(*b, m);
    (void)b->Set_Name("%s", b == &W->restore ? xform_texts::Restore : xform_texts::Center);
    b->Init(P.window);
  }
  y += m.button_sml + m.space;
  // The height fits the three rows placed below. With val_mid 20 and border 2 the rows start at
  // offsets 2, 24 and 46, and the last ends at 66, which is the group's height.
  tool_frame::Place(W->group, x, y, w, 3 * m.val_mid + 3 * m.border);
  W->group.Flags = Group_Style;
  W->group.Color = P.title.Color;
  W->group.Init(P.window);
  for (int i = 0; i < 3; ++i) {
    Valuators& v = W->values[i];
    tool_frame::Place(v, x, y + m.border + i * (m.val_mid + m.border), w, m.val_mid);
    tool_frame::Tool_Font(v, m, 1);
    (void)v.Set_Name("%s", xform_texts::Axes[i]);
    v.Format = xform_texts::Value_Format;
    v.Number_W = static_cast<short>(m.num_big);
    v.Step = 1.0f;
  }
  // The loop above only places and names the valuators. Configure gives them their ranges and
  // calls Init, so it has to follow.
  Configure();
  y += W->group.H + m.space;
  Fill_List(W->operations, xform_texts::Operations, 3, y, Operation_Now);
  y += m.list_sml + m.space;
  const std::uint16_t style = Interface();
  // Styles count from 1 and list entries from 0, so style 3 selects entry 2. Style 0 has no entry
  // of its own and shows as the first.
  Fill_List(W->styles, xform_texts::Styles, 3, y, std::uint16_t(style > 0 ? style - 1 : 0));
}

bool Ready() { return W != nullptr && P.window != nullptr; }

// The panel's values into the current window's view transform.
void Apply_Values() {
  // Overwrites the full matrix but sends no redraw; that is left to the caller.
  if (Vorlan_Window* w = Current()) w->View_Rotation = Rebuild(D);
}

// Valuator i's value into the panel's values.
void Take_Value(int i) {
  const float v = W->values[i].Value;
  if (Operation_Now == Op_Rotation) D.angle[2 - i] = v * To_Radians;
  if (Operation_Now == Op_Translation) D.shift[2 - i] = v;
  // All three factors are set together, so a scaling edit makes unequal scales equal.
  if (Operation_Now == Op_Scaling) D.scale[0] = D.scale[1] = D.scale[2] = v;
}

void Show_Values() {
  Valuators* v = W->values;
  for (int i = 0; i < 3; ++i) {
    if (Operation_Now == Op_Rotation) v[i].Value = D.angle[2 - i] * To_Degrees;
    if (Operation_Now == Op_Translation) v[i].Value = D.shift[2 - i];
  }
  // Only one of the three scales can be shown; with unequal scales the other two are not visible
  // here.
  if (Operation_Now == Op_Scaling) v[2].Value = D.scale[2];
  // The values are stored even while the panel can't be seen, so a later Ctrl_Draw shows current
  // numbers.
  if (!P.Visible()) return;
  W->group.Clear();
  for (int i = 0; i < 3; ++i)
    if (v[i].Flags != Valuator_Hidden) v[i].Draw();
}

// "Restore" (the whole matrix) or "Center" (its translation only).
void Reset(Buttons& b, bool whole) {
  b.Value = 1;
  if (P.Visible()) b.Adjust();
  if (Vorlan_Window* w = Current()) {
    if (whole) {
      w->View_Rotation.init();
    } else {
      // Row 3 holds the translation, as in Decompose and Rebuild. Clearing its first three entries
      // keeps rotation and scale.
      for (int c = 0; c < 3; ++c) w->View_Rotation[3][c] = 0.0;
    }
    (void)Fct_Cuda_Dispatch(CUDA_UPDATE_CENTER);
    (void)Fct_Update(UPDATE_VIEW_CHANGED, w, nullptr, nullptr);
  }
  // Makes the button release in Ctrl_Click redraw the 3D windows.
  P.changed = 1;
  b.Value = 0;
  if (P.Visible()) b.Adjust();
}

}  // namespace

namespace xform {

// Reads each of the first three rows as a scaled axis: its length is the scale, and the angles
// come from the rows divided by their lengths. This takes the rows to be perpendicular and not
// mirrored, since a length carries no sign.
Decomposed Decompose(const Matrix_4x4& m) {
  Decomposed d;
  double n[3][3];
  for (int r = 0; r < 3; ++r) {
    const double len = std::sqrt(m[r][0] * m[r][0] + m[r][1] * m[r][1] + m[r][2] * m[r][2]);
    d.scale[r] = float(len);
    // A row of zero length is kept as zeros, which avoids a division by zero.
    for (int c = 0; c < 3; ++c) n[r][c] = len > 0.0 ? m[r][c] / len : m[r][c];
  }
  double s = -n[0][2];
  // Rounding can push the sine just past 1, where asin would return NaN. For a turn of 30 degrees
  // about y, n[0][2] is -0.5, s is 0.5 and the angle is 0.5236 radians.
  s = s > 1.0 ? 1.0 : (s < -1.0 ? -1.0 : s);
  const double ay = std::asin(s);
  d.angle[1] = float(ay);
  // At a quarter turn about y the x and z turns act about one axis: the
  // whole turn is read as x. cos(asin(±1)) is not exactly 0 in doubles, so
  // the case is told by a margin; outside it both atan2 read rounding noise.
  if (std::fabs(std::cos(ay)) > 1e-6) {
    // asin stays within a quarter turn either way, so cos(ay) is positive here. It is a common
    // factor of both atan2 arguments and cancels without changing the quadrant.
    d.angle[0] = float(std::atan2(n[1][2], n[2][2]));
    d.angle[2] = float(std::atan2(n[0][1], n[0][0]));
  } else {
    d.angle[2] = 0.0f;
    d.angle[0] = float(std::atan2(n[1][0], n[1][1]));
  }
  for (int c = 0; c < 3; ++c) d.shift[c] = float(m[3][c]);
  return d;
}

// Starts from the scales on the diagonal and the shift in row 3, then combines the turns in the
// order z, y, x. Decompose's angle formulas depend on that order, so neither can change alone.
Matrix_4x4 Rebuild(const Decomposed& d) {
  Matrix_4x4 m;
  for (int i = 0; i < 3; ++i) {
    m[i][i] = d.scale[i];
    m[3][i] = d.shift[i];
  }
  (void)m.rot_z(d.angle[2], COMBINE_PRE);
  (void)m.rot_y(d.angle[1], COMBINE_PRE);
  (void)m.rot_x(d.angle[0], COMBINE_PRE);
  return m;
}

int Panel_Update(std::uint64_t word) {
  // A closed panel lets D go stale; Ctrl_Open refreshes it.
  if (P.open == 0) return 1;
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, xform_texts::Trace_Update, static_cast<unsigned long long>(word));
  if (W != nullptr && (word & UPDATE_PANELS.bits) != 0) {
    const std::uint16_t style = Interface();
    W->styles.Current = static_cast<short>(style > 0 ? style - 1 : 0);
    if (P.Visible()) W->styles.Draw();
  }
  const bool window_changed = (word & UPDATE_WINDOW_CUR.bits) != 0;
  // All bits of UPDATE_VIEW_CHANGED must be present, whereas any one bit is enough for the panel
  // and window tests.
  const bool view_changed = (word & UPDATE_VIEW_CHANGED.bits) == UPDATE_VIEW_CHANGED.bits;
  if (!window_changed && !view_changed) return 1;
  // Without a usable window D keeps its former values, and these are shown again.
  if (Vorlan_Window* w = Current()) D = Decompose(w->View_Rotation);
  if (W != nullptr) Show_Values();
  return 1;
}

}  // namespace xform

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = Panel_Kind;
  const tool_frame::Metrics m = interface_metrics::Read();
  // The sum follows the rows that Layout stacks: buttons, three valuators and two lists, plus
  // title and gaps. A row added there needs its height added here.
  const int h = m.title_big + 4 * m.space + 2 * m.border + m.button_sml + 3 * m.val_mid + 2 * m.list_sml + 2;
  return h & 0xFFFF;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  // A repeated call keeps the existing widgets. They get their places only in Ctrl_Resize.
  if (W == nullptr) {
    W.reset(new (std::nothrow) Widgets);
    if (W == nullptr) {
      Error_Memory(Memory_Call::New, __LINE__, __FILE__, nullptr, 0, 0);
      return 0;
    }
  }
  P.Title(window, width, height, xform_texts::Title);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Destroy() {
  // Operation_Now and D outlive the widgets, so a panel created again starts with the same
  // operation.
  W.reset();
  P.window = nullptr;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (W == nullptr) return 0;
  // A null window means that only the metrics are to be read again, for the window already known.
  if (window != nullptr)
    P.Title(window, width, height, xform_texts::Title);
  else
    P.Metrics_Again();
  if (P.window == nullptr) return 0;
  Layout();
  (void)Panel_Update(UPDATE_VIEW_CHANGED.bits);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  if (!Ready() || !P.Visible()) return 1;
  P.title.Draw();
  W->styles.Draw();
  W->operations.Draw();
  W->group.Draw();
  for (Valuators& v : W->values)
    if (v.Flags != Valuator_Hidden) v.Draw();
  W->restore.Draw();
  W->center.Draw();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  // Has to be set before Panel_Update, which returns at once for a closed panel.
  P.open = 1;
  if (W != nullptr) {
    const std::uint16_t style = Interface();
    W->styles.Current = static_cast<short>(style > 0 ? style - 1 : 0);
  }
  return Panel_Update(UPDATE_VIEW_CHANGED.bits);
}

VORLAN_TOOL_PANEL_STATE_ENTRIES(P)

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) {
  if (!Ready()) return 0;
  if ((flags & Mouse_Flag_Down) == 0) {
    // Changes made by a press are redrawn once, at the release; drags and scrolling redraw as they
    // go.
    if (P.changed) (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
    P.changed = 0;
    return 1;
  }
  if (W->styles.Select(flags)) {
    const int s = W->styles.Read();
    if (s >= 0 && s < 3) {
      W->styles.Current = static_cast<short>(s);
      W->styles.Adjust();
      Interface() = static_cast<std::uint16_t>(s + 1);
    }
  }
  if (W->operations.Select(flags)) {
    const int o = W->operations.Read();
    if (o >= 0 && o < 3) {
      W->operations.Current = static_cast<short>(o);
      W->operations.Adjust();
      Operation_Now = static_cast<std::uint16_t>(o);
      // The new ranges and hidden flags must be in place before Panel_Update fills and draws the
      // valuators.
      Configure();
      (void)Panel_Update(UPDATE_VIEW_CHANGED.bits);
    }
  }
  if (W->restore.Select(flags)) Reset(W->restore, true);
  if (W->center.Select(flags)) Reset(W->center, false);
  for (int i = 0; i < 3; ++i) {
    Valuators& v = W->values[i];
    if (v.Flags == Valuator_Hidden || !v.Select(flags)) continue;
    v.Value = v.Read();
    v.Adjust();
    P.changed = 1;
    Take_Value(i);
    Apply_Values();
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int, int) {
  if (!Ready()) return 0;
  P.inside = 1;
  const int event = tool_frame::Motion_Event(flags);
  (void)W->styles.Select(event);
  (void)W->operations.Select(event);
  (void)W->restore.Select(event);
  (void)W->center.Select(event);
  for (int i = 0; i < 3; ++i) {
    Valuators& v = W->values[i];
    // Select is called for each shown valuator on every motion, but only a drag goes on to change
    // a value.
    if (v.Flags == Valuator_Hidden || !v.Select(event) || event != Mouse_Drag) continue;
    v.Value = v.Read();
    v.Adjust();
    Take_Value(i);
    Apply_Values();
    (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  // The inside flag is set by Ctrl_Motion, so a second leave without motion in between does
  // nothing.
  if (!Ready() || !P.Visible() || P.inside == 0) return 1;
  P.inside = 0;
  W->styles.Deselect();
  W->operations.Deselect();
  W->restore.Deselect();
  W->center.Deselect();
  for (Valuators& v : W->values) v.Deselect();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  if (!Ready()) return 0;
  for (int i = 0; i < 3; ++i) {
    Valuators& v = W->values[i];
    if (v.Flags == Valuator_Hidden || !v.Select(Mouse_Hit_Test)) continue;
    (void)v.Scroll(-clicks);
    // Scrolling lands on whole numbers: 1.7 becomes 1. Truncation can leave the range, as 0.6
    // becomes 0 while scaling starts at 0.1, so the clamp comes after it.
    v.Value = std::trunc(v.Value);
    v.Clamp();
    v.Adjust();
    Take_Value(i);
    Apply_Values();
    (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  // Stays null when the panel isn't ready or nothing is hit; the help call is made all the same,
  // with the topic alone.
  const char* anchor = nullptr;
  if (Ready()) {
    if (W->styles.Select(Mouse_Hit_Test)) anchor = xform_texts::Anchor_Mode;
    else if (W->operations.Select(Mouse_Hit_Test)) anchor = xform_texts::Anchor_Operation;
    else if (W->restore.Select(Mouse_Hit_Test)) anchor = xform_texts::Anchor_Restore;
    else if (W->center.Select(Mouse_Hit_Test)) anchor = xform_texts::Anchor_Center;
    else
      for (Valuators& v : W->values)
        if (v.Flags != Valuator_Hidden && v.Select(Mouse_Hit_Test)) anchor = xform_texts::Anchor_Values;
  }
  (void)Fct_Help(xform_texts::Help_Topic, anchor);
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return 0x1000000000104001ull; }

VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Panel_Update(word); }
