/*
 * Places the clip ring by hand and keeps the clip planes in step with it. Pick tests the
 * controller ray against the ring and sets the hover state that Grab needs to start; Grab then
 * follows the hand, and Fold merges the finished movement into the lasting transform. A movement
 * rewrites the room planes and raises the motion flag, while Voxel_Planes derives the voxel planes
 * from the room planes. Plane records are shared between threads, so both writers work under the
 * VR region.
 */
#include "vr/modes/volume/volume_clip.h"

#include <GL/glew.h>

#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/opengl/ogl_context.h"
#include "plugin_api/names/vr_volume_names.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/volume/volume_clip_math.h"
#include "vr/modes/volume/volume_state.h"

namespace volume_clip {

namespace {

constexpr char Unit_Clip[] = "volume_clip";

Model_Variable v_clip_flag(var_names::VOXEL_CLIP_FLAG);
Model_Variable v_clip_val(var_names::VOXEL_CLIP_VAL);

Clip_State S;

// The ring's two buffers (positions, normals), made at the first drawing
// in the mode's context and kept for the process.
GLuint ring_buffers[2] = {0, 0};

float Size() {
  const float* s = cuda_vars::clip_size.Get();
  return s != nullptr ? *s : 0.0f;
}

// The variable holds a pointer to an array of record pointers; the array and its single entries
// may be null, and callers check both. A record has eight floats, the room plane in 0 to 3 and the
// voxel plane in 4 to 7.
float** Records() {
  float*** slot = v_clip_val.As<float**>();
  return slot != nullptr ? *slot : nullptr;
}

const Matrix_4x4& Dominant_Hand() {
  const std::uint8_t* h = vr_vars::handedness.Get();
  return h == nullptr || *h == 0 ? vr_scene::Hand_Matrix_Right : vr_scene::Hand_Matrix_Left;
}

}  // namespace

Clip_State& State() { return S; }

bool Shown() {
  const std::uint8_t* f = v_clip_flag.As<std::uint8_t>();
  return f != nullptr && *f != 0;
}

int Planes_Reset() {
  float** records = Records();
  if (records == nullptr) return 0;
  // Move_Plane wants the matrix from the new space back to the old one, here from the room to the
  // clip frame, hence the inverse.
  const Matrix_4x4 a = !(S.transform * S.grab);
  const float s = Size();
  float moved[volume_vr::Clip_Planes][4];
  for (int i = 0; i < volume_vr::Clip_Planes; ++i) {
    float base[4];
    Base_Plane(i, s, base);
    Move_Plane(a, base, moved[i]);
  }
  // The refresh worker reads them under the region.
  mode_frame::Region::Hold hold(vr_scene::Vr_Region(), "Volume VR: clip planes");
  // On a timeout the old planes stay whole; the new ones were worked out beforehand, so the region
  // is held only for the copy.
  if (!hold.Held()) return 0;
  for (int i = 0; i < volume_vr::Clip_Planes; ++i)
    if (records[i] != nullptr)
      for (int k = 0; k < 4; ++k) records[i][k] = moved[i][k];
  return 1;
}

// The frame is back at identity even when this returns 0 because the planes could not be written.
int Reset() {
  S.transform.init();
  S.grab.init();
  S.grabbing = false;
  return Planes_Reset();
}

int Voxel_Planes() {
  float** records = Records();
  const float* org = cuda_vars::wrk_org.Value();
  const float* inc = cuda_vars::wrk_inc.Value();
  if (records == nullptr || org == nullptr || inc == nullptr) return 0;
  Matrix_4x4 a;
  (void)a.scale(inc[0], inc[1], inc[2], COMBINE_REPLACE);
  (void)a.translate(org[0], org[1], org[2], COMBINE_POST);
  // Maps a voxel index to the room, which is already the direction Move_Plane needs, so there is
  // no inverse. With an identity volume_to_room, inc z 0.002 and org z -0.1, the room plane (0, 0,
  // 1, -0.5) becomes (0, 0, 0.002, -0.6), which is zero at index 300. The normal is not brought
  // back to unit length.
  a = a * volume_vr::F.volume_to_room;
  for (int i = 0; i < volume_vr::Clip_Planes; ++i)
    if (records[i] != nullptr) Move_Plane(a, records[i], records[i] + 4);
  return 1;
}

void To_Voxels() {
  mode_frame::Region::Hold hold(vr_scene::Vr_Region(), "Volume VR: clip planes to voxels");
  if (hold.Held()) (void)Voxel_Planes();
}

float Pick(int, float, float) {
  const VR_Ray_State ray = VR_Ray_Now();
  const Matrix_4x4 back = !(S.transform * S.grab);
  const Vector_4 o = ray.origin.transform(back);
  // The ray's end point is moved as well and the direction taken as a difference, so translation
  // cancels and the parameter found in the clip frame also holds for the room ray.
  const Vector_4 far = (ray.origin + ray.dir).transform(back);
  const float t = Ring_Pick(Size(), o, far - o);
  // A negative parameter is returned as it is but does not count as hovering.
  S.hovered = t >= 0.0f && t < No_Hit;
  return t;
}

namespace {

// After a grab step or its end: the planes where the ring is, and the
// voxel stage told through the motion flag.
void Moved() {
  (void)Planes_Reset();
  if (std::uint8_t* m = vr_vars::motion_on.Get()) *m = std::uint8_t(*m | vr_vars::Motion_Moved);
}

// The grab becomes part of the clip frame, so the next one starts there.
void Fold() {
  S.grabbing = false;
  // The product must be taken before the grab is cleared; transform times grab is then the same
  // before and after, and the ring does not jump.
  S.transform = S.transform * S.grab;
  S.grab.init();
}

}  // namespace

int Grab(Vorlan_Window*, int flags, float held, float) {
  if (held < 0.5f && !S.grabbing) return 1;
  const Matrix_4x4& hand = Dominant_Hand();
  // A grab starts only on a press while the ring is hovered; holding the trigger and sweeping onto
  // the ring does not take it.
  if ((flags & 1) != 0 && S.hovered && !S.grabbing) {
    S.reference = !hand;
    S.grabbing = true;
  }
  if (!S.grabbing) return 1;
  if (held < 0.5f) {
    // The grab of the last held frame is kept; the hand's movement in the release frame is not
    // applied.
    Fold();
  } else {
    // The hand's movement since the press: identity at first, and for an unturned hand going from
    // x 0.2 to 0.5 a shift of 0.3.
    S.grab = S.reference * hand;
    // Picks again because the ring has just moved, so that the ray's length and the hover state
    // fit its new place.
    VR_Ray_Set_Distance(Pick(0, held, 0.0f));
  }
  Moved();
  return 1;
}

void Release() {
  // The trigger let go while a nearer target took the ray: without this the
  // ring would stay on the hand until the ray next came back to it.
  if (!S.grabbing) return;
  Fold();
  Moved();
}

int Gizmo_Draw() {
  if (ring_buffers[0] == 0) {
    float vertices[Ring_Vertices * 3], normals[Ring_Vertices * 3];
    Ring_Mesh(Size(), vertices, normals);
    glGenBuffers(2, ring_buffers);
    glBindBuffer(GL_ARRAY_BUFFER, ring_buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, ring_buffers[1]);
    glBufferData(GL_ARRAY_BUFFER, sizeof normals, normals, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  const GLfloat ambient[4] = {100.0f / 255.0f, 100.0f / 255.0f, 100.0f / 255.0f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  // Red rises to 0.625, equal to the green, when hovered or grabbed: the ring turns from green to
  // yellow.
  const GLfloat colour[4] = {S.hovered || S.grabbing ? 160.0f / 256.0f : 0.0f, 0.625f, 0.0f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, ring_buffers[0]);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, ring_buffers[1]);
  glNormalPointer(GL_FLOAT, 0, nullptr);
  // Unbinding is harmless here, as the two pointer calls have already recorded their buffers.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  float m[16];
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Replaces the modelview matrix instead of multiplying it, so the eye's view has to be in the
  // projection matrix already.
  glLoadMatrixf((S.transform * S.grab).to_float(m));
  glDrawArrays(GL_QUADS, 0, Ring_Vertices);
  glPopMatrix();
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  Ogl_Errors(Unit_Clip, 150, "Gizmo_Draw");
  return 1;
}

}  // namespace volume_clip
