/*
 * Chooses which menu, panel or scene object the hand's ray points at, passes it the hit and draws
 * the ray. VR_Ray_Pick runs first in a frame and leaves its result in the static `ray`;
 * VR_Ray_Draw then reads that for each eye, so both belong on one thread. The menu is reached
 * through its VR_Menu functions, and other targets through the function pointers of the table
 * given to VR_Ray_Use. Helpers take a target id, and ids start at 1 because 0 means none.
 */
#include "vr/modes/common/vr_ray.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/opengl/ogl_context.h"
#include "gpu/access/access_hold.h"
#include "vr/modes/common/vr_board.h"
#include "vr/modes/common/vr_brush.h"
#include "vr/modes/common/vr_menu.h"
#include "vr/modes/common/vr_page.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_vars.h"

namespace {

constexpr char Unit_Ray[] = "vr_ray";
constexpr char Lock_Ray[] = "VR_Measure_Hit";
constexpr int Panel_Targets = 3;  // menu, option panel, undo panel
constexpr int Scene_Max = 8;      // a mode's own targets beyond them

// Only the pointer is kept, so the table must outlive its use here.
const VR_Ray_Panels* panels = nullptr;
VR_Ray_State ray{Vector_4(), Vector_4(), Vector_4(), VR_Page_No_Hit, VR_Ray_None};

// Capped at Scene_Max because VR_Ray_Pick gathers distances in a fixed array of 3 + 8 = 11;
// entries past the eighth are never tried. A missing table or a negative count gives 0.
int Scene_Nb() {
  if (panels == nullptr || panels->scene == nullptr || panels->scene_nb < 0) return 0;
  return panels->scene_nb < Scene_Max ? panels->scene_nb : Scene_Max;
}

int Target_Nb() { return Panel_Targets + Scene_Nb(); }

// Null for the menu, which has no table entry, as well as for an unknown id; callers handle the
// menu first.
const VR_Ray_Panel* Panel_Of(int target) {
  if (panels == nullptr) return nullptr;
  if (target == VR_Ray_Option) return &panels->option;
  if (target == VR_Ray_Undo) return &panels->undo;
  if (target >= VR_Ray_Scene && target < VR_Ray_Scene + Scene_Nb()) return &panels->scene[target - VR_Ray_Scene];
  return nullptr;
}

// May `target` take the ray now (menu open, panels shown, panel built)?
bool Eligible(int target, std::uint16_t menu_flag) {
  if (target == VR_Ray_Menu) return (menu_flag & vr_vars::Menu_Page) != 0;
  const VR_Ray_Panel* panel = Panel_Of(target);
  if (panel == nullptr || panel->distance == nullptr) return false;
  // Scene targets depend on their own `shown` alone; the box and edit settings tested below apply
  // to the option and undo panels.
  if (target >= VR_Ray_Scene) return panel->hit != nullptr && (panel->shown == nullptr || panel->shown());
  if (vr_vars::box.Load(0) == 0) return false;
  return target == VR_Ray_Option || vr_vars::edit.Load(0) != 0;
}

float Distance(int target, int click, float held, float scroll) {
  float t = VR_Page_No_Hit;
  if (target == VR_Ray_Menu) {
    t = VR_Menu_Distance(click, held, scroll);
  } else if (const VR_Ray_Panel* panel = Panel_Of(target); panel != nullptr && panel->distance != nullptr) {
    t = panel->distance(click & 1, held, scroll);
  }
  // Written so that a negative t, and a NaN too, becomes no hit.
  return t >= 0.0f ? t : VR_Page_No_Hit;
}

int Hit(int target, Vorlan_Window* window, int click, float held, float scroll) {
  if (target == VR_Ray_Menu) return VR_Menu_Hit(window, click, held, scroll);
  const VR_Ray_Panel* panel = Panel_Of(target);
  return panel != nullptr && panel->hit != nullptr ? panel->hit(window, click & 1, held, scroll) : 0;
}

void Deselect(int target) {
  if (target == VR_Ray_Menu) {
    VR_Menu_Deselect();
  } else if (const VR_Ray_Panel* panel = Panel_Of(target); panel != nullptr && panel->deselect != nullptr) {
    panel->deselect();
  }
}

}  // namespace

