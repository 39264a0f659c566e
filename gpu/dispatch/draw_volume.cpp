// The voxel drawer: the voxel list as smoothed points or as the three cube
// faces towards the viewer, from GL buffers that kernels fill.
//
// Point and face mode need buffers of different sizes (one vertex or
// twelve a voxel), so a change of $VOXEL_SIZE between them refreshes all
// three buffers, whatever bits the stages raised: a colour-only refresh
// after a switch would otherwise draw twelve vertices a voxel from buffers
// filled for one. What is drawn follows the mode sampled at the last
// refresh, never the variable read at draw time.
//
// Placement: a voxel's corner is at index × inc + org of the work volume.
// A point stands for the voxel's centre, half a voxel further; the faces
// are drawn from the corner, so they enclose the same centre.
#include <GL/glew.h>

#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/view/vorlan_window.h"
#include "core/opengl/ogl_context.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/draw_buffers.h"
#include "gpu/dispatch/draw_geom.h"
#include "gpu/dispatch/kernels/draw_launch.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_dispatch.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_label_names.h"
#include "plugin_api/names/tool_light_names.h"
#include "plugin_api/names/vr_volume_names.h"
#include "support/utilcore/messages.h"

namespace {

constexpr const char* kModule = "Cuda_Volume";
constexpr const char* kLock = "Cuda_Volume_Draw";
constexpr std::uint8_t kDefaultVoxelSize = 4;
// Positions are 16-bit: a work volume wider than this cannot be drawn.
constexpr std::uint32_t kMaxRes = 32766;

Model_Variable v_voxel_size(var_names::VOXEL_SIZE);
Model_Variable v_tag_cur(var_names::TAG_CUR);
Model_Variable v_tag_specular(var_names::TAG_SPECULAR);
Model_Variable v_tag_shininess(var_names::TAG_SHININESS);
Model_Variable v_light_color(var_names::LIGHT_COLOR);

constexpr unsigned kTagMax = 256;

Draw_Volume_State* state = nullptr;

std::uint8_t Voxel_Size() {
  const std::uint8_t* size = v_voxel_size.As<std::uint8_t>();
  return size != nullptr ? *size : kDefaultVoxelSize;
}

bool Face_Mode(std::uint8_t mode) { return mode == 0; }

// The list's arguments; false when something it needs is missing.
bool Voxel_Args(Voxel_Array_Args* a) {
  *a = Voxel_Array_Args{};
  a->n = state->count;
  const std::uint16_t* res = cuda_vars::wrk_res.Value();
  a->id = cuda_vars::voxel_id.Value();
  a->flag = cuda_vars::voxel_flag.Value();
  a->grd = cuda_vars::grd_dir.Value();
  if (res == nullptr || a->id == nullptr) return false;
  a->rx = res[0], a->ry = res[1], a->rz = res[2];
  if (a->rx > kMaxRes || a->ry > kMaxRes || a->rz > kMaxRes) {
    Error_Fct(hwnd, Level_Warning, "%s: a work volume of %ux%ux%u voxels cannot be drawn", kLock, a->rx, a->ry,
              a->rz);
    return false;
  }
  const float* view = cuda_vars::view.Get();
  if (view != nullptr)
    a->view = std::uint8_t((view[0] < 0.0f ? 1 : 0) | (view[1] < 0.0f ? 2 : 0) | (view[2] < 0.0f ? 4 : 0));
  const Point_3D* clip = cuda_vars::clip_dir.Value();
  if (clip != nullptr) a->clip[0] = clip[0].x, a->clip[1] = clip[0].y, a->clip[2] = clip[0].z;
  return true;
}

std::uint64_t Vertices(std::uint32_t n) {
  const std::uint64_t c = Draw_Capacity(n, 1, Draw_Threads());
  return Face_Mode(state->mode) ? 12 * c : c;
}

cudaError_t Fill_Vertex(void* context, void* device) {
  const auto& a = *static_cast<const Voxel_Array_Args*>(context);
  auto* out = static_cast<std::int16_t*>(device);
  return Face_Mode(state->mode) ? Array_2_Vertex_Launch(a, out, Draw_Threads())
                                : Array_1_Vertex_Launch(a, out, Draw_Threads());
}

cudaError_t Fill_Normal(void* context, void* device) {
  const auto& a = *static_cast<const Voxel_Array_Args*>(context);
  auto* out = static_cast<std::int16_t*>(device);
  return Face_Mode(state->mode) ? Array_2_Normal_Launch(a, out, Draw_Threads())
                                : Array_1_Normal_Launch(a, out, Draw_Threads());
}

cudaError_t Fill_Color(void* context, void* device) {
  const auto& a = *static_cast<const Voxel_Array_Args*>(context);
  const auto* col = cuda_vars::voxel_col.Value();
  auto* out = static_cast<std::uint32_t*>(device);
  if (Face_Mode(state->mode)) return Array_2_Color_Launch(a.n, col, out, Draw_Threads());
  const cudaError_t e = cudaMemcpy(out, col, std::size_t(a.n) * 4, cudaMemcpyDeviceToDevice);
  if (e != cudaSuccess) Cuda_Fatal_Error(e, "cudaMemcpy[Cuda_Voxel_Col]", kModule, __LINE__);
  return cudaSuccess;
}

int Refresh_One(Draw_Buffer& b, unsigned bytes, Draw_Fill_Fct fill, const char* wait, const char* name) {
  Voxel_Array_Args a;
  if (state == nullptr || state->count == 0 || !Voxel_Args(&a)) return 0;
  if (fill == Fill_Normal && (a.flag == nullptr || a.grd == nullptr)) return 0;
  if (fill == Fill_Color && cuda_vars::voxel_col.Value() == nullptr) return 0;
  if (!Draw_Buffer_Fit(b, Vertices(a.n), bytes, nullptr, kModule)) return 0;
  Draw_Buffer_Fill(b, fill, &a, wait, kModule, name);
  return 1;
}

bool Holds(const Draw_Buffer& b, std::uint64_t vertices) { return b.created && b.capacity >= vertices; }

}  // namespace

