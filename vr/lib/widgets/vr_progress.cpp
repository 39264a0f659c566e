// Progress bars: a box whose black face shows yellow diagonal stripes that
// move a little with every frame drawn while a long operation runs.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_common.h"
#include "vr/lib/widgets/vr_text.h"
#include "vr/lib/widgets/vr_texts.h"

using namespace vr_common;

namespace {

// The stripe texture: row r is ink from column r to r + 15, a diagonal band.
constexpr int Stripe_W = 64, Stripe_H = 32, Band = 16;

// The last row, 31, inks columns 31 to 46 of 64, so the band never runs past the end of its row.
std::array<std::uint8_t, Stripe_W * Stripe_H> Stripes() {
  std::array<std::uint8_t, Stripe_W * Stripe_H> t{};
  for (int r = 0; r < Stripe_H; ++r)
    for (int c = r; c < r + Band; ++c) t[static_cast<std::size_t>(r) * Stripe_W + c] = 255;
  return t;
}

// Index of the face quad. The 12 quads before it are drawn either way, so Draw asks for 48 corners
// without the face and 52 with it.
constexpr int Face = 12;

}  // namespace

void VR_Progress::Init(Win_Handle window) {
  if (!Prologue(*this, window, vr_texts::Warn_Boxs)) return;
  if (Color.R == 110 && Color.G == 110 && Color.B == 110) Set_Color(216, 216, 216);
  if (Bevel == 0) Bevel = 1;
  // A texture that is still alive keeps its stripes, so calling Init again does not upload them a
  // second time.
  if (Text_Texture == 0 || !glIsTexture(Text_Texture)) {
    Vr_Texture_Bind(&Text_Texture, Vr_Wrap::Repeat);
    const auto stripes = Stripes();
    Vr_Texture_Upload_Alpha(stripes.data(), Stripe_W, Stripe_H);
  }
  Free_Body(*this);
  const auto body = vr_geometry::Box(X, Y, W, H, Bevel, vr_geometry::Opaque(0u), 0);
  if (Store_Body(*this, body.data(), static_cast<int>(body.size()))) Upload_Body(*this);
  // The stripes cover the face at z 0, the band repeated five times along.
  const int x1 = X + Bevel, x2 = X + W - Bevel, y1 = Y + Bevel, y2 = Y + H - Bevel;
  vr_geometry::Text_Place stripe;
  stripe.quad = {std::int16_t(x2), std::int16_t(y1), 0, std::int16_t(x2), std::int16_t(y2), 0,
                 std::int16_t(x1), std::int16_t(y2), 0, std::int16_t(x1), std::int16_t(y1), 0};
  // Coordinates above 1 rely on the Repeat wrap set above. Five repeats span the face whatever its
  // width: 200 units between the bevels give 40 units a repeat.
  stripe.coords = {5.0f, 1.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  if (Store_Text(*this, stripe)) Upload_Text(*this);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void VR_Progress::Draw() {
  Usage(*this, "VR_Boxs::Draw");
  if (W <= 0 || H <= 0 || (Style & TOOL_HIDDEN) != 0) return;
  glDisable(GL_TEXTURE_2D);
  if ((Style & TOOL_FLAT) != 0) {
    Flat(*this, false);
    glDisableClientState(GL_VERTEX_ARRAY);
    return;
  }
  const bool no_face = (Style & TOOL_NO_FACE) != 0;
  Lit_Open(*this);
  Lit_Quads(0, 4 * std::min<int>(no_face ? Face : Face + 1, Quad_Count));
  Lit_Close();
  if (Buffer_Text_Quad != 0 && Buffer_Text_Coords != 0) {
    Text_On(Vr_Color_Pressed);
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, no_face ? 1.0f : 2.0f);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    // Each frame shifts the stripes right by 1/256 of a repeat, a quarter of a texel, through the
    // texture matrix, so no buffer has to be uploaded again.
    glTranslatef(-static_cast<float>(Phase) / 256.0f, 0.0f, 0.0f);
    glMatrixMode(GL_MODELVIEW);
    Draw_Text_Quad(Text_Texture, Buffer_Text_Quad, Buffer_Text_Coords);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    Text_Off();
  }
  // 1024 is four whole repeats and looks the same as 0, so the restart shows no jump. Hidden and
  // flat bars return earlier and do not advance.
  if (++Phase > 1024) Phase = 0;
  glDisableClientState(GL_VERTEX_ARRAY);
}
