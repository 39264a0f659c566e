// Value displays, name labels and graduations of the measuring tools.
#include "vr/lib/measure/vr_measure_text.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/opengl/ogl_context.h"
#include "support/utilcore/messages.h"
#include "vr/lib/measure/vr_measure_texts.h"
#include "vr/lib/measure/vr_measures.h"
#include "vr/lib/widgets/vr_text.h"
#include "widgets/tools.h"

namespace {

// The value font, made on first use (tried again while it cannot be made:
// the stock font stands in meanwhile).
Canvas_Font* value_font = nullptr;

// Label and tick fonts by point size: the sizes in use are 16 and 18.
struct Font_Slot {
  // Size 0 marks a free slot. Slots are filled from the front, so a search can stop at the first
  // free one.
  int size = 0;
  Canvas_Font* font = nullptr;
};
Font_Slot label_fonts[4];

// Looks the size up in the shared slots and makes the font in the first free slot when the size is
// new. The result is stored even when it is NULL, so a failed font is not tried again, unlike the
// value font. The window of the first caller serves for later calls of that size.
Canvas_Font* Label_Font(Win_Handle window, int size) {
  for (Font_Slot& slot : label_fonts) {
    if (slot.size == size) return slot.font;
    if (slot.size == 0) {
      slot.size = size;
      slot.font = Z_Create_Font(window, measure_texts::Label_Face, nullptr, nullptr, static_cast<short>(size));
      return slot.font;
    }
  }
  // Four other sizes already hold the slots: a fifth size gets no font, so the table has to grow
  // before more sizes come into use.
  return nullptr;
}

// Alpha texels of the last text, shared by the renderers.
std::uint8_t* alpha = nullptr;

// The caller passes its own __LINE__, so the trace names the place that failed rather than this
// function.
void Report_Render_Failure(int line) {
  Error_Fct(hwnd, Level_Trace, measure_texts::File_Line, __FILE__, line);
  Error_Fct(hwnd, Level_Warning, "%s", measure_texts::No_Bitmap);
}

// Renders a label or tick text into the bound texture, standing on its
// bottom edge with texel row 0 the bottom of the text.
int Render_Label(Win_Handle window, const char* text, int size, std::uint32_t* tex_w, std::uint32_t* tex_h, float* u,
                 float* v, float* aspect, float* descent) {
  Canvas_Font* font = Label_Font(window, size);
  int n = 0, h = 0, below = 0;
  // On failure the outputs are left untouched. For a new texture *tex_w is then still 0, which
  // Label_Texture later reads as nothing to draw.
  if (text == nullptr || !Vr_Text_Measure(font, text, &n, &h, &below)) {
    Report_Render_Failure(__LINE__);
    return 0;
  }
  const int w = Vr_Texture_Side(n, 16, 256), th = Vr_Texture_Side(h, 16, 64);
  *tex_w = static_cast<std::uint32_t>(w);
  *tex_h = static_cast<std::uint32_t>(th);
  // The part below the baseline as a fraction of the texture height, the unit in which the quads
  // are laid out. The graduation lowers its numbers by it.
  if (descent != nullptr) *descent = static_cast<float>(below) / th;
  *aspect = static_cast<float>(w) / th;
  // Text wider or taller than the largest texture is cut at its edge.
  *u = static_cast<float>(std::min(n, w)) / w;
  *v = static_cast<float>(std::min(h, th)) / th;
  // The text is placed th - h rows down, against the last row of the bitmap. The flip below then
  // brings it to rows 0 to h - 1, so texture coordinates 0 to v cover exactly the text. With h =
  // 20 and th = 32 it starts at row 12, ends up in rows 0 to 19, and v is 0.625.
  if (!Vr_Text_Alpha(font, text, w, th, 0, th - h, &alpha)) return 0;
  for (int top = 0, bottom = th - 1; top < bottom; ++top, --bottom)
    for (int x = 0; x < w; ++x) std::swap(alpha[top * w + x], alpha[bottom * w + x]);
  // Goes into the texture that Label_Texture has just bound; nothing may bind another one in
  // between.
  Vr_Texture_Upload_Alpha(alpha, w, th);
  OGL_ERRORS(measure_texts::Unit_Display, measure_texts::Step_Upload);
  return 1;
}

// A label or tick texture: made and filled on first use (or when `remake`),
// else only bound. 1 when it can be drawn.
int Label_Texture(Win_Handle window, std::uint32_t* texture, bool remake, const char* text, int size,
                  std::uint32_t* tex_w, std::uint32_t* tex_h, float* u, float* v, float* aspect, float* descent) {
  // Has to be asked before the bind below, which gives *texture a name when it has none:
  // afterwards a new texture could not be told from a filled one.
  const bool exists = *texture != 0 && glIsTexture(*texture);
  Vr_Texture_Bind(texture, Vr_Wrap::Clamp);
  OGL_ERRORS(measure_texts::Unit_Display, measure_texts::Step_Bind);
  // A width of 0 means the text could not be measured when the texture was made. The caller then
  // skips the drawing, and the text is not tried again until `remake` is set.
  if (exists && !remake) return *tex_w != 0;
  return Render_Label(window, text, size, tex_w, tex_h, u, v, aspect, descent);
}

// Text drawing: blending, the texture's alpha as coverage and the primary
// colour as ink.
void Text_State_On() {
  // Expects the text's texture to be bound already. The colour's own alpha plays no part, because
  // the combiner replaces alpha with the texture's; callers choose the ink with glColor before
  // drawing.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PRIMARY_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
  OGL_ERRORS(measure_texts::Unit_Display, measure_texts::Step_Env);
}

// Puts the texture environment back to plain modulation, so that textures drawn later are not
// painted in the primary colour. The two operands need no reset, as Text_State_On set them to
// their OpenGL defaults. The blend function stays as it was set.
void Text_State_Off() {
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  OGL_ERRORS(measure_texts::Unit_Display, measure_texts::Step_Env);
}

// Emits one rectangle square to z, to be called between glBegin(GL_QUADS) and glEnd. The corner
// order is reversed for a negative nz, so the corners run counter-clockwise when seen from the
// side the normal points to.
void Quad(float x0, float y0, float x1, float y1, float z, float nz) {
  glNormal3f(0, 0, nz);
  if (nz > 0)
    glVertex3f(x0, y0, z), glVertex3f(x1, y0, z), glVertex3f(x1, y1, z), glVertex3f(x0, y1, z);
  else
    glVertex3f(x0, y0, z), glVertex3f(x0, y1, z), glVertex3f(x1, y1, z), glVertex3f(x1, y0, z);
}

// The graduation table. The first row's spacing is 0.000001, one step of
// the 1-5-10 progression below the second row's 0.000005.
constexpr Vr_Graduation_Row Rows[15] = {
    {0.0005f, 0.000001f, 5, "%.4f", "mm", 1000.0f}, {0.001f, 0.000005f, 2, "%.3f", "mm", 1000.0f},
    {0.005f, 0.00001f, 5, "%.2f", "mm", 1000.0f},   {0.01f, 0.00005f, 2, "%.2f", "mm", 1000.0f},
    {0.05f, 0.0001f, 5, "%.1f", "mm", 1000.0f},     {0.1f, 0.0005f, 2, "%.1f", "mm", 1000.0f},
    {0.5f, 0.001f, 5, "%.0f", "mm", 1000.0f},       {1.0f, 0.005f, 2, "%.0f", "mm", 1000.0f},
    {5.0f, 0.01f, 5, "%.0f", "cm", 100.0f},         {10.0f, 0.05f, 2, "%.0f", "cm", 100.0f},
    {50.0f, 0.1f, 5, "%.0f", "cm", 100.0f},         {100.0f, 0.5f, 2, "%.0f", "m", 1.0f},
    {500.0f, 1.0f, 5, "%.0f", "m", 1.0f},           {1000.0f, 5.0f, 2, "%.0f", "m", 1.0f},
    {INFINITY, 10.0f, 5, "%.0f", "m", 1.0f}};

}  // namespace

