/*
 * Draws the start picture of an empty image window: a framed square with a warning text and two
 * textured images. Main_Add_Splash makes the fonts, loads both pictures, sets a projection of one
 * unit per pixel, has Main_Splash_Text draw the square and texts, then lays the pictures over it.
 * Pixels and fonts are shared by the whole program, while textures are kept per window slot and
 * created at the first drawing there. Main_Splash_Free resets this shared state, after which the
 * next drawing builds it again.
 */
#include "host/draw/splash.h"

#include <GL/glew.h>
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/model/model_variables.h"
#include "core/view/vorlan_window.h"
#include "core/opengl/ogl_text.h"
#include "core/view/view_common.h"
#include "host/draw/draw_texts.h"
#include "plugin_api/names/system_load_names.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/images.h"
#include "support/utilcore/messages.h"
#include "widgets/tools.h"

namespace {

// Must stay in ascending order, because Main_Splash_Text searches from the end for the largest
// size that fits. An index here is also the index into the font table.
constexpr short Font_Sizes[Splash_Font_Nb] = {6, 8, 10, 12, 14, 16, 18, 20, 26, 32, 48};
constexpr const char* Unit = "main_win_splash";

// One picture of the splash: its pixels once for the program, a texture
// per window because every window has its own context.
struct Splash_Image {
  // Four bytes per pixel, kept after the first upload because other windows still have to make
  // their own texture from it.
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  bool loaded = false;
  // Indexed by window slot; 0 means that no texture has been made there yet.
  std::vector<GLuint> textures;
};

Canvas_Font* fonts[Splash_Font_Nb] = {};
Splash_Image logo, title;

Model_Variable window_max_var(var_names::WINDOW_MAX, Model_Variable::Read_Only{});
Model_Variable icon_path_var(var_names::DEFAULT_ICON_PATH);
Model_Variable help_key_var(var_names::INTERFACE_HELP_KEY);

// Compares only the first four characters, so longer names with this beginning match too. It
// selects both the title picture and the wording of the notice.
bool Pomu_Edition() { return std::strncmp(Prog_Name, "Pomu", 4) == 0; }

int Read_Picture(const std::string& path, IGB_data* image) {
  // The length test keeps the suffix pointer inside the string. The suffix is matched without
  // regard to case, and any other name goes to the IGB reader.
  if (path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".tga") == 0)
    return TGA_Read_Image(path.c_str(), image);
  return IGB_Read_Image(path.c_str(), image);
}

// Reads the picture once; the red component doubles as alpha so that the
// alpha test leaves out pure-red texels.
bool Load(Splash_Image& image, const char* file, int slots) {
  // A failed read leaves this flag off, so the next splash tries the file again and repeats the
  // warnings.
  if (image.loaded) return true;
  if (image.textures.empty()) image.textures.assign(static_cast<std::size_t>(slots), 0);
  auto** folder = icon_path_var.As<char*>();
  if (folder == nullptr || *folder == nullptr) return false;
  Error_Fct(hwnd, Level_Trace, draw_texts::Reading_File, file);
  IGB_data data;
  // Folder and file name are joined without a separator, so the folder value must end with one.
  // Only pictures with one or four bytes per pixel are accepted.
  if (!Read_Picture(std::string(*folder) + file, &data) || (data.bytes_per_pixel != 1 && data.bytes_per_pixel != 4)) {
    IGB_Free(&data);
    Error_Fct(hwnd, Level_Warning, draw_texts::Unable_To_Find_Splash_File);
    Error_Fct(hwnd, Level_Warning, draw_texts::Dir, *folder);
    Error_Fct(hwnd, Level_Warning, draw_texts::File, file);
    return false;
  }
  const std::size_t n = static_cast<std::size_t>(data.width) * data.height;
  image.rgba.resize(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t r, g, b;
    if (data.bytes_per_pixel == 4) {
      // Four-byte pixels are stored blue first while the upload expects red first: 10, 20, 30
      // become 30, 20, 10 with alpha 30.
      b = data.pixels[i * 4];
      g = data.pixels[i * 4 + 1];
      r = data.pixels[i * 4 + 2];
    } else {
      r = g = b = data.pixels[i];
    }
    image.rgba[i * 4] = r;
    image.rgba[i * 4 + 1] = g;
    image.rgba[i * 4 + 2] = b;
    image.rgba[i * 4 + 3] = r;
  }
  image.width = data.width;
  image.height = data.height;
  image.loaded = true;
  IGB_Free(&data);
  return true;
}

// The context of the slot's window must be current, since the texture name belongs to it. The
// first call uploads the pixels; later ones only bind.
void Bind(Splash_Image& image, int slot) {
  GLuint& name = image.textures[static_cast<std::size_t>(slot)];
  if (name == 0) {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    view::Gl_Errors(Unit, __LINE__, "Main_Add_Splash: glBindTexture");
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Needed because only level 0 is uploaded: OpenGL's default minifying filter expects mipmaps
    // and would treat the texture as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    view::Gl_Errors(Unit, __LINE__, "Main_Add_Splash: glTexParameter");
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    view::Gl_Errors(Unit, __LINE__, "Main_Add_Splash: glTexImage2D");
  } else {
    glBindTexture(GL_TEXTURE_2D, name);
    view::Gl_Errors(Unit, __LINE__, "Main_Add_Splash: glBindTexture");
  }
}

