/*
 * Shows one button per brush size, each with a disc in the current label's colour, and fills the
 * mask tables of the brushes. Sizes, label and colours are read from model variables by name; the
 * panel keeps copies of the count, sizes and label to notice changes. Layout is the centre: it
 * rebuilds the masks if sizes changed, places the buttons, then paints discs and outlines in that
 * order. Loops over the buttons use the smaller of the kept count and the model's present count,
 * so neither the button array nor a shrunken size table is overrun.
 */
#include "panels/toolbox/tool_brush.h"

#include <algorithm>
#include <cstring>

#include "core/model/change_words.h"
#include "core/model/model_variables.h"
#include "panels/toolbox/toolbox_texts.h"
#include "plugin_api/names/system_label_names.h"
#include "plugin_api/names/system_paintbrush_names.h"
#include "support/utilcore/messages.h"

namespace {

constexpr std::uint32_t Style_Frame = Tools_Disabled | Tools_Flat;  // 0x42
constexpr int Mouse_Buttons = Mouse_Left | Mouse_Middle | Mouse_Right;

const std::uint16_t* Scalar(const char* name) {
  return static_cast<const std::uint16_t*>(Model_Variable_Address(name, true));
}
// Gives `none` when the variable has no address, so callers need no NULL test of their own.
int Scalar_Or(const char* name, int none) {
  const std::uint16_t* v = Scalar(name);
  return v != nullptr ? *v : none;
}
// A table variable: its storage holds the table's address.
const std::uint16_t* Table(const char* name) {
  // Two levels can be missing, the variable itself and the table it points to; both come back as
  // NULL.
  auto* const* table = static_cast<std::uint16_t* const*>(Model_Variable_Address(name, true));
  return table != nullptr ? *table : nullptr;
}

// Blue is the lowest byte and red the third: (255, 0, 0) gives 0xFF0000.
std::uint32_t Pixel(int r, int g, int b) { return std::uint32_t(b) | std::uint32_t(g) << 8 | std::uint32_t(r) << 16; }

// The label's colour; grey for label 0 and for a label without colours.
std::uint32_t Label_Colour(int tag) {
  const std::uint16_t *red = Table(var_names::TAG_RED), *grn = Table(var_names::TAG_GRN),
                      *blu = Table(var_names::TAG_BLU);
  const int nb = Scalar_Or(var_names::TAG_NB, 0);
  if (tag <= 0 || tag >= nb || red == nullptr || grn == nullptr || blu == nullptr) return Pixel(170, 170, 170);
  // The tables hold 16-bit channels and the pixel 8-bit ones, so the high byte is taken: 65535
  // becomes 255.
  return Pixel(red[tag] >> 8, grn[tag] >> 8, blu[tag] >> 8);
}

// The four images of a button, in the kit's order: two normal, two
// highlighted.
struct Images {
  std::uint32_t* p[4];
  int w, h;
  bool ok() const { return p[0] != nullptr && p[1] != nullptr && p[2] != nullptr && p[3] != nullptr && w > 0 && h > 0; }
};
// Copies the button's image pointers and size, so it is taken anew in each pass and not kept.
Images Images_Of(Buttons& b) { return {{b.Own_Off, b.Own_On, b.Own_Off_Hover, b.Own_On_Hover}, b.W, b.H}; }

}  // namespace

// The count is limited by the button array and, if the variable exists, by BRUSH_MAX. Without a
// size table the answer is 0, which lets callers read the table whenever the count is above 0.
int Tool_Brush::Shown() const {
  int n = std::min(Scalar_Or(var_names::BRUSH_NB, 0), int(nb_max));
  if (const std::uint16_t* made = Scalar(var_names::BRUSH_MAX)) n = std::min(n, int(*made));
  return Table(var_names::BRUSH_SIZE) != nullptr ? n : 0;
}

bool Tool_Brush::Sizes_Changed() const {
  const int n = Shown();
  // Compared first, so that the loop below reads only kept sizes that Init has filled.
  if (n != brush_nb) return true;
  const std::uint16_t* size = Table(var_names::BRUSH_SIZE);
  for (int i = 0; i < n; ++i)
    if (size[i] != brush_size[i]) return true;
  return false;
}

