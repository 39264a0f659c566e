// The Fill page of the headset menu: the settings of the pipeline's hole
// filling and optimisation (hollowing into walls, chambers or a frame with
// supports), and one button each that asks the refresh worker to run the
// step over the whole volume. Every value lives in the hole-filling and
// optimisation modes' variables, so a change made elsewhere (desktop mode,
// script) shows on the next frame; a row is brought into step only when
// the button of its value does not show pressed.
//
// The build without the Fill page (VORLAN_VR_SCULPT_NO_FILL) leaves this
// file's page out of its table.
//
// Threads: every slot runs on the drawing thread; the request bits are set
// with atomic ORs.
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "plugin_api/names/mode_holes_names.h"
#include "plugin_api/names/mode_optimize_names.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/modes/common/vr_board.h"
#include "vr/modes/common/vr_page_place.h"
#include "vr/modes/sculpt/sculpt_fill_rules.h"
#include "vr/modes/sculpt/sculpt_pages.h"
#include "vr/modes/sculpt/sculpt_state.h"

namespace {

constexpr int Fill_Height = 529;
constexpr Dispatch_Word Fill_Holes = CUDA_UPDATE_FULL | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP_TAG |
                                     CUDA_UPDATE_HOLES;
// Differs from Fill_Holes only in its last stage. The bits are ORed into one pending word, so
// pressing both action buttons before that word is taken leaves the union, with both steps in it.
constexpr Dispatch_Word Fill_Optimize = CUDA_UPDATE_FULL | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL |
                                        CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_OPTIMIZE;

Model_Variable v_holes_mode(var_names::HOLES_MODE);
Model_Variable v_holes_radius(var_names::HOLES_RADIUS);
Model_Variable v_optimize_mode(var_names::OPTIMIZE_MODE);
Model_Variable v_optimize_thickness(var_names::OPTIMIZE_THICKNESS);
Model_Variable v_optimize_size(var_names::OPTIMIZE_SIZE);
Model_Variable v_optimize_support(var_names::OPTIMIZE_SUPPORT);

// One radio row: its variable, the value of its first button, the rule of
// its pressed button.
struct Fill_Row {
  Model_Variable* variable;
  int first;
  // Answers the index of the button for a value, counted from 0, or -1 when the value has none;
  // the index must stay below count, since Fill_Step_Row uses it on buttons unchecked.
  int (*pressed)(std::uint8_t);
  VR_Buttons* buttons;
  int count;
};

// The widgets carry the page's only memory between frames: a button's Value says whether it shows
// pressed, and Fill_Step_Row compares the variables against it.
struct Fill_State {
  VR_Boxs optimize_box, support_box, spacing_box, wall_box, hole_box, radius_box;
  VR_Buttons optimize_action, hole_action;
  VR_Buttons support[10], spacing[20], wall[10], optimize_mode[4];
  VR_Buttons radius[6], hole_mode[2];
};

// Built at the first call and kept until the program ends, so the button pointers handed out by
// Fill_Row_Of stay valid.
Fill_State& Fill() {
  static Fill_State state;
  return state;
}

// Fill_Rows must stay last, as it is the count Fill_Deselect loops to. A new row goes before it
// and needs its own case in Fill_Row_Of, whose default answers the support row.
enum Fill_Row_Id { Row_Hole_Mode, Row_Radius, Row_Optimize_Mode, Row_Wall, Row_Spacing, Row_Support, Fill_Rows };

// The row comes back by value, but its pointers lead to the shared variable and widgets, so a
// change made through a copy is a change to the page.
Fill_Row Fill_Row_Of(int id) {
  Fill_State& st = Fill();
  switch (id) {
    case Row_Hole_Mode: return {&v_holes_mode, 0, sculpt_fill::Hole_Mode_Button, st.hole_mode, 2};
    case Row_Radius: return {&v_holes_radius, 0, sculpt_fill::Radius_Button, st.radius, 6};
    case Row_Optimize_Mode: return {&v_optimize_mode, 0, sculpt_fill::Optimize_Mode_Button, st.optimize_mode, 4};
    case Row_Wall: return {&v_optimize_thickness, 1, sculpt_fill::Thickness_Button, st.wall, 10};
    case Row_Spacing: return {&v_optimize_size, 1, sculpt_fill::Spacing_Button, st.spacing, 20};
    default: return {&v_optimize_support, 1, sculpt_fill::Thickness_Button, st.support, 10};
  }
}

// The stages go into the pending word before the request is raised, so that whoever answers the
// request finds them there.
void Fill_Request(Dispatch_Word stages) {
  (void)Shared_Set_Bits(&sculpt::Pending_Dispatch, stages.bits);
  sculpt::Request().Set(vr_request::Refresh);
}

// Sets or clears the one style bit and leaves early when nothing changes, so Adjust runs only for
// a button whose look really differs.
void Fill_Button_Flat(VR_Buttons* b, bool flat) {
  const std::int32_t style = flat ? (b->Style | TOOL_FLAT) : (b->Style & ~TOOL_FLAT);
  if (style == b->Style) return;
  b->Style = style;
  b->Adjust();
}

// Same rule as for the buttons, except that a box takes its new style through Init instead of
// Adjust.
void Fill_Box_Flat(VR_Boxs* b, bool flat) {
  const std::int32_t style = flat ? (b->Style | TOOL_FLAT) : (b->Style & ~TOOL_FLAT);
  if (style == b->Style) return;
  b->Style = style;
  b->Init(nullptr);
}

void Fill_Section_Flat(VR_Boxs* box, VR_Buttons* buttons, int count, bool flat) {
  Fill_Box_Flat(box, flat);
  for (int k = 0; k < count; ++k) Fill_Button_Flat(&buttons[k], flat);
}

void Fill_Caption(VR_Buttons* b, const char* caption) {
  (void)b->Set_Name("%s", caption);
  b->Init(nullptr);
}

const char* Fill_Name() { return "Fill"; }

// The wall thickness in millimetres: the voxel diagonal.
int Fill_Enter(int) {
  // Without voxel sizes the wall box keeps the caption it already has.
  const float* inc = cuda_vars::car_inc.Value();
  if (inc == nullptr) return 1;
  char caption[64];
  (void)sculpt_fill::Wall_Caption(inc, caption, sizeof caption);
  Fill_State& st = Fill();
  (void)st.wall_box.Set_Name("%s", caption);
  st.wall_box.Init(nullptr);
  return 1;
}

int Fill_Leave(int) { return 1; }

// Places every widget in two groups, optimisation at y 0 to 346 and hole filling at y 351 to 524,
// each with its action button 7 above the group's lower edge. No variable is read here: the
// buttons are left unpressed, and the next Fill_Draw brings them into step.
int Fill_Layout(Vorlan_Window* window, int width) {
  Fill_State& st = Fill();
  const Win_Handle handle = VR_Board_Handle(window);
  const sculpt_fill::Widths w = sculpt_fill::Widths_Of(width);
  const int inner = width - 14;
  struct Box_Row {
    VR_Boxs* box;
    const char* caption;
    int x, y, w, h, z;
    std::int32_t style;
    int font;
    std::uint32_t colour;  // 0: the kit's
  };
  for (const Box_Row& r : {Box_Row{&st.optimize_box, "Medium Optimization", 0, 0, width, 346, 0, 0x1202, 18, 0xF0F0C8u},
                           Box_Row{&st.support_box, "Support thickness", 7, 42, inner, 64, 1, 0x1222, 16, 0u},
                           Box_Row{&st.spacing_box, "Support spacing", 7, 111, inner, 99, 1, 0x1222, 16, 0u},
                           Box_Row{&st.wall_box, "Wall thickness", 7, 215, inner, 64, 1, 0x1222, 16, 0u},
                           Box_Row{&st.hole_box, "Hole filling", 0, 351, width, 173, 0, 0x1202, 18, 0xF0C8C8u},
                           Box_Row{&st.radius_box, "Filling radius", 7, 393, inner, 64, 1, 0x1222, 16, 0u}}) {
    (void)r.box->Set_Name("%s", r.caption);
    VR_Page_Place(r.box, r.x, r.y, r.w, r.h, 2, r.style, r.font);
    r.box->Z = std::int16_t(r.z);
    if (r.colour != 0) r.box->Set_Color(r.colour);  // (200, 240, 240) and (200, 200, 240)
    r.box->Init(handle);
  }

  for (VR_Buttons* b : {&st.optimize_action, &st.hole_action}) {
    (void)b->Set_Name("%s", b == &st.optimize_action ? "Reset optimization" : "Reset hole filling");
    VR_Page_Place(b, 7, b == &st.optimize_action ? 7 : 358, inner, 30, 3, 0x1100);
    b->Set_Color(230, 230, 150);
    b->Value = 0;
    b->Init(handle);
  }
  // Captions run from first, which has to agree with the first of the same row in Fill_Row_Of,
  // because Fill_Hit stores that number plus the button's index. Neighbouring buttons stand step_w
  // + 5 apart.
  auto numbers = [&](VR_Buttons* row, int count, int first, int y, int step_w) {
    for (int k = 0; k < count; ++k) {
      (void)row[k].Set_Name("%d", first + k);
      VR_Page_Place(&row[k], 14 + k * (step_w + 5), y, step_w, 30, 3, 0x1120);
      // Clearing every button is what makes the next Fill_Draw treat the row as changed. Without
      // it a still pressed button would make Fill_Step_Row answer -1, and the captions and flat
      // sections would not be set again after a layout.
      row[k].Value = 0;
      row[k].Init(handle);
    }
  };
  numbers(st.support, 10, 1, 49, w.c);
  numbers(st.spacing, 10, 1, 153, w.c);
  // The twenty spacing buttons stand in two lines, 1 to 10 at y 153 and 11 to 20 at y 118, yet
  // remain one array, so index 10 is the value 11 for both drawing and clicking.
  numbers(st.spacing + 10, 10, 11, 118, w.c);
  numbers(st.wall, 10, 1, 222, w.c);
  numbers(st.radius, 6, 0, 400, w.r);
  // The order is that of the stored values 0 to 3, since a click writes the button's index.
  const char* modes[4] = {"Off", "Empty", "Chambers", "Frame"};
  for (int k = 0; k < 4; ++k) {
    (void)st.optimize_mode[k].Set_Name("%s", modes[k]);
    VR_Page_Place(&st.optimize_mode[k], 7 + k * (w.m + 5), 284, w.m, 30, 3, 0x1100);
    st.optimize_mode[k].Value = 0;
    st.optimize_mode[k].Init(handle);
  }
  for (int k = 0; k < 2; ++k) {
    (void)st.hole_mode[k].Set_Name("%s", k == 0 ? "Off" : "On");
    VR_Page_Place(&st.hole_mode[k], 7 + k * (w.h + 5), 462, w.h, 30, 3, 0x1100);
    st.hole_mode[k].Value = 0;
    st.hole_mode[k].Init(handle);
  }
  return 1;
}

// Brings a row into step when the button of its value does not show
// pressed; answers the pressed button when it did, -1 otherwise.
int Fill_Step_Row(const Fill_Row& row) {
  const std::uint8_t* value = row.variable->As<std::uint8_t>();
  if (value == nullptr) return -1;
  const int p = row.pressed(*value);
  // A value without a button, such as a radius of 9, leaves the last pressed button showing. A
  // button already pressed also gives -1, so the caller acts only on a change.
  if (p < 0 || row.buttons[p].Value != 0) return -1;
  // When the thickness goes from 3 to 5, p is 4: button 4 is pressed, button 2 released, and the
  // other eight are skipped without an Adjust.
  for (int k = 0; k < row.count; ++k) {
    const std::int16_t on = std::int16_t(k == p ? 1 : 0);
    if (row.buttons[k].Value == on) continue;
    row.buttons[k].Value = on;
    row.buttons[k].Adjust();
  }
  return p;
}

// Rows are brought into step before anything is drawn, so a changed variable shows in this same
// frame. Captions and flat sections depend on the two mode rows alone and are redone only when one
// of those rows reports a change.
int Fill_Draw() {
  Fill_State& st = Fill();
  const int hole = Fill_Step_Row(Fill_Row_Of(Row_Hole_Mode));
  if (hole >= 0) {
    Fill_Caption(&st.hole_action, hole != 0 ? "Apply hole filling" : "Reset hole filling");
    Fill_Section_Flat(&st.radius_box, st.radius, 6, hole == 0);
  }
  (void)Fill_Step_Row(Fill_Row_Of(Row_Radius));
  const int mode = Fill_Step_Row(Fill_Row_Of(Row_Optimize_Mode));
  if (mode >= 0) {
    Fill_Caption(&st.optimize_action, mode != 0 ? "Apply optimization" : "Reset optimization");
    // Mode 1 leaves only the wall section live, modes 2 and 3 leave all three live, and mode 0
    // draws all three flat.
    const sculpt_fill::Sections live = sculpt_fill::Sections_Of(mode);
    Fill_Section_Flat(&st.wall_box, st.wall, 10, !live.wall);
    Fill_Section_Flat(&st.spacing_box, st.spacing, 20, !live.spacing);
    Fill_Section_Flat(&st.support_box, st.support, 10, !live.support);
  }
  (void)Fill_Step_Row(Fill_Row_Of(Row_Wall));
  (void)Fill_Step_Row(Fill_Row_Of(Row_Support));
  (void)Fill_Step_Row(Fill_Row_Of(Row_Spacing));

  // Each box is drawn before the buttons that lie on it.
  st.hole_box.Draw();
  for (VR_Buttons& b : st.hole_mode) b.Draw();
  st.radius_box.Draw();
  for (VR_Buttons& b : st.radius) b.Draw();
  st.hole_action.Draw();
  st.optimize_box.Draw();
  for (VR_Buttons& b : st.optimize_mode) b.Draw();
  st.wall_box.Draw();
  for (VR_Buttons& b : st.wall) b.Draw();
  st.spacing_box.Draw();
  for (VR_Buttons& b : st.spacing) b.Draw();
  st.support_box.Draw();
  for (VR_Buttons& b : st.support) b.Draw();
  st.optimize_action.Draw();
  return 1;
}

int Fill_Deselect(int) {
  Fill_State& st = Fill();
  st.optimize_action.Deselect();
  st.hole_action.Deselect();
  for (int id = 0; id < Fill_Rows; ++id) {
    const Fill_Row row = Fill_Row_Of(id);
    for (int k = 0; k < row.count; ++k) row.buttons[k].Deselect();
  }
  return 1;
}

float Fill_Ray_Distance(int, float, float) { return VR_Page_No_Hit; }

// Answers 1 as soon as one button takes the ray, so at most one reacts per call. A pass without a
// click goes through the same tests but writes no variable and requests nothing.
int Fill_Hit(float u, float v, int flags, float, float) {
  Fill_State& st = Fill();
  if ((flags & VR_Page_Flag_On_Frame) == 0) return 0;
  const int click = flags & VR_Page_Flag_Click;
  if (st.hole_action.Select(click, u, v) != 0) {
    // One request serves both captions, "Apply" and "Reset"; what differs between them is the mode
    // value already stored in the variable.
    if (click != 0) Fill_Request(Fill_Holes);
    return 1;
  }
  // Rows in the order they answer, the optimisation action between the
  // hole rows and the optimisation rows.
  const int before_action[2] = {Row_Hole_Mode, Row_Radius};
  const int after_action[4] = {Row_Optimize_Mode, Row_Wall, Row_Spacing, Row_Support};
  // A click only stores the value and asks for no refresh; the volume step waits for the action
  // button. The clicked button is not marked pressed here either: for wall button 4 the variable
  // becomes 5, and the next Fill_Draw finds button 4 for it and presses it.
  auto rows = [&](const int* ids, int n) -> int {
    for (int i = 0; i < n; ++i) {
      const Fill_Row row = Fill_Row_Of(ids[i]);
      for (int k = 0; k < row.count; ++k) {
        if (row.buttons[k].Select(click, u, v) == 0) continue;
        if (click != 0) {
          // Flat buttons answer too: a value can be chosen before its
          // section is switched on.
          if (std::uint8_t* value = row.variable->As<std::uint8_t>()) *value = std::uint8_t(row.first + k);
        }
        return 1;
      }
    }
    return 0;
  };
  if (rows(before_action, 2) != 0) return 1;
  if (st.optimize_action.Select(click, u, v) != 0) {
    if (click != 0) Fill_Request(Fill_Optimize);
    return 1;
  }
  return rows(after_action, 4);
}

int Fill_Scene_Action(int, float, float) { return 0; }

int Fill_Page_Height() { return Fill_Height; }

}  // namespace

// The slots are filled by position, so their order has to follow the members of VR_Page. Every
// call answers the same object.
const VR_Page& VR_Page_Fill() {
  static const VR_Page page{Fill_Name,     Fill_Enter,        Fill_Leave, Fill_Layout,       Fill_Draw,
                            Fill_Deselect, Fill_Ray_Distance, Fill_Hit,   Fill_Scene_Action, Fill_Page_Height};
  return page;
}