int VR_Measure_Display_Text(VR_Measures* t, const char* text) {
  // VR_Measure_Display_Draw leaves the text out while the width is 0, so the display shows empty
  // windows. The texture itself is kept for the next value.
  if (text == nullptr || text[0] == '\0') {
    t->Text_Tex_Width = t->Text_Tex_Height = t->Text_Width = t->Text_Height = 0;
    return 1;
  }
  Vr_Texture_Bind(&t->Text_Texture, Vr_Wrap::Edge);
  OGL_ERRORS(measure_texts::Unit_Display, measure_texts::Step_Bind);
  // The window of whichever tool comes first makes the font for all tools.
  if (value_font == nullptr)
    value_font = Z_Create_Font(t->Window, measure_texts::Value_Face, measure_texts::Value_Weight, nullptr, 16);
  int w = 0, h = 0;
  // From here on a failure returns with the four sizes and the texture's content unchanged, so the
  // display goes on showing the previous value.
  if (!Vr_Text_Measure(value_font, text, &w, &h, nullptr)) {
    Report_Render_Failure(__LINE__);
    return 1;
  }
  const int tw = Vr_Texture_Side(w, 16, 256), th = Vr_Texture_Side(h, 16, 64);
  // Unlike Render_Label, the rows are not flipped: row 0 stays the top of the text, and the
  // drawing code turns the vertical texture coordinate round instead.
  if (!Vr_Text_Alpha(value_font, text, tw, th, 0, 1, &alpha)) return 1;
  // The sizes are stored once the texels are ready, so they describe the bitmap uploaded just
  // below.
  t->Text_Width = w;
  t->Text_Height = h;
  t->Text_Tex_Width = tw;
  t->Text_Tex_Height = th;
  Vr_Texture_Upload_Alpha(alpha, tw, th);
  OGL_ERRORS(measure_texts::Unit_Display, measure_texts::Step_Upload);
  return 1;
}

