// The shared steps of the headset widgets.
#include "vr/lib/widgets/vr_common.h"

#include <GL/glew.h>

#include <cstdlib>
#include <cstring>

#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "vr/lib/widgets/vr_text.h"
#include "vr/lib/widgets/vr_texts.h"
#include "widgets/tools.h"

namespace vr_common {

namespace {

// Carries out the building and drawing steps that the widgets share. Quads are kept in C-allocated
// arrays and copied into GL buffers, so a change is made in the arrays first and then uploaded as
// a new buffer. A widget's Init runs Prologue, Defaults, Name_Texture and Free_Body before it
// stores and uploads body and text. Drawing helpers come in opening and closing pairs that set and
// undo GL state, but GL_VERTEX_ARRAY stays enabled for the caller to switch off.
const char* Shown_Name(const VR_Tools& t) { return t.Name != nullptr ? t.Name : "(null)"; }

// Red sits in the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
void Color_Ub(std::uint32_t rgb) {
  glColor3ub(static_cast<GLubyte>(rgb & 0xFF), static_cast<GLubyte>((rgb >> 8) & 0xFF),
             static_cast<GLubyte>((rgb >> 16) & 0xFF));
}

}  // namespace

// False tells Init to stop before building anything. A null window keeps the stored one, so
// Init(nullptr) rebuilds a widget that already has its window.
bool Prologue(VR_Tools& t, Win_Handle window, const char* warn_format) {
  // Set before the size test, so an empty widget that was initialised does not trigger the warning
  // in Usage.
  t.State = static_cast<std::uint8_t>(t.State | 0x01u);
  if (t.W < 1 || t.H < 1) return false;
  if (window != nullptr) t.Window = window;
  if (t.Window == nullptr) {
    Error_Fct(hwnd, Level_Trace, warn_format, Shown_Name(t));
    Error_Fct(hwnd, Level_Trace, "%s", vr_texts::No_Window);
    return false;
  }
  return true;
}

void Defaults(VR_Tools& t) {
  // 0 stands for no colour chosen, so a caller's black becomes the default colour.
  if (t.Color.get() == 0) t.Color = Colors(Vr_Color_Default);
  if (t.Bevel == 0) t.Bevel = 1;
}

void Usage(VR_Tools& t, const char* method, const char* name) {
  // Bit 0x01 means Prologue has run and 0x02 that the warning was given. Either one silences this,
  // so a widget drawn every frame without Init reports once.
  if ((t.State & 0x03u) != 0) return;
  Error_Fct(hwnd, Level_Trace, "%s", vr_texts::Usage_Head);
  Error_Fct(hwnd, Level_Trace, "%s", t.State != 0 ? vr_texts::Usage_Bad_Data : vr_texts::Usage_No_Init);
  Error_Fct(hwnd, Level_Trace, vr_texts::Usage_Where, method,
            name != nullptr ? name : (t.Name != nullptr ? t.Name : vr_texts::No_Name));
  // The owned-name bit stays, or the destructor would leak the name.
  t.State = static_cast<std::uint8_t>(0x02u | (t.State & 0x04u));
}

// Uploads the image and prepares the name's texture, then hands back the sizes. The Init methods
// take a tex_w of 0 to mean there is no name to place.
Text_Sizes Name_Texture(VR_Tools& t) {
  Text_Sizes s;
  if (t.Image != nullptr) {
    Vr_Texture_Bind(&t.Image_Texture, Vr_Wrap::Border);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Reads W * H * 4 bytes from Image, 20000 for a 100 by 50 widget, so the image must match the
    // widget's size. RGBA rows are multiples of 4 bytes and need no padding.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.W, t.H, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.Image);
  }
  if (t.Name != nullptr && t.Name[0] != '\0') Vr_Texture_Bind(&t.Text_Texture, Vr_Wrap::Border);
  (void)t.Text(t.Name, &t.Text_Bitmap, t.Font_Face, t.Font_Weight, t.Font_Size, &s.tex_w, &s.tex_h, &s.text_w,
               &s.text_h);
  return s;
}

// Drops the body's arrays and buffers but just the buffers of the text; Text_Quad and Text_Coords
// stay for Store_Text to reuse. With the text buffers at 0, Text_Pass draws nothing until
// Upload_Text runs again.
void Free_Body(VR_Tools& t) {
  std::free(t.Vertices);
  std::free(t.Normals);
  std::free(t.Vertex_Colors);
  t.Vertices = t.Normals = nullptr;
  t.Vertex_Colors = nullptr;
  t.Quad_Count = 0;
  Delete_Buffer(&t.Buffer_Vertices);
  Delete_Buffer(&t.Buffer_Normals);
  Delete_Buffer(&t.Buffer_Colors);
  Delete_Buffer(&t.Buffer_Text_Quad);
  Delete_Buffer(&t.Buffer_Text_Coords);
}

// Replaces the three arrays together or, when an allocation fails, leaves all three null and
// answers 0. The old pointers are freed first, so they must be null or come from malloc.
int Store_Quads(const Vr_Quad* quads, int count, std::int16_t** vertices, std::int16_t** normals,
                std::uint32_t** colors) {
  std::free(*vertices);
  std::free(*normals);
  std::free(*colors);
  const std::size_t corners = static_cast<std::size_t>(count) * 4;
  // One byte more, so that an empty set of quads is still a block.
  *vertices = static_cast<std::int16_t*>(std::malloc(corners * 3 * sizeof(std::int16_t) + 1));
  *normals = static_cast<std::int16_t*>(std::malloc(corners * 3 * sizeof(std::int16_t) + 1));
  *colors = static_cast<std::uint32_t*>(std::malloc(corners * sizeof(std::uint32_t) + 1));
  if (*vertices == nullptr || *normals == nullptr || *colors == nullptr) {
    MEMORY_ERROR_MALLOC("Vertices", count, 4);
    // Some of the three may have succeeded; free accepts null for the others.
    std::free(*vertices);
    std::free(*normals);
    std::free(*colors);
    *vertices = *normals = nullptr;
    *colors = nullptr;
    return 0;
  }
  for (int q = 0; q < count; ++q) {
    std::memcpy(*vertices + q * 12, quads[q].v, sizeof quads[q].v);
    for (int c = 0; c < 4; ++c) {
      // A quad has one normal and one colour, but GL reads them per vertex, so both are repeated
      // for four corners. Corner 1 of quad 12 has its normal at element (48 + 1) * 3 = 147.
      std::memcpy(*normals + (q * 4 + c) * 3, quads[q].n, sizeof quads[q].n);
      (*colors)[q * 4 + c] = quads[q].color;
    }
  }
  return 1;
}

// Quad_Count drops to 0 on failure, which makes later drawing and recolouring of the body do
// nothing. It is 16 bits wide, so count must not exceed 32767.
int Store_Body(VR_Tools& t, const Vr_Quad* quads, int count) {
  const int ok = Store_Quads(quads, count, &t.Vertices, &t.Normals, &t.Vertex_Colors);
  t.Quad_Count = static_cast<std::int16_t>(ok ? count : 0);
  return ok;
}

// Overwrites the arrays in place, clipped to the quads they hold, so it allocates nothing and
// cannot fail. The buffers keep the old shape until Upload_Body.
void Rewrite_Body(VR_Tools& t, const Vr_Quad* quads, int count) {
  if (count > t.Quad_Count) count = t.Quad_Count;
  for (int q = 0; q < count; ++q) {
    std::memcpy(t.Vertices + q * 12, quads[q].v, sizeof quads[q].v);
    for (int c = 0; c < 4; ++c) {
      std::memcpy(t.Normals + (q * 4 + c) * 3, quads[q].n, sizeof quads[q].n);
      t.Vertex_Colors[q * 4 + c] = quads[q].color;
    }
  }
}

// Overwrites the buffer names, so the caller must have deleted the old buffers. 13 quads make 52
// corners: 312 bytes of vertices, 312 of normals and 208 of colours.
void Upload_Body(VR_Tools& t) {
  const std::size_t corners = static_cast<std::size_t>(t.Quad_Count) * 4;
  t.Buffer_Vertices = Buffer(t.Vertices, corners * 3 * sizeof(std::int16_t));
  t.Buffer_Normals = Buffer(t.Normals, corners * 3 * sizeof(std::int16_t));
  t.Buffer_Colors = Buffer(t.Vertex_Colors, corners * sizeof(std::uint32_t));
}

// Allocates on first use and refills the same arrays afterwards, since a name is one quad whatever
// its length. After a 0 the caller skips Upload_Text.
int Store_Text(VR_Tools& t, const vr_geometry::Text_Place& place) {
  if (t.Text_Quad == nullptr) t.Text_Quad = static_cast<std::int16_t*>(std::malloc(12 * sizeof(std::int16_t)));
  if (t.Text_Coords == nullptr) t.Text_Coords = static_cast<float*>(std::malloc(8 * sizeof(float)));
  if (t.Text_Quad == nullptr || t.Text_Coords == nullptr) {
    MEMORY_ERROR_MALLOC("Text_Quad", 12, 2);
    return 0;
  }
  std::memcpy(t.Text_Quad, place.quad.data(), 12 * sizeof(std::int16_t));
  std::memcpy(t.Text_Coords, place.coords.data(), 8 * sizeof(float));
  return 1;
}

// Unlike Upload_Body, deletes the old buffers itself, so it can be repeated.
void Upload_Text(VR_Tools& t) {
  Delete_Buffer(&t.Buffer_Text_Quad);
  Delete_Buffer(&t.Buffer_Text_Coords);
  t.Buffer_Text_Quad = Buffer(t.Text_Quad, 12 * sizeof(std::int16_t));
  t.Buffer_Text_Coords = Buffer(t.Text_Coords, 8 * sizeof(float));
}

// Reports a name that does not fit; the placement is not changed and the name is still drawn.
void Room_Check(const VR_Tools& t, const char* line_format, const vr_geometry::Text_Place& place, int tw,
                int th) {
  if (vr_geometry::Text_Fits(t, place.ox, place.oy, tw, th)) return;
  Error_Fct(hwnd, Level_Trace, line_format, Shown_Name(t));
  Error_Fct(hwnd, Level_Trace, "%s", vr_texts::Room_Small);
  Error_Fct(hwnd, Level_Trace, vr_texts::Room_Size, tw, th);
}

// Changes the stored colours, which show after Upload_Colors. The range is cut at Quad_Count:
// first 8 and count 5 of 13 quads sets quads 8 to 12, colours 32 to 51.
void Recolor(VR_Tools& t, int first, int count, std::uint32_t rgb) {
  if (t.Vertex_Colors == nullptr) return;
  const std::uint32_t c = vr_geometry::Opaque(rgb);
  for (int q = first; q < first + count && q < t.Quad_Count; ++q)
    for (int k = 0; k < 4; ++k) t.Vertex_Colors[q * 4 + k] = c;
}

// Replaces the colour buffer alone, so a hover change does not resend vertices and normals.
void Upload_Colors(VR_Tools& t) {
  if (t.Vertex_Colors == nullptr) return;
  Delete_Buffer(&t.Buffer_Colors);
  t.Buffer_Colors = Buffer(t.Vertex_Colors, static_cast<std::size_t>(t.Quad_Count) * 4 * sizeof(std::uint32_t));
}

// Leaves no buffer bound; with one bound, a later gl*Pointer call would take a memory address for
// an offset into it. The caller owns the returned name and releases it with Delete_Buffer.
std::uint32_t Buffer(const void* data, std::size_t bytes) {
  GLuint name = 0;
  glGenBuffers(1, &name);
  glBindBuffer(GL_ARRAY_BUFFER, name);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), bytes != 0 ? data : nullptr, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return name;
}