// Takes over the model's sizes and redraws each mask, a square of 2R + 1 rows and columns with the
// brush centred at [R][R].
void Tool_Brush::Init() {
  Error_Fct(nullptr, Level_Trace_6, "%s", TOOLBOX_TRACE_BRUSH_INIT);
  const int n = Shown();
  const std::uint16_t* size = Table(var_names::BRUSH_SIZE);
  auto* const* masks_var = static_cast<std::uint8_t*** const*>(Model_Variable_Address(var_names::BRUSH_PT, true));
  std::uint8_t*** masks = masks_var != nullptr ? *masks_var : nullptr;
  const int R = Scalar_Or(var_names::BRUSH_RADIUS, 0);
  brush_nb = std::uint16_t(n);
  for (int i = 0; i < n; ++i) {
    const int c = size[i];
    brush_size[i] = std::uint16_t(c);
    std::uint8_t** mask = masks != nullptr ? masks[i] : nullptr;
    // The size is already kept at this point, so a brush without a mask still gets its button.
    if (mask == nullptr) continue;
    for (int row = 0; row <= 2 * R; ++row) std::memset(mask[row], 0, std::size_t(2 * R + 1));
    // Size 0 would set nothing in the disc test below, so it is given the single centre pixel
    // here, like size 1.
    if (c <= 1) {
      mask[R][R] = 1;
      continue;
    }
    // One quarter is tested and mirrored to the other three. Size 2 accepts offsets 0 and 1 in
    // both directions (1 + 1 < 4), a block of 3 by 3; size 4 fills 7 by 7 without the corners, as
    // 9 + 9 is not below 16. Offsets end at R, so a larger brush is cut at the mask's edge.
    for (int j = 0; j <= R; ++j)
      for (int k = 0; k <= R; ++k)
        if (j * j + k * k < c * c) mask[R + j][R + k] = mask[R - j][R + k] = mask[R + j][R - k] = mask[R - j][R - k] = 1;
  }
}

namespace {

// How many image units one mask unit takes so that the largest disc fits
// the first button's face; 0 when the face is too small for any.
float Disc_Scale(const Buttons& first, int largest) {
  const int fw = first.W - 2 * BORDER - 4, fh = first.H - 2 * BORDER - 4;
  if (fw <= 0 || fh <= 0) return 0.0f;
  // The tighter side decides: a largest size of 10 spans 21 units, and on a face of 42 by 21
  // pixels the ratios are 0.5 and 1, so the scale is 1.
  return std::max(float(2 * largest + 1) / float(fw), float(2 * largest + 1) / float(fh));
}

}  // namespace

// Paints only disc pixels, so an outline already drawn by Set_Border survives a change of label
// colour.
void Tool_Brush::Set_Color(int tag) {
  Error_Fct(nullptr, Level_Trace_6, "%s", TOOLBOX_TRACE_BRUSH_COLOR);
  const int n = std::min<int>(brush_nb, Shown());
  // Also keeps max_element from being read on an empty range.
  if (n == 0) return;
  const std::uint32_t colour = Label_Colour(tag);
  const int largest = *std::max_element(brush_size, brush_size + n);
  const float scale = Disc_Scale(button_brush[0], largest);
  if (scale <= 0.0f) return;
  for (int i = 0; i < n; ++i) {
    Images im = Images_Of(button_brush[i]);
    if (!im.ok()) continue;
    // One scale serves all the buttons, so the discs keep their relative sizes. Size 10 at scale
    // 0.5 gives a radius of 20 pixels and a limit q of 400.
    const float r = float(brush_size[i]) / scale;
    const int q = int(r * r);
    const int cy = im.h / 2, cx = im.w / 2;
    for (int j = 0; j < im.h / 2; ++j)
      for (int k = 0; k < im.w / 2; ++k) {
        if (j * j + k * k > q) continue;
        for (int row : {cy + j, cy - j})
          for (int col : {cx + k, cx - k})
            if (row >= 0 && row < im.h && col >= 0 && col < im.w)
              for (std::uint32_t* image : im.p) image[row * im.w + col] = colour;
      }
  }
  for (int i = 0; i < n; ++i) {
    button_brush[i].Hover = 0;
    if (button_brush[i].Window != nullptr) button_brush[i].Draw();
  }
}

