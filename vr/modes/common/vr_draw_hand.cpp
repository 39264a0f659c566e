// The controllers in the headset: a wire cube per hand or the controller
// models, whose seven parts (in the files' object order: A/X, B/Y, menu,
// stick, index trigger, hand trigger, body) take the orange texture while
// in use. Each file is tried once per session and each problem reported
// once; nothing is drawn from a buffer that was not made.
#include <GL/glew.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/model/model_variables.h"
#include "core/opengl/ogl_context.h"
#include "plugin_api/names/system_load_names.h"
#include "support/meshlib/movie_mesh.h"
#include "support/meshlib/movie_read.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_draw.h"
#include "vr/modes/common/vr_picture.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_vars.h"

namespace {

constexpr char Unit[] = "vr_draw_hand";

// Load flags: what was tried and what was reported this session.
enum : std::uint16_t {
  Tried_Left = 0x1,
  Missing_Left = 0x2,
  Tried_Right = 0x4,
  Missing_Right = 0x8,
  // The two textures have only a tried flag: Make_Texture runs once for each, so its report cannot
  // repeat.
  Tried_Dark = 0x10,
  Tried_Orange = 0x20,
  // Set when a file was read but does not hold seven parts, which is kept apart from a file that
  // could not be read at all.
  Bad_Left = 0x100,
  Bad_Right = 0x200,
};

// What differs between the two hands: the file's name, the warning text and the hand's own flag
// bits. Load_Model and VR_Hands_Load can so run the same code for both.
struct Hand_Model {
  const char* name;
  const char* bad_text;
  std::uint16_t tried, missing, bad;
};
const Hand_Model Models[2] = {
    {"Oculus_Touch_Left", STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_BLACK " Problems reading left touch file!",
     Tried_Left, Missing_Left, Bad_Left},
    {"Oculus_Touch_Right", STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_BLACK " Problems reading right touch file!",
     Tried_Right, Missing_Right, Bad_Right},
};
// Also the number of state bytes that Draw_Model reads for a hand.
constexpr int Model_Parts = 7;

// The GL names and load flags shared by loading, drawing and cleanup. A name of 0 means not made,
// which is what the draw functions test.
Vr_Hands_State made{};

Model_Variable v_icon_path(var_names::DEFAULT_ICON_PATH);

// Copies the values into a new static buffer. The caller keeps the name in `made`, and
// VR_Hands_Cleanup deletes it.
unsigned Upload(const std::vector<float>& values) {
  GLuint id = 0;
  glGenBuffers(1, &id);
  glBindBuffer(GL_ARRAY_BUFFER, id);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(values.size() * sizeof(float)), values.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return id;
}

// Frees the objects first and then the list that holds them. Load_Model calls it on each way out
// once the reader has returned objects.
void Free_Objects(Movie_Objs** list, int n) {
  for (int i = 0; i < n; ++i) Movie_Free(list[i]);
  std::free(list);
}

// One controller model into its three buffers; false when the loader stops.
bool Load_Model(const char* folder, int hand) {
  const Hand_Model& model = Models[hand];
  Error_Fct(hwnd, Level_Trace, "***** Reading %s geometry file ********", model.name);
  Movie_Objs** list = nullptr;
  const int n = OBJ_Read_Merge(folder, model.name, &list);
  if (n <= 0) {
    if ((made.load_flags & model.missing) == 0) {
      Error_Fct(hwnd, Level_Warning, STYLE_BOLD STYLE_RED "ERROR:" STYLE_BLACK " Unable to find geometry file!");
      Error_Fct(hwnd, Level_Warning, STYLE_BOLD "\t dir: " STYLE_BLUE "%s", folder);
      Error_Fct(hwnd, Level_Warning, STYLE_BOLD "\t file:" STYLE_BLUE "%s.obj", model.name);
      made.load_flags |= model.missing;
    }
    return false;
  }
  // Draw_Model pairs parts with states by index, and part_vertices is filled by the same index, so
  // a file with any other count is refused.
  if (n != Model_Parts) {
    if ((made.load_flags & model.bad) == 0) {
      Error_Fct(hwnd, Level_Warning, "%s", model.bad_text);
      made.load_flags |= model.bad;
    }
    Free_Objects(list, n);
    return false;
  }
  // A triangle has three corners, each with 3 position, 2 texture and 3 normal floats, hence 9, 6
  // and 9 per triangle. With 100 triangles the arrays hold 900, 600 and 900 floats.
  std::size_t triangles = 0;
  for (int i = 0; i < n; ++i) triangles += std::size_t(Movie_Triangle_Count(list[i]));
  std::vector<float> position, texcoord, normal;
  try {
    position.resize(9 * triangles);
    texcoord.resize(6 * triangles);
    normal.resize(9 * triangles);
  } catch (const std::bad_alloc&) {
    Error_Fct(hwnd, Level_Error, "line %-4d of %s \nmemory error in malloc (var=%s, dim=%dx%d)", __LINE__, Unit,
              "vertex", int(9 * triangles), 4);
    Free_Objects(list, n);
    return false;
  }
  // Counts the triangles already written, so the parts lie one after another. After a first part
  // of 100 triangles the second starts at float 900 of the positions and float 600 of the texture
  // coordinates.
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) {
    const int t = Movie_Triangle_Count(list[i]);
    // A part that fails to convert ends the load before any buffer is made, so position stays 0
    // and Draw_Model skips this hand even though some part counts were set.
    if (Movie_To_Array(list[i], position.data() + 9 * at, texcoord.data() + 6 * at, normal.data() + 9 * at) == 0) {
      Free_Objects(list, n);
      return false;
    }
    made.part_vertices[hand][i] = 3 * t;
    at += std::size_t(t);
  }
  Free_Objects(list, n);
  // The buffers are made only after every part was converted. A position name other than 0 then
  // marks the model as loaded.
  made.position[hand] = Upload(position);
  made.texcoord[hand] = Upload(texcoord);
  made.normal[hand] = Upload(normal);
  Ogl_Errors(Unit, __LINE__, "VR_Draw_Hands: model buffers");
  return true;
}

