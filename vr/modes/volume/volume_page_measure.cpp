// The "Measure" page of the volume mode's headset menu: a row for every
// placed measure with its value, and the switch that shows or hides the
// tools. Opening the page makes the table's palette anew.
//
// Threads: the drawing thread, with the headset's GL context current.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "vr/lib/measure/vr_measures.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/modes/common/vr_board.h"
#include "vr/modes/common/vr_page_place.h"
#include "vr/modes/volume/volume_measure.h"
#include "vr/modes/volume/volume_state.h"
#include "vr/modes/volume/volume_table_rules.h"
#include "vr/modes/volume/volume_tool_pages.h"

namespace {

// Height that each measure adds to the list box, and the step between two rows in Meas_Lay_Out.
constexpr int Meas_Row = 30;
// Where the name column ends. At the default width of 580 a name spans x 7 to 205 and its value x
// 212 to 573, which leaves a margin of 7 on the right.
constexpr int Meas_Value_Offset = 205;
constexpr float Meas_Scroll_Dead = 0.05f;
constexpr std::int32_t Meas_Style_Box = 0x1212, Meas_Style_Button = 0x1100;

struct Meas_Page_State {
  VR_Boxs list_box, tools_box;
  VR_Buttons off, on;
  std::unique_ptr<VR_Labels[]> names, values;
  // -1 until the first layout. No real count equals it, so a first Meas_Draw lays the page out
  // even when no measure is placed.
  int rows = -1;
  int width = 580;
  Win_Handle window = nullptr;
};

Meas_Page_State& Meas() {
  static Meas_Page_State state;
  return state;
}

void Meas_Place(VR_Tools& t, int x, int y, int w, int h, std::int32_t style) {
  VR_Page_Place(&t, x, y, w, h, 2, style);
}

int Meas_Count() { return int(volume_measure::Placed().size()); }

// The boxes, the switch and one row per placed measure, for `n` rows.
void Meas_Lay_Out(int n) {
  // Needs st.window and st.width set beforehand, since each Init below takes the window and the
  // widths follow from st.width.
  Meas_Page_State& st = Meas();
  const int w = st.width;
  const int list_h = Meas_Row * n + 34;
  Meas_Place(st.tools_box, 0, 0, w, 44, Meas_Style_Box);
  (void)st.tools_box.Set_Name("Tools:");
  st.tools_box.Init(st.window);
  // Two equal buttons with three gaps of 7: for a width of 580, half is 279, "Disable" spans 7 to
  // 286 and "On" 293 to 572.
  const int half = (w - 21) / 2;
  Meas_Place(st.off, 7, 7, half, 30, Meas_Style_Button);
  (void)st.off.Set_Name("Disable");
  st.off.Init(st.window);
  Meas_Place(st.on, 14 + half, 7, half, 30, Meas_Style_Button);
  (void)st.on.Set_Name("On");
  st.on.Init(st.window);
  Meas_Place(st.list_box, 0, 54, w, list_h, Meas_Style_Box);
  (void)st.list_box.Set_Name("Measurement:");
  st.list_box.Init(st.window);
  // Replacing the arrays destroys the old labels, so pointers given out earlier by Measure_Now end
  // here. With no rows both arrays are null.
  st.names.reset(n > 0 ? new VR_Labels[std::size_t(n)] : nullptr);
  st.values.reset(n > 0 ? new VR_Labels[std::size_t(n)] : nullptr);
  for (int i = 0; i < n; ++i) {
    VR_Measures* m = volume_measure::Placed()[std::size_t(i)];
    // The first measure gets the largest y. With three rows list_h is 124 and y comes out as 118,
    // 88 and 58.
    const int y = 54 + list_h - 34 - Meas_Row * (i + 1) + 4;
    Meas_Place(st.names[i], 7, y, Meas_Value_Offset - 7, 22, 0);
    (void)st.names[i].Set_Name("%s (%s):", m->Title_Get(), m->Name_Get());
    st.names[i].Init(st.window);
    Meas_Place(st.values[i], 7 + Meas_Value_Offset, y, w - Meas_Value_Offset - 14, 22, 0);
    (void)st.values[i].Set_Name("%s", m->Value_Get());
    st.values[i].Init(st.window);
  }
  // Recorded once both arrays hold n labels, because Meas_Draw and Measure_Now use it as their
  // length.
  st.rows = n;
}

// Lights exactly one of the two buttons, from what Tools_Shown answers and not from the press
// itself. Adjust runs only for a button whose value really changes, which matters as this is
// called on every draw.
void Meas_Switch() {
  Meas_Page_State& st = Meas();
  const std::int16_t shown = volume_measure::Tools_Shown() ? 1 : 0;
  if (st.on.Value != shown) {
    st.on.Value = shown;
    st.on.Adjust();
  }
  if (st.off.Value != 1 - shown) {
    st.off.Value = std::int16_t(1 - shown);
    st.off.Adjust();
  }
}

const char* Meas_Name() { return "Measure"; }
int Meas_Enter(int) { return 1; }
int Meas_Leave(int) { return 1; }

int Meas_Layout(Vorlan_Window* window, int width) {
  Meas_Page_State& st = Meas();
  // Window and width are stored first because Meas_Lay_Out reads them from the state. Later
  // relayouts from Meas_Draw reuse the same two values.
  st.window = VR_Board_Handle(window);
  st.width = width;
  (void)volume_measure::Measure_Palette_Build(st.window);
  Meas_Lay_Out(Meas_Count());
  Meas_Switch();
  return 1;
}

int Meas_Draw() {
  Meas_Page_State& st = Meas();
  // A measure was added or removed since the last layout. Rebuilding here keeps st.rows equal to
  // the size of Placed(), which the loop below relies on when it indexes both.
  if (st.rows != Meas_Count()) {
    Meas_Lay_Out(Meas_Count());
    Meas_Switch();
  }
  for (int i = 0; i < st.rows; ++i) {
    const char* value = volume_measure::Placed()[std::size_t(i)]->Value_Get();
    const char* shown = st.values[i].Name;
    // The null test must come first, as strcmp may not be given a null pointer. An unchanged text
    // skips Set_Name and Init.
    if (shown == nullptr || std::strcmp(shown, value) != 0) {
      (void)st.values[i].Set_Name("%s", value);
      st.values[i].Init(st.window);
    }
  }
  Meas_Switch();
  st.list_box.Draw();
  st.tools_box.Draw();
  st.off.Draw();
  st.on.Draw();
  for (int i = 0; i < st.rows; ++i) {
    st.names[i].Draw();
    st.values[i].Draw();
  }
  return 1;
}

int Meas_Deselect(int) {
  Meas().off.Deselect();
  Meas().on.Deselect();
  return 1;
}

float Meas_Ray_Distance(int, float, float) { return VR_Page_No_Hit; }

int Meas_Hit(float u, float v, int flags, float held, float scroll) {
  Meas_Page_State& st = Meas();
  const int click = flags & VR_Page_Flag_Click;
  // Clears the old highlight before the buttons are tested again, and before the frame test, so
  // that it also goes out when the pointer has left the page. A held control or a scroll of 0.05
  // or more keeps it.
  if (held == 0.0f && std::fabs(scroll) < Meas_Scroll_Dead) (void)Meas_Deselect(0);
  if ((flags & VR_Page_Flag_On_Frame) == 0) return 0;
  std::uint16_t& f = volume_vr::Set.measure_flags;
  // Select is called for a mere hover too. The answer is then 1 as for a click, but the flags stay
  // as they are.
  if (st.on.Select(click, u, v) != 0) {
    // "On" sets the low four bits together and "Disable" clears them together; the upper twelve
    // are kept. For example 0x0120 becomes 0x012F, then 0x0120 again.
    if (click != 0) f = std::uint16_t(f | 0xF);
    return 1;
  }
  if (st.off.Select(click, u, v) != 0) {
    if (click != 0) f = std::uint16_t(f & ~0xF);
    return 1;
  }
  return 0;
}

int Meas_Scene_Action(int, float, float) { return 0; }
int Meas_Height() { return volume_table_rules::Measure_Page_Height(Meas_Count()); }

}  // namespace

const VR_Page& VR_Page_Measure() {
  // The functions are given by position, so their order has to match the members of VR_Page.
  static const VR_Page page{Meas_Name,     Meas_Enter,        Meas_Leave, Meas_Layout,       Meas_Draw,
                            Meas_Deselect, Meas_Ray_Distance, Meas_Hit,   Meas_Scene_Action, Meas_Height};
  return page;
}

namespace volume_pages {
Measure_Page_View Measure_Now() {
  Meas_Page_State& st = Meas();
  Measure_Page_View v;
  // Before the first layout the -1 is given as 0 rows. The page keeps ownership of everything the
  // view points to, and the label pointers hold only until the next Meas_Lay_Out.
  v.rows = st.rows < 0 ? 0 : st.rows;
  v.names = st.names.get();
  v.values = st.values.get();
  v.off = &st.off;
  v.on = &st.on;
  return v;
}
}  // namespace volume_pages