void VR_Measure_Display_Draw(VR_Measures* t, const float* b, std::uint32_t colour) {
  const float x0 = b[0], x1 = b[1], y0 = b[2], y1 = b[3], z0 = b[4], z1 = b[5];
  // Margins that centre a 30 x 12 mm window in the box: a box 0.05 wide gives 0.01 on either side.
  // The box has to be at least as large as the window, or the margins turn negative.
  const float bx = (x1 - x0 - 0.03f) / 2, by = (y1 - y0 - 0.012f) / 2;
  const float wx0 = x0 + bx, wx1 = x1 - bx, wy0 = y0 + by, wy1 = y1 - by;
  constexpr float Recess = 0.001f;
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  // Red is in the low byte. The factor is 1/256, so 0xA0 becomes 0.625 and 0xFF stays just below
  // 1.
  const GLfloat body[4] = {(colour & 0xFF) * 0.00390625f, ((colour >> 8) & 0xFF) * 0.00390625f,
                           ((colour >> 16) & 0xFF) * 0.00390625f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, body);
  glBegin(GL_QUADS);
  for (const float face : {1.0f, -1.0f}) {
    // Four strips surround the window: two over the full width below and above it, and two beside
    // it at window height. They do not overlap, and the window stays open.
    const float z = face > 0 ? z1 : z0;
    Quad(x0, y0, x1, wy0, z, face);
    Quad(x0, wy1, x1, y1, z, face);
    Quad(x0, wy0, wx0, wy1, z, face);
    Quad(wx1, wy0, x1, wy1, z, face);
  }
  // The four sides of the box.
  glNormal3f(-1, 0, 0);
  glVertex3f(x0, y0, z0), glVertex3f(x0, y0, z1), glVertex3f(x0, y1, z1), glVertex3f(x0, y1, z0);
  glNormal3f(0, 1, 0);
  glVertex3f(x0, y1, z0), glVertex3f(x0, y1, z1), glVertex3f(x1, y1, z1), glVertex3f(x1, y1, z0);
  glNormal3f(1, 0, 0);
  glVertex3f(x1, y0, z0), glVertex3f(x1, y1, z0), glVertex3f(x1, y1, z1), glVertex3f(x1, y0, z1);
  glNormal3f(0, -1, 0);
  glVertex3f(x0, y0, z0), glVertex3f(x1, y0, z0), glVertex3f(x1, y0, z1), glVertex3f(x0, y0, z1);
  // The inner walls of each window's recess, facing into the window.
  for (const float face : {1.0f, -1.0f}) {
    // Subtracting face * Recess goes into the box from either side: z1 - 0.001 at the front, z0 +
    // 0.001 at the back.
    const float za = face > 0 ? z1 : z0, zb = za - face * Recess;
    glNormal3f(1, 0, 0);
    glVertex3f(wx0, wy0, za), glVertex3f(wx0, wy1, za), glVertex3f(wx0, wy1, zb), glVertex3f(wx0, wy0, zb);
    glNormal3f(-1, 0, 0);
    glVertex3f(wx1, wy0, za), glVertex3f(wx1, wy0, zb), glVertex3f(wx1, wy1, zb), glVertex3f(wx1, wy1, za);
    glNormal3f(0, 1, 0);
    glVertex3f(wx0, wy0, za), glVertex3f(wx0, wy0, zb), glVertex3f(wx1, wy0, zb), glVertex3f(wx1, wy0, za);
    glNormal3f(0, -1, 0);
    glVertex3f(wx0, wy1, za), glVertex3f(wx1, wy1, za), glVertex3f(wx1, wy1, zb), glVertex3f(wx0, wy1, zb);
  }
  glEnd();
  const GLfloat grey[4] = {0.627451f, 0.627451f, 0.627451f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, grey);
  glBegin(GL_QUADS);
  // The grey floors of the two recesses, against which the black text is read.
  Quad(wx0, wy0, wx1, wy1, z1 - Recess, 1.0f);
  Quad(wx0, wy0, wx1, wy1, z0 + Recess, -1.0f);
  glEnd();
  OGL_ERRORS(measure_texts::Unit_Display, measure_texts::Step_Begin_End);

  // The box and its windows are already drawn at this point; without a value only the text is left
  // out.
  if (t->Text_Texture == 0 || t->Text_Width <= 0 || t->Text_Tex_Width <= 0 || t->Text_Tex_Height <= 0) return;
  glDisable(GL_LIGHTING);
  glBindTexture(GL_TEXTURE_2D, t->Text_Texture);
  OGL_ERRORS(measure_texts::Unit_Display, measure_texts::Step_Bind);
  Text_State_On();
  // Text_State_On takes the ink from the primary colour, so this is what makes the text black.
  glColor3ub(0, 0, 0);
  // 2,000 pixels a metre, centred in the window.
  const float mx = std::max(0.0f, (wx1 - wx0) * 2000 - t->Text_Width) * 0.5f / 2000;
  // The window measures 60 x 24 pixels at this density. A text 40 pixels wide gets (60 - 40) * 0.5
  // / 2000 = 0.005 m on either side. A text larger than the window gets margin 0 and is squeezed
  // into it, since the quad never exceeds the window.
  const float my = std::max(0.0f, (wy1 - wy0) * 2000 - t->Text_Height) * 0.5f / 2000;
  const float s = static_cast<float>(t->Text_Width) / t->Text_Tex_Width;
  const float tt = static_cast<float>(t->Text_Height) / t->Text_Tex_Height;
  // One millimetre off the grey floor, so the two do not fight in the depth buffer. With a recess
  // of the same depth the text lies level with the frame's face.
  const float front = z1 - Recess + 0.001f, back = z0 + Recess - 0.001f;
  glBegin(GL_QUADS);
  // The lower edge takes tt and the upper edge 0, because row 0 of this texture is the top of the
  // text.
  glTexCoord2f(0, tt), glVertex3f(wx0 + mx, wy0 + my, front);
  glTexCoord2f(s, tt), glVertex3f(wx1 - mx, wy0 + my, front);
  glTexCoord2f(s, 0), glVertex3f(wx1 - mx, wy1 - my, front);
  glTexCoord2f(0, 0), glVertex3f(wx0 + mx, wy1 - my, front);
  // Mirrored across, so it reads the right way from behind.
  glTexCoord2f(s, tt), glVertex3f(wx0 + mx, wy0 + my, back);
  glTexCoord2f(s, 0), glVertex3f(wx0 + mx, wy1 - my, back);
  glTexCoord2f(0, 0), glVertex3f(wx1 - mx, wy1 - my, back);
  glTexCoord2f(0, tt), glVertex3f(wx1 - mx, wy0 + my, back);
  glEnd();
  OGL_ERRORS(measure_texts::Unit_Display, measure_texts::Step_Begin_End);
  Text_State_Off();
}