// Draws a black outline around each disc. Disc pixels are recognised by being equal in images 0
// and 3, which holds because Set_Color gives all four images the same colour; it must therefore
// run first. A second run on the same images would take the outline for part of the disc and add
// another around it.
void Tool_Brush::Set_Border() {
  Error_Fct(nullptr, Level_Trace_6, "%s", TOOLBOX_TRACE_BRUSH_BORDER);
  const int n = std::min<int>(brush_nb, Shown());
  if (n == 0) return;
  const int largest = *std::max_element(brush_size, brush_size + n);
  const float scale = Disc_Scale(button_brush[0], largest);
  if (scale <= 0.0f) return;
  for (int i = 0; i < n; ++i) {
    Images im = Images_Of(button_brush[i]);
    if (!im.ok()) continue;
    // The search box is that of the largest disc, one pixel wider on the low side. With largest
    // 10, scale 0.5 and a button 50 high, d is 42 and g is 4, so rows 3 to 46 are searched.
    const int d = int(float(2 * largest + 1) / scale);
    const int g = (im.h - d) / 2, m = (im.w - d) / 2;
    const int r0 = std::max(g - 1, 0), r1 = std::min(im.h - g, im.h - 1);
    const int c0 = std::max(m - 1, 0), c1 = std::min(im.w - m, im.w - 1);
    auto same = [&](int row, int col) {
      return row >= 0 && row < im.h && col >= 0 && col < im.w &&
             im.p[0][row * im.w + col] == im.p[3][row * im.w + col];
    };
    for (int row = r0; row <= r1; ++row)
      for (int col = c0; col <= c1; ++col) {
        if (same(row, col)) continue;
        bool next_to_disc = false;
        for (int dr = -1; dr <= 1 && !next_to_disc; ++dr)
          for (int dc = -1; dc <= 1 && !next_to_disc; ++dc)
            next_to_disc = (dr != 0 || dc != 0) && same(row + dr, col + dc);
        // Marked in image 2 only. The test above compares images 0 and 3, so marking those now
        // would make the outline spread as the scan goes on.
        if (next_to_disc) im.p[2][row * im.w + col] = 0;
      }
    // With the scan finished, the marks can be copied to the other three images.
    for (int row = r0; row <= r1; ++row)
      for (int col = c0; col <= c1; ++col)
        if (im.p[2][row * im.w + col] == 0) im.p[0][row * im.w + col] = im.p[1][row * im.w + col] = im.p[3][row * im.w + col] = 0;
  }
}

int Tool_Brush::Resize(const Boxs& area, int space) {
  Error_Fct(nullptr, Level_Trace_5, TOOLBOX_TRACE_BRUSH_RESIZE, int(area.W), int(area.H));
  // Kept so that Update can lay the panel out again later without being given the area.
  area_ = Area{area.X, area.Y, area.W, area.H, area.Border, area.Color, area.Window};
  space_ = space;
  Layout();
  return 1;
}

void Tool_Brush::Layout() {
  const Area& a = area_;
  box_frame.X = a.x;
  box_frame.Y = a.y;
  box_frame.W = a.w;
  box_frame.H = a.h;
  box_frame.Border = a.border;
  box_frame.Color = a.colour;
  box_frame.Flags = Style_Frame;
  // Comes before the count is taken below, since Init sets brush_nb.
  if (Sizes_Changed()) Init();
  if (a.window != nullptr) box_frame.Init(a.window);
  const int n = std::min<int>(brush_nb, Shown());
  if (n == 0) return;
  // Whole pixels only, with the remainder left free on the right: a width of 200 with space 5 and
  // 7 brushes gives buttons of 27 and 1 pixel over.
  const int width = (a.w - 2 * space_) / n;
  for (int i = 0; i < n; ++i) {
    Buttons& b = button_brush[i];
    b.X = short(a.x + space_ + width * i);
    b.Y = short(a.y + space_);
    b.W = short(std::max(width, 0));
    b.H = short(std::max(a.h - 2 * space_, 0));
    b.Border = a.border;
    b.Color = a.colour;
    if (a.window != nullptr) b.Init(a.window);
  }
  // Remembered so that Update repaints for a label change only when the label really differs.
  tag_cur = std::uint32_t(Scalar_Or(var_names::TAG_CUR, 0));
  Set_Color(int(tag_cur));
  Set_Border();
}