// Zeroing the name makes a second call do nothing, and lets other code test for 0 to see whether a
// buffer exists.
void Delete_Buffer(std::uint32_t* buffer) {
  if (*buffer == 0) return;
  const GLuint name = *buffer;
  glDeleteBuffers(1, &name);
  *buffer = 0;
}

void Delete_Texture(std::uint32_t* texture) {
  if (*texture == 0) return;
  const GLuint name = *texture;
  glDeleteTextures(1, &name);
  *texture = 0;
}

void Lit_Open(const VR_Tools& t) {
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
  // The normals are short vectors of length 100 drawn under the panel's
  // scale (a millimetre a unit in the room): only normalising gives them
  // unit length. Whatever drew before may have switched it off; without it
  // the faces lit by the room's lights burn white, with their white captions.
  glEnable(GL_NORMALIZE);
  // Chosen before GL_COLOR_MATERIAL is enabled, because enabling it at once copies the current
  // colour into whichever material properties are selected.
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glBindBuffer(GL_ARRAY_BUFFER, t.Buffer_Vertices);
  glVertexPointer(3, GL_SHORT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, t.Buffer_Normals);
  glNormalPointer(GL_SHORT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, t.Buffer_Colors);
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
  // The pointer calls above have already recorded their buffers, so unbinding here does not
  // disturb them.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
}

