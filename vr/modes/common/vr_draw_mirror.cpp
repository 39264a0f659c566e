// The headset picture in the mode's desktop window: one eye, the other, or
// both as a red-cyan anaglyph, fitted into the window with black bars, the
// status of the last submitted frame, the mirror mode, and the frame rate.
#include <GL/glew.h>
#include <GL/glu.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/window_record.h"
#include "core/opengl/ogl_text.h"
#include "platform/headset/headset.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_draw.h"
#include "vr/modes/common/vr_vars.h"

namespace {

// The frame-rate counter: the smoothed rate and the runtime time of the last
// call, for the process.
std::atomic<double> fps_rate{0.0};
// Starts at 0, so the first interval is the whole runtime time. At 100 s that adds only 0.05 / 100
// to the rate.
double fps_previous = 0.0;

// One eye's half of the texture, fitted into the window.
void Eye_Quad(float s0, float s1, float sx, float sy) {
  glPushMatrix();
  glScalef(sx, sy, 1.0f);
  glBegin(GL_QUADS);
  // t = 0 goes to the upper edge, so the texture's first row appears at the top.
  glTexCoord2f(s0, 0.0f);
  glVertex2f(-1.0f, 1.0f);
  glTexCoord2f(s1, 0.0f);
  glVertex2f(1.0f, 1.0f);
  glTexCoord2f(s1, 1.0f);
  glVertex2f(1.0f, -1.0f);
  glTexCoord2f(s0, 1.0f);
  glVertex2f(-1.0f, -1.0f);
  glEnd();
  glPopMatrix();
}

}  // namespace

