// Sliders: a value table of 1024 track positions, the body, the cursor
// block and the value text under it.
#include "vr/lib/widgets/vr_valuators.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "vr/lib/widgets/vr_common.h"
#include "vr/lib/widgets/vr_text.h"
#include "vr/lib/widgets/vr_texts.h"
#include "widgets/valuators.h"

using namespace vr_common;

namespace {

// The body is 13 quads, 0 to 12, with the face last. Drawing only the first Face quads (48
// vertices) therefore leaves the face out while keeping the rest, and Recolor can reach the face
// as one quad at index 12.
constexpr int Face = 12, Body_Quads = 13, Cursor_Quads = 14;
constexpr int Last = vr_geometry::Track - 1;
// The value text's height under the slider, in panel units.
constexpr float Value_Height = 10.0f;
constexpr std::int16_t Value_Font_Size = 8;

// The first track position whose value is not below v; 1024 for none.
int First_At_Or_Above(const float* table, float v) {
  // A linear scan, so the first match wins when neighbouring entries hold equal values. A NaN
  // compares false against each entry and ends at 1024, one past the table, so the result must go
  // through Index before it is used as a subscript.
  for (int i = 0; i < vr_geometry::Track; ++i)
    if (v <= table[i]) return i;
  return vr_geometry::Track;
}

int Index(float position) {
  // Written as a negated comparison so that NaN also gives 0. Above the range the result is held
  // at 1023: 1024.0, which First_At_Or_Above can put in Position, reads entry 1023, and 511.9
  // truncates to 511.
  if (!(position >= 0.0f)) return 0;
  return std::min(static_cast<int>(position), Last);
}

}  // namespace

void Vr_Value_Text(char (&out)[40], const char* format, float value) {
  // A caller's format is trusted only when it holds one number conversion.
  if (!Valuators_Format_Ok(format)) format = "%g";
  // A negative result means the conversion failed and the buffer's content can't be relied on, so
  // the text becomes empty. Longer texts are cut by snprintf at 39 characters plus the terminator.
  if (std::snprintf(out, sizeof out, format, static_cast<double>(value)) < 0) out[0] = '\0';
}

// The arrays are released with free, so whatever fills these pointers has to allocate with malloc,
// as Cursor_Value does. The texture and buffers are GL objects, which ties destruction to the
// drawing thread too.
VR_Valuators::~VR_Valuators() {
  std::free(Value_Bitmap);
  std::free(Cursor_Vertices);
  std::free(Cursor_Normals);
  std::free(Cursor_Colors);
  std::free(Value_Quad);
  std::free(Value_Coords);
  Value_Bitmap = nullptr;
  Cursor_Vertices = Cursor_Normals = Value_Quad = nullptr;
  Cursor_Colors = nullptr;
  Value_Coords = nullptr;
  Delete_Texture(&Value_Texture);
  Delete_Buffer(&Buffer_Cursor_Vertices);
  Delete_Buffer(&Buffer_Cursor_Normals);
  Delete_Buffer(&Buffer_Cursor_Colors);
  Delete_Buffer(&Buffer_Value_Quad);
  Delete_Buffer(&Buffer_Value_Coords);
}