int VR_Measure_Label(VR_Measures* t, const float* b) {
  // Without lighting the white primary colour reaches the text unchanged.
  glDisable(GL_LIGHTING);
  glEnable(GL_LINE_SMOOTH);
  glColor4f(1, 1, 1, 1);
  const int ok = Label_Texture(t->Window, &t->Label_Texture, false, t->Name_Get(), 18, &t->Label_Tex_Width,
                               &t->Label_Tex_Height, &t->Label_U, &t->Label_V, &t->Label_Aspect, nullptr);
  // Leaves before the matrix push and the text state, so there is nothing to undo.
  if (!ok) return 1;
  Text_State_On();
  glPushMatrix();
  // The left end at half height, 0.1 mm in front of the face so that the label is not lost in it.
  glTranslatef(b[0], (b[2] + b[3]) / 2, b[5] + 0.0001f);
  // One unit is now the height of the whole texture, 15 mm; the letters fill the part V of it.
  glScalef(0.015f, 0.015f, 0.015f);
  // The text's width in texture heights. A text of 40 x 20 pixels in a 64 x 32 texture has U 0.625
  // and aspect 2, so w is 1.25, or 18.75 mm, and it is 9.375 mm high.
  const float w = t->Label_U * t->Label_Aspect, v = t->Label_V;
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0), glVertex2f(0, -v / 2);
  glTexCoord2f(t->Label_U, 0), glVertex2f(w, -v / 2);
  glTexCoord2f(t->Label_U, v), glVertex2f(w, v / 2);
  glTexCoord2f(0, v), glVertex2f(0, v / 2);
  glEnd();
  OGL_ERRORS(measure_texts::Unit_Display, measure_texts::Step_Begin_End);
  glPopMatrix();
  Text_State_Off();
  return 1;
}

