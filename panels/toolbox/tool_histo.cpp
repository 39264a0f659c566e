/*
 * Merges the histograms of the selected frames, paints the result with its coloured bands, and
 * keeps a cursor line at the bin under the mouse. Compute fills `histogram`, and the painting,
 * fitting, writing and cursor code reads it through Histogram(), which gives NULL until there are
 * bins. Update turns change bits into calls of Compute, Paint and Cursor and posts matching
 * messages to the enlarged window. Paint and Cursor share `cursor_x`: the line is XOR-drawn, so it
 * must be remembered exactly while it is on screen. Bands given to Set and a new valuator value
 * show only at the next Paint.
 */
#include "panels/toolbox/tool_histo.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/model/change_words.h"
#include "core/model/class_ids.h"
#include "core/model/frame_2d.h"
#include "core/model/grey_mapping.h"
#include "core/model/iterators.h"
#include "core/model/model_variables.h"
#include "core/model/window_record.h"
#include "panels/toolbox/histo_blow.h"
#include "panels/toolbox/histo_paint.h"
#include "platform/canvas/canvas_draw.h"
#include "panels/toolbox/histo_texts.h"
#include "plugin_api/names/system_grey_names.h"
#include "plugin_api/names/system_label_names.h"
#include "plugin_api/names/system_locale_names.h"
#include "plugin_api/names/system_pointer_names.h"
#include "support/utilcore/messages.h"
#include "widgets/tools.h"

namespace {

constexpr std::uint32_t Style_Frame = Tools_Disabled | Tools_Flat;  // 0x42
constexpr std::uint32_t Style_Scale = 0xA000004;                    // vertical, logarithmic
constexpr std::uint32_t Style_Blow = Tools_Vertical;                // 4
constexpr std::uint8_t Filter_Selected = 0x01;
constexpr std::uint8_t Filter_None = 0x00;
constexpr int Cursor_None = -1;
constexpr int Band_Polygon_Bins = 17;

// The cast is unchecked, so T must match the type the variable really has. Callers test the result
// for NULL before using it.
template <class T>
T* Variable(const char* name) {
  return static_cast<T*>(Model_Variable_Address(name, true));
}

// Text longer than 79 characters is cut to fit with its terminator, and NULL gives an empty
// string.
void Copy_Text(char (&out)[80], const char* text) { std::snprintf(out, sizeof out, "%s", text != nullptr ? text : ""); }

void Place(Tools& t, int x, int y, int w, int h) {
  t.X = short(x);
  t.Y = short(y);
  t.W = short(std::max(w, 0));
  t.H = short(std::max(h, 0));
}

// Counts the frames of the current window: all of them, or the selected.
int Count_Frames(const Vorlan_Window* window, std::uint8_t filter) {
  // Slot 0 means no iterator could be had, and the count is then 0. Any other slot has to be
  // handed back with Iterator_End.
  const std::uint16_t slot = Iterator_Init("Tool_Histo::Write", nullptr);
  if (slot == 0) return 0;
  int n = 0;
  while (Iterator_Class_2D(slot, CLASS_2D_FRAME, window, filter) != nullptr) ++n;
  Iterator_End(slot);
  return n;
}

}  // namespace

void Histo_Xor_Line(int x, int y0, int y1) {
  if (Z_DC == nullptr) return;
  const Canvas_Pen pen{Tools_Color_White, 2, Canvas_Mix::Xor};
  (void)Canvas_Line(Z_DC, x, y0, x, y1, pen);
}

std::uint32_t Histo_Tag_Colour(int t) {
  auto** red = Variable<std::uint16_t*>(var_names::TAG_RED);
  auto** green = Variable<std::uint16_t*>(var_names::TAG_GRN);
  auto** blue = Variable<std::uint16_t*>(var_names::TAG_BLU);
  const auto* max = Variable<std::uint16_t>(var_names::TAG_MAX);
  // Each colour variable holds a pointer to a table, so both the variable and the table it points
  // to are tested before indexing.
  if (red == nullptr || green == nullptr || blue == nullptr || *red == nullptr || *green == nullptr ||
      *blue == nullptr || t < 0 || (max != nullptr && t >= int(*max)))
    return Tools_Color_White;
  return Tools_Rgb((*red)[t] >> 8, (*green)[t] >> 8, (*blue)[t] >> 8);
}