int Cuda_Volume_Create_Vertex() {
  return state != nullptr ? Refresh_One(state->vertex, 6, Fill_Vertex, "Array_Vertex", "Cuda_Volume_Create_Vertex") : 0;
}

int Cuda_Volume_Create_Normal() {
  return state != nullptr ? Refresh_One(state->normal, 6, Fill_Normal, "Array_Normal", "Cuda_Volume_Create_Normal") : 0;
}

int Cuda_Volume_Create_Color() {
  if (state == nullptr) return 0;
  return Refresh_One(state->color, 4, Fill_Color, Face_Mode(state->mode) ? "Array_Color" : nullptr,
                     "Cuda_Volume_Create_Color");
}

int Cuda_Volume_Draw(Vorlan_Window* window) {
  Access_Cuda_Hold gpu_hold(kLock);
  Draw_Slot* slot = Draw_Slot_Current();
  if (slot == nullptr) return 1;
  Draw_Volume_State& s = slot->volume;
  std::uint32_t* flag = cuda_vars::flag.Get();
  if (Draw_Refresh_Take(flag)) {
    const std::uint8_t mode = Voxel_Size();
    if (s.sampled && Face_Mode(mode) != Face_Mode(s.mode)) s.pending |= DRAW_REFRESH_LISTS;
    if (s.pending & DRAW_REFRESH_LISTS) {
      const std::uint32_t* nb = cuda_vars::voxel_nb.Get();
      const std::uint32_t count = nb != nullptr ? *nb : 0;
      if (count == 0) {
        s.count = 0;
        s.pending &= ~DRAW_REFRESH_LISTS;
        return 1;
      }
      // Buffers sized for another count or mode are all rewritten.
      if (!s.sampled || count != s.count || Face_Mode(mode) != Face_Mode(s.mode)) s.pending |= DRAW_REFRESH_LISTS;
      const float* org = cuda_vars::wrk_org.Value();
      const float* inc = cuda_vars::wrk_inc.Value();
      for (int k = 0; k < 3; ++k) {
        s.org[k] = org != nullptr ? org[k] : 0.0f;
        s.inc[k] = inc != nullptr ? inc[k] : 1.0f;
      }
      s.count = count;
      s.mode = mode;
      s.flag = Shared_Load(flag);
      s.sampled = true;
      state = &s;
      bool complete = true;
      if (s.pending & CUDA_FLAG_VBO_VERTEX) complete &= Cuda_Volume_Create_Vertex() == 1;
      if (s.pending & CUDA_FLAG_VBO_COLOR) complete &= Cuda_Volume_Create_Color() == 1;
      // Light-map colours are drawn unlit: their normals may be missing.
      if ((s.pending & CUDA_FLAG_VBO_NORMAL) && Cuda_Volume_Create_Normal() != 1 &&
          !(s.flag & CUDA_FLAG_LIGHT_MAP))
        complete = false;
      state = nullptr;
      // A list that could not be written is not drawn from old buffers.
      if (!complete) s.count = 0;
      s.pending &= ~DRAW_REFRESH_LISTS;
    }
  }
  if (s.count == 0) return 1;
  if (!s.vertex.created) return 0;
  const bool lit = (s.flag & CUDA_FLAG_LIGHT_MAP) == 0;
  if (lit && !s.normal.created) return 0;
  if (!s.color.created) return 0;
  const bool face = Face_Mode(s.mode);
  const std::uint64_t vertices = face ? std::uint64_t(s.count) * 12 : s.count;
  if (!Holds(s.vertex, vertices) || !Holds(s.color, vertices) || (lit && !Holds(s.normal, vertices)))
    return 1;

  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glCullFace(GL_BACK);
  glFrontFace((Shared_Load(flag) & CUDA_FLAG_VR) ? GL_CW : GL_CCW);
  glShadeModel(GL_SMOOTH);
  if (!lit) {
    glDisable(GL_LIGHTING);
  } else {
    glEnable(GL_LIGHTING);
    GLfloat v[4];
    const std::uint32_t* light = Stage_Array<std::uint32_t>(v_light_color);
    Draw_Colour_Floats(light != nullptr ? light[0] : 0, v);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, v);
    const GLfloat emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    const std::uint16_t* cur = v_tag_cur.As<std::uint16_t>();
    const unsigned label = cur != nullptr ? *cur : 0;
    const std::uint32_t* specular = Stage_Array<std::uint32_t>(v_tag_specular);
    const std::uint8_t* shininess = Stage_Array<std::uint8_t>(v_tag_shininess);
    Draw_Colour_Floats(specular != nullptr && label < kTagMax ? specular[label] : 0, v);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, v);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS,
                shininess != nullptr && label < kTagMax ? float(shininess[label]) : 0.0f);
  }
  if (!face) {
    // Without $VOXEL_SIZE the points are drawn (its mode 4) one sampling
    // step wide: the factor counts only when the variable is there.
    const std::uint8_t* sampling = cuda_vars::roi_sampling.Get();
    const std::uint8_t* factor = v_voxel_size.As<std::uint8_t>();
    const float size = float(sampling != nullptr ? *sampling : 1) * (factor != nullptr ? float(*factor) : 1.0f);
    glPointSize(size < 1.0f ? 1.0f : size);
  }
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.01f);

  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, s.vertex.name);
  glVertexPointer(3, GL_SHORT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, s.color.name);
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
  if (lit) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, s.normal.name);
    glNormalPointer(GL_SHORT, 0, nullptr);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  Draw_Placement(window, s.org, s.inc, !face);
  glDrawArrays(face ? GL_QUADS : GL_POINTS, 0, static_cast<GLsizei>(vertices));
  OGL_ERRORS(kModule, "glDrawArrays");
  glPopMatrix();

  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_BLEND);
  glDisable(GL_POINT_SMOOTH);
  glDisable(GL_ALPHA_TEST);
  return 1;
}