// Example: a scale of 1000 gives x = 1, which takes the row bounded by 1.0 with its spacing of
// 0.005. The step is 0.005 m, and a box 0.202 m long holds 40.4 steps, so the last tick is 40.
Vr_Graduation_Plan Vr_Graduation_Plan_For(float x0, float x1, float scale) {
  Vr_Graduation_Plan plan;
  const float x = scale / 1000.0f;  // scene millimetres per millimetre of the room
  // Written as a negated comparison so that NaN is refused too. Whatever passes is finite, and the
  // last row's infinite bound accepts it, so a row is always found below.
  if (!(x > 0.0f) || !std::isfinite(x)) return plan;
  for (const Vr_Graduation_Row& row : Rows)
    if (x <= row.bound) {
      plan.row = &row;
      break;
    }
  plan.step = plan.row->spacing / x;
  // The limit is applied while the count is still a double, because a very large count would not
  // fit an int. A reversed or empty box leaves the zero tick alone.
  const double count = static_cast<double>(x1 - x0) * (x / plan.row->spacing);
  plan.ticks = count > 0 ? static_cast<int>(std::min<double>(count, Vr_Graduation_Max_Ticks)) : 0;
  return plan;
}

void Vr_Graduation_Number(const Vr_Graduation_Plan& plan, int k, char* out, int size) {
  if (plan.row == nullptr) {
    out[0] = '\0';
    return;
  }
  // Numbers stand on every tenth tick. With spacing 0.005 and factor 1000, k = 1 gives 1 * 10 *
  // 0.005 * 1000, printed as "50" under the unit "mm". A row's format has to take exactly one
  // double.
  if (k == 0)
    std::snprintf(out, static_cast<std::size_t>(size), "%s", plan.row->unit);
  else
    std::snprintf(out, static_cast<std::size_t>(size), plan.row->format,
                  static_cast<double>(k * 10 * plan.row->spacing * plan.row->factor));
}