// first counts vertices, not quads: quad 12 begins at 48. A body that could not be stored gives 0
// vertices and is skipped.
void Lit_Quads(int first, int vertices) {
  if (vertices > 0) glDrawArrays(GL_QUADS, first, vertices);
}

// Leaves the vertex array and GL_NORMALIZE on. Drawing with a colour array leaves the current
// colour undefined, so whatever follows must set its own.
void Lit_Close() {
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHTING);
}

void Image_Pass(const VR_Tools& t) {
  glEnable(GL_TEXTURE_2D);
  // GL_REPLACE shows the image's own colours, untouched by the current one. GL_MODULATE, GL's
  // default, is put back at the end.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glBindTexture(GL_TEXTURE_2D, t.Image_Texture);
  glPushMatrix();
  // Half a unit in front of z 0, to keep the image clear of a surface at that height.
  glTranslatef(0.0f, 0.0f, 0.5f);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2i(t.X, t.Y);
  glTexCoord2f(1, 0);
  glVertex2i(t.X + t.W, t.Y);
  glTexCoord2f(1, 1);
  glVertex2i(t.X + t.W, t.Y + t.H);
  glTexCoord2f(0, 1);
  glVertex2i(t.X, t.Y + t.H);
  glEnd();
  glPopMatrix();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
}