void VR_Valuators::Init(Win_Handle window) {
  if (!Prologue(*this, window, vr_texts::Warn_Valuators)) return;
  Shown = Value;
  // The body below is built in the plain Color, so the hover state has to start at 0 to agree with
  // it.
  Hover = 0;
  Defaults(*this);
  if (Step == 0.0f) Step = 2.0f;
  if (Cursor_Half == 0) Cursor_Half = 10;
  // Only a warning: Format is kept, and Vr_Value_Text falls back to "%g" each time it prints.
  if (Format != nullptr && !Valuators_Format_Ok(Format)) Error_Fct(hwnd, Level_Warning, vr_texts::Bad_Format, Format);
  // The table is filled here and not in Adjust, so a change of Min, Max or the scale bits of Style
  // needs another Init. The Position search on the next line reads the finished table.
  vr_geometry::Value_Table(Table, Min, Max, vr_geometry::Scale_Of(Style, Min, Max));
  Position = static_cast<float>(First_At_Or_Above(Table, Value));
  const Text_Sizes s = Name_Texture(*this);
  Free_Body(*this);
  const auto body = vr_geometry::Box(X, Y, W, H, Bevel, vr_geometry::Opaque(Color), 1);
  if (Store_Body(*this, body.data(), Body_Quads)) Upload_Body(*this);
  if (s.tex_w != 0) {
    const auto place = vr_geometry::Place_Text(*this, {Bevel + 4, Bevel + 4, 1}, s.text_w, s.text_h, s.tex_w, s.tex_h);
    Room_Check(*this, vr_texts::Room_Valuator, place, s.text_w, s.text_h);
    if (Store_Text(*this, place)) Upload_Text(*this);
  }
  Cursor_Init();
  // With a buffer left bound, a later gl*Pointer call would take a plain memory pointer as an
  // offset into that buffer.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Buffers and Cursor_Count are cleared first, so a failed Store_Quads leaves a slider that
// Cursor_Draw skips. With a cursor there are 14 quads, 56 corners: 336 bytes each for vertices and
// normals, 224 for colours.
void VR_Valuators::Cursor_Init() {
  Delete_Buffer(&Buffer_Cursor_Vertices);
  Delete_Buffer(&Buffer_Cursor_Normals);
  Delete_Buffer(&Buffer_Cursor_Colors);
  Cursor_Count = 0;
  const auto cursor = vr_geometry::Cursor(X, Y, H, Bevel, Cursor_Half);
  const int count = (Style & TOOL_NO_CURSOR) != 0 ? 0 : Cursor_Quads;
  if (!Store_Quads(cursor.data(), count, &Cursor_Vertices, &Cursor_Normals, &Cursor_Colors)) return;
  Cursor_Count = static_cast<std::int16_t>(count);
  const std::size_t corners = static_cast<std::size_t>(count) * 4;
  Buffer_Cursor_Vertices = Buffer(Cursor_Vertices, corners * 3 * sizeof(std::int16_t));
  Buffer_Cursor_Normals = Buffer(Cursor_Normals, corners * 3 * sizeof(std::int16_t));
  Buffer_Cursor_Colors = Buffer(Cursor_Colors, corners * sizeof(std::uint32_t));
}

// Worked out from Shown, not Value, so the block and its text stay together until Adjust accepts a
// new Value.
int VR_Valuators::Posit() const {
  return vr_geometry::Cursor_Offset(Shown, Min, Max, vr_geometry::Scale_Of(Style, Min, Max), W, Bevel, Cursor_Half);
}

void VR_Valuators::Adjust() {
  Usage(*this, "VR_Valuators::Adjust");
  if (W <= 0 || H <= 0 || (Style & TOOL_HIDDEN) != 0) return;
  // A value that is no number is taken as the bottom of the range.
  if (std::isnan(Value) || Value <= Min) {
    Value = Min;
  } else if (Value >= Max) {
    Value = Max;
  }
  Shown = Value;
  const int p = First_At_Or_Above(Table, Value);
  // Position keeps its fraction when it already matches the value. After Read with Pick 300.4 the
  // caller stores Table[300], the search finds 300 in a rising table, and 300.4 stays, so small
  // Scroll amounts can add up instead of being rounded away.
  if (std::fabs(static_cast<float>(p) - Position) > 1.0f) Position = static_cast<float>(p);
}

int VR_Valuators::Select(int /*event*/, float u, float v) {
  Usage(*this, "VR_Valuators::Select");
  if (W <= 0 || H <= 0) return 0;
  const std::int16_t hit = vr_geometry::Hit(*this, u, v) ? 1 : 0;
  // Pick is left alone outside the slider, so it still holds the last position that was hit.
  if (hit != 0) Pick = vr_geometry::Pick_At(u, X, W, Bevel);
  // Colours are uploaded only when the hover state changes, not on each call with a resting ray.
  if (hit != Hover) {
    Hover = hit;
    Recolor(*this, Face, 1, hit != 0 ? Vr_Color_Hover : Color.get());
    Upload_Colors(*this);
  }
  return Hover;
}

int VR_Valuators::Is_Select(float u) {
  if (Hover != 0) Pick = vr_geometry::Pick_At(u, X, W, Bevel);
  return Hover;
}

void VR_Valuators::Deselect() {
  if (Hover == 0) return;
  Hover = 0;
  // Draw returns before the lit body quads with TOOL_FLAT, so there is no face colour to restore.
  if ((Style & TOOL_FLAT) != 0) return;
  Recolor(*this, Face, 1, Color.get());
  Upload_Colors(*this);
}

float VR_Valuators::Read() {
  Usage(*this, "VR_Valuators::Read");
  if (W < 1 || H < 1 || (Style & TOOL_INERT) != 0) return 0.0f;
  // Later Scroll calls continue from the picked position.
  Position = Pick;
  return Table[Index(Pick)];
}

float VR_Valuators::Scroll(float amount) {
  Usage(*this, "VR_Valuators::Scroll");
  if (W <= 0 || H <= 0 || (Style & TOOL_INERT) != 0) return 0.0f;
  const float moved = Position + amount * Step;
  // An infinite or NaN step is dropped, because once stored in Position it would spoil the next
  // sums.
  if (std::isfinite(moved)) Position = moved;
  if ((Style & TOOL_WRAP) != 0) {
    // Wrapping jumps to the opposite end and drops the overshoot: 1030 becomes 0 and -3 becomes
    // 1023. Values between 1023 and 1024 stay, and Index reads them as 1023.
    if (Position >= static_cast<float>(vr_geometry::Track)) Position = 0.0f;
    if (Position < 0.0f) Position = static_cast<float>(Last);
  } else {
    Position = std::clamp(Position, 0.0f, static_cast<float>(Last));
  }
  return Table[Index(Position)];
}

void VR_Valuators::Cursor_Draw() {
  if (Buffer_Cursor_Vertices == 0 || Cursor_Count == 0) return;
  glPushMatrix();
  // The vertices are stored once and only the matrix moves them, so a new value needs no buffer
  // upload.
  glTranslatef(static_cast<float>(Posit()), 0.0f, 0.0f);
  glBindBuffer(GL_ARRAY_BUFFER, Buffer_Cursor_Vertices);
  glVertexPointer(3, GL_SHORT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, Buffer_Cursor_Normals);
  glNormalPointer(GL_SHORT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, Buffer_Cursor_Colors);
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
  // Unbinding here is harmless, since each gl*Pointer call has already recorded the buffer bound
  // at that moment.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDrawArrays(GL_QUADS, 0, 4 * Cursor_Count);
  glPopMatrix();
}

void VR_Valuators::Cursor_Value() {
  char text[sizeof Value_Text];
  Vr_Value_Text(text, Format, Shown);
  // Value_Text is the cache key: the text is rasterised again only when the printed characters
  // differ, not whenever Shown changes slightly.
  if (std::strcmp(text, Value_Text) == 0) {
    glBindTexture(GL_TEXTURE_2D, Value_Texture);
  } else {
    std::memcpy(Value_Text, text, sizeof Value_Text);
    // An id the current GL context doesn't know as a texture is replaced, and the two quad buffers
    // are made anew with it.
    if (Value_Texture == 0 || !glIsTexture(Value_Texture)) {
      Vr_Texture_Bind(&Value_Texture, Vr_Wrap::Border);
      Delete_Buffer(&Buffer_Value_Quad);
      Delete_Buffer(&Buffer_Value_Coords);
      Buffer_Value_Quad = Buffer(nullptr, 0);
      Buffer_Value_Coords = Buffer(nullptr, 0);
    } else {
      glBindTexture(GL_TEXTURE_2D, Value_Texture);
    }
    (void)VR_Tools::Text(Value_Text, &Value_Bitmap, Font_Face, Font_Weight, Value_Font_Size, &Value_Tex_W,
                         &Value_Tex_H, &Value_Text_W, &Value_Text_H);
    if (Value_Quad == nullptr) Value_Quad = static_cast<std::int16_t*>(std::malloc(12 * sizeof(std::int16_t)));
    if (Value_Coords == nullptr) Value_Coords = static_cast<float*>(std::malloc(8 * sizeof(float)));
    if (Value_Quad == nullptr || Value_Coords == nullptr) {
      MEMORY_ERROR_MALLOC("Value_Quad", 12, 2);
      // Value_Text already holds the new text, so the next call takes the cached branch. The zero
      // height makes it return there before drawing.
      Value_Text_H = 0;
      return;
    }
    const auto tw = static_cast<std::int16_t>(Value_Text_W), th = static_cast<std::int16_t>(Value_Text_H);
    // Corners run bottom right, top right, top left, bottom left, and coords below follows the
    // same order. Its second coordinate is flipped, which puts the bitmap's first row at the top.
    // A text 40 wide in a texture 64 wide gives s = 0.625.
    const std::int16_t quad[12] = {tw, 0, 0, tw, th, 0, 0, th, 0, 0, 0, 0};
    const float s = Value_Tex_W > 0 ? float(Value_Text_W) / float(Value_Tex_W) : 0.0f;
    const float r = Value_Tex_H > 0 ? float(Value_Text_H) / float(Value_Tex_H) : 0.0f;
    const float coords[8] = {s, r, s, 0.0f, 0.0f, 0.0f, 0.0f, r};
    std::memcpy(Value_Quad, quad, sizeof quad);
    std::memcpy(Value_Coords, coords, sizeof coords);
    glBindBuffer(GL_ARRAY_BUFFER, Buffer_Value_Quad);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, Value_Quad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, Buffer_Value_Coords);
    glBufferData(GL_ARRAY_BUFFER, sizeof coords, Value_Coords, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  // An empty text has no height to scale by.
  if (Value_Text_H <= 0 || Buffer_Value_Quad == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, Buffer_Value_Quad);
  glVertexPointer(3, GL_SHORT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, Buffer_Value_Coords);
  glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // 10 units high, centred under the cursor's groove, below the slider.
  glPushMatrix();
  glTranslatef(static_cast<float>(X + Bevel + Cursor_Half), static_cast<float>(Y) - Value_Height, 0.0f);
  glTranslatef(static_cast<float>(Posit()), 0.0f, 0.0f);
  // The last transform given acts first on the vertices: centre, scale, then move. A text 60 by 20
  // gets scale 0.5 and is shifted by -30 before scaling, so it spans 30 units with 15 on each side
  // of the groove.
  const float scale = Value_Height / static_cast<float>(Value_Text_H);
  glScalef(scale, scale, 0.0f);
  glTranslatef(-static_cast<float>(Value_Text_W) / 2.0f, 0.0f, 0.0f);
  glDrawArrays(GL_QUADS, 0, 4);
  glPopMatrix();
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void VR_Valuators::Draw() {
  Usage(*this, "VR_Valuators::Draw");
  if (W <= 0 || H <= 0 || (Style & TOOL_HIDDEN) != 0) return;
  glDisable(GL_TEXTURE_2D);
  if ((Style & TOOL_FLAT) != 0) {
    Flat_Open(*this);
    // The value text is drawn only after the name was, since it relies on the text state still
    // being on until Text_Off.
    if (Flat_Name(*this)) {
      if (Format != nullptr) Cursor_Value();
      Text_Off();
    }
    Flat_Close();
    glDisableClientState(GL_VERTEX_ARRAY);
    return;
  }
  // A picture shows through where the face would be, unless hovered.
  const bool picture = Image != nullptr && Hover == 0;
  Lit_Open(*this);
  // The minimum with Quad_Count keeps the draw within the quads the body actually has.
  Lit_Quads(0, 4 * std::min<int>(picture ? Face : Body_Quads, Quad_Count));
  Cursor_Draw();
  Lit_Close();
  if (picture && Image_Texture != 0) Image_Pass(*this);
  if (Buffer_Text_Quad != 0 && Buffer_Text_Coords != 0) {
    Text_On(0u);
    glPushMatrix();
    // The name above the cursor block's top (2·Bevel): a centred name is
    // read over the block wherever the value puts it.
    glTranslatef(0.0f, 0.0f, Cursor_Count != 0 ? static_cast<float>(2 * Bevel) : 1.0f);
    Draw_Text_Quad(Text_Texture, Buffer_Text_Quad, Buffer_Text_Coords);
    if (Format != nullptr) Cursor_Value();
    glPopMatrix();
    Text_Off();
  }
  glDisableClientState(GL_VERTEX_ARRAY);
}
