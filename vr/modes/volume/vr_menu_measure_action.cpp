// The measuring-table scene under the controller ray: its drawing, the
// pick of the nearest target, and what a click on it does.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "core/model/model_variables.h"
#include "core/services/script_engine.h"
#include "platform/headset/headset.h"
#include "support/utilcore/messages.h"
#include "vr/lib/measure/vr_measure_shapes.h"
#include "vr/lib/measure/vr_measures.h"
#include "vr/modes/common/vr_brush.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/volume/volume_camera.h"
#include "vr/modes/volume/volume_measure.h"
#include "vr/modes/volume/volume_state.h"

namespace volume_measure {

namespace {

// Draws the measuring table with its tools, camera and edit sphere, finds what the controller ray
// meets first, and carries out a click on it. Measure_Scene_Pick leaves its answer in the hover
// marks, the measures' flags and their Hit_Depth; Measure_Scene_Action reads these, so the pick
// has to run first, and the drawing takes its highlights from them. A grabbed measure stays in
// held, which stops further picking until the trigger is let go. All of this is unguarded shared
// state, so the calls must not overlap.
VR_Measures* held = nullptr;
Hover_Marks hover;
// When unset, the sphere's spin follows the headset's clock; a supplied clock makes the drawn
// angle depend on that clock alone.
double (*scene_clock)() = nullptr;

bool Act_Editing() {
  const std::uint8_t* e = vr_vars::edit.Get();
  return e != nullptr && *e != 0;
}

std::uint16_t Act_Edit_Level() { return std::uint16_t(volume_vr::Set.edit_level & 0xF); }
bool Act_Camera_On() { return (volume_vr::Set.camera_flags & volume_vr::Camera_On) != 0; }

void Act_Script(const char* line) { (void)Script_Read_Line("%s", line); }

// A ray that starts inside a target (the hand reaching into the camera on
// the table) meets it at its start: the box tests answer a negative
// parameter there, which the pointer takes for no hit at all, so the scene
// lost the ray and the camera could not be taken by touching it.
float Act_From_Start(float hit) { return hit < 0.0f ? 0.0f : hit; }

// A new measure of the palette instance's class at the hand.
VR_Measures* Act_Make_Like(int index, Win_Handle window, const Matrix_4x4& pose) {
  // The index is the position in Palette(), so the order there has to match these cases. With
  // nothrow a failed allocation comes back as null, which the caller tests.
  switch (index) {
    case 0: return new (std::nothrow) VR_Distances(window, pose);
    case 1: return new (std::nothrow) VR_Rulers(window, pose);
    case 2: return new (std::nothrow) VR_Calipers(window, pose);
    default: return new (std::nothrow) VR_Protractors(window, pose);
  }
}

}  // namespace

VR_Measures* Held() { return held; }
Hover_Marks Hovered() { return hover; }
void Scene_Clock(double (*clock)()) { scene_clock = clock; }
bool Tools_Shown() { return (volume_vr::Set.measure_flags & 0xF) != 0; }

int Measure_Scene_Draw(Vorlan_Window*) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  (void)Measure_Table_Draw();
  Matrix_4x4 identity;
  if (Tools_Shown())
    for (VR_Measures* m : Palette()) {
      glLoadIdentity();
      (void)m->Draw(&identity, Palette_Colour);
    }
  if (Act_Camera_On()) {
    glLoadIdentity();
    // One highlight serves both shapes: the outline left on the table while the camera is in the
    // hand, and the body while it lies there.
    const std::uint32_t c = hover.camera ? Hover_Colour : Palette_Colour;
    if (volume_camera::In_Hand())
      volume_camera::VR_Camera_Outline_Draw(Camera_Rest(), c);
    else
      volume_camera::OpenGL_Draw_Gizmo_Data(Camera_Rest(), c);
  }
  if (Act_Edit_Level() != 0) {
    const double t = scene_clock != nullptr ? scene_clock() : ovr_GetTimeInSeconds();
    const Vector_4 c = Sphere_Centre();
    glLoadIdentity();
    glTranslatef(c.x, c.y, c.z);
    glScalef(Sphere_Radius, Sphere_Radius, Sphere_Radius);
    // The turn about y first, then about (1, 0, 0.3): GL applies the last
    // call first.
    glRotatef(float(std::sin(t / 34.3) * 1440.0), 1.0f, 0.0f, 0.3f);
    // The sines make both turns swing back and forth: this one by up to 900 degrees, two and a
    // half turns either way, the other by up to 1440, four turns. Their different rates keep the
    // motion from looking like a plain rotation.
    glRotatef(float(std::sin(t / 28.5) * 900.0), 0.0f, 1.0f, 0.0f);
    if (Act_Editing()) {
      // Red is the low byte, so 0x00FFFF is yellow and 0x00FF00 green.
      Edit_Sphere_Draw(hover.sphere ? 0x00FFFF : 0x00FF00);
    } else {
      // Red in the low byte and the opacity in the high one, as the table's
      // other colours: yellow under the ray, like every highlight.
      const std::uint32_t c = hover.sphere ? 0x6600FFFF : 0x6600FF00;
      // Splits the packed colour into fractions: the high byte 0x66 is 102, giving an opacity of
      // 0.4.
      vr_brush::VR_Sphere_Draw(vr_brush::Colour{float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                                                float((c >> 16) & 0xFF) / 255.0f, float(c >> 24) / 255.0f});
    }
  }
  if (Tools_Shown())
    for (VR_Measures* m : Placed()) {
      // Placed measures live in the volume's coordinates and move along with it, so they get the
      // volume's matrix, where the palette got the identity.
      glLoadIdentity();
      (void)m->Draw(&volume_vr::F.volume_to_room, m == held ? Held_Colour : Placed_Colour);
    }
  if (volume_camera::In_Hand()) {
    glLoadIdentity();
    volume_camera::OpenGL_Draw_Gizmo_Data(Camera_Rest(), Hand_Colour);
  }
  glLoadIdentity();
  return 1;
}

