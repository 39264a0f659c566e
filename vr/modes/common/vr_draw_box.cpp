// The room box: static buffers made once per GL context, the grid texture,
// and the instruction panels' texture, composed again whenever the
// handedness, the editing level or a binding changed.
#include <GL/glew.h>

#include <cstdint>

#include "core/model/shared_word.h"
#include "core/opengl/ogl_context.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_room.h"
#include "vr/modes/common/vr_room_internal.h"
#include "vr/modes/common/vr_room_texts.h"
#include "vr/modes/common/vr_vars.h"

namespace vr_room {

namespace {

namespace box_texts = vr_room_texts;
constexpr const char* Box_Unit = box_texts::Unit;

State& state = Room_State_Mutable();

enum Buffer : int { Room = 0, Room_St, Fixtures, Panels, Panel_St };

unsigned Box_Buffer(const void* data, GLsizeiptr bytes) {
  GLuint id = 0;
  glGenBuffers(1, &id);
  glBindBuffer(GL_ARRAY_BUFFER, id);
  glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_STATIC_DRAW);
  return id;
}

void Box_Buffers() {
  const Geometry& g = Room_Geometry();
  state.buffers[Room] = Box_Buffer(g.room, sizeof g.room);
  state.buffers[Room_St] = Box_Buffer(g.room_st, sizeof g.room_st);
  state.buffers[Fixtures] = Box_Buffer(g.fixtures, sizeof g.fixtures);
  state.buffers[Panels] = Box_Buffer(g.panels, sizeof g.panels);
  state.buffers[Panel_St] = Box_Buffer(g.panel_st, sizeof g.panel_st);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// A mipmapped RGBA texture of `w` × `h` texels, bound.
unsigned Box_Texture(const std::uint8_t* texels, int w, int h, GLint wrap) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  Ogl_Errors(Box_Unit, __LINE__, box_texts::Step_Bind);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  Ogl_Errors(Box_Unit, __LINE__, box_texts::Step_Parameters);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  if (glGenerateMipmap != nullptr) glGenerateMipmap(GL_TEXTURE_2D);
  Ogl_Errors(Box_Unit, __LINE__, box_texts::Step_Upload);
  return id;
}

void Watch_Changes() {
  if (const std::uint8_t* handedness = vr_vars::handedness.Get();
      handedness != nullptr && *handedness != state.handedness) {
    if (state.inst_texture != 0) glDeleteTextures(1, &state.inst_texture);
    state.inst_texture = 0;
    state.handedness = *handedness;
  }
  if (std::uint8_t* edit = vr_vars::edit.Get(); edit != nullptr && *edit != state.edit) {
    if (state.inst_texture != 0) glDeleteTextures(1, &state.inst_texture);
    state.inst_texture = 0;
    // The Keys page's mark is consumed here, in one change: the workers
    // read the level meanwhile.
    state.edit = std::uint8_t(Shared_Clear_Bits(edit, std::uint8_t(~vr_vars::Edit_Level)) & vr_vars::Edit_Level);
  }
}

void Bind_Instructions(Win_Handle window) {
  if (state.inst_texture != 0) {
    glBindTexture(GL_TEXTURE_2D, state.inst_texture);
    return;
  }
  Vr_Picture picture;
  if (VR_Inst_Texture(window, &picture)) {
    state.inst_texture = Box_Texture(picture.rgba.data(), picture.w, picture.h, GL_CLAMP_TO_EDGE);
    ++state.compositions;
    return;
  }
  // Without their picture the panels are plain boards in the walls' grey,
  // not whatever texture the last drawing left bound.
  glBindTexture(GL_TEXTURE_2D, 0);
  glColor3ub(128, 128, 128);
}

void Bind_Grid() {
  if (state.grid_texture != 0) {
    glBindTexture(GL_TEXTURE_2D, state.grid_texture);
    return;
  }
  const std::vector<std::uint8_t> texels = Grid_Texels();
  state.grid_texture = Box_Texture(texels.data(), Grid_Side, Grid_Side, GL_REPEAT);
}

}  // namespace

}  // namespace vr_room

int VR_Draw_Box(Win_Handle window) {
  using namespace vr_room;
  Error_Fct(hwnd, Level_Trace_4, box_texts::Trace_Draw);
  const std::uint64_t key = Ogl_Context_Key();
  if (key != state.context) {
    // Made in another context (gone, or not this one): made again here.
    for (unsigned& b : state.buffers) b = 0;
    state.inst_texture = state.grid_texture = 0;
    state.context = key;
  }
  Watch_Changes();
  if (state.buffers[Room] == 0) Box_Buffers();

  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glPushMatrix();
  glTranslatef(0.0f, -1.0f, 0.0f);

  Bind_Instructions(window);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, state.buffers[Panels]);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, state.buffers[Panel_St]);
  glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  glDrawArrays(GL_TRIANGLES, 0, Panel_Texcoords);
  Ogl_Errors(Box_Unit, __LINE__, box_texts::Step_Panels);

  Bind_Grid();
  glBindBuffer(GL_ARRAY_BUFFER, state.buffers[Room]);
  glVertexPointer(3, GL_SHORT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, state.buffers[Room_St]);
  glTexCoordPointer(2, GL_SHORT, 0, nullptr);
  glDrawArrays(GL_TRIANGLES, 0, Room_Vertices);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_TEXTURE_2D);

  // The fixtures stand from y = 3 to 3.1 around the openings.
  glBindBuffer(GL_ARRAY_BUFFER, state.buffers[Fixtures]);
  glVertexPointer(3, GL_SHORT, 0, nullptr);
  glColor3ub(0, 0, 0);
  glPushMatrix();
  glTranslatef(0.0f, 3.0f, 0.0f);
  glScalef(1.0f, 0.1f, 1.0f);
  glDrawArrays(GL_LINES, 0, Fixture_Vertices);
  glPopMatrix();

  // The light plane at y = 3.21, seen through the openings.
  glBindBuffer(GL_ARRAY_BUFFER, state.buffers[Panels]);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glColor3ub(230, 230, 230);
  glTranslatef(0.0f, 0.105f, 0.0f);
  glDrawArrays(GL_TRIANGLE_STRIP, Panel_Texcoords, 4);

  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
  glPopMatrix();
  glDisable(GL_DEPTH_TEST);
  Ogl_Errors(Box_Unit, __LINE__, box_texts::Step_Box);
  return 1;
}