// Returns the new texture's name, or 0 when the picture cannot be read. The caller has set its
// tried flag by then, so a missing picture is not read again on every draw.
unsigned Make_Texture(const char* folder, const char* name) {
  // Red repeated as alpha: the skins are masks in grey.
  Vr_Picture picture;
  if (!Vr_Picture_Read(folder, name, &picture)) {
    Vr_Picture_Report_Missing(name);
    return 0;
  }
  const int w = picture.w, h = picture.h;
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  Ogl_Errors(Unit, __LINE__, "VR_Draw_Hands: texture bind");
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  Ogl_Errors(Unit, __LINE__, "VR_Draw_Hands: texture parameters");
  // An RGBA texel takes four bytes, so rows of any width meet this alignment without padding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
  if (glGenerateMipmap != nullptr) glGenerateMipmap(GL_TEXTURE_2D);
  Ogl_Errors(Unit, __LINE__, "VR_Draw_Hands: texture upload");
  glBindTexture(GL_TEXTURE_2D, 0);
  return id;
}

void Make_Cube() {
  // The 12 edges of [-1, 1]^3 as line pairs: four at z = -1, four at z = +1,
  // four along z.
  const GLshort c[24][3] = {{-1, -1, -1}, {1, -1, -1}, {1, -1, -1}, {1, 1, -1},  {1, 1, -1},  {-1, 1, -1},
                            {-1, 1, -1},  {-1, -1, -1}, {-1, -1, 1}, {1, -1, 1},  {1, -1, 1},  {1, 1, 1},
                            {1, 1, 1},    {-1, 1, 1},  {-1, 1, 1},  {-1, -1, 1}, {-1, -1, -1}, {-1, -1, 1},
                            {1, -1, -1},  {1, -1, 1},  {1, 1, -1},  {1, 1, 1},   {-1, 1, -1}, {-1, 1, 1}};
  GLuint id = 0;
  glGenBuffers(1, &id);
  glBindBuffer(GL_ARRAY_BUFFER, id);
  glBufferData(GL_ARRAY_BUFFER, sizeof c, c, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  made.cube = id;
}

// Draws the parts one by one from the hand's shared buffers, because the texture can change
// between them: a state byte other than 0 picks orange, 0 picks dark.
void Draw_Model(int hand, const std::uint8_t* state) {
  if (made.position[hand] == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, made.position[hand]);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, made.texcoord[hand]);
  glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, made.normal[hand]);
  glNormalPointer(GL_FLOAT, 0, nullptr);
  // Counted in vertices. With parts of 300 and 120 vertices, the second starts at 300 and the
  // third at 420.
  int first = 0;
  for (int i = 0; i < Model_Parts; ++i) {
    glBindTexture(GL_TEXTURE_2D, state[i] != 0 ? made.texture_orange : made.texture_dark);
    glDrawArrays(GL_TRIANGLES, first, made.part_vertices[hand][i]);
    first += made.part_vertices[hand][i];
  }
  Ogl_Errors(Unit, __LINE__, hand == 0 ? "VR_Draw_Hands: left model" : "VR_Draw_Hands: right model");
}