// Returns the distance along the ray as a multiple of the vector from start to end, or Miss.
// Letting the trigger go below 0.5 is what releases a held measure; while one is held, the marks
// of the last pick stay as they are.
float Measure_Scene_Pick(float trigger) {
  if (trigger < 0.5f)
    held = nullptr;
  else if (held != nullptr)
    return Miss;
  const Vector_4 start = volume_vr::F.ray_origin, end = volume_vr::F.ray_end;
  hover = Hover_Marks{};
  // Marks from the last pick are cleared first, so at most one target carries one afterwards.
  for (VR_Measures* m : Palette()) m->Flags &= std::uint16_t(~(VR_MEASURE_HOVER | VR_MEASURE_PICKED | VR_MEASURE_WIRE));
  for (VR_Measures* m : Placed()) m->Flags &= std::uint16_t(~(VR_MEASURE_HOVER | VR_MEASURE_PICKED | VR_MEASURE_WIRE));
  float d = Miss, d_sphere = Miss, d_camera = Miss;
  if (Act_Edit_Level() != 0) {
    const Vector_4 c = Sphere_Centre();
    d_sphere = VR_Measure_Sphere_Hit(&c, Sphere_Radius, start, end - start);
    if (d_sphere < Miss) d = d_sphere;
  }
  if (Act_Camera_On()) {
    d_camera = Act_From_Start(volume_camera::VR_Camera_Hit(Camera_Rest(), start, end));
    if (d_camera < d) d = d_camera;
    // A held camera fires anywhere: the scene answers within 100 ray lengths.
    d = std::min(d, 100.0f);
  }
  const bool tools = Tools_Shown();
  if (tools)
    for (VR_Measures* m : Palette()) {
      m->Hit_Depth = Act_From_Start(m->Hit(start, end));
      d = std::min(d, m->Hit_Depth);
    }
  // The table only limits the distance and has no mark of its own: a target behind it is farther
  // than d and matches none of the comparisons below.
  d = std::min(d, Measure_Table_Hit(start, end));
  // While editing, placed measures cannot be picked. Their Hit_Depth is then out of date, which is
  // why the search further down makes the same test.
  if (tools && !Act_Editing())
    for (VR_Measures* m : Placed()) {
      m->Hit_Depth = Act_From_Start(m->Hit(start, end));
      d = std::min(d, m->Hit_Depth);
    }
  if (d >= Miss) return Miss;
  // Comparing floats for equality works because d is a copy of one of the candidates. At equal
  // distance the order decides: sphere, camera, palette, then placed measures.
  if (d_sphere == d) {
    hover.sphere = true;
    return d;
  }
  if (d_camera == d) {
    hover.camera = true;
    return d;
  }
  if (tools) {
    for (VR_Measures* m : Palette())
      if (m->Hit_Depth == d) {
        m->Flags |= VR_MEASURE_HOVER;
        return d;
      }
    if (!Act_Editing())
      for (VR_Measures* m : Placed())
        if (m->Hit_Depth == d) {
          m->Flags |= VR_MEASURE_PICKED;
          // The knob is the delete handle: a click with this part selected removes the measure.
          if (m->Selected == Vr_Measure_On_Knob) m->Flags |= VR_MEASURE_WIRE;
          return d;
        }
  }
  return d;
}