void VR_Ray_From_Hand(const Matrix_4x4& hand, Vector_4* origin, Vector_4* far) {
  // The hand points along its negative z axis. t runs from z = -0.035 to z = -6, so t = 0.5 lies
  // at z = -3.0175 in the hand's frame.
  if (origin != nullptr) *origin = Vector_4(0.0f, 0.0f, -0.035f).transform(hand);
  if (far != nullptr) *far = Vector_4(0.0f, 0.0f, -6.0f).transform(hand);
}

int VR_Ray_Nearest(const float* t, int n) {
  int best = -1;
  float best_t = VR_Page_No_Hit;
  // The strict comparison keeps the earlier of equal values: -1, 0.4, 0.4 gives index 1. With n =
  // 0 the answer is -1.
  for (int i = 0; i < n; ++i)
    if (t[i] >= 0.0f && t[i] < best_t) {
      best = i;
      best_t = t[i];
    }
  return best;
}

void VR_Ray_Use(const VR_Ray_Panels* table) { panels = table; }

std::vector<std::string> VR_Ray_Missing() {
  std::vector<std::string> out;
  if (panels == nullptr) return out;
  // These two panels need all three operations, while a scene entry needs only distance and hit,
  // since its deselect is optional.
  for (const VR_Ray_Panel* panel : {&panels->option, &panels->undo})
    if (panel->distance == nullptr || panel->hit == nullptr || panel->deselect == nullptr)
      out.emplace_back(panel->name != nullptr ? panel->name : "panel");
  for (int i = 0; i < Scene_Nb(); ++i)
    if (panels->scene[i].distance == nullptr || panels->scene[i].hit == nullptr)
      out.emplace_back(panels->scene[i].name != nullptr ? panels->scene[i].name : "scene target");
  return out;
}

int VR_Ray_Pick(Vorlan_Window* window, std::uint16_t menu_flag, int click, float held, float scroll) {
  VR_Menu_Track();
  // A controller disconnected or not tracked keeps its last pose: a ray from
  // it would point, and pick, where the hand no longer is.
  if (!vr_scene::Hand_Shown[vr_brush::VR_Tool_Hand()]) {
    // The target is deselected before it is forgotten, because its id is needed to find whom to
    // tell.
    if (ray.target != VR_Ray_None) Deselect(ray.target);
    ray.target = VR_Ray_None;
    ray.distance = VR_Page_No_Hit;
    return 0;
  }
  const Matrix_4x4& hand = vr_brush::VR_Tool_Hand() == 1 ? vr_scene::Hand_Matrix_Right : vr_scene::Hand_Matrix_Left;
  Vector_4 far;
  VR_Ray_From_Hand(hand, &ray.origin, &far);
  ray.dir = far - ray.origin;
  ray.end = far;
  VR_Board_Ray_Set(ray.origin, far);

  // Trigger up and stick centred: the ray is free to go to another panel.
  const bool free = held <= 0.0f && std::fabs(scroll) < 0.05f;
  // A free ray lets go of its target at each pick, even if the same one wins again below; this is
  // how a panel the ray has left loses its highlight.
  if (free && ray.target != VR_Ray_None) {
    Deselect(ray.target);
    ray.target = VR_Ray_None;
  }
  ray.distance = VR_Page_No_Hit;
  if (free) {
    float t[Panel_Targets + Scene_Max];
    const int n = Target_Nb();
    for (int i = 0; i < n; ++i)
      t[i] = Eligible(i + 1, menu_flag) ? Distance(i + 1, click, held, scroll) : VR_Page_No_Hit;
    // Index 0 is the menu, whose id is 1, hence the + 1: nearest = 1 means the option panel, id 2.
    const int nearest = VR_Ray_Nearest(t, n);
    if (nearest >= 0) {
      ray.target = nearest + 1;
      ray.distance = t[nearest];
    }
  } else if (ray.target != VR_Ray_None && Eligible(ray.target, menu_flag)) {
    // While the trigger or stick is in use only the kept target is measured, so a nearer panel
    // cannot take over a drag.
    ray.distance = Distance(ray.target, click, held, scroll);
  }
  if (ray.target == VR_Ray_None) return 0;
  // The distance is stored before this call because a hit may replace it through
  // VR_Ray_Set_Distance. A 0 answer clears the distance but keeps the target, and the pick still
  // answers 1.
  if (Hit(ray.target, window, click, held, scroll) == 0) ray.distance = VR_Page_No_Hit;
  return 1;
}

