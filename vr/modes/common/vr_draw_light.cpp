/*
 * Sets the fixed-function OpenGL lights from four model variables: the count and the arrays of
 * states, colours and directions. Entry 0 gives the scene's ambient colour, and entry j from 1 on
 * drives GL light j - 1. If one of the variables is not available, lighting is switched on but the
 * lights keep their earlier settings.
 */
#include <GL/glew.h>

#include <cstdint>

#include "core/model/geometry_types.h"
#include "core/model/model_variables.h"
#include "core/opengl/ogl_context.h"
#include "plugin_api/names/tool_light_names.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_draw.h"

namespace {

Model_Variable v_light_nb(var_names::LIGHT_NB);
Model_Variable v_light_state(var_names::LIGHT_STATE);
Model_Variable v_light_color(var_names::LIGHT_COLOR);
Model_Variable v_light_dir(var_names::LIGHT_DIR);

// The variable holds a pointer to the array, so either the variable or the array may be absent;
// both cases give null.
template <class T>
T* Array_Of(Model_Variable& v) {
  T** slot = v.As<T*>();
  return slot != nullptr ? *slot : nullptr;
}

// Red is in the lowest byte: 0x0080FF gives red 1, green about 0.5 and blue 0. The top byte is
// ignored.
void Colour_Of(std::uint32_t packed, GLfloat out[4]) {
  out[0] = GLfloat(packed & 0xFF) / 255.0f;
  out[1] = GLfloat((packed >> 8) & 0xFF) / 255.0f;
  out[2] = GLfloat((packed >> 16) & 0xFF) / 255.0f;
  out[3] = 1.0f;
}

}  // namespace

int VR_Draw_Light() {
  Error_Fct(hwnd, Level_Trace_4, "in VR_Draw_Light()");
  glEnable(GL_LIGHTING);
  const std::uint16_t* nb = v_light_nb.As<std::uint16_t>();
  const std::uint8_t* state = Array_Of<std::uint8_t>(v_light_state);
  const std::uint32_t* colour = Array_Of<std::uint32_t>(v_light_color);
  const Point_3D* dir = Array_Of<Point_3D>(v_light_dir);
  if (nb == nullptr || state == nullptr || colour == nullptr || dir == nullptr) {
    Ogl_Errors("vr_draw_light", __LINE__, "VR_Draw_Light");
    return 1;
  }
  GLfloat c[4];
  Colour_Of(colour[0], c);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
  // Entries past the lights the GL offers are not drawn: naming a light
  // beyond GL_MAX_LIGHTS is an error that names another state.
  GLint max_lights = 8;
  glGetIntegerv(GL_MAX_LIGHTS, &max_lights);
  for (int j = 1; j < int(*nb) && j - 1 < max_lights; ++j) {
    const GLenum light = GLenum(GL_LIGHT0 + j - 1);
    if (state[j] != 1) {
      glDisable(light);
      continue;
    }
    glEnable(light);
    // The zero w makes this a direction. GL transforms it by the modelview matrix current at this
    // call.
    const GLfloat position[4] = {dir[j].x, dir[j].y, dir[j].z, 0.0f};
    glLightfv(light, GL_POSITION, position);
    Colour_Of(colour[j], c);
    glLightfv(light, GL_DIFFUSE, c);
    glLightfv(light, GL_SPECULAR, c);
  }
  Ogl_Errors("vr_draw_light", __LINE__, "VR_Draw_Light");
  return 1;
}
