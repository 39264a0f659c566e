// The Mask page of the headset menu: which mask surfaces are shown, the
// colour of each mask (label values carrying a mask take its colour in the
// label tables), and how the basic geometry is shown. Every setting lives in
// the script variables, so changes made elsewhere show on the next frame.
//
// The geometry buttons write `$CUDA_DISPLAY` and `$CUDA_FLAG` under the GPU
// lock; the request bits for the refresh worker are set afterwards, with
// atomic ORs and no lock held.
//
// Threads: every slot runs on the drawing thread.
#include <cmath>
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/update_dispatch.h"
#include "plugin_api/names/system_label_names.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_colors.h"
#include "vr/modes/common/vr_board.h"
#include "vr/modes/common/vr_page_place.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/sculpt/sculpt_mask_rules.h"
#include "vr/modes/sculpt/sculpt_pages.h"
#include "vr/modes/sculpt/sculpt_state.h"

namespace {

constexpr char Mask_Lock[] = "Menu_Mask_In";
constexpr int Mask_Rows = 6;
// The geometry box ends the page: it starts at 606 and is 74 high.
constexpr int Mask_Height = 680;
constexpr float Mask_Scroll_Dead = 0.05f;
constexpr float Mask_Drag_Off_Panel = 4.0f;
// Lies above the low byte, where the six mask bits sit, so geometry and mask surfaces switch
// independently within one display word.
constexpr std::uint16_t Mask_Basic = 0x100;
constexpr Dispatch_Word Mask_Recolour = CUDA_UPDATE_FULL | CUDA_UPDATE_COLOR;
// Switching a mask surface on or off asks for the shell stage, while a new colour or geometry
// choice asks for the colour stage.
constexpr Dispatch_Word Mask_Reshell = CUDA_UPDATE_FULL | CUDA_UPDATE_SHELL;

// The same bit serves twice: it marks the mask in a label value and switches that mask's surface
// in the display word.
struct Mask_Row {
  const char* caption;
  std::uint8_t bit;
  cuda_vars::Var<std::uint32_t>* colour;
};
// Bottom to top.
const Mask_Row Mask_Table[Mask_Rows] = {
    {"Mask \"Outside\" color", sculpt_mask::Mask_Outside, &cuda_vars::outside_color},
    {"Mask \"Optimize\" color", sculpt_mask::Mask_Optimize, &cuda_vars::optimize_color},
    {"Mask \"Hole\" color", sculpt_mask::Mask_Hole, &cuda_vars::hole_color},
    {"Mask \"Projection\" color", sculpt_mask::Mask_Project, &cuda_vars::project_color},
    {"Mask \"Fill\" color", sculpt_mask::Mask_Fill, &cuda_vars::fill_color},
    {"Mask \"Delete\" color", sculpt_mask::Mask_Delete, &cuda_vars::delete_color},
};

Model_Variable v_tag_max(var_names::TAG_MAX, Model_Variable::Read_Only{});
Model_Variable v_tag_red(var_names::TAG_RED);
Model_Variable v_tag_grn(var_names::TAG_GRN);
Model_Variable v_tag_blu(var_names::TAG_BLU);

struct Mask_State {
  VR_Boxs row_box[Mask_Rows];
  VR_Buttons show[Mask_Rows];
  VR_Colors picker[Mask_Rows];
  VR_Boxs geometry_box;
  VR_Buttons geometry[3];  // "Hide", "Show + def. color", "Show + Mask colors"
  // The colour last passed to each picker by Mask_Draw, which touches a picker only when its
  // variable differs from this.
  std::uint32_t shown[Mask_Rows] = {};
  // Set when a click or scroll takes hold of a picker, and kept until both trigger and stick are
  // at rest.
  bool drag = false;
};

Mask_State& Mask() {
  static Mask_State state;
  return state;
}

std::uint32_t Mask_Colour(int row) {
  const std::uint32_t* c = Mask_Table[row].colour->Get();
  return c != nullptr ? *c : 0u;
}

// A missing word reads as 0, which shows every mask as off and the geometry as "Hide".
std::uint16_t Mask_Display() {
  const std::uint16_t* d = cuda_vars::display.Get();
  return d != nullptr ? Shared_Load(d) : std::uint16_t(0);
}

std::uint32_t Mask_Flag() {
  const std::uint32_t* f = cuda_vars::flag.Get();
  return f != nullptr ? Shared_Load(f) : 0u;
}

void Mask_Request(Dispatch_Word stages) {
  (void)Shared_Set_Bits(&sculpt::Pending_Dispatch, stages.bits);
  sculpt::Request().Set(vr_request::Refresh);
}

// The colour variables hold pointers to the tables, hence the double indirection; a variable whose
// table pointer is still null is caught inside Label_Colours.
void Mask_Label_Colours() {
  const std::uint16_t* tag_max = v_tag_max.As<std::uint16_t>();
  std::uint16_t** red = v_tag_red.As<std::uint16_t*>();
  std::uint16_t** grn = v_tag_grn.As<std::uint16_t*>();
  std::uint16_t** blu = v_tag_blu.As<std::uint16_t*>();
  if (tag_max == nullptr || red == nullptr || grn == nullptr || blu == nullptr) return;
  sculpt_mask::Mask_Colours c;
  // The indices follow the order of Mask_Table, so reordering that table means changing these six
  // lines too.
  c.outside = Mask_Colour(0);
  c.optimize = Mask_Colour(1);
  c.hole = Mask_Colour(2);
  c.project = Mask_Colour(3);
  c.fill = Mask_Colour(4);
  c.del = Mask_Colour(5);
  (void)sculpt_mask::Label_Colours(*tag_max, c, *red, *grn, *blu);
}

// A picker's new colour: shown, stored in its variable, given to the
// labels that carry its mask, and recoloured by the refresh worker.
void Mask_Set_Colour(int row, std::uint32_t colour) {
  Mask_State& st = Mask();
  st.picker[row].Value = colour;
  st.picker[row].Adjust();
  if (std::uint32_t* c = Mask_Table[row].colour->Get()) *c = colour;
  // Has to come after the store above, because the label tables are rebuilt from the variables and
  // not from the argument.
  Mask_Label_Colours();
  Mask_Request(Mask_Recolour);
}

void Mask_Press_Only(int pressed) {
  Mask_State& st = Mask();
  for (int k = 0; k < 3; ++k) {
    const std::int16_t on = std::int16_t(k == pressed ? 1 : 0);
    if (st.geometry[k].Value != on) {
      st.geometry[k].Value = on;
      st.geometry[k].Adjust();
    }
  }
}

const char* Mask_Name() { return "Mask"; }

// Showing the page changes nothing: it shows the variables as they are.
int Mask_Enter(int) { return 1; }

int Mask_Leave(int) {
  if (std::uint16_t* d = cuda_vars::display.Get()) {
    const Access_Cuda_Hold hold(Mask_Lock);
    // Replaces the whole word instead of setting a bit: all mask surfaces go off and the basic
    // geometry comes on, whatever was chosen on the page. The hold ends with this block, before
    // the dispatch below.
    Shared_Store(d, Mask_Basic);
  }
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_COLOR);
  return 1;
}