int VR_Draw_Mirror(Vorlan_Window* window, unsigned texture, std::uint8_t status, int buffer_w, int buffer_h) {
  Error_Fct(hwnd, Level_Trace_4, "in VR_Draw_Mirror()");
  const Window_Record* record = Window_Record_Of(window);
  // Without a record there is no window size to fit to, so nothing is drawn or changed.
  if (record == nullptr) return 1;
  const int W = record->Image_W, H = record->Image_H;
  const std::uint8_t* mirror_var = vr_vars::mirror.Get();
  const std::uint16_t* anaglyph_var = vr_vars::anaglyph.Get();
  const std::uint8_t mode = mirror_var != nullptr ? *mirror_var : 0;
  // Each eye moves by half the value, in opposite directions; an odd value is rounded down, 31
  // giving 15.
  const int half_dip = anaglyph_var != nullptr ? int(*anaglyph_var >> 1) : 0;

  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_FRAMEBUFFER_SRGB);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glViewport(0, 0, W, H);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit is one pixel, with the origin in the middle: a width of 800 runs from -400 to 400.
  glOrtho(-W / 2.0, W / 2.0, -H / 2.0, H / 2.0, 0.5, 1.5);
  // Goes into the projection matrix, so the later glLoadIdentity calls on the modelview keep it.
  // Drawings at z = 0 are at distance 1, between the planes at 0.5 and 1.5.
  gluLookAt(0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  // The buffer holds both eyes side by side, so one eye has half its width.
  const float eye_aspect = buffer_h > 0 ? float(buffer_w >> 1) / float(buffer_h) : 1.0f;
  const float window_aspect = H > 0 ? float(W) / float(H) : 1.0f;
  float sx, sy;
  // sx and sy are half the picture's size. A 2000 x 1000 buffer has an eye aspect of 1; in an 800
  // x 400 window both become 200, a 400 x 400 picture with bars of 200 pixels left and right. A
  // narrower window takes the other branch, with bars above and below.
  if (window_aspect > eye_aspect) {
    sx = H / 2.0f * eye_aspect;
    sy = H / 2.0f;
  } else {
    sx = W / 2.0f;
    sy = W / 2.0f / eye_aspect;
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  const bool anaglyph = mode == vr_vars::Mirror_Anaglyph;
  if (anaglyph) {
    glTranslatef(-float(half_dip), 0.0f, 0.0f);
    // The left eye writes only red and the right eye only green and blue, so the second quad does
    // not erase the first.
    glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE);
  }
  if ((mode & vr_vars::Mirror_Left) != 0) Eye_Quad(0.0f, 0.499f, sx, sy);
  if ((mode & vr_vars::Mirror_Right) != 0) {
    if (anaglyph) {
      // Drops the left eye's shift; otherwise the two shifts would cancel out and the right eye
      // would land in the middle.
      glLoadIdentity();
      glTranslatef(float(half_dip), 0.0f, 0.0f);
      glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    Eye_Quad(0.51f, 1.0f, sx, sy);
  }
  // The mask also applies to the texts below and to later clears, so all channels must be open
  // again.
  if (anaglyph) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glLoadIdentity();

  // Five pixels in from the lower left corner: -395 and -295 in an 800 x 600 window.
  const float left = float(5 - (W >> 1)), bottom = float(5 - (H >> 1));
  if ((status & VR_STATUS_VISIBLE) != 0) {
    (void)OpenGL_Text_DrawRasterFont("OK", 10, 255, 255, 0, left, bottom, 0.0f);
  } else {
    const char* text = (status & VR_STATUS_MOUNTED) != 0     ? "In Oculus Interface"
                       : (status & VR_STATUS_SUBMITTED) != 0 ? "Not on head"
                                                             : "Failed";
    (void)OpenGL_Text_DrawRasterFont(text, 20, 255, 0, 0, left, bottom, 0.0f);
  }
  switch (mode) {
    case 0: (void)OpenGL_Text_DrawRasterFont("off", 10, 255, 255, 255, -10.0f, bottom, 0.0f); break;
    case 1: (void)OpenGL_Text_DrawRasterFont("right eye", 10, 255, 255, 255, -20.0f, bottom, 0.0f); break;
    case 2: (void)OpenGL_Text_DrawRasterFont("left eye", 10, 255, 255, 255, -20.0f, bottom, 0.0f); break;
    // Two marks ten pixels high at the bottom edge show how far each eye was shifted.
    case 3: {
      const float low = -float(H >> 1), high = float(10 - (H >> 1));
      glLineWidth(2.0f);
      glColor3ub(255, 255, 255);
      glBegin(GL_LINES);
      glVertex2f(-float(half_dip), high);
      glVertex2f(-float(half_dip), low);
      glVertex2f(float(half_dip), high);
      glVertex2f(float(half_dip), low);
      glEnd();
      glLineWidth(1.0f);
      break;
    }
    default: break;
  }
  glDisable(GL_FRAMEBUFFER_SRGB);
  return 1;
}

int VR_Draw_Fps(Vorlan_Window* window) {
  const Window_Record* record = Window_Record_Of(window);
  // The rate from the previous call is published, clamped to 16 bits, before this call's interval
  // is counted.
  double r = fps_rate.load();
  if (std::uint16_t* fps = cuda_vars::fps.Get())
    *fps = std::uint16_t(r > 0.0 && r < 65535.0 ? r : (r >= 65535.0 ? 65535.0 : 0.0));
  const double t = ovr_GetTimeInSeconds();
  // The momentary rate 1 / dt enters with weight 0.05: at a rate of 90, a dt of 0.02 s gives 0.95
  // * 90 + 0.05 * 50 = 88.
  const double dt = t - fps_previous;
  fps_previous = t;
  if (record == nullptr) return 1;
  glDisable(GL_DEPTH_TEST);
  // A strip of 120 x 20 pixels at the lower right, with one unit per pixel.
  glViewport(record->Image_W - 120, 5, 120, 20);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, 120.0, 0.0, 20.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  char text[32];
  // The old number is drawn in black first, to cover what the last call left there, since nothing
  // is cleared here.
  std::snprintf(text, sizeof text, "%.0f", r);
  (void)OpenGL_Text_DrawRasterFont(text, 10, 0, 0, 0, 0.0f, 0.0f, 0.0f);
  // Two calls at one runtime time (or a clock that went back) would make the
  // rate infinite or negative: the rate stays as it was.
  if (dt > 0.0) r = double(0.95f) * r + double(0.05f) / dt;
  fps_rate.store(r);
  std::snprintf(text, sizeof text, "%.0f", r);
  (void)OpenGL_Text_DrawRasterFont(text, 10, 255, 255, 255, 0.0f, 0.0f, 0.0f);
  return 1;
}

double VR_Fps_Rate() { return fps_rate.load(); }

void VR_Fps_Reset() {
  fps_rate.store(0.0);
  fps_previous = 0.0;
}