// Takes the colour from rgb and the alpha from the texture, so one name texture can be drawn in
// any colour. Must be followed by Text_Off, or later drawing stays blended and textured.
void Text_On(std::uint32_t rgb) {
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
  Color_Ub(rgb);
}

// Sets the combiner sources back to the texture as well as the mode, so a later user of GL_COMBINE
// does not inherit the text setup.
void Text_Off() {
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
}

void Draw_Text_Quad(std::uint32_t texture, std::uint32_t quad, std::uint32_t coords) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindBuffer(GL_ARRAY_BUFFER, quad);
  glVertexPointer(3, GL_SHORT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, coords);
  glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glDrawArrays(GL_QUADS, 0, 4);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// lift is added to the z already stored in the name's quad, so a button's name follows its key.
// Without both buffers it returns before touching any GL state.
void Text_Pass(const VR_Tools& t, std::uint32_t rgb, float lift) {
  if (t.Buffer_Text_Quad == 0 || t.Buffer_Text_Coords == 0) return;
  Text_On(rgb);
  glPushMatrix();
  glTranslatef(0.0f, 0.0f, lift);
  Draw_Text_Quad(t.Text_Texture, t.Buffer_Text_Quad, t.Buffer_Text_Coords);
  glPopMatrix();
  Text_Off();
}

// Pushes a matrix that Flat_Close pops, so the two must be paired.
void Flat_Open(const VR_Tools& t) {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  Color_Ub(Vr_Color_Flat);
  glPushMatrix();
  // The ring is drawn at 1.5 - BORDER; the second translation takes BORDER back, leaving the name
  // an offset of 1.5.
  glTranslatef(0.0f, 0.0f, 1.5f - static_cast<float>(BORDER));
  // The ring is the body's first four quads.
  if (t.Buffer_Vertices != 0 && t.Quad_Count >= 4) {
    glBindBuffer(GL_ARRAY_BUFFER, t.Buffer_Vertices);
    glVertexPointer(3, GL_SHORT, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDrawArrays(GL_QUADS, 0, 16);
  }
  glTranslatef(0.0f, 0.0f, static_cast<float>(BORDER));
}

// True means text mode is still on and the caller owes a Text_Off; false means it was not switched
// on.
bool Flat_Name(const VR_Tools& t) {
  if (t.Text_Quad == nullptr || t.Buffer_Text_Quad == 0 || t.Buffer_Text_Coords == 0) return false;
  // At the ring's height whatever height the name's quad has, in the flat
  // colour.
  Text_On(Vr_Color_Flat);
  // The first corner's z stands for the whole quad. A name stored at z 6 is moved by -6, drawn,
  // and the matrix is moved back by 6.
  const float z = static_cast<float>(t.Text_Quad[2]);
  glTranslatef(0.0f, 0.0f, -z);
  Draw_Text_Quad(t.Text_Texture, t.Buffer_Text_Quad, t.Buffer_Text_Coords);
  glTranslatef(0.0f, 0.0f, z);
  return true;
}

void Flat_Close() { glPopMatrix(); }

// Text_Off runs just when Flat_Name drew something, while the matrix is popped either way.
void Flat(const VR_Tools& t, bool text) {
  Flat_Open(t);
  if (text && Flat_Name(t)) Text_Off();
  Flat_Close();
}

}  // namespace vr_common