int Tool_Brush::Height(int list_small, int space) const {
  Error_Fct(nullptr, Level_Trace_5, "%s", TOOLBOX_TRACE_BRUSH_HEIGHT);
  return list_small + 2 * space + 8;
}

void Tool_Brush::Draw() {
  Error_Fct(nullptr, Level_Trace_5, "%s", TOOLBOX_TRACE_BRUSH_DRAW);
  if (box_frame.Window == nullptr) return;
  box_frame.Draw();
  const int n = std::min<int>(brush_nb, Shown());
  // The model's current brush decides which button is shown pressed; the panel's own choice serves
  // only when the variable is absent.
  const int cur = Scalar_Or(var_names::BRUSH_CUR, brush_cur);
  for (int i = 0; i < n; ++i) {
    button_brush[i].Value = short(i == cur ? 1 : 0);
    button_brush[i].Draw();
  }
}

// Answers 1 when a brush button was hit and is now the current one, 0 when no mouse button is in
// the flags or nothing was hit.
int Tool_Brush::Click(int flags) {
  Error_Fct(nullptr, Level_Trace_5, TOOLBOX_TRACE_BRUSH_CLICK, unsigned(flags));
  if ((flags & Mouse_Buttons) == 0) return 0;
  const int n = std::min<int>(brush_nb, Shown());
  for (int i = 0; i < n; ++i) {
    if (button_brush[i].Window == nullptr || button_brush[i].Select(Mouse_Hit_Test) == 0) continue;
    // The old button is released before the new one is pressed, so a click on the current brush
    // leaves it pressed. The range test covers a brush_cur beyond a count that has since shrunk.
    if (brush_cur >= 0 && brush_cur < n) {
      button_brush[brush_cur].Value = 0;
      button_brush[brush_cur].Adjust();
    }
    brush_cur = i;
    button_brush[i].Value = 1;
    button_brush[i].Adjust();
    return 1;
  }
  return 0;
}

int Tool_Brush::Motion(int flags) {
  const int n = std::min<int>(brush_nb, Shown());
  for (int i = 0; i < n; ++i)
    if (button_brush[i].Window != nullptr) (void)button_brush[i].Select(flags & Mouse_Event_Mask);
  return 0;
}

void Tool_Brush::Leave() {
  const int n = std::min<int>(brush_nb, Shown());
  for (int i = 0; i < n; ++i)
    if (button_brush[i].Window != nullptr) button_brush[i].Deselect();
}

int Tool_Brush::Keyboard(int) const { return 0; }

int Tool_Brush::Scroll(int) const { return 1; }

int Tool_Brush::Update(std::uint64_t bits) {
  Error_Fct(nullptr, Level_Trace_5, "%s", TOOLBOX_TRACE_BRUSH_UPDATE);
  if ((bits & (UPDATE_BRUSH | UPDATE_PANELS)) != 0) {
    const int n = std::min<int>(brush_nb, Shown());
    const int cur = Scalar_Or(var_names::BRUSH_CUR, brush_cur);
    // If the variable is absent, cur equals brush_cur and nothing changes; an index outside the
    // shown brushes is ignored.
    if (cur != brush_cur && cur >= 0 && cur < n) {
      if (brush_cur >= 0 && brush_cur < n && button_brush[brush_cur].Window != nullptr) {
        button_brush[brush_cur].Value = 0;
        button_brush[brush_cur].Adjust();
      }
      brush_cur = cur;
      if (button_brush[cur].Window != nullptr) {
        button_brush[cur].Value = 1;
        button_brush[cur].Adjust();
      }
    }
    // New sizes change the masks, the number of buttons and the disc scale, so everything is
    // rebuilt and drawn again.
    if (Sizes_Changed()) {
      Init();
      Layout();
      Draw();
    }
  }
  if ((bits & UPDATE_TAG_CUR) != 0) {
    const auto tag = std::uint32_t(Scalar_Or(var_names::TAG_CUR, 0));
    if (tag != tag_cur) {
      Set_Color(int(tag));
      tag_cur = tag;
    }
  }
  // Repaints even for an unchanged label, because the colours behind it may have changed.
  if ((bits & (UPDATE_TAG_COLOURS | UPDATE_PANELS)) != 0) Set_Color(Scalar_Or(var_names::TAG_CUR, 0));
  return 1;
}