// Texture t runs against y, which puts the first stored row at the top of the unit square.
void Textured_Quad() {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0), glVertex2f(0, 1);
  glTexCoord2f(1, 0), glVertex2f(1, 1);
  glTexCoord2f(1, 1), glVertex2f(1, 0);
  glTexCoord2f(0, 1), glVertex2f(0, 0);
  glEnd();
  view::Gl_Errors(Unit, __LINE__, "Main_Add_Splash: glBegin/End");
}

// Places the unit square with its lower left corner at x, y and a size of s*sx by s*sy: s 400 with
// 0.8 and 0.2 gives 320 by 80. The identity load drops any outer shift, so x and y are window
// coordinates.
void Picture(Splash_Image& image, int slot, float x, float y, float s, float sx, float sy) {
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(x, y, 0);
  glScalef(s, s, 1);
  glScalef(sx, sy, 1);
  view::Gl_Errors(Unit, __LINE__, "Main_Add_Splash: glMatrix");
  Bind(image, slot);
  Textured_Quad();
  glPopMatrix();
}

void Quad(float x0, float y0, float x1, float y1) {
  glBegin(GL_QUADS);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
}

// Text measured in the bracket; a missing font stands for the stock font.
struct Measure {
  int Width(int font, const char* text) const { return Z_Text_Width(fonts[font], text); }
  int Height(int font) const { return Z_Text_Height(fonts[font]); }
};

// Draws by size, while Measure works with the font of the same index; widths match the drawing
// only as long as both tables agree.
void Text(const char* text, int font, std::uint8_t r, std::uint8_t g, std::uint8_t b, int x, int y) {
  (void)OpenGL_Text_DrawRasterFont(text, Font_Sizes[font], r, g, b, static_cast<float>(x), static_cast<float>(y),
                                   0.0f);
}

void Centred(const Measure& m, const char* text, int font, int s, int y) {
  Text(text, font, 0, 0, 0, (s - m.Width(font, text)) / 2, y);
}

}  // namespace

void Main_Splash_Fonts(Vorlan_Window* window, Canvas_Font** table) {
  Win_Handle handle = window ? window->Draw_Handle : nullptr;
  for (int i = 0; i < Splash_Font_Nb; ++i)
    if (table[i] == nullptr) table[i] = Z_Create_Font(handle, "arial", "font", nullptr, Font_Sizes[i]);
}

// Lays everything out from the top down with y pointing up, so each next line subtracts a text
// height.
int Main_Splash_Text(Vorlan_Window* window, int s) {
  // The black square is inset by 1 and the white one by 5, which leaves a frame 4 pixels wide.
  glColor3ub(0, 0, 0);
  Quad(1, 1, static_cast<float>(s - 1), static_cast<float>(s - 1));
  glColor3ub(255, 255, 255);
  Quad(5, 5, static_cast<float>(s - 5), static_cast<float>(s - 5));
  Z_Bracket bracket(window->Draw_Handle);
  const Measure m;
  const int d = static_cast<int>(0.65 * s);
  int fit = -1;
  // Starting from the largest font, the first one that leaves 10 pixels spare is the best fit.
  for (int i = Splash_Font_Nb - 1; i >= 0; --i)
    if (m.Width(i, draw_texts::This_Program_Should_Not_Be_Used) < s - 10) {
      fit = i;
      break;
    }
  if (fit < 0) fit = 0;
  // The warning is one size larger than the notice. A fit of index 4 gives 16 for the warning and
  // 14 for the notice; a fit at the last index gives 48 and 32.
  const int w_font = std::min(fit + 1, Splash_Font_Nb - 1);
  const int n_font = w_font - 1;
  const char* warning = draw_texts::Warning;
  const int width = m.Width(w_font, warning);
  const int x = (s - width) / 2;
  Text(warning, w_font, 255, 0, 0, x, d);
  glColor3ub(255, 0, 0);
  glLineWidth(3);
  glBegin(GL_LINES);
  glVertex2i(x, d - 5);
  glVertex2i(x + width, d - 5);
  glEnd();
  glLineWidth(1);
  // Index 0 means that the square is too small for more text, so only the warning is shown.
  if (n_font <= 0) return 1;
  const int t = m.Height(w_font);
  const int o = m.Height(n_font);
  const int y0 = d - t;
  int last;
  if (Pomu_Edition()) {
    Centred(m, draw_texts::This_Program_Should_Not_Be_Used, n_font, s, y0);
    Centred(m, draw_texts::For_Clinical_Applications, n_font, s, last = y0 - o);
  } else {
    // The cast cuts towards zero: a line height of 15 moves the second line down by 22.
    const int y1 = y0 + static_cast<int>(-1.5 * o);
    Centred(m, draw_texts::This_Is_A_Research_Tool, n_font, s, y0);
    Centred(m, draw_texts::It_Should_Not_Be_Used_For, n_font, s, y1);
    Centred(m, draw_texts::Clinical_Applications, n_font, s, last = y1 - o);
  }
  const int mid = last - 2 * o;
  auto** key = help_key_var.As<char*>();
  if (key == nullptr || *key == nullptr || (*key)[0] == '\0') return 1;
  const char* press = draw_texts::Press;
  const char* help = draw_texts::For_Contextual_Help;
  const int a = m.Width(n_font, press), b = m.Width(n_font, *key), c = m.Width(n_font, help);
  const int x0 = (s - (a + b + c)) / 2;
  // The box reaches 5 pixels past the text on each side but is held inside the white square.
  const float left = static_cast<float>(std::max(x0 - 5, 5));
  const float right = static_cast<float>(std::min(x0 + 5 + a + b + c, s - 5));
  const float bottom = static_cast<float>(mid - 10), top = static_cast<float>(mid + o);
  glColor3ub(255, 255, 0);
  Quad(left, bottom, right, top);
  glColor3ub(0, 0, 0);
  glLineWidth(3);
  glBegin(GL_LINE_LOOP);
  glVertex2f(left, bottom);
  glVertex2f(right, bottom);
  glVertex2f(right, top);
  glVertex2f(left, top);
  glEnd();
  glLineWidth(1);
  Text(press, n_font, 0, 0, 240, x0, mid);
  Text(*key, n_font, 0, 0, 0, x0 + a, mid);
  Text(help, n_font, 0, 0, 240, x0 + a + b, mid);
  return 1;
}

