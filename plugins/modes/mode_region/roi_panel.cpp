/*
 * Lays out, draws and operates the panel on which the box, the step and the slice are chosen, with
 * one shared state behind all of it. Input goes first into that state and then out through Update
 * with a request word, and the mode answers by calling back here to refresh the handles, the
 * slider or the picture. The picture is made in two stages: Build_Preview fills pixel buffers from
 * the GPU volume, and Draw_Preview paints those buffers with the box over them. Create has to come
 * before Resize, because Resize runs the layout that gives the widgets and the preview window
 * their places.
 */
#include "plugins/modes/mode_region/roi_panel.h"

#include <GL/gl.h>

#include <cstring>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/module_variables.h"
#include "core/opengl/ogl_context.h"
#include "core/opengl/ogl_pixel.h"
#include "core/opengl/ogl_text.h"
#include "gpu/dispatch/edit_roi_preview.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_window.h"
#include "plugin_api/names/system_label_names.h"
#include "plugin_api/names/system_lut_names.h"
#include "plugin_api/names/system_palette_names.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugins/common/interface_metrics.h"
#include "plugins/common/panel_keys.h"
#include "plugins/modes/common/mode_group.h"
#include "plugins/modes/common/mode_panel.h"
#include "plugins/modes/mode_region/roi_texts.h"
#include "support/utilcore/messages.h"

