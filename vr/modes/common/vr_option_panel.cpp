/*
 * Draws a board with seven setting rows and a menu button, and turns a click on the button into a
 * change of the menu word. One heap-allocated board holds the widgets, the values last shown and
 * the result of the latest pick. Drawing first compares the variables with those cached values and
 * rebuilds only the texts that changed. The distance call must come before the hit call, because
 * it stores the side, the panel point and whether the ray met the frame.
 */
#include "core/model/shared_word.h"
#include "vr/modes/common/vr_option_panel.h"

#include <cstdint>
#include <cstdio>
#include <numbers>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/tree_2d.h"
#include "plugin_api/names/mode_filter_names.h"
#include "plugin_api/names/mode_threshold_names.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/modes/common/vr_board.h"
#include "vr/modes/common/vr_board_texts.h"
#include "vr/modes/common/vr_vars.h"

namespace {

namespace texts = vr_board_texts;

Model_Variable v_threshold(var_names::THRESHOLD_VALUE);
Model_Variable v_filter(var_names::FILTER_RADIUS);

constexpr int Rows = 7;
// The order fixes both place and caption: row i takes Option_Names[i] and sits at y = 110 + 50 *
// i, so a new order needs the same change in that table.
enum : int { Row_Shape, Row_Mode, Row_Grouping, Row_Speed, Row_Threshold, Row_Filter, Row_Frame };
constexpr std::uint16_t Smart_Grey = 0x1000;
// Marks a row whose text is not built yet, so that a first value of 0 still differs from the cache
// and gets its text.
constexpr float Not_Shown = -1.0f;

// A right-handed user finds the panel on the x = 4.95 side, a left-handed
// one opposite.
struct Placement_Row {
  double turn_y, x, y, z;
};
constexpr Placement_Row Placements[2] = {
    {-std::numbers::pi / 2.0, 4.95, -0.49, -2.67},
    {std::numbers::pi / 2.0, -4.95, -0.49, -0.51},
};

struct Option_Board {
  VR_Frames frame;
  VR_Buttons button;
  VR_Labels names[Rows];
  VR_Labels values[Rows];
  VR_Board_Place place[2];
  int drawn = -1;  // the placement the latest pick chose; -1 before any
  // Where the latest pick met the frame; the hit uses these without casting the ray again.
  float u = 0.0f, v = 0.0f;
  bool on_panel = false;
  // The value each row shows, held as float whatever the type of its source. Bytes and 16-bit
  // words convert exactly, so the equality tests on them hold.
  float cache[Rows] = {};
  // The series size shown beside the frame's index: a first volume after
  // none has index 0 too, and a series can grow or shrink under it.
  int frame_count = 0;
};

// Made by the layout and deleted by the release. Null means there is no board, and the calls below
// then answer without touching a widget.
Option_Board* g_board = nullptr;

template <typename T>
T* Var(Model_Variable& v) {
  return v.As<T>();
}

// A variable that cannot be read counts as not editing, so the shape and mode rows then read Off.
bool Editing() {
  const std::uint8_t* edit = vr_vars::edit.Get();
  return edit != nullptr && (*edit & vr_vars::Edit_Level) != 0;
}

// Fills in the fields only; nothing is built until the caller's Init.
void Label(VR_Labels& l, std::int16_t x, std::int16_t y, std::int16_t w, std::int32_t style, std::uint32_t colour) {
  l.X = x;
  l.Y = y;
  l.W = w;
  l.H = 50;
  l.Style = style;
  l.Bevel = 7;
  l.Font_Face = texts::Font;
  l.Font_Weight = nullptr;
  l.Font_Size = 30;
  l.Set_Color(colour);
}

void Button_Show(Option_Board& b) {
  const std::uint16_t* flag = vr_vars::menu_flag.Get();
  const std::int16_t open = flag != nullptr && (*flag & vr_vars::Menu_Page) != 0 ? 1 : 0;
  // Any page number other than 0 counts as open, so a switch from page 2 to page 5 rebuilds
  // nothing. A button without a name is built whatever its Value.
  if (open == b.button.Value && b.button.Name != nullptr) return;
  b.button.Value = open;
  (void)b.button.Set_Name("%s", open != 0 ? texts::Close_Menu : texts::Open_Menu);
  b.button.Init(nullptr);
}

// The row is rebuilt when `key` differs from what it shows; `text` NULL
// keeps its text (a value the row has no text for).
void Row_Show(Option_Board& b, int row, float key, const char* text) {
  if (key == b.cache[row]) return;
  // Stored before the null test, so a value without a text is noted once and not tried again on
  // each draw.
  b.cache[row] = key;
  if (text == nullptr) return;
  (void)b.values[row].Set_Name("%s", text);
  b.values[row].Init(nullptr);
}

void Shape_Row(Option_Board& b) {
  if (!Editing()) {
    Row_Show(b, Row_Shape, 0.0f, texts::Off);
    return;
  }
  const std::uint8_t* shape = cuda_vars::edit_shape.Get();
  if (shape == nullptr) return;
  // Shapes count from 1 and the texts from 0: shape 3 takes Shapes[2], while 0 or 4 has no text.
  Row_Show(b, Row_Shape, float(*shape), *shape >= 1 && *shape <= 3 ? texts::Shapes[*shape - 1] : nullptr);
}

void Mode_Row(Option_Board& b) {
  VR_Labels& l = b.values[Row_Mode];
  if (!Editing()) {
    // Tested here as well as in Row_Show, so that the colour is left alone on a row that already
    // reads Off.
    if (b.cache[Row_Mode] == 0.0f) return;
    l.Set_Color(Vr_Rgb(0, 0, 140));
    Row_Show(b, Row_Mode, 0.0f, texts::Off);
    return;
  }
  const std::uint16_t* mode = cuda_vars::edit_mode.Get();
  if (mode == nullptr || float(*mode) == b.cache[Row_Mode]) return;
  const auto packed = [](cuda_vars::Var<std::uint32_t>& v) {
    const std::uint32_t* c = v.Get();
    return c != nullptr ? *c : 0u;
  };
  const char* text = nullptr;
  std::uint32_t colour = 0;
  // The low byte picks the text, but the whole word is the cache key. In mode 4, setting the
  // 0x1000 bit turns the key from 4 into 4100, so the row changes from Grey_Minus to Smart_Minus.
  switch (*mode & 0xFF) {
    case 1: text = texts::Mask_Minus, colour = packed(cuda_vars::delete_color); break;
    case 2: text = texts::Mask_Plus, colour = packed(cuda_vars::fill_color); break;
    case 4:
      if ((*mode & Smart_Grey) != 0) {
        text = texts::Smart_Minus, colour = Vr_Rgb(255, 128, 64);
      } else {
        text = texts::Grey_Minus, colour = Vr_Rgb(255, 255, 0);
      }
      break;
    case 8: text = texts::Grey_Plus, colour = Vr_Rgb(0, 255, 255); break;
    case 16: text = texts::Project, colour = packed(cuda_vars::project_color); break;
    default: break;
  }
  if (text != nullptr) l.Set_Color(colour);
  Row_Show(b, Row_Mode, float(*mode), text);
}

void Number_Row(Option_Board& b, int row, const float* value, const char* format) {
  // Compared before formatting, so an unchanged value costs no snprintf; a null value leaves the
  // row as it was.
  if (value == nullptr || *value == b.cache[row]) return;
  char text[64];
  std::snprintf(text, sizeof text, format, double(*value));
  Row_Show(b, row, *value, text);
}

void Grouping_Row(Option_Board& b) {
  const std::uint8_t* n = cuda_vars::roi_sampling.Get();
  if (n == nullptr || float(*n) == b.cache[Row_Grouping]) return;
  char text[64];
  // The byte fills all three numbers of the format alike; 1 has a wording of its own.
  if (*n == 1) {
    std::snprintf(text, sizeof text, "%s", texts::Grouping_None);
  } else {
    std::snprintf(text, sizeof text, texts::Grouping, int(*n), int(*n), int(*n));
  }
  Row_Show(b, Row_Grouping, float(*n), text);
}

void Frame_Row(Option_Board& b) {
  Vorlan_2D* group = cuda_vars::Group();
  Vorlan_2D* parent = group != nullptr ? group->Parent_Get_Pt() : nullptr;
  int k = 0, n = 0;
  if (parent != nullptr) {
    k = parent->Child_Get_Id(group);
    n = parent->Child_Get_Nb();
  }
  // A negative index is shown like a group without a parent, as 0 of 0.
  if (k < 0) k = 0, n = 0;
  if (float(k) == b.cache[Row_Frame] && n == b.frame_count) return;
  b.frame_count = n;
  // Forces Row_Show to rebuild when just the series size changed: index 0 of 5 growing to 0 of 6
  // keeps the key 0.
  b.cache[Row_Frame] = Not_Shown;
  char text[64];
  // The index counts from 0 and the text from 1: k = 2 in a series of 10 gives 3 and 10.
  std::snprintf(text, sizeof text, texts::Frame_Of, n > 0 ? k + 1 : 0, n);
  Row_Show(b, Row_Frame, float(k), text);
}

}  // namespace

