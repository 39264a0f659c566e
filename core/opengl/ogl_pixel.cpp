// Display images put on the screen with glDrawPixels: a frame's grey and
// label images, and previews made of two RGBA images.
#include <GL/glew.h>

#include <cstdint>

#include "core/model/frame_2d.h"
#include "core/model/model_variables.h"
#include "core/opengl/ogl_internal.h"
#include "core/opengl/ogl_pixel.h"
#include "plugin_api/names/system_gl_names.h"
#include "plugin_api/names/system_label_names.h"
#include "plugin_api/names/system_palette_names.h"

namespace {

// Puts a base image and a label image on the screen at the raster position the caller has set.
// Both functions set the zoom and unpack layout, draw the base image, then draw the labels over it
// with the scheme's alpha test and blending. glDrawPixels does not move the raster position, so
// the two images coincide. The zoom goes back to 1 at the end, while the unpack settings stay as
// last set.
constexpr const char* kUnit = "fct_draw_pixel";

// A pointer is null while its variable is not registered; the drawing code then uses a default.
struct Pixel_Variables {
  const float* tag_mix = nullptr;
  const std::uint32_t* opengl_flag = nullptr;
  const std::uint8_t* color_clasic = nullptr;
};

// Looked up once and kept (again while one is not registered, or after the
// modules' variables were dropped).
Pixel_Variables Variables() {
  static Model_Variable tag_mix(var_names::TAG_MIX);
  static Model_Variable opengl_flag(var_names::OPENGL_FLAG);
  static Model_Variable color_clasic(var_names::COLOR_CLASIC);
  return {tag_mix.As<const float>(), opengl_flag.As<const std::uint32_t>(), color_clasic.As<const std::uint8_t>()};
}

bool Alpha_Tested(std::uint8_t s) { return s >= 1 && s <= 3; }
bool Blended(std::uint8_t s) { return s == 1 || s == 2; }

}  // namespace

int Fct_Draw_OpenGL_Pixel(std::uint8_t scheme, float zoom_x, float zoom_y, short first_column, short first_row,
                          short columns, short rows, Vorlan_2D_Frame* frame) {
  const Pixel_Variables v = Variables();
  glPixelZoom(zoom_x, -zoom_y);
  OGL_ERRORS(kUnit, "glPixelZoom");
  if (frame == nullptr) return 0;
  // The images hold Res_X × Res_Y pixels and nothing more: a window
  // reaching past them is cut to what they hold.
  const int res_x = frame->Res_X, res_y = frame->Res_Y;
  if (first_column < 0 || first_row < 0) return 0;
  // With Res_X 512 and first column 100, a request for 500 columns becomes 412; a start past the
  // edge gives 0.
  if (columns > res_x - first_column) columns = static_cast<short>(res_x > first_column ? res_x - first_column : 0);
  if (rows > res_y - first_row) rows = static_cast<short>(res_y > first_row ? res_y - first_row : 0);
  // GL rejects negative sizes with an error, so they become empty ones.
  if (columns < 0) columns = 0;
  if (rows < 0) rows = 0;
  // The row length is the full image width, so the skips can select a window while the pointer
  // stays at the image's start.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, res_x);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, first_column);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, first_row);
  OGL_ERRORS(kUnit, "glPixelStore");
  if (scheme != 0) {
    if (frame->Disp_GLI == nullptr) return 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    OGL_ERRORS(kUnit, "glPixelStore");
    glDrawPixels(columns, rows, GL_RGBA, GL_UNSIGNED_BYTE, frame->Disp_GLI);
    OGL_ERRORS(kUnit, "glDrawPixels");
  }
  if (scheme != 4) {
    if (frame->Disp_TAG == nullptr) return 0;
    if (Alpha_Tested(scheme)) {
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(GL_LESS, 1.0f);
    }
    if (scheme == 1) {
      const bool classic = v.color_clasic != nullptr && *v.color_clasic != 0;
      glEnable(GL_BLEND);
      // Classic mixing weights the grey by 1 - alpha, the other by the grey itself. Label 0.8 at
      // alpha 0.5 over grey 0.4 gives 0.6 classic, else 0.56.
      glBlendFunc(GL_SRC_ALPHA, classic ? GL_ONE_MINUS_SRC_ALPHA : GL_DST_COLOR);
    } else if (scheme == 2) {
      glEnable(GL_BLEND);
      // GLEW leaves this function pointer null where the driver does not offer it.
      if (glBlendColor != nullptr) {
        const float mix = v.tag_mix != nullptr ? *v.tag_mix : 0.0f;
        glBlendColor(1.0f, 1.0f, 1.0f, mix - 0.5f);
        // The result is grey × (label + constant): with a mix of 0.75, label 0.6 over grey 0.5
        // gives 0.5 × 0.85 = 0.425.
        glBlendFunc(GL_DST_COLOR, GL_CONSTANT_ALPHA);
      } else {
        // Without a constant colour, the label's own alpha takes the constant's place.
        glBlendFunc(GL_DST_COLOR, GL_SRC_ALPHA);
      }
    }
    // With this bit set the labels are one-byte colour indices, which GL turns into colours
    // through its pixel maps. Their rows need alignment 1, as Res_X may not be a multiple of 4.
    const bool index_bytes = v.opengl_flag != nullptr && (*v.opengl_flag & 0x1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, index_bytes ? 1 : 4);
    OGL_ERRORS(kUnit, "glPixelStore");
    glDrawPixels(columns, rows, index_bytes ? GL_COLOR_INDEX : GL_RGBA, GL_UNSIGNED_BYTE, frame->Disp_TAG);
    OGL_ERRORS(kUnit, "glDrawPixels");
    if (Blended(scheme)) glDisable(GL_BLEND);
    if (Alpha_Tested(scheme)) glDisable(GL_ALPHA_TEST);
  }
  glPixelZoom(1.0f, 1.0f);
  OGL_ERRORS(kUnit, "glPixelZoom");
  return 1;
}