// One call may both start a grab and move the measure, as a click that sets held runs on into the
// dragging at the end. Returns 0 only when a new measure could not be allocated.
int Measure_Scene_Action(Vorlan_Window* window, std::uint8_t buttons, float trigger, float stick) {
  const bool click = (buttons & 1) != 0;
  // On the click itself the stick is ignored, so the field of view does not shift as the picture
  // is taken.
  if (volume_camera::In_Hand() && !click) volume_camera::VR_Camera_Zoom(stick);
  if (trigger < 0.5f && held == nullptr) return 1;
  const Matrix_4x4& hand = volume_camera::Dominant_Hand();
  if (click) {
    std::vector<VR_Measures*>& palette = Palette();
    std::vector<VR_Measures*>& placed = Placed();
    auto hovered_placed = std::find_if(placed.begin(), placed.end(),
                                       [](VR_Measures* m) { return (m->Flags & VR_MEASURE_PICKED) != 0; });
    auto hovered_palette = std::find_if(palette.begin(), palette.end(),
                                        [](VR_Measures* m) { return (m->Flags & VR_MEASURE_HOVER) != 0; });
    // The order of the branches sets what a click means; the snapshot comes last, so it is taken
    // only when the ray marks no target.
    if (hover.sphere) {
      volume_camera::Put_Down();
      if (Act_Editing())
        Act_Script("VR: edit 0");
      else
        Act_Script(Act_Edit_Level() == 2 ? "VR: edit 2" : "VR: edit 1");
    } else if (hover.camera) {
      if (Act_Editing()) Act_Script("VR: edit 0");
      if (volume_camera::In_Hand())
        volume_camera::Put_Down();
      else
        volume_camera::Take();
    } else if (hovered_palette != palette.end()) {
      volume_camera::Put_Down();
      if (Act_Editing()) Act_Script("VR: edit 0");
      VR_Measures* source = *hovered_palette;
      source->Flags &= std::uint16_t(~VR_MEASURE_HOVER);
      try {
        // Room is made before the measure exists, so the push_back below cannot throw and lose it.
        // The call may move the list, after which hovered_placed must not be used.
        placed.reserve(placed.size() + 1);
      } catch (const std::bad_alloc&) {
        Error_Fct(hwnd, Level_Error, "line %-4d of %s \nmemory error in realloc (var=%s, dim=%dx%d)", __LINE__,
                  __FILE__, "VR_Measure_Active_List", int(placed.size() + 1), 8);
        return 0;
      }
      VR_Measures* m = Act_Make_Like(int(hovered_palette - palette.begin()), source->Window, hand);
      if (m == nullptr) return 0;
      placed.push_back(m);
      held = m;
      m->Drag_Depth = Grab_Distance;
    } else if (hovered_placed != placed.end() && (*hovered_placed)->Selected == Vr_Measure_On_Knob) {
      // The list holds plain pointers and owns the measures, so the object is deleted first and
      // its entry removed after.
      delete *hovered_placed;
      placed.erase(hovered_placed);
      held = nullptr;
      return 1;
    } else if (hovered_placed != placed.end()) {
      VR_Measures* m = *hovered_placed;
      held = m;
      // Placement, inverse hand pose and point are those of the moment of the grab, so a drag can
      // be worked out from its start instead of adding up small steps.
      m->Grab_Placement = m->Placement;
      m->Grab_Pose_Inverse = !hand;
      m->Drag_Depth = m->Hit_Depth;
      // Selected is used as an index into Points only below 10; other values mark parts that have
      // no point to keep.
      if (m->Selected < 10) m->Grab_Point = m->Points[m->Selected];
      volume_vr::F.pointer_distance = m->Drag_Depth;
    } else if (volume_camera::In_Hand()) {
      (void)volume_camera::VR_Camera_Snapshot(window);
    }
  }
  if (held == nullptr) return 1;
  // Keeps the pointer's length at the held measure, since the pick answers Miss during a drag.
  volume_vr::F.pointer_distance = held->Drag_Depth;
  // Action receives the address of a copy, so the hand's own matrix is out of its reach.
  Matrix_4x4 pose = hand;
  (void)held->Action(&pose, volume_vr::F.ray_origin, volume_vr::F.ray_end, std::uint8_t(buttons & 1), trigger, stick);
  // Comes after Action, so the value is taken from the measure's new position.
  held->Value_Set(&volume_vr::F.volume_to_room);
  return 1;
}

}  // namespace volume_measure
