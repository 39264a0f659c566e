/*
 * Builds and draws a busy sign from three widgets: a frame, a word and a moving bar. Layout sets
 * the placement, makes the widgets and records the key of the GL context their names belong to;
 * Draw then paints the same widgets twice under that placement. Until Layout has run, Draw does
 * nothing. Names from a context that is gone are set to zero before the widgets are freed, both on
 * a new Layout and at destruction.
 */
#include "vr/modes/common/vr_busy_panels.h"

#include <GL/glew.h>

#include "core/opengl/ogl_context.h"

namespace {

constexpr char Busy_Unit[] = "vr_busy_panels";

// Zero names no GL object, so a stale number can't hit an unrelated object that has the same
// number in a newer context.
void Forget_Tool(VR_Tools& t) {
  t.Buffer_Vertices = t.Buffer_Normals = t.Buffer_Colors = 0;
  t.Buffer_Text_Quad = t.Buffer_Text_Coords = 0;
  t.Text_Texture = t.Image_Texture = 0;
}

}  // namespace

void VR_Busy_Panel::Forget_Gl(Widgets& w) {
  Forget_Tool(w.frame);
  Forget_Tool(w.word);
  Forget_Tool(w.bar);
}

VR_Busy_Panel::~VR_Busy_Panel() {
  // At the end of the process no context is current: the names went with it.
  if (widgets_) Forget_Gl(*widgets_);
}

// One panel unit becomes 0.001 · 4 = 0.004 room units in x and y, and the translation comes last.
// The 500-unit board is thus 2 wide, from x = 2.5 to 4.5.
int VR_Busy_Panel::Layout(Win_Handle window) {
  placement_.init();
  (void)placement_.scale(0.001, 0.001, 0.001, COMBINE_POST);
  (void)placement_.scale(4.0, 4.0, 7.0, COMBINE_POST);
  (void)placement_.translate(2.5, 0.0, -4.99, COMBINE_POST);

  const std::uint64_t key = Ogl_Context_Key();
  // This must come before the assignment below, which destroys the old widgets. When the key is
  // unchanged their names are still valid and are left in place.
  if (widgets_ && key != context_key_) Forget_Gl(*widgets_);
  widgets_ = std::make_unique<Widgets>();
  context_key_ = key;

  VR_Frames& frame = widgets_->frame;
  frame.X = 0;
  frame.Y = 0;
  frame.W = Board_W;
  frame.H = Board_H;
  frame.Thickness = 100;
  frame.Set_Color(200, 200, 60);
  frame.Init(window);

  VR_Labels& word = widgets_->word;
  (void)word.Set_Name("%s", word_);
  word.X = 20;
  // 250 - 120 = 130, so the word spans 130 to 230 and stays clear of the bar, which spans 20 to
  // 70.
  word.Y = std::int16_t(Board_H - 120);
  word.W = 460;
  word.H = 100;
  word.Style = TOOL_TEXT_HCENTER | TOOL_TEXT_VCENTER;
  word.Bevel = 4;
  word.Font_Face = "Arial";
  word.Font_Weight = "bold";
  word.Font_Size = 60;
  word.Set_Color(0, 0, 1);
  word.Init(window);

  // No value: the bar only moves. Its colour (0, 0, 0) takes the default.
  VR_Progress& bar = widgets_->bar;
  bar.X = 20;
  bar.Y = 20;
  bar.W = 460;
  bar.H = 50;
  bar.Style = TOOL_TEXT_RIGHT | TOOL_TEXT_VCENTER;
  bar.Bevel = 4;
  bar.Set_Color(0, 0, 0);
  bar.Init(window);
  Ogl_Errors(Busy_Unit, __LINE__, "VR_Busy_Panel::Layout");
  laid_out_ = 1;
  return 1;
}

int VR_Busy_Panel::Draw() {
  if (!widgets_) return 1;
  glEnable(GL_DEPTH_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const GLfloat ambient[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  const GLfloat diffuse[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  const GLfloat model_ambient[4] = {200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 1.0f};
  glMaterialf(GL_FRONT, GL_SHININESS, 0.0f);
  glMaterialfv(GL_FRONT, GL_EMISSION, black);
  glMaterialfv(GL_FRONT, GL_SPECULAR, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model_ambient);
  glPushMatrix();
  float f[16];
  glMultMatrixf(placement_.to_float(f));
  for (int copy = 0; copy < 2; ++copy) {
    // The shift is applied inside the placement, so it is in panel units: -1750 · 0.004 = -7,
    // which takes the sign from x = 2.5 to -4.5.
    if (copy == 1) glTranslatef(float(Second_Shift), 0.0f, 0.0f);
    widgets_->frame.Draw();
    widgets_->word.Draw();
    widgets_->bar.Draw();
  }
  // Only the matrix is restored on leaving. Depth testing ends up off whatever it was before, and
  // the material, light model, polygon mode and unpack alignment stay as set here, so later
  // drawing must set its own.
  glDisable(GL_DEPTH_TEST);
  glPopMatrix();
  Ogl_Errors(Busy_Unit, __LINE__, "VR_Busy_Panel::Draw");
  return 1;
}

VR_Busy_Panel& VR_Loading_Panel() {
  // Made on the first call and kept until the process ends, so its destructor runs when the GL
  // context may be long gone.
  static VR_Busy_Panel panel("Loading");
  return panel;
}

VR_Busy_Panel& VR_Processing_Panel() {
  static VR_Busy_Panel panel("Processing");
  return panel;
}