int Fct_Draw_OpenGL_Preview(float zoom_x, float zoom_y, short width, short height, const std::uint32_t* image,
                            const std::uint32_t* overlay) {
  glPixelZoom(zoom_x, -zoom_y);
  OGL_ERRORS(kUnit, "glPixelZoom");
  glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  OGL_ERRORS(kUnit, "glPixelStore");
  static Model_Variable scheme_var(var_names::COLOR_SCHEME);
  const std::uint8_t* sp = scheme_var.As<std::uint8_t>();
  // Without the variable the scheme is 0, so only the overlay is drawn.
  const std::uint8_t s = sp != nullptr ? *sp : 0;
  if (width > 0 && height > 0) {
    // A missing image is skipped here and the other is still drawn, unlike in the frame drawing.
    if (image != nullptr && s != 0) {
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      OGL_ERRORS(kUnit, "glPixelStore");
      glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, image);
      OGL_ERRORS(kUnit, "glDrawPixels");
    }
    if (overlay != nullptr && s != 4) {
      if (Alpha_Tested(s)) {
        glEnable(GL_ALPHA_TEST);
        // The limit is slightly lower than for frames: alpha 252 (0.988) passes, 253 (0.992) is
        // left out.
        glAlphaFunc(GL_LESS, 0.99f);
      }
      if (s == 1) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      } else if (s == 2) {
        glEnable(GL_BLEND);
        // The preview takes the overlay's own alpha here and does not read the mix variable.
        glBlendFunc(GL_DST_COLOR, GL_SRC_ALPHA);
      }
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      OGL_ERRORS(kUnit, "glPixelStore");
      glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, overlay);
      OGL_ERRORS(kUnit, "glDrawPixels");
      if (Blended(s)) glDisable(GL_BLEND);
      if (Alpha_Tested(s)) glDisable(GL_ALPHA_TEST);
    }
  }
  glPixelZoom(1.0f, 1.0f);
  OGL_ERRORS(kUnit, "glPixelZoom");
  return 1;
}