int VR_Ray_Draw() {
  std::uint32_t* flag = cuda_vars::flag.Get();
  bool on_panel = false;
  if (flag != nullptr) {
    const bool marked = Cuda_Flag_Word(Shared_Load(flag)).Meets(CUDA_FLAG_VR_MEASURE);
    const float limit = panels != nullptr ? panels->on_panel_below : VR_Page_No_Hit;
    const bool hit = ray.distance < limit;
    // The GPU lock is taken only when the mark has to change, so most eyes drawn with a steady ray
    // do not wait for it.
    if (hit != marked) {
      Access_Cuda_Hold hold(Lock_Ray);
      if (hit)
        (void)Shared_Set_Bits(flag, CUDA_FLAG_VR_MEASURE.bits);
      else
        (void)Shared_Clear_Bits(flag, CUDA_FLAG_VR_MEASURE.bits);
    }
    on_panel = hit;
  }
  // Pointing at nothing while editing: the brush is drawn in its place.
  if (!on_panel && (vr_vars::edit.Load(0) & vr_vars::Edit_Level) != 0) return 1;
  // The ray goes with its hand, as the hand model and the brush do.
  if (!vr_scene::Hand_Shown[vr_brush::VR_Tool_Hand()]) return 1;

  glDisable(GL_LIGHTING);
  // With the identity loaded, the ray's points are not moved by the caller's model-view matrix,
  // which the pop below brings back.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  GLubyte colour[3] = {255, 100, 100};
  // At t = 0.5 the line is yellow and ends in a red dot; at 1.5 it is yellow, runs past the far
  // point and has no dot; above 2 it stays red and ends at the far point.
  if (ray.distance <= 2.0f) {
    // Worked out from origin and dir, not from the old end, so drawing the second eye gives the
    // same point.
    ray.end = ray.origin + ray.dir * ray.distance;
    if (ray.distance <= 1.0f) {
      // Without the depth test the dot shows even where the panel's surface would hide it.
      glDisable(GL_DEPTH_TEST);
      glPointSize(5.5f);
      glColor4ub(255, 0, 0, 255);
      glBegin(GL_POINTS);
      glVertex3f(ray.end.x, ray.end.y, ray.end.z);
      glEnd();
    }
    colour[1] = 255;
  } else {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  glColor4ub(colour[0], colour[1], colour[2], 255);
  glEnable(GL_DEPTH_TEST);
  glBegin(GL_LINES);
  glVertex3f(ray.origin.x, ray.origin.y, ray.origin.z);
  glVertex3f(ray.end.x, ray.end.y, ray.end.z);
  glEnd();
  glDisable(GL_DEPTH_TEST);
  glColor4ub(255, 255, 100, 255);
  // Only the matrix is restored: lighting and the depth test stay off, and the current colour
  // stays yellow.
  glPopMatrix();
  Ogl_Errors(Unit_Ray, 171, "VR_Ray_Draw");
  return 1;
}

VR_Ray_State VR_Ray_Now() { return ray; }

void VR_Ray_Set_Distance(float t) { ray.distance = t; }

// No deselect is called here, and origin, end and dir keep their old values until the next pick
// with a shown hand.
void VR_Ray_Reset() {
  ray.target = VR_Ray_None;
  ray.distance = VR_Page_No_Hit;
}
