// The brush entry of the headset drawing: where the brush is (the dominant
// controller's pose with the shape's offset and scale, shared with the
// edit worker through Tool_Matrix), how it turns, what colour it takes and
// which look draws it.
#include <GL/glew.h>

#include <cmath>
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/opengl/ogl_context.h"
#include "plugins/modes/mode_paint/mode_paint_names.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_brush.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_vars.h"

namespace vr_brush {

namespace {

Model_Variable v_restore(var_names::SCULPT_RESTORE);

Made objects{};

template <typename T>
T Tool_Value(T* slot, T otherwise) {
  return slot != nullptr ? *slot : otherwise;
}

float Tool_Byte(std::uint32_t colour, int byte) { return float((colour >> (8 * byte)) & 0xFF) / 255.0f; }

}  // namespace

Made& VR_Tool_Objects() { return objects; }

Matrix_4x4 VR_Tool_Transform(const Matrix_4x4& hand, std::uint8_t shape, float radius) {
  const double s = double(radius) / 200.0;
  Matrix_4x4 m = hand;
  (void)m.translate(0.0, 0.0, -0.2, COMBINE_PRE);
  switch (shape) {
    case Shape_Sphere:
      (void)m.scale(s, s, s, COMBINE_PRE);
      break;
    case Shape_Disk:
      (void)m.scale(s, s, 0.01, COMBINE_PRE);
      break;
    case Shape_Cylinder:
      (void)m.translate(0.0, 0.0, -0.4, COMBINE_PRE);
      (void)m.scale(s / 10.0, s / 10.0, 0.5, COMBINE_PRE);
      break;
    default:
      break;
  }
  return m;
}

int VR_Tool_Hand() { return vr_vars::handedness.Load(0) != 0 ? 0 : 1; }

Matrix_4x4 VR_Tool_Place() {
  const std::uint8_t shape = Tool_Value(cuda_vars::edit_shape.Get(), std::uint8_t{0});
  const float radius = Tool_Value(cuda_vars::edit_radius.Get(), 0.0f);
  return VR_Tool_Transform(VR_Tool_Hand() == 0 ? vr_scene::Hand_Matrix_Left : vr_scene::Hand_Matrix_Right, shape,
                           radius);
}

Spin VR_Tool_Spin(double t) {
  return {float(std::sin(t / 28.5)) * 900.0f, float(std::sin(t / 34.3)) * 1440.0f};
}

Colour VR_Tool_Colour(Look look, std::uint16_t edit_mode, float pressure, std::uint32_t delete_colour,
                      std::uint32_t fill_colour, std::uint32_t project_colour) {
  Colour c{1.0f, 1.0f, 1.0f, 1.0f};
  const auto bytes = [&c](std::uint32_t colour) {
    c.r = Tool_Byte(colour, 0);
    c.g = Tool_Byte(colour, 1);
    c.b = Tool_Byte(colour, 2);
  };
  const bool paint = look == Sphere_Paint || look == Cylinder_Paint;
  switch (edit_mode & 0xFF) {
    case 1:
      bytes(delete_colour);
      break;
    case 2:
      bytes(fill_colour);
      break;
    case 4:
      if (paint && (edit_mode & 0x1000) != 0) {
        c = {1.0f, 0.5f, 0.25f, 1.0f};
      } else {
        c = {1.0f, 1.0f, 0.0f, 1.0f};
      }
      break;
    case 8:
      c = {0.0f, 1.0f, 1.0f, 1.0f};
      break;
    case 16:
      bytes(project_colour);
      break;
    default:
      break;  // a mode the brush does not know: white
  }
  switch (look) {
    case Sphere_Paint:
      c.a = 0.8f * pressure + 0.2f;
      break;
    case Sphere_Restore:
      c.a = 0.5f * pressure + 0.1f;
      break;
    default:
      c.a = 0.5f * pressure + 0.3f;
      break;
  }
  return c;
}

int VR_Draw_Tool(int, double display_time) {
  Error_Fct(hwnd, Level_Trace_4, "in VR_Draw_Tool()");
  if (!vr_scene::Hand_Shown[VR_Tool_Hand()]) {
    // The hands are not drawn where their controllers were last seen, and
    // neither is the brush one of them holds; the edit worker waits for the
    // next brush drawn.
    vr_scene::Tool_Fresh = false;
    return 1;
  }
  const std::uint8_t shape = Tool_Value(cuda_vars::edit_shape.Get(), std::uint8_t{0});
  // The controllers' poses are written on this thread; the edit worker
  // reads the result under the region. A hold that timed out leaves the
  // worker's copy as it was, and the brush is drawn all the same.
  const Matrix_4x4 tool = VR_Tool_Place();
  {
    mode_frame::Region::Hold hold(vr_scene::Vr_Region(), "VR_Draw_Tool");
    if (hold.Held()) {
      vr_scene::Tool_Matrix = tool;
      vr_scene::Tool_Fresh = true;
    }
  }
  if (shape != Shape_Sphere && shape != Shape_Disk && shape != Shape_Cylinder) return 1;
  const bool restore = Tool_Value(v_restore.As<std::uint8_t>(), std::uint8_t{0}) != 0;
  const Look look = shape == Shape_Sphere ? (restore ? Sphere_Restore : Sphere_Paint)
                                          : (restore ? Cylinder_Restore : Cylinder_Paint);
  const Colour colour = VR_Tool_Colour(look, Tool_Value(cuda_vars::edit_mode.Get(), std::uint16_t{0}),
                                       Tool_Value(cuda_vars::edit_pressure.Get(), 0.0f),
                                       Tool_Value(cuda_vars::delete_color.Get(), 0u),
                                       Tool_Value(cuda_vars::fill_color.Get(), 0u),
                                       Tool_Value(cuda_vars::project_color.Get(), 0u));
  const std::uint64_t context = Ogl_Context_Key();
  if (objects.context != context) {
    objects = Made{};
    objects.context = context;
  }
  float f[16];
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(tool.to_float(f));
  const Spin spin = VR_Tool_Spin(display_time);
  if (shape == Shape_Sphere) {
    glRotatef(spin.a1, 0.0f, 1.0f, 0.0f);
    glRotatef(spin.a2, 1.0f, 0.0f, 0.3f);
  } else {
    glRotatef(spin.a1, 0.0f, 0.0f, 1.0f);
    glRotatef(spin.a2, 0.0f, 0.0f, 1.0f);
  }
  const int index = shape == Shape_Disk ? Disk_Index : Cylinder_Index;
  switch (look) {
    case Sphere_Paint:
      VR_Sphere_Draw(colour);
      break;
    case Sphere_Restore:
      VR_Sphere_Draw_Restore(colour);
      break;
    case Cylinder_Paint:
      VR_Cylinder_Draw_Paint(index, colour);
      break;
    case Cylinder_Restore:
      VR_Cylinder_Draw_Restore(index, colour);
      break;
  }
  return 1;
}

void VR_Tool_Cleanup() {
  if (objects.context != Ogl_Context_Key()) {
    objects = Made{};
    return;
  }
  for (unsigned* id : {&objects.sphere_texture, &objects.disk_texture[0], &objects.disk_texture[1]})
    if (*id != 0) glDeleteTextures(1, id);
  for (unsigned* id : {&objects.sphere_position, &objects.sphere_texcoord, &objects.disk_position[0],
                       &objects.disk_position[1], &objects.disk_normal[0], &objects.disk_normal[1],
                       &objects.disk_texcoord[0], &objects.disk_texcoord[1]})
    if (*id != 0) glDeleteBuffers(1, id);
  objects = Made{};
}

}  // namespace vr_brush