void Draw_Cube(bool first) {
  if (made.cube == 0) return;
  // Shrinks the cube of side 2 to a side of 0.1. The scale belongs to the caller's pushed matrix,
  // so it is applied for each hand.
  glScalef(0.05f, 0.05f, 0.05f);
  // The array pointer, colour and line width hold until changed, so only the first cube drawn in a
  // call sets them.
  if (first) {
    glBindBuffer(GL_ARRAY_BUFFER, made.cube);
    glVertexPointer(3, GL_SHORT, 0, nullptr);
    glColor3ub(255, 255, 255);
    glLineWidth(2.0f);
  }
  glDrawArrays(GL_LINES, 0, 24);
}

}  // namespace

// Runs on every draw, and the tried flags keep the files from being read again. Returns 0 when
// there is no folder or a model fails in this call, and 1 when it gets to the end, even if a
// texture is missing. After a failed right model this call stops, but the next one passes over it
// and goes on to the textures and the cube.
int VR_Hands_Load() {
  char** folder_slot = v_icon_path.As<char*>();
  // Leaves before any flag is set, so loading is still tried once the folder is known.
  if (folder_slot == nullptr || *folder_slot == nullptr) return 0;
  const std::string folder = *folder_slot;
  for (int hand = 0; hand < 2; ++hand) {
    const Hand_Model& model = Models[hand];
    if ((made.load_flags & model.tried) == 0) {
      // Set before the attempt, so that a failure counts as tried too.
      made.load_flags |= model.tried;
      if (made.position[hand] == 0 && !Load_Model(folder.c_str(), hand)) return 0;
    } else if (made.position[0] == 0) {
      // A left model that failed keeps everything after it unloaded.
      return 0;
    }
  }
  if ((made.load_flags & Tried_Dark) == 0) {
    made.load_flags |= Tried_Dark;
    if (made.texture_dark == 0) made.texture_dark = Make_Texture(folder.c_str(), "OculusTouchDark.tga");
  }
  if ((made.load_flags & Tried_Orange) == 0) {
    made.load_flags |= Tried_Orange;
    if (made.texture_orange == 0) made.texture_orange = Make_Texture(folder.c_str(), "OculusTouchOrange.tga");
  }
  if (made.cube == 0) Make_Cube();
  return 1;
}

int VR_Draw_Hands(double) {
  Error_Fct(hwnd, Level_Trace_4, "in VR_Draw_Hands()");
  (void)VR_Hands_Load();
  // 1 draws cubes and 2 draws the controller models; any other value returns after the general
  // state was set, with nothing drawn.
  const std::uint8_t model = vr_vars::hand_model.Load(0);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  if (model == 1) {
    glEnableClientState(GL_VERTEX_ARRAY);
  } else if (model == 2) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_TEXTURE_2D);
    // The texel replaces the colour, so the current glColor does not tint the models.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  } else {
    return 1;
  }
  float f[16];
  const Matrix_4x4* poses[2] = {&vr_scene::Grip_Matrix_Left, &vr_scene::Grip_Matrix_Right};
  const std::uint8_t* states[2] = {vr_scene::Hand_State_Left, vr_scene::Hand_State_Right};
  // Follows the first hand that is shown, which is the right one when the left is hidden.
  bool cube_bound = false;
  for (int hand = 0; hand < 2; ++hand) {
    if (!vr_scene::Hand_Shown[hand]) continue;
    glPushMatrix();
    glMultMatrixf(poses[hand]->to_float(f));
    if (model == 1) {
      Draw_Cube(!cube_bound);
      cube_bound = true;
    } else {
      // The calls act on a vertex in reverse order: it is scaled, then turned so that the model's
      // +z becomes +y, then placed by the grip pose. A model length of 1000 along x becomes about
      // 0.092.
      glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
      glScalef(9.215e-5f, 9.215e-5f, 9.5e-5f);
      Draw_Model(hand, states[hand]);
    }
    glPopMatrix();
  }
  if (model == 1) {
    // Draw_Cube widened the lines to 2, and the width would otherwise carry over to later line
    // drawings.
    glLineWidth(1.0f);
    glDisableClientState(GL_VERTEX_ARRAY);
  } else {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return 1;
}

// With `gl` false the names are only forgotten and no GL call is made; otherwise the objects are
// deleted first, which needs their context to be current.
void VR_Hands_Cleanup(bool gl) {
  if (!gl) {
    made = Vr_Hands_State{};
    return;
  }
  for (int hand = 0; hand < 2; ++hand)
    for (unsigned* id : {&made.position[hand], &made.texcoord[hand], &made.normal[hand]})
      if (*id != 0) glDeleteBuffers(1, id);
  if (made.cube != 0) glDeleteBuffers(1, &made.cube);
  for (unsigned* id : {&made.texture_dark, &made.texture_orange})
    if (*id != 0) glDeleteTextures(1, id);
  // Clearing the flags along with the names lets the next load try the files again and report
  // problems again.
  made = Vr_Hands_State{};
}

// Returns a copy, so a caller cannot change the names or flags through it.
Vr_Hands_State VR_Hands_Made() { return made; }