int Menu_Option_Vars_Init() {
  static bool done = false;
  if (done) return 1;
  done = true;
  (void)vr_vars::menu_flag.Get();
  (void)vr_vars::edit.Get();
  for (Model_Variable* v : {&v_threshold, &v_filter}) (void)v->Get();
  (void)cuda_vars::group.Get();
  (void)cuda_vars::roi_sampling.Get();
  (void)cuda_vars::edit_mode.Get();
  (void)cuda_vars::edit_speed.Get();
  (void)cuda_vars::edit_shape.Get();
  (void)cuda_vars::project_color.Get();
  (void)cuda_vars::delete_color.Get();
  (void)cuda_vars::fill_color.Get();
  return 1;
}

int VR_Option_Layout(Vorlan_Window* window) {
  (void)Menu_Option_Vars_Init();
  const Win_Handle handle = VR_Board_Handle(window);
  if (handle == nullptr) return 0;
  // Comes after the window check, so a layout that fails leaves the earlier board in place.
  VR_Option_Release();
  g_board = new Option_Board;
  Option_Board& b = *g_board;
  for (int i = 0; i < 2; ++i) {
    const Placement_Row& p = Placements[i];
    b.place[i] = VR_Board_Placement(p.turn_y, p.x, p.y, p.z);
  }
  b.frame.X = 0;
  b.frame.Y = 0;
  b.frame.W = 540;
  b.frame.H = 496;
  b.frame.Thickness = 50;
  b.frame.Set_Color(250, 250, 250);
  b.frame.Init(handle);

  b.button.X = 20;
  b.button.Y = 20;
  b.button.W = 500;
  b.button.H = 70;
  b.button.Style = TOOL_TEXT_HCENTER | TOOL_TEXT_VCENTER;
  b.button.Bevel = 7;
  b.button.Font_Face = texts::Font;
  b.button.Font_Weight = texts::Bold;
  b.button.Font_Size = 36;
  b.button.Value = 0;
  (void)b.button.Set_Name("%s", texts::Open_Menu);
  b.button.Init(handle);

  for (int i = 0; i < Rows; ++i) {
    // Row 0 starts at 110, below the button's end at 90; row 6 starts at 410 and ends at 460,
    // inside the frame's height of 496.
    const auto y = std::int16_t(110 + 50 * i);
    Label(b.names[i], 20, y, 350, TOOL_TEXT_RIGHT | TOOL_TEXT_VCENTER, Vr_Rgb(0, 0, 1));
    (void)b.names[i].Set_Name("%s", texts::Option_Names[i]);
    b.names[i].Init(handle);
    // 0x2000 has no effect on a label: the value reads from the left.
    Label(b.values[i], 370, y, 150, 0x2000 | TOOL_TEXT_VCENTER, Vr_Rgb(0, 0, 140));
    b.values[i].Init(handle);
    b.cache[i] = Not_Shown;
  }
  return 1;
}