int Mask_Layout(Vorlan_Window* window, int width) {
  Mask_State& st = Mask();
  const Win_Handle handle = VR_Board_Handle(window);
  for (int i = 0; i < Mask_Rows; ++i) {
    // Zero makes the next Mask_Draw pass any nonzero colour to the picker again.
    st.shown[i] = 0;
    (void)st.row_box[i].Set_Name("%s", Mask_Table[i].caption);
    // Rows are 91 high and 101 apart, so the sixth ends at 596 and leaves a gap of 10 below the
    // geometry box.
    VR_Page_Place(&st.row_box[i], 0, 101 * i, width, 91, 2, 0x1212, 16);
    st.row_box[i].Init(handle);
    (void)st.show[i].Set_Name("Show");
    VR_Page_Place(&st.show[i], 7, 101 * i + 7, 100, 57, 2, 0x1180, 16);
    st.show[i].Value = std::int16_t((Mask_Display() & Mask_Table[i].bit) != 0 ? 1 : 0);
    st.show[i].Init(handle);
    VR_Page_Place(&st.picker[i], 117, 101 * i + 7, width - 124, 57, 2, 0x1180, 8);
    st.picker[i].Init(handle);
  }
  (void)st.geometry_box.Set_Name("Display basic geometry");
  VR_Page_Place(&st.geometry_box, 0, 606, width, 74, 2, 0x1212, 16);
  st.geometry_box.Init(handle);
  // The 24 is two margins of 7 and two gaps of 5. A width of 424 gives fifths of 80: buttons at 7,
  // 92 and 257 with widths 80, 160 and 160, ending at 417.
  const int fifth = (width - 24) / 5;
  const char* names[3] = {"Hide", "Show + def. color", "Show + Mask colors"};
  const int x[3] = {7, 7 + fifth + 5, 7 + 3 * fifth + 10};
  const int w[3] = {fifth, 2 * fifth, 2 * fifth};
  for (int k = 0; k < 3; ++k) {
    (void)st.geometry[k].Set_Name("%s", names[k]);
    VR_Page_Place(&st.geometry[k], x[k], 613, w[k], 40, 3, 0x1100, 16);
    st.geometry[k].Init(handle);
  }
  return 1;
}

