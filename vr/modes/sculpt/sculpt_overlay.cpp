// The overlays drawn into the headset scene, in the scene's frame: the clip
// lines in GPU-volume voxel units, the group outline in the slices' own
// positions (so tilted or unevenly spaced slices give a skewed outline).
#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/class_ids.h"
#include "core/model/frame_2d.h"
#include "core/opengl/ogl_context.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/sculpt/sculpt_overlay.h"
#include "vr/modes/sculpt/sculpt_state.h"

namespace sculpt_overlay {

namespace {

constexpr char Overlay_Unit[] = "sculpt_overlay";

void Overlay_Colour(std::uint32_t colour) {
  // The low byte is red: 0xFF0000 gives (0, 0, 255), blue.
  glColor3ub(GLubyte(colour & 0xFF), GLubyte((colour >> 8) & 0xFF), GLubyte((colour >> 16) & 0xFF));
}

// Sends one glBegin/glEnd block per set. It has to run between Overlay_Begin and Overlay_End,
// which put the scene matrix in place and take it away.
void Overlay_Send(const std::vector<Line_Set>& sets) {
  for (const Line_Set& set : sets) {
    Overlay_Colour(set.colour);
    glBegin(set.kind == Line_Kind::Pairs ? GL_LINES : set.kind == Line_Kind::Loop ? GL_LINE_LOOP : GL_LINE_STRIP);
    for (const Overlay_Point& p : set.points) glVertex3f(p.x, p.y, p.z);
    glEnd();
  }
}

// Pushes the modelview matrix and replaces it with the scene matrix, so each call needs one
// Overlay_End. Both drawing functions make their early returns before calling it, which keeps the
// matrix stack balanced.
void Overlay_Begin(float width) {
  float f[16];
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(width);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadMatrixf(sculpt::S.scene_matrix.to_float(f));
}

// The pop relies on the matrix mode still being GL_MODELVIEW. Line smoothing and depth test end up
// off whatever they were before; lighting stays off and the line width stays as set.
void Overlay_End(const char* step) {
  glPopMatrix();
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_DEPTH_TEST);
  Ogl_Errors(Overlay_Unit, __LINE__, step);
}

void VR_Draw_Clip_Lines(std::uint32_t volume_colour, std::uint32_t region_colour) {
  const std::uint16_t* res = cuda_vars::car_res.Value();
  const float* org = cuda_vars::car_org.Value();
  const float* inc = cuda_vars::car_inc.Value();
  const std::uint16_t* first = cuda_vars::Roi_Min();
  const std::uint16_t* last = cuda_vars::Roi_Max();
  if (res == nullptr || org == nullptr || inc == nullptr || first == nullptr || last == nullptr) return;
  Overlay_Begin(2.0f);
  // One unit is one voxel; voxel i, centred at ORG + INC·i, spans i to i + 1.
  glTranslatef(org[0], org[1], org[2]);
  // GL applies these calls to a vertex in reverse order: minus a half, then the scale, then the
  // origin. With origin 10 and increment 2, voxel 3 runs from 15 to 17, around its centre at 16.
  glScalef(inc[0], inc[1], inc[2]);
  glTranslatef(-0.5f, -0.5f, -0.5f);
  Overlay_Send(VR_Clip_Line_Sets(res, first, last, volume_colour, region_colour));
  Overlay_End("VR_Draw_Clip_Lines");
}

void VR_Draw_Outside_Lines(std::uint32_t colour, Vorlan_2D* group) {
  std::vector<Vorlan_2D_Frame*> frames;
  for (int i = 0; i < group->Child_Get_Nb(); ++i) {
    // Null children and other classes are passed over, so a slice number below indexes `frames`,
    // not the group's children.
    Vorlan_2D* child = group->Child_At(i);
    if (child != nullptr && child->Class_A_Get() == CLASS_2D_FRAME) frames.push_back(static_cast<Vorlan_2D_Frame*>(child));
  }
  if (frames.empty()) return;
  const float* inc = cuda_vars::car_inc.Value();
  Outline_Slices slices;
  slices.count = int(frames.size());
  // Both functions hold `frames` by reference; they are called only inside VR_Outside_Line_Sets,
  // while that vector is alive.
  slices.size = [&frames](int i, int* w, int* h) {
    *w = frames[std::size_t(i)]->Res_X;
    *h = frames[std::size_t(i)]->Res_Y;
  };
  slices.place = [&frames](int i, float x, float y, float offset) {
    const Point_4D p = frames[std::size_t(i)]->Frm_2_Org(x, y, offset, 0.0f);
    return Overlay_Point{p.x, p.y, p.z};
  };
  const std::vector<Line_Set> sets = VR_Outside_Line_Sets(slices, colour);
  Overlay_Begin(1.0f);
  // One shift, taken from the x increment, serves all three axes: an increment of 0.5 gives -0.25,
  // and no increments give 0.
  const float half = inc != nullptr ? -inc[0] / 2.0f : 0.0f;
  glTranslatef(half, half, half);
  Overlay_Send(sets);
  Overlay_End("VR_Draw_Outside_Lines");
}

}  // namespace

int VR_Draw_Overlay(std::uint8_t overlay) {
  Error_Fct(hwnd, Level_Trace_4, "in VR_Draw_Overlay()");
  Vorlan_2D* group = cuda_vars::Group();
  if (group == nullptr) return 0;
  // The hide bit wins over the show bit, here and for the outside lines.
  if ((overlay & vr_vars::Overlay_Clip) != 0 && (overlay & vr_vars::Overlay_Hide_Clip) == 0)
    VR_Draw_Clip_Lines(Clip_Volume_Colour, Clip_Region_Colour);
  if ((overlay & vr_vars::Overlay_Outside) != 0 && (overlay & vr_vars::Overlay_Hide_Outside) == 0)
    VR_Draw_Outside_Lines(Outside_Colour, group);
  return 1;
}

}  // namespace sculpt_overlay