int VR_Option_Draw() {
  (void)Menu_Option_Vars_Init();
  if (g_board == nullptr) return 0;
  Option_Board& b = *g_board;
  Button_Show(b);
  Shape_Row(b);
  Mode_Row(b);
  Grouping_Row(b);
  Number_Row(b, Row_Speed, cuda_vars::edit_speed.Get(), texts::Two_Decimals);
  Number_Row(b, Row_Threshold, Var<float>(v_threshold), texts::No_Decimals);
  Number_Row(b, Row_Filter, Var<float>(v_filter), texts::Two_Decimals);
  Frame_Row(b);

  // The side of the last pick wins over the current handedness, so the board is drawn where the
  // ray was tested.
  VR_Board_Draw_Begin(b.place[b.drawn >= 0 ? b.drawn : VR_Board_Side()].to_room);
  b.frame.Draw();
  b.button.Draw();
  for (int i = 0; i < Rows; ++i) {
    b.names[i].Draw();
    b.values[i].Draw();
  }
  VR_Board_Draw_End();
  return 1;
}

float VR_Option_Distance(int flags, float, float) {
  (void)Menu_Option_Vars_Init();
  if (g_board == nullptr) return VR_Page_No_Hit;
  Option_Board& b = *g_board;
  b.drawn = VR_Board_Side();
  return VR_Board_Distance(b.place[b.drawn], b.frame, flags & VR_Page_Flag_Click, &b.u, &b.v, &b.on_panel);
}

int VR_Option_Hit(Vorlan_Window*, int flags, float, float) {
  (void)Menu_Option_Vars_Init();
  if (g_board == nullptr || !g_board->on_panel) return 0;
  Option_Board& b = *g_board;
  const int click = flags & VR_Page_Flag_Click;
  // Select runs on each hit, with or without a click, but only a click goes on to change the menu.
  if (b.button.Select(click, b.u, b.v) != 0 && click != 0) {
    // Opening writes page 1 whichever page was open before, and closing writes 0; the word's other
    // bits are kept.
    if (std::uint16_t* flag = vr_vars::menu_flag.Get()) {
      // The edit worker reads the word meanwhile: one atomic change.
      const bool open = (Shared_Load(flag) & vr_vars::Menu_Page) != 0;
      (void)Shared_Change_Bits(flag, vr_vars::Menu_Page, std::uint16_t(open ? 0u : 1u));
    }
  }
  // The whole board takes the hit, not just the button.
  return 1;
}

void VR_Option_Deselect() {
  if (g_board != nullptr) g_board->button.Deselect();
}

void VR_Option_Release() {
  // Deleting null does nothing, so a release before any layout, or a second one, is harmless.
  delete g_board;
  g_board = nullptr;
}

const char* VR_Option_Value_Text(int row) {
  return g_board != nullptr && row >= 0 && row < Rows ? g_board->values[row].Name : nullptr;
}

std::uint32_t VR_Option_Value_Color(int row) {
  return g_board != nullptr && row >= 0 && row < Rows ? g_board->values[row].Color.get() : 0u;
}

const char* VR_Option_Button_Text() { return g_board != nullptr ? g_board->button.Name : nullptr; }

int VR_Option_Button_Value() { return g_board != nullptr ? g_board->button.Value : 0; }