void Histo_Stipple(int x0, int y0, int x1, int y1, std::uint32_t colour) {
  if (Z_DC == nullptr) return;
  const Canvas_Pen pen{colour, 1, Canvas_Mix::Copy};
  // The parity uses absolute coordinates, so stipples of neighbouring bands line up. At x = 10, y
  // = 4 the sum is even and the pixel is set; at x = 11 it is not. Starting at y0 + 1 leaves the
  // baseline row free.
  for (int y = y0 + 1; y <= y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (((x + y) & 1) == 0) (void)Canvas_Pixel(Z_DC, x, y, pen);
}

Tool_Histo::Tool_Histo() {
  scale.Value = 1.0f;
  scale.Range_Start = 0.001f;
  scale.Range_End = 1.0f;
  // The enlarged window's class is registered when the window is first
  // made: a panel may be a static object built before the window layer.
}

Tool_Histo::~Tool_Histo() { Histo_Blow_Close(); }

// Paint and Cursor divide by bin_nb, so they rely on this test having ruled out zero bins.
const Histogram_Head* Tool_Histo::Histogram() const {
  if (histogram == nullptr || histogram->head.main == nullptr || histogram->head.bin_nb == 0) return nullptr;
  return &histogram->head;
}

const std::uint32_t* Tool_Histo::Shown() const {
  const Histogram_Head* h = Histogram();
  return h != nullptr ? Histo_Shown_Array(*h, component) : nullptr;
}

int Tool_Histo::Resize(const Boxs& area, const Histo_Metrics& m) {
  Error_Fct(nullptr, Level_Trace_5, "in Tool_Histo::Resize");
  metrics_ = m;
  // Two columns of width c and two gaps of 3 are taken from the width. With W = 300 and c = 16 the
  // plot is 262 wide, the valuator spans 265 to 281 and the button 284 to 300.
  const int c = m.cursor, plot_w = area.W - 2 * c - 6;
  frame.Flags = Style_Frame;
  Place(frame, area.X, area.Y, plot_w, area.H);
  frame.Border = area.Border;
  frame.Color = area.Color;
  frame.Font_Name = area.Font_Name;
  frame.Font_Weight = area.Font_Weight;
  frame.Font_Size = area.Font_Size;

  // The value is saved before the valuator is set up again, so a new layout keeps the user's
  // scale. Anything not above zero falls back to 1.
  const float value = scale.Value;
  scale.Flags = Style_Scale;
  Place(scale, area.X + plot_w + 3, area.Y, c, area.H);
  scale.Border = 1;
  scale.Color = area.Color;
  scale.Range_Start = 0.001f;
  scale.Range_End = 1.0f;
  scale.Value = value > 0.0f ? value : 1.0f;

  blow.Flags = Style_Blow;
  Place(blow, area.X + area.W - c, area.Y, c, area.H);
  blow.Border = 1;
  blow.Color = area.Color;
  blow.Font_Name = area.Font_Name;
  blow.Font_Weight = area.Font_Weight;
  blow.Font_Size = area.Font_Size;
  (void)blow.Set_Name("Blow");
  blow.Value = Histo_Blow_Window() != nullptr ? 1 : 0;

  frame.Init(area.Window);
  scale.Init(area.Window);
  blow.Init(area.Window);
  return 1;
}

void Tool_Histo::Draw() {
  Error_Fct(nullptr, Level_Trace_5, "in Tool_Histo::Draw");
  // The button state is taken from the enlarged window itself and not from the last click. Paint
  // runs last because it fills the inside of the frame drawn here.
  blow.Value = Histo_Blow_Window() != nullptr ? 1 : 0;
  frame.Draw();
  blow.Draw();
  scale.Draw();
  (void)Paint();
}

int Tool_Histo::Click(int event) {
  Error_Fct(nullptr, Level_Trace_5, "in Tool_Histo::Click(up_down=0x%08x)", unsigned(event));
  if (event == 0) return 0;
  // The panel passes itself to the enlarged window, which is why the destructor closes that
  // window.
  if (blow.Select(event) != 0) {
    blow.Value = 1;
    blow.Adjust();
    (void)Histo_Blow_Open(this);
    return 1;
  }
  if (scale.Select(event) != 0) {
    scale.Value = scale.Read();
    scale.Adjust();
    return 1;
  }
  return 0;
}

int Tool_Histo::Motion(int event) {
  (void)blow.Select(event);
  if (scale.Select(event) == 0) return 0;
  scale.Value = scale.Read();
  scale.Adjust();
  (void)Paint();
  return 1;
}

int Tool_Histo::Scroll(int steps) {
  (void)scale.Scroll(-steps);
  (void)Paint();
  return 1;
}

void Tool_Histo::Leave() {
  blow.Deselect();
  scale.Deselect();
}

// The tests are independent, so one word can trigger several of them. The 2D selection test needs
// all bits of its mask, while the others react to any bit of theirs.
int Tool_Histo::Update(std::uint64_t bits) {
  Error_Fct(nullptr, Level_Trace_5, "in Tool_Histo::Update(flag=%016llx)", static_cast<unsigned long long>(bits));
  // A new histogram is painted at once: the plot would otherwise show the
  // old bars until the next draw of the owner.
  if ((bits & UPDATE_SELECTION_2D) == UPDATE_SELECTION_2D) {
    (void)Compute();
    (void)Paint();
    Histo_Blow_Post(HISTO_BLOW_REPLOT);
  }
  // Cursor has to follow Paint here, since Paint wipes the plot and forgets the line.
  if ((bits & UPDATE_DATA_GLI) != 0) {
    (void)Compute();
    (void)Paint();
    (void)Cursor();
    Histo_Blow_Post(HISTO_BLOW_REPLOT);
  }
  // Only colours or the current TAG are concerned, so the merged bins are kept and just painted
  // again.
  if ((bits & (UPDATE_UNSENT_31 | UPDATE_TAG_COLOURS | UPDATE_TAG_CUR)) != 0) {
    (void)Paint();
    Histo_Blow_Post(HISTO_BLOW_REPLOT);
  }
  // Moving the mouse changes only the line, so the enlarged window gets the cursor message and not
  // a full replot.
  if ((bits & UPDATE_FRAME_OVER) != 0) {
    (void)Cursor();
    Histo_Blow_Post(HISTO_BLOW_CURSOR);
  }
  // Compute is not run for these settings, so the component has to be read again here.
  if ((bits & UPDATE_GREY_SETTINGS) != 0) {
    if (const auto* c = Variable<std::uint8_t>(var_names::GLI_COLOR_COMPONENT)) component = *c;
    (void)Cursor();
    (void)Paint();
    Histo_Blow_Post(HISTO_BLOW_REPLOT);
  }
  if ((bits & UPDATE_PANELS) != 0) {
    blow.Value = Histo_Blow_Window() != nullptr ? 1 : 0;
    blow.Draw();
  }
  return 1;
}

// The count is checked before any argument is read, so a refused call keeps the old bands.
// Arguments must have the exact promoted types: Set(1, 3, 10.0, 20.0) gives TAG 3 the range 10 to
// 20, whereas a plain 10 in place of 10.0 would be undefined behaviour.
int Tool_Histo::Set(std::uint16_t n, ...) {
  if (n > HISTO_BANDS_MAX) return 0;
  std::va_list args;
  va_start(args, n);
  for (int i = 0; i < n; ++i) {
    band_tag[i] = std::uint16_t(va_arg(args, int));
    band_start[i] = float(va_arg(args, double));
    band_end[i] = float(va_arg(args, double));
  }
  va_end(args);
  band_nb = n;
  return 1;
}

// Nothing is recomputed or refitted here: the table gets the histogram of the last Compute and the
// peaks of the last Fit.
int Tool_Histo::Write(const char* path) {
  const Vorlan_Window* window = Window_List_Current();
  if (window == nullptr) return 0;
  const auto* separator = Variable<char>(var_names::REGIONAL_SEPARATOR);
  const char sep = separator != nullptr ? *separator : '\0';
  const int frames = Count_Frames(window, Filter_None);
  const int selected = Count_Frames(window, Filter_Selected);
  return Histo_Table_Write(path, Histogram(), sep, selected, frames, &fit);
}

int Tool_Histo::Fit() {
  const Histogram_Head* h = Histogram();
  if (h == nullptr) {
    Error_Fct(nullptr, Level_Warning, STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_NORMAL STYLE_BLACK "%s",
              HISTO_WARN_NO_HISTOGRAM);
    return 0;
  }
  const std::uint32_t* shown = Histo_Shown_Array(*h, component);
  // The fit works on a double copy of the bins of the component now shown. Update does not call
  // Fit, so after a change of component or selection `fit` describes the earlier bins until Fit
  // runs again.
  std::vector<double> data(shown, shown + h->bin_nb);
  (void)Histo_Peak_Fit(&fit, int(data.size()), data.data());
  return 1;
}

int Tool_Histo::Compute() {
  Vorlan_Window* window = Window_List_Current();
  if (window == nullptr) return 0;
  if (const auto* c = Variable<std::uint8_t>(var_names::GLI_COLOR_COMPONENT)) component = *c;
  // The merged histogram is made on first use and then reused, so its address stays the same
  // across later computations.
  if (histogram == nullptr) histogram = std::make_unique<Histo_Merged>();
  std::vector<const Histogram_Head*> heads;
  std::vector<const char*> units;
  const std::uint16_t slot = Iterator_Init("Tool_Histo: Histo_Compute", nullptr);
  if (slot == 0) return 0;
  while (Vorlan_2D* node = Iterator_Class_2D(slot, CLASS_2D_FRAME, window, Filter_Selected)) {
    auto* frame_2d = dynamic_cast<Vorlan_2D_Frame*>(node);
    if (frame_2d == nullptr) continue;
    // Heads and units are pushed together so that entry i of both lists belongs to the same frame.
    heads.push_back(frame_2d->Histogram_Get());
    units.push_back(frame_2d->Pix_Units);
  }
  Iterator_End(slot);
  const auto* bins_max = Variable<std::uint16_t>(var_names::GLI_HISTO_BINS_MAX);
  const int n = Histo_Merge(histogram.get(), heads.data(), units.data(), int(heads.size()),
                            bins_max != nullptr ? int(*bins_max) : 0);
  if (n == 0) return 0;
  // The bin count is published only after a successful merge. With 0 bins the variable and the
  // titles keep their earlier values.
  if (auto* bins_nb = Variable<std::uint16_t>(var_names::GLI_HISTO_BINS_NB)) *bins_nb = std::uint16_t(n);
  Copy_Text(x_title, "Pixel Intensity");
  Copy_Text(y_title, "Nb of Pixels");
  if (!histogram->unit.empty()) Copy_Text(x_unit, histogram->unit.c_str());
  return 1;
}

int Tool_Histo::Paint() {
  const Histogram_Head* h = Histogram();
  if (h == nullptr) return 0;
  Z_Bracket bracket(frame.Window);
  if (!bracket.ok()) return 0;
  const int b = frame.Border_Width(), X = frame.X, Y = frame.Y, W = frame.W, H = frame.H;
  const int n = h->bin_nb, x0 = X + b + 1, y0 = Y + b + 1, u = H - 2 * b - 2, plot_w = W - 2 * b - 2;
  // p is the width of one bin in pixels and may be below 1. With W = 262 and b = 3 the plot is 254
  // wide, so 256 bins give p = 0.992 and bin 100 starts 99 pixels from x0.
  const float p = float(plot_w) / float(n);
  const double s = scale.Value;
  const std::uint32_t* shown = Histo_Shown_Array(*h, component);
  (void)Z_Fill_Color(X + b + 1, Y + b, X + W - b, Y + H - b - 1, Tools_Color_Black);
  // The black fill has removed the cursor line. If `cursor_x` kept its old value, the next Cursor
  // call would XOR a line into the plot while meaning to erase one.
  cursor_x = Cursor_None;
  auto bar = [&](int k) { return y0 + Histo_Bar_Height(u, h->peak, s, shown[k]); };

  for (int i = 0; i < band_nb; ++i) {
    int first = 0, last = 0;
    if (Histo_Band_Bins(*h, band_start[i], band_end[i], &first, &last) == 0) continue;
    const std::uint32_t colour = Histo_Tag_Colour(band_tag[i]);
    // The stipple runs to the left edge of bin last + 1, so that the last bin is covered in full.
    Histo_Stipple(int(float(first) * p + float(x0)), y0, int(float(last + 1) * p + float(x0)), y0 + u, colour);
    if (first >= last) continue;
    // Closed step-shaped polygons on the baseline, a few bins each.
    const Canvas_Pen pen{colour, 1, Canvas_Mix::Copy};
    const Canvas_Brush brush{colour, Canvas_Mix::Copy};
    // Each polygon takes at most 17 bins but the start advances by 16, so neighbours share a bin
    // and leave no gap. Bins 0 to 40 become 0-16, 16-32 and 32-40.
    for (int start = first; start < last; start += Band_Polygon_Bins - 1) {
      const int end = std::min(last, start + Band_Polygon_Bins - 1);
      std::vector<Canvas_Point> points{{int(float(start) * p) + x0, y0}};
      for (int k = start; k <= end; ++k) {
        const int left = int(float(k) * p) + x0;
        points.push_back({left, bar(k)});
        // Two points per bin make the flat top of its step. When p is below 1, int(p) is 0 and
        // both points coincide.
        points.push_back({left + int(p), bar(k)});
      }
      points.push_back({points.back().x, y0});
      (void)Canvas_Polygon(Z_DC, points.data(), int(points.size()), &pen, &brush);
    }
  }

  // The outline has one point per bin at its left edge and is drawn after the bands, so it stays
  // visible over their fill.
  std::vector<Canvas_Point> outline{{x0, y0}};
  for (int k = 0; k < n; ++k) outline.push_back({x0 + int(float(plot_w) / float(n) * float(k)), bar(k)});
  std::uint32_t colour = Tools_Color_Light_Yellow;
  // Comparing pointers tells which array Histo_Shown_Array chose. Anything but the three colour
  // arrays keeps light yellow.
  if (shown == h->red) colour = Tools_Color_Light_Red;
  if (shown == h->green) colour = Tools_Color_Light_Green;
  if (shown == h->blue) colour = Tools_Color_Light_Blue;
  (void)Canvas_Polyline(Z_DC, outline.data(), int(outline.size()), Canvas_Pen{colour, 1, Canvas_Mix::Copy});
  return 1;
}

int Tool_Histo::Mouse_Bin(int* bin) const {
  const Histogram_Head* h = Histogram();
  auto* const* over = Variable<Vorlan_2D*>(var_names::FRAME_OVR);
  const auto* at = Variable<Point_2D>(var_names::MOUSE_FRM);
  auto* frame_2d = over != nullptr ? dynamic_cast<Vorlan_2D_Frame*>(*over) : nullptr;
  if (h == nullptr || frame_2d == nullptr || at == nullptr || frame_2d->GLI_Get_Fct == nullptr) return 0;
  // The mouse supplies only x and y; the depth and time coordinates come from the frame's own
  // position.
  Vector_4 point(at->x, at->y, float(frame_2d->Pos_Z), float(frame_2d->Pos_T));
  const std::int32_t value = GLI_To_Int(frame_2d->GLI_Get_Fct(frame_2d, frame_2d->Image, &point));
  if (value == GLI_VALUE_INVALID || value == GLI_VALUE_FILL) return 1;
  if ((frame_2d->Data_Type & 0x80) != 0) {
    const int r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
    int v = 0;
    // Colour values index the bins directly. For 0x0A141E, r is 30, g is 20 and b is 10: component
    // 0 gives the maximum, 30, and the default gives 11 + 1 + 9 = 21, because each weighted term
    // is truncated separately.
    switch (component) {
      case 0: v = std::max({r, g, b}); break;
      case 1: v = r; break;
      case 2: v = g; break;
      case 3: v = b; break;
      default: v = (g * 59) / 100 + (b * 11) / 100 + (r * 30) / 100; break;
    }
    *bin = std::clamp(v, 0, h->bin_nb - 1);
  } else {
    *bin = Histo_Grey_Bin(*h, Fct_GLI_2_Float(frame_2d, value));
  }
  return 2;
}

int Tool_Histo::Cursor() {
  const Histogram_Head* h = Histogram();
  if (h == nullptr) return 0;
  Z_Bracket bracket(frame.Window);
  if (!bracket.ok()) return 0;
  const int b = frame.Border_Width();
  // The old line is erased before the mouse is looked up, so the early return below leaves no line
  // behind. XOR removes it only if x and both ends repeat those it was drawn with.
  if (cursor_x != Cursor_None) Histo_Xor_Line(cursor_x, frame.Y + b + 1, frame.Y + frame.H - b - 1);
  cursor_x = Cursor_None;
  int bin = 0;
  const int found = Mouse_Bin(&bin);
  if (found != 2) return found;
  // The scale is the same as in Paint, so the line meets the left edge of the bin. With X = 10, W
  // = 262, b = 3 and 256 bins, bin 100 falls at 99.2 + 14, which truncates to 113.
  const int x = int(float(frame.W - 2 * b - 2) / float(h->bin_nb) * float(bin) + float(frame.X + b + 1));
  Histo_Xor_Line(x, frame.Y + b + 1, frame.Y + frame.H - b - 1);
  cursor_x = x;
  return 1;
}