namespace roi_panel {

namespace {

// Update reads the low bits of a word as panel requests only when this bit is set too, so each
// request made here carries it.
constexpr std::uint64_t Own = UPDATE_MODULE_OWN.bits;
// Margin is the room kept on each side of the frame for a handle and its marker; a handle is
// centred in it, (28 - 11) / 2 = 8 pixels from the outer edge.
constexpr int Margin = 28, Handle_Thick = 11, Frame_Border = 2;
constexpr float Handle_Top = 0.99999f;
constexpr unsigned Disabled = 0x2;

// The one state of the panel. The mode reaches the same object through Get and writes the handles
// and the slice straight into it.
State S;

// The cast is not checked, so T must be the type the named variable really holds. The callers test
// the result for null.
template <typename T>
T* Var(const char* name) {
  return static_cast<T*>(Fct_Variable_Get(name, nullptr, nullptr, nullptr, 1));
}
// For variables that hold a pointer to their array: one more step of indirection, with null when
// the variable is absent.
template <typename T>
T* Array_Var(const char* name) {
  T** p = Var<T*>(name);
  return p != nullptr ? *p : nullptr;
}

int Size(const char* name, int fallback) { return interface_metrics::Size(name, fallback); }

// Handles: 0 horizontal min, 1 horizontal max, 2 vertical min, 3 vertical max.
roi::Handle* Model(int i) {
  // Each minimum sits directly before its maximum; Handle_Moved finds a handle's partner by adding
  // or taking 1. The index must be 0 to 3.
  roi::Handle* all[4] = {&S.handles.h_min, &S.handles.h_max, &S.handles.v_min, &S.handles.v_max};
  return all[i];
}

// The marker of handle i on the frame: the strip between the frame and the
// handle in the frame's colour, crossed at the handle's place by a black
// mark whose arrow head points at the frame, with a yellow mark inside it.
// The place is where the handle's value falls on the preview: along the
// frame from its left for the horizontal handles, from its top for the
// vertical ones. `along` and `across` are the strip's own axes: across 0 at
// the frame's edge, growing towards the handle.
void Draw_Marker(int i) {
  if (!Shown() || S.P.window == nullptr) return;
  const Boxs& f = S.frame;
  const Valuators& h = S.handle[i];
  const bool vertical = i >= 2;
  // With a frame 294 wide the length is 290, so a value of 0.25 falls 72 pixels along: at f.X + 74
  // for a horizontal handle and at f.Y + 220 for a vertical one, since window y grows upwards
  // while the value counts from the top.
  const int length = (vertical ? f.H : f.W) - 2 * Frame_Border;
  const float value = Model(i)->value;
  const int p = vertical ? f.Y + f.H - Frame_Border - int(float(length) * value)
                         : f.X + Frame_Border + int(float(length) * value);
  // The frame's edge facing the handle, the way across towards it and the
  // strip's depth.
  int edge = 0, toward = 1, depth = 0;
  // With the places Layout gives, the depth is 8 above and to the right of the frame and 9 below
  // and to the left, because the odd pixel of the centring falls on the frame's side there.
  switch (i) {
    case 0: edge = f.Y + f.H, toward = 1, depth = h.Y - edge; break;      // over the frame
    case 1: edge = f.Y, toward = -1, depth = edge - (h.Y + h.H); break;  // under it
    case 2: edge = f.X, toward = -1, depth = edge - (h.X + h.W); break;  // left of it
    default: edge = f.X + f.W, toward = 1, depth = h.X - edge; break;    // right of it
  }
  if (depth < 1) return;
  // Turns strip coordinates into window coordinates, so that the same line calls below draw the
  // marker on all four sides.
  auto line = [&](int a0, int c0, int a1, int c1) {
    const int e0 = edge + toward * c0, e1 = edge + toward * c1;
    if (vertical)
      (void)Z_Line(e0, a0, e1, a1);
    else
      (void)Z_Line(a0, e0, a1, e1);
  };
  Z_Bracket bracket(S.P.window);
  if (!bracket.ok()) return;
  // The strip's pixels: across 1 to depth - 1, along the handle's length
  // (a filled rectangle takes x0 <= x < x1 and y0 < y <= y1).
  const int near = edge + toward, far = edge + toward * (depth - 1);
  // Where the strip grows downwards or to the left, near is the larger number, and the fill needs
  // its bounds in rising order.
  const int c_lo = near < far ? near : far, c_hi = near < far ? far : near;
  // The whole strip is filled first, which also wipes the mark from the handle's former place.
  const std::uint32_t colour = f.Color.get() & 0xFFFFFF;
  // The offsets of one follow from the fill's half-open bounds: with an edge at 100 and a depth of
  // 8 the strip is 101 to 107, given as 101 and 108 across x but as 100 and 107 across y.
  if (vertical)
    (void)Z_Fill_Color(c_lo, h.Y - 1, c_hi + 1, h.Y + h.H - 1, colour);
  else
    (void)Z_Fill_Color(h.X, c_lo - 1, h.X + h.W, c_hi, colour);
  // The arrow head takes half the strip's depth, 4 pixels of 8, and at least one pixel in a very
  // thin strip.
  const int head = depth / 2 > 1 ? depth / 2 : 1;
  Current_Color = Tools_Color_Black;
  line(p - 2, depth - 1, p - 2, 0);
  line(p + 2, depth - 1, p + 2, 0);
  line(p - head, head, p, 0);
  line(p + head, head, p, 0);
  line(p - head, head, p + head + 1, head);
  // The yellow lines lie one pixel or more inside the black ones and are drawn after them, so a
  // black rim stays visible on any frame colour.
  Current_Color = Tools_Color_Light_Yellow;
  line(p - 1, depth - 1, p - 1, head);
  line(p + 1, depth - 1, p + 1, head);
  line(p - head + 2, head - 1, p, 1);
  line(p + head - 2, head - 1, p, 1);
  line(p - head + 2, head - 1, p + head - 1, head - 1);
}

// The model is the master: the widget's value and step are overwritten from it, and the marker is
// drawn last from the same value. Without a window only the fields are set.
void Widget_From_Model(int i) {
  Valuators& v = S.handle[i];
  v.Value = Model(i)->value;
  v.Step = Model(i)->inc;
  if (S.P.window != nullptr) v.Init(S.P.window);
  if (Shown()) v.Draw();
  Draw_Marker(i);
}

// A handle moved to `value`: its partner follows the coupling rule, and the
// box follows the handles.
void Handle_Moved(int i, float value) {
  Model(i)->value = value;
  // For handle 3, a vertical maximum, lo is handle 2 and hi is handle 3; for handle 0, lo is
  // itself and hi is handle 1.
  const bool minimum = i == 0 || i == 2;
  roi::Handle* lo = Model(minimum ? i : i - 1);
  roi::Handle* hi = Model(minimum ? i + 1 : i);
  // The coupling runs before either widget is refreshed, so both show the values it settled on.
  // The partner is redrawn only when the rule reports that it changed.
  const bool partner = minimum ? roi::Couple_Min(lo, hi) : roi::Couple_Max(lo, hi);
  Widget_From_Model(i);
  if (partner) Widget_From_Model(minimum ? i + 1 : i - 1);
  (void)Update(Own | 0x40);
}

// Returns the first handle under the pointer, or -1 when there is none or the panel has no window
// yet. Scroll and Key use it to choose their target.
int Handle_Under() {
  if (S.P.window == nullptr) return -1;
  for (int i = 0; i < 4; ++i)
    if (S.handle[i].Select(Mouse_Hit_Test) != 0) return i;
  return -1;
}

// Relies on the title's place and the metrics already being current, which is why Resize refreshes
// them before it calls this. Window y counts from the bottom here.
void Layout() {
  if (S.P.window == nullptr) return;
  const tool_frame::Metrics& m = S.P.metrics;
  const mode_frame::Row row = mode_frame::Inner_Row(S.P);
  const int b_sml = m.button_sml, b_big = m.button_big, v_sml = Size(var_names::INTERFACE_VAL_DIM_SML, VAL_SMALL);
  // From the bottom: the step buttons, the slice slider, the framed preview
  // with its handles, the direction buttons.
  int y = S.P.title.Y + m.space;
  for (int i = 0; i < 4; ++i)
    mode_frame::Light_Button(S.P, S.steps[i], mode_frame::Row_Part(row, 4, i), y, b_sml, roi_texts::Step_Names[i]);
  y += b_sml + 1;
  tool_frame::Place(S.slider, row.x, y, row.w, v_sml);
  tool_frame::Tool_Font(S.slider, m, 1);
  (void)S.slider.Set_Name("%s", roi_texts::Slider);
  S.slider.Set_Color(mode_frame::Title_Colour);
  S.slider.Init(S.P.window);
  y += v_sml + 1;
  // The frame is square: a row 350 wide leaves 350 - 56 = 294 for each side.
  const int side = row.w - 2 * Margin;
  tool_frame::Place(S.frame, row.x + Margin, y + Margin, side, side);
  S.frame.Border = Frame_Border;
  S.frame.Flags = 0x40;
  S.frame.Set_Color(mode_frame::Title_Colour);
  S.frame.Init(S.P.window);
  // A handle starts 14 pixels before the frame and ends 14 pixels after it, which makes it the
  // frame's side plus one Margin long.
  const int across = side + Margin, mid = (Margin - Handle_Thick) / 2;
  tool_frame::Place(S.handle[0], row.x + Margin / 2, y + Margin + side + mid, across, Handle_Thick);
  tool_frame::Place(S.handle[1], row.x + Margin / 2, y + mid, across, Handle_Thick);
  tool_frame::Place(S.handle[2], row.x + mid, y + Margin / 2, Handle_Thick, across);
  tool_frame::Place(S.handle[3], row.x + Margin + side + mid, y + Margin / 2, Handle_Thick, across);
  for (int i = 0; i < 4; ++i) {
    Valuators& v = S.handle[i];
    const bool vertical = i >= 2;
    v.Flags = vertical ? std::uint32_t(Tools_Vertical) : 0u;
    // Vertical handles count from the top of the preview.
    v.Range_Start = vertical ? Handle_Top : 0.0f;
    v.Range_End = vertical ? 0.0f : Handle_Top;
    v.Format = nullptr;
    v.Number_W = 0;
    v.Set_Color(mode_frame::Title_Colour);
    v.Init(S.P.window);
  }
  const int top = y + 2 * Margin + side + 1;
  for (int i = 0; i < 3; ++i)
    mode_frame::Light_Button(S.P, S.directions[i], mode_frame::Row_Part(row, 3, i), top, b_big,
                             roi_texts::Direction_Names[i]);
  // The preview covers the frame's inside, inset by its border and a pixel.
  const int inset = Frame_Border + 1;
  // A frame of 294 gives a preview of 288 by 288. A panel too narrow for any picture gives 0,
  // which Build_Preview takes as a reason to drop its buffers.
  S.preview_w = side - 2 * inset > 0 ? side - 2 * inset : 0;
  S.preview_h = S.preview_w;
  if (S.preview != nullptr) {
    // The preview is a child window placed from the top, while the widgets count from the bottom:
    // in a panel 600 high, a frame at 100 and 294 high puts it at 600 - 394 + 3 = 209.
    const int top_down = S.P.height - (S.frame.Y + S.frame.H) + inset;
    (void)Win_Move_Window(S.preview, S.frame.X + inset, top_down, S.preview_w, S.preview_h, 1);
    (void)Win_Enable_Window(S.preview, 1);
  }
}

// The slice slider moved to `value` by the pointer: its thumb follows and
// the preview is built again.
void Slider_Take(float value) {
  S.slider.Value = value;
  S.slider.Clamp();
  // Copied back after the clamp, so the value that is later rounded into the slice number stays
  // within the slider's range.
  S.slider_value = S.slider.Value;
  if (Shown()) S.slider.Adjust();
  (void)Update(Own | 0x20);
}

// Lights one button of a row and puts out the others; an index outside the row puts out all of
// them. The flags are set even while the panel is hidden, so a later draw shows them correctly.
void Light(Buttons* row, int count, int lit) {
  for (int i = 0; i < count; ++i) {
    row[i].Light = short(i == lit ? 1 : 0);
    if (S.P.window != nullptr && Shown()) row[i].Adjust();
  }
}

}  // namespace

State& Get() { return S; }

// Adds up the rows that Layout stacks, and must change together with it. The panel's width stands
// for the preview block, which is as high as a row is wide. The metrics are read afresh rather
// than taken from the panel state.
int Height() {
  const tool_frame::Metrics m = interface_metrics::Read();
  return Size(var_names::INTERFACE_TOOL_WIDTH, 350) + 2 * m.space + m.title_big + m.button_big + m.button_sml +
         Size(var_names::INTERFACE_VAL_DIM_SML, VAL_SMALL) + 2;
}

int Create(Win_Handle window, int width, int height) {
  // A repeated call must not make a second preview window or replace the handle of the first.
  if (S.created) return 1;
  S.created = true;
  mode_frame::Title(S.P, window, width, height, roi_texts::Title);
  // The preview shares the panel's id, so the host hands its messages to
  // this mode too.
  S.preview = Win_Create_Window("MODE", "", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0, 0, 1, 1, window,
                                Win_Get_Id(window), nullptr);
  return 1;
}

int Resize(Win_Handle window, int width, int height) {
  // The preview shares the panel's id, so its size messages can arrive here; taking its size for
  // the panel's would lay everything out wrongly.
  if (window != nullptr && window == S.preview) return 1;
  if (window != nullptr)
    mode_frame::Title(S.P, window, width, height, roi_texts::Title);
  else
    S.P.Metrics_Again();
  // Reached with a null window too: then only the metrics are read again and the widgets are
  // placed anew in the window already known.
  Layout();
  return 1;
}

bool Shown() { return S.P.shown != 0; }

void Draw() {
  if (!S.P.Visible()) return;
  S.P.title.Draw();
  S.slider.Draw();
  S.frame.Draw();
  for (Buttons& b : S.directions) b.Draw();
  for (Buttons& b : S.steps) b.Draw();
  for (Valuators& v : S.handle) v.Draw();
  // The markers come last because they fill the gaps between the frame and the handles drawn
  // before them.
  for (int i = 0; i < 4; ++i) Draw_Marker(i);
}

// With the buffers empty, the size test in Draw_Preview fails and nothing is painted until a build
// succeeds again.
void Release() {
  S.pre_gli = {};
  S.pre_tag = {};
  S.gli = {};
  S.tag = {};
}

void Show_Direction() { Light(S.directions, 3, S.direction); }
// Steps count from 1 and buttons from 0, so step 3 lights the third button, index 2.
void Show_Step(int step) { Light(S.steps, 4, step - 1); }

void Show_Handles() {
  for (int i = 0; i < 4; ++i) Widget_From_Model(i);
}

// The end goes to 0 as well, so the clamp in Scroll holds the slice at 0 while there is nothing to
// slide through.
void Slider_Off() {
  S.slider_on = false;
  S.slider_value = 0.0f;
  S.slider_end = 0.0f;
  S.slider.Flags |= Disabled;
  S.slider.Range_Start = S.slider.Range_End = S.slider.Value = 0.0f;
}

void Slider_Range(int depth) {
  S.slider_end = depth > 0 ? float(depth - 1) : 0.0f;
  // Starts at the middle slice by whole-number division: 200 slices run from 0 to 199 and start at
  // 99. Each refit of the panel to the box therefore brings the slice back to the middle.
  S.slider_value = float((depth > 0 ? depth - 1 : 0) / 2);
  S.slider_on = depth > 1;
  S.slider.Range_Start = 0.0f;
  S.slider.Range_End = S.slider_end;
  S.slider.Value = S.slider_value;
  S.slider.Step = 1.0f;
  if (S.slider_on) {
    S.slider.Flags &= ~Disabled;
    // The depth is at least 2 here, so the division holds. A slider 350 wide has a thumb of 35 for
    // 5 slices; for 200 slices the quotient is 0 and the minimum of 15 applies.
    const int thumb = S.slider.W / 2 / depth;
    S.slider.Thumb = short(thumb > 15 ? thumb : 15);
  } else {
    Slider_Off();
  }
}

// Slider_Off and Slider_Range only set fields; this hands them to the window and shows them, so it
// is called after either.
void Draw_Slider() {
  if (S.P.window == nullptr) return;
  S.slider.Init(S.P.window);
  if (Shown()) S.slider.Draw();
}

// Returns 1 when new pictures are ready and 0 otherwise. The group serves only to find the units
// that turn stored values into the displayed scale.
int Build_Preview(Vorlan_2D* group) {
  const std::size_t n = std::size_t(S.preview_w) * std::size_t(S.preview_h);
  if (n == 0) {
    Release();
    return 0;
  }
  // Both buffers need their full size before the GPU call, which is handed bare pointers and the
  // plane's width and height.
  S.pre_gli.resize(n);
  S.pre_tag.resize(n);
  Roi_Preview_Plane plane;
  plane.w = std::uint16_t(S.preview_w);
  plane.h = std::uint16_t(S.preview_h);
  plane.direction = S.direction;
  plane.slice = S.slice;
  // On a failure here the finished pictures of the last build are untouched, and Draw_Preview can
  // still show them if the size is the same.
  if (ROI_Cuda_Preview(plane, S.pre_gli.data(), S.pre_tag.data()) == 0) return 0;
  roi::Grey_Map grey;
  const std::uint16_t* size = Var<std::uint16_t>(var_names::COLORMAP_GLI_SIZE);
  const std::uint16_t* cur = Var<std::uint16_t>(var_names::COLORMAP_GLI_CUR);
  std::uint32_t** maps = Array_Var<std::uint32_t*>(var_names::COLORMAP_GLI_PT);
  const std::uint32_t* fill = Var<std::uint32_t>(var_names::COLORMAP_GLI_FILL);
  const float* lo = Var<float>(var_names::COLOR_VAL_MIN);
  const float* hi = Var<float>(var_names::COLOR_VAL_MAX);
  // The colour table, its size and the value range are required; the fill colour is optional and
  // falls back to 0.
  if (size == nullptr || cur == nullptr || maps == nullptr || lo == nullptr || hi == nullptr) return 0;
  grey.table = maps[*cur];
  grey.size = *size;
  grey.fill = fill != nullptr ? *fill : 0;
  grey.min = *lo;
  grey.max = *hi;
  const mode_group::Units units = mode_group::Units_Of(group);
  grey.slope = units.slope;
  grey.intercept = units.intercept;
  S.gli.resize(n);
  if (!roi::Grey_Image(S.pre_gli.data(), S.pre_tag.data(), n, grey, S.gli.data())) return 0;
  roi::Label_Map labels;
  labels.red = Array_Var<std::uint16_t>(var_names::TAG_RED);
  labels.green = Array_Var<std::uint16_t>(var_names::TAG_GRN);
  labels.blue = Array_Var<std::uint16_t>(var_names::TAG_BLU);
  labels.alpha = Array_Var<float>(var_names::TAG_ALPHA);
  const std::uint16_t* tag_max = Var<std::uint16_t>(var_names::TAG_MAX);
  labels.count = labels.tag_max = tag_max != nullptr ? *tag_max : 0;
  S.tag.resize(n);
  // Without usable label colours the overlay becomes all zeros and the build still counts as done,
  // so the grey picture is shown anyway.
  if (!roi::Label_Image(S.pre_tag.data(), n, labels, S.tag.data())) S.tag.assign(n, 0);
  return 1;
}

void Draw_Preview(const roi::Box& box) {
  const int w = S.preview_w, h = S.preview_h;
  // The size test also turns away a picture built before the panel was resized, whose pixels would
  // not match the new width and height.
  if (S.preview == nullptr || w <= 0 || h <= 0 || S.gli.size() != std::size_t(w) * h) return;
  if (OpenGL_Context_On(S.preview, OGL_PASS_BACK_BUFFER) == 0) {
    Error_Fct(hwnd, Level_Trace, "file:%s line:%d", __FILE__, __LINE__);
    Error_Fct(hwnd, Level_Warning, "%s", roi_texts::Preview_Gl_Failed);
    return;
  }
  glViewport(0, 0, w, h);
  OGL_ERRORS("roi_panel", "glViewport");
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one pixel and y runs downwards from the top, so picture rows and the box's bands
  // can be used as they are.
  glOrtho(0.0, double(w), double(h), 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  OGL_ERRORS("roi_panel", "ROI_Image: glMatrix");
  const Colors& c = S.P.title.Color;
  glClearColor(float(c.R) / 255.0f, float(c.G) / 255.0f, float(c.B) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  OGL_ERRORS("roi_panel", "ROI_Image: glClear");
  glRasterPos2i(0, 0);
  (void)Fct_Draw_OpenGL_Preview(1.0f, 1.0f, short(w), short(h), S.gli.data(),
                                S.tag.size() == S.gli.size() ? S.tag.data() : nullptr);
  const roi::Bands b = roi::Box_Bands(box, S.direction, w, h);
  // Outside the box only the red component is kept.
  glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
  glColor3f(0.0f, 0.0f, 0.0f);
  glBegin(GL_QUADS);
  // The upper and lower rectangles span the full width and the side ones fill only the rows
  // between, so nothing is covered twice. In a 288 square with bands 40 to 240 across and 50 to
  // 200 down, the left one is (0, 50) to (40, 200).
  const int rects[4][4] = {{0, 0, w, b.top}, {0, b.bottom, w, h}, {0, b.top, b.left, b.bottom}, {b.right, b.top, w, b.bottom}};
  for (const auto& r : rects) {
    glVertex2i(r[0], r[1]);
    glVertex2i(r[2], r[1]);
    glVertex2i(r[2], r[3]);
    glVertex2i(r[0], r[3]);
  }
  glEnd();
  // The mask has to be opened again before the yellow lines, and it would otherwise also hold back
  // red in the next glClear.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glColor3f(1.0f, 1.0f, 0.0f);
  glLineWidth(2.0f);
  glBegin(GL_LINES);
  // The lines are two pixels wide, so their centres are moved one pixel inwards to keep them on
  // the box's side of its edge.
  const float xs[2] = {float(b.left + 1), float(b.right - 1)}, ys[2] = {float(b.top + 1), float(b.bottom - 1)};
  for (float x : xs) {
    glVertex2f(x, 0.0f);
    glVertex2f(x, float(h));
  }
  for (float y : ys) {
    glVertex2f(0.0f, y);
    glVertex2f(float(w), y);
  }
  glEnd();
  OGL_ERRORS("roi_panel", "ROI_Image: glBegin/End");
  const std::string count = roi::Voxel_Count(box);
  // Sets the text against the right edge at 8 pixels a character: 9 characters in a width of 288
  // start at 216.
  const float x = float(w) - 8.0f * float(count.size());
  (void)OpenGL_Text_DrawRasterFont(count.c_str(), roi_texts::Count_Font_Size, 0, 255, 0, x, float(h - 4), 0.0f);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  // The window's own paint puts its surface over this picture: it gets a copy.
  (void)OpenGL_Keep_Shown(S.preview, w, h);
  (void)OpenGL_Context_Off(S.preview, OGL_PASS_BACK_BUFFER);
}

void Draw_Plane(const roi::Box& box) {
  // An axis without voxels means there is no volume to place a plane in.
  if (box.res[0] == 0 || box.res[1] == 0 || box.res[2] == 0) return;
  // Read without the GPU lock: the drawing pass may hold the critical
  // region, which comes after it. A turn or a new volume while this draws
  // misplaces the plane for one frame; the next redraw places it again.
  const float* org = cuda_vars::car_org.Value();
  const float* inc = cuda_vars::car_inc.Value();
  if (org == nullptr || inc == nullptr) return;
  // Restores the lighting, blending, material and matrix mode at the end. The matrix itself is not
  // an attribute, hence its own push and pop.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glLineWidth(2.0f);
  glColor3ub(255, 128, 0);
  const float black[4] = {0.0f, 0.0f, 0.0f, 0.3f}, orange[4] = {1.0f, 0.5f, 0.0f, 0.3f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, orange);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, orange);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // After the shift and the scaling, corners can be given in voxel indices: with an origin of -100
  // and a spacing of 0.5, index 256 lands at 28.
  glTranslatef(org[0], org[1], org[2]);
  glScalef(inc[0], inc[1], inc[2]);
  const float k = float(S.slice);
  float corners[4][3];
  const float X = box.res[0], Y = box.res[1], Z = box.res[2];
  // Direction 0 holds z at the slice, 1 holds y and 2 holds x; the other two axes span the whole
  // volume, not just the box.
  const float plane[3][4][3] = {{{0, 0, k}, {X, 0, k}, {X, Y, k}, {0, Y, k}},
                                {{0, k, 0}, {X, k, 0}, {X, k, Z}, {0, k, Z}},
                                {{k, 0, 0}, {k, Y, 0}, {k, Y, Z}, {k, 0, Z}}};
  // A direction beyond 2 falls back to the first plane, which keeps the index inside the table.
  std::memcpy(corners, plane[S.direction <= 2 ? S.direction : 0], sizeof corners);
  glBegin(GL_QUADS);
  for (const auto& p : corners) glVertex3fv(p);
  glEnd();
  // The lit face takes the translucent material; with lighting off the outline takes the opaque
  // orange set by glColor3ub.
  glDisable(GL_LIGHTING);
  glBegin(GL_LINE_LOOP);
  for (const auto& p : corners) glVertex3fv(p);
  glEnd();
  glPopMatrix();
  glPopAttrib();
}

// The first widget that takes the click ends the search, and the result 1 tells the host the click
// was used.
int Click(int flags) {
  if (S.P.window == nullptr) return 0;
  for (int i = 0; i < 4; ++i)
    if (S.steps[i].Select(flags) != 0) {
      // Stored before the request, because the mode reads the step back from this variable to
      // light the buttons.
      if (std::uint8_t* s = cuda_vars::roi_sampling.Get()) *s = std::uint8_t(i + 1);
      (void)Update(Own | 0x08);
      return 1;
    }
  for (int i = 0; i < 3; ++i)
    if (S.directions[i].Select(flags) != 0) {
      // The direction must be in the state before Update runs, which fits the handles and the
      // slider's range to it.
      S.direction = std::uint8_t(i);
      (void)Update(Own | 0x80);
      return 1;
    }
  for (int i = 0; i < 4; ++i)
    if (S.handle[i].Select(flags) != 0) {
      Handle_Moved(i, S.handle[i].Read());
      return 1;
    }
  if (S.slider_on && S.slider.Select(flags) != 0) {
    Slider_Take(S.slider.Read());
    return 1;
  }
  return 0;
}

int Motion(int flags) {
  // Marks the pointer as inside the panel; Leave does its work only when this is set.
  S.P.inside = 1;
  if (S.P.window == nullptr) return 0;
  const int event = tool_frame::Motion_Event(flags);
  // A hover is passed to the handles as well, but only a drag changes a value.
  for (int i = 0; i < 4; ++i)
    if (S.handle[i].Select(event) != 0 && event == Mouse_Drag) Handle_Moved(i, S.handle[i].Read());
  for (Buttons& b : S.steps) (void)b.Select(event);
  for (Buttons& b : S.directions) (void)b.Select(event);
  if (!S.slider_on) return 0;
  // A drag moves the slice (and is left to the host); a hover is taken.
  if (event == Mouse_Drag) {
    if (S.slider.Select(event) != 0) Slider_Take(S.slider.Read());
    return 0;
  }
  (void)S.slider.Select(event);
  // The hover was already passed on; this second query only asks whether the pointer is over the
  // slider, which decides the result.
  return S.slider.Select(Mouse_Hit_Test) != 0 ? 1 : 0;
}

int Scroll(int clicks) {
  const int i = Handle_Under();
  if (i >= 0) {
    // Vertical handles count from the top, so the sign is turned to make positive clicks move them
    // up: from 0.50 with an increment of 0.01, two clicks give 0.48, against 0.52 for a horizontal
    // handle.
    const int steps = i < 2 ? clicks : -clicks;
    Handle_Moved(i, Model(i)->value + float(steps) * Model(i)->inc);
    return 1;
  }
  float v = S.slider_value + float(clicks);
  // Away from the handles the wheel turns slices and stops at the ends: from 198 of 199, three
  // clicks give 199.
  v = v < 0.0f ? 0.0f : (v > S.slider_end ? S.slider_end : v);
  S.slider_value = v;
  S.slider.Value = v;
  if (S.P.window != nullptr && Shown() && S.slider_on) S.slider.Adjust();
  (void)Update(Own | 0x20);
  return 0;
}

int Key(int key) {
  const int i = Handle_Under();
  const int step = panel_keys::Step(key);
  // A key is left to the host unless it stands for a step and the pointer is over a handle.
  if (i < 0 || step == 0) return 0;
  Handle_Moved(i, Model(i)->value + float(step) * Model(i)->inc);
  return 1;
}

// Names the help section for the widget under the pointer; over the handles, or anywhere else, the
// result is null.
const char* Help_Anchor() {
  if (S.P.window == nullptr) return nullptr;
  if (S.slider.Select(Mouse_Hit_Test) != 0) return roi_texts::Anchor_Slice;
  for (Buttons& b : S.directions)
    if (b.Select(Mouse_Hit_Test) != 0) return roi_texts::Anchor_Direction;
  for (Buttons& b : S.steps)
    if (b.Select(Mouse_Hit_Test) != 0) return roi_texts::Anchor_Step;
  return nullptr;
}

void Leave() {
  // The inside flag lets the deselection run once after each visit of the pointer, not on each
  // call.
  if (!S.P.Visible() || S.P.inside == 0) return;
  S.P.inside = 0;
  for (Buttons& b : S.steps) b.Deselect();
  for (Buttons& b : S.directions) b.Deselect();
  for (Valuators& v : S.handle) v.Deselect();
  S.slider.Deselect();
}

}  // namespace roi_panel