int Mask_Draw() {
  Mask_State& st = Mask();
  for (int i = 0; i < Mask_Rows; ++i) {
    const std::uint32_t c = Mask_Colour(i);
    if (c == st.shown[i]) continue;
    st.shown[i] = c;
    st.picker[i].Value = c;
    st.picker[i].Adjust();
  }
  const std::uint16_t display = Mask_Display();
  const int pressed = sculpt_mask::Geometry_Button(display, Mask_Flag());
  // Geometry_Button answers 0, 1 or 2, so the index is in range. The press is redone only when the
  // expected button is not already down.
  if (st.geometry[pressed].Value == 0) Mask_Press_Only(pressed);
  for (int i = 0; i < Mask_Rows; ++i) {
    const std::int16_t on = std::int16_t((display & Mask_Table[i].bit) != 0 ? 1 : 0);
    if (st.show[i].Value != on) {
      st.show[i].Value = on;
      st.show[i].Adjust();
    }
  }
  st.geometry_box.Draw();
  for (VR_Buttons& b : st.geometry) b.Draw();
  for (int i = 0; i < Mask_Rows; ++i) {
    st.row_box[i].Draw();
    st.show[i].Draw();
    st.picker[i].Draw();
  }
  return 1;
}

int Mask_Deselect(int) {
  Mask_State& st = Mask();
  for (VR_Buttons& b : st.geometry) b.Deselect();
  for (VR_Buttons& b : st.show) b.Deselect();
  for (VR_Colors& p : st.picker) p.Deselect();
  return 1;
}

float Mask_Ray_Distance(int, float, float) { return VR_Page_No_Hit; }