int Main_Add_Splash(Vorlan_Window* window) {
  if (window == nullptr) return 0;
  auto* max = window_max_var.As<std::uint32_t>();
  if (max == nullptr || *max == 0) return 0;
  // The slot must fit both the configured window count and the size of the fixed window tables, as
  // it indexes the texture list.
  const int slots = static_cast<int>(std::min<std::uint32_t>(*max, WINDOW_SLOTS));
  const int slot = window->Class_B_Get();
  if (slot >= slots) return 0;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  // The pixel rows are tightly packed, so any row length, skip or alignment left by other drawing
  // would make the upload read the wrong bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  view::Gl_Errors(Unit, __LINE__, "Main_Add_Splash: glPixelStore");
  // Makes the fragment take colour and alpha from the texture alone; the last text colour would
  // otherwise tint the pictures, and the alpha test needs the stored alpha.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  view::Gl_Errors(Unit, __LINE__, "Main_Add_Splash: glTexEnv");
  if (fonts[0] == nullptr) Main_Splash_Fonts(window, fonts);
  // Both pictures are loaded before anything is drawn, so a failure leaves no half-finished
  // splash.
  if (!Load(logo, "Kestrovane.igb", slots)) return 0;
  if (!Load(title, Pomu_Edition() ? "vorlan_main.tga" : "vorlanworks.igb", slots)) return 0;
  const int w = window->Image_W, h = window->Image_H;
  // The largest centred square: a window of 800 by 600 gives s 600, dx 100 and dy 0.
  const int s = std::min(w, h);
  const float dx = (w - s) * 0.5f, dy = (h - s) * 0.5f;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, 0, h, -0.5, 0.5);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(dx, dy, 0);
  view::Gl_Errors(Unit, __LINE__, "Main_Add_Splash: glMatrix");
  (void)Main_Splash_Text(window, s);
  glPopMatrix();
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_ALPHA_TEST);
  // OpenGL clamps the reference to 1, so only texels with full alpha, meaning a red value of 255,
  // are dropped; white ones are among them.
  glAlphaFunc(GL_LESS, 200.0f);
  // With the 800 by 600 window the title covers 480 by 120 pixels from (160, 445), and the logo
  // 300 by 75 from (250, 10).
  Picture(title, slot, 0.1f * s + dx, 0.75f * s + dy - 5, static_cast<float>(s), 0.8f, 0.2f);
  Picture(logo, slot, 0.25f * s + dx, dy + 10, static_cast<float>(s), 0.5f, 0.125f);
  glDisable(GL_TEXTURE_2D);
  return 1;
}

void Main_Splash_Free() {
  for (Splash_Image* image : {&logo, &title}) {
    image->rgba.clear();
    image->rgba.shrink_to_fit();
    // An empty table makes the next Load size it again for the window count of that time.
    image->textures.clear();
    image->loaded = false;
  }
  for (Canvas_Font*& font : fonts) {
    Z_Delete_Font(nullptr, font);
    // Main_Splash_Fonts fills only null entries, so the pointer has to be reset for the font to be
    // made again.
    font = nullptr;
  }
}