void Vr_Graduation_Tick(const Vr_Graduation_Plan& plan, int i, float* length, float* width) {
  const int middle = plan.row != nullptr ? plan.row->middle : 5;
  // Tens are tested first because they are also multiples of the middle step, 2 or 5, and would
  // otherwise get the middle length.
  if (i % 10 == 0) {
    *length = 1.0f / 1.1f;
    *width = 1.5f;
  } else if (i % middle == 0) {
    *length = 1.0f / 2.5f;
    *width = 1.0f;
  } else {
    *length = 0.25f;
    *width = 1.0f;
  }
}

int VR_Measure_Graduation(VR_Measures* t, const float* b, float scale) {
  const Vr_Graduation_Plan plan = Vr_Graduation_Plan_For(b[0], b[1], scale);
  const float h = b[3] - b[2];
  glColor3ub(0, 0, 0);
  glDisable(GL_LIGHTING);
  glEnable(GL_LINE_SMOOTH);
  glPushMatrix();
  // The origin is the top left corner of the front face, 0.1 mm before it; ticks and numbers hang
  // down from there along -y.
  glTranslatef(b[0], b[3], b[5] + 0.0001f);
  OGL_ERRORS(measure_texts::Unit_Graduation, measure_texts::Step_Matrix);
  for (int i = 0; i <= plan.ticks; ++i) {
    float length = 0.0f, width = 1.0f;
    Vr_Graduation_Tick(plan, i, &length, &width);
    // OpenGL does not accept a line width between glBegin and glEnd, so every tick opens its own
    // pair.
    glLineWidth(width);
    glBegin(GL_LINES);
    glVertex2f(i * plan.step, 0);
    glVertex2f(i * plan.step, -h * length);
    glEnd();
  }
  OGL_ERRORS(measure_texts::Unit_Graduation, measure_texts::Step_Begin_End);
  glLineWidth(1.0f);
  glDisable(GL_LINE_SMOOTH);
  if (plan.row != nullptr) {
    // The number textures follow the table's row: a scale moved to another
    // row writes them again.
    const int row = static_cast<int>(plan.row - Rows);
    // Tick_Row starts at -1, which is no row's index, so the first draw fills the textures.
    const bool remake = t->Tick_Row != row;
    t->Tick_Row = row;
    // With at most 499 ticks k ends at 49, the last of the 50 textures.
    for (int k = 0; k <= plan.ticks / 10 && k < Vr_Measure_Ticks; ++k) {
      char text[32];
      Vr_Graduation_Number(plan, k, text, sizeof text);
      if (!Label_Texture(t->Window, &t->Tick_Texture[k], remake, text, 16, &t->Tick_Tex_Width[k],
                         &t->Tick_Tex_Height[k], &t->Tick_U[k], &t->Tick_V[k], &t->Tick_Aspect[k],
                         &t->Tick_Descent[k]))
        continue;
      glColor4f(0, 0, 0, 1);
      Text_State_On();
      glPushMatrix();
      // Level with the lower end of the long tick, which reaches down h / 1.1.
      glTranslatef(k * 10 * plan.step, -h / 1.1f, 0);
      glScalef(0.015f, 0.015f, 0.015f);
      // Applied after the scaling, so 0.1 means 1.5 mm. Numbers end that far left of their tick,
      // while the unit starts that far right of the zero tick and so stays inside the box's left
      // end.
      glTranslatef(k > 0 ? -0.1f : 0.1f, 0, 0);
      const float w = t->Tick_U[k] * t->Tick_Aspect[k], d = t->Tick_Descent[k], v = t->Tick_V[k];
      const float left = k > 0 ? -w : 0.0f, right = k > 0 ? 0.0f : w;
      glBegin(GL_QUADS);
      // Lowered by the descent, so the baseline rather than the bottom of the descenders meets the
      // tick's end.
      glTexCoord2f(0, 0), glVertex2f(left, -d);
      glTexCoord2f(t->Tick_U[k], 0), glVertex2f(right, -d);
      glTexCoord2f(t->Tick_U[k], v), glVertex2f(right, v - d);
      glTexCoord2f(0, v), glVertex2f(left, v - d);
      glEnd();
      OGL_ERRORS(measure_texts::Unit_Graduation, measure_texts::Step_Begin_End);
      glPopMatrix();
      Text_State_Off();
    }
  }
  glPopMatrix();
  return 1;
}