// A drag in progress comes first and keeps everything else from answering; then the pickers, the
// "Show" buttons and the geometry buttons are tried in turn. A result of 1 means the page took the
// ray, even if nothing changed.
int Mask_Hit(float u, float v, int flags, float held, float scroll) {
  Mask_State& st = Mask();
  const int click = flags & VR_Page_Flag_Click;
  const bool on_panel = (flags & VR_Page_Flag_On_Frame) != 0;
  for (VR_Buttons& b : st.geometry) b.Deselect();
  for (VR_Buttons& b : st.show) b.Deselect();

  // Both inputs must rest to end a drag: trigger at 0 with scroll 0.03 ends it, while scroll 0.2
  // carries it on.
  if (held == 0.0f && std::fabs(scroll) < Mask_Scroll_Dead) st.drag = false;
  if (st.drag) {
    // The drag outlives leaving the panel, so the ray is given a fixed length while it points past
    // the edge.
    if (!on_panel) VR_Ray_Set_Distance(Mask_Drag_Off_Panel);
    for (int i = 0; i < Mask_Rows; ++i) {
      // Only the horizontal position is passed on here, unlike the Select below that starts a
      // drag.
      if (st.picker[i].Is_Select(u) == 0) continue;
      std::uint32_t colour = 0;
      // The trigger wins over the stick. A half-released trigger, say 0.3, with the stick at rest
      // keeps the drag but leaves the colour alone.
      if (held > 0.5f) {
        colour = st.picker[i].Read();
      } else if (std::fabs(scroll) < Mask_Scroll_Dead) {
        return 1;
      } else {
        colour = st.picker[i].Scroll(scroll);
      }
      Mask_Set_Colour(i, colour);
    }
    return 1;
  }
  if (!on_panel) return 0;

  for (int i = 0; i < Mask_Rows; ++i) {
    VR_Colors& p = st.picker[i];
    if (p.Select(click, u, v) == 0) continue;
    std::uint32_t colour = 0;
    if (click != 0) {
      // From the next call on, the drag branch above handles this picker, so the colour follows
      // the ray without further clicks.
      st.drag = true;
      colour = p.Read();
    } else if (std::fabs(scroll) < Mask_Scroll_Dead) {
      return 1;
    } else {
      st.drag = true;
      colour = p.Scroll(scroll);
    }
    Mask_Set_Colour(i, colour);
    return 1;
  }

  for (int i = 0; i < Mask_Rows; ++i) {
    VR_Buttons& b = st.show[i];
    if (b.Select(click, u, v) == 0) continue;
    if (click == 0) return 1;
    // Toggles from the button's own state, which Mask_Draw keeps equal to the display bit. Only
    // this mask's bit is then set or cleared, so the other surfaces and the geometry stay as they
    // are.
    b.Value = std::int16_t(b.Value != 0 ? 0 : 1);
    b.Adjust();
    if (std::uint16_t* d = cuda_vars::display.Get()) {
      if (b.Value != 0)
        (void)Shared_Set_Bits(d, Mask_Table[i].bit);
      else
        (void)Shared_Clear_Bits(d, Mask_Table[i].bit);
    }
    Mask_Request(Mask_Reshell);
    return 1;
  }

  for (int k = 0; k < 3; ++k) {
    if (st.geometry[k].Select(click, u, v) == 0) continue;
    if (click == 0) return 1;
    // Pressed at once; the next Mask_Draw derives the same button from the words written below.
    Mask_Press_Only(k);
    {
      // The inner block limits the hold to the two words, so the request after it is made with the
      // lock released.
      const Access_Cuda_Hold hold(Mask_Lock);
      std::uint16_t* d = cuda_vars::display.Get();
      std::uint32_t* f = cuda_vars::flag.Get();
      // "Hide" leaves the flag word and the low byte alone: a display of 0x0142 becomes 0x0042,
      // and the mask surfaces stay shown.
      if (k == 0) {
        // The whole high byte: the basic geometry and every bit above it.
        if (d != nullptr) (void)Shared_Clear_Bits(d, std::uint16_t(0xFF00));
      } else {
        if (d != nullptr) (void)Shared_Set_Bits(d, Mask_Basic);
        if (f != nullptr) {
          if (k == 2)
            (void)Shared_Set_Bits(f, CUDA_FLAG_STATE_COLORS.bits);
          else
            (void)Shared_Clear_Bits(f, CUDA_FLAG_STATE_COLORS.bits);
        }
      }
    }
    Mask_Request(Mask_Recolour);
    return 1;
  }
  return 0;
}

int Mask_Scene_Action(int, float, float) { return 0; }

int Mask_Page_Height() { return Mask_Height; }

}  // namespace

const VR_Page& VR_Page_Mask() {
  static const VR_Page page{Mask_Name,     Mask_Enter,        Mask_Leave, Mask_Layout,       Mask_Draw,
                            Mask_Deselect, Mask_Ray_Distance, Mask_Hit,   Mask_Scene_Action, Mask_Page_Height};
  return page;
}
