// The base of the measuring tools: names and titles, following the scene,
// carrying and dragging, the frame of two-ended tools, the drawing and hit
// frames, and the library's entry points.
#include "vr/lib/measure/vr_measures.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/opengl/ogl_context.h"
#include "support/utilcore/messages.h"
#include "vr/lib/measure/vr_measure_shapes.h"
#include "vr/lib/measure/vr_measure_texts.h"

namespace {

// Copies with malloc because the owners release their texts with std::free. NULL comes back for a
// NULL text and when memory runs out.
char* Duplicate(const char* text) {
  if (text == nullptr) return nullptr;
  const std::size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy != nullptr) std::memcpy(copy, text, n + 1);
  return copy;
}

// Formats into a fresh C-allocator text; NULL when formatting fails.
char* Format(const char* format, va_list args) {
  if (format == nullptr) return nullptr;
  char buffer[1024];
  // vsnprintf answers the length the full text would have had, so a text that was cut is no
  // failure; only a negative answer is.
  if (std::vsnprintf(buffer, sizeof buffer, format, args) < 0) return nullptr;
  return Duplicate(buffer);
}

// Sets the name back to 0, so a second call does nothing. A tool that was never drawn or given a
// value holds only zeros and makes no OpenGL call here.
void Delete_Texture(std::uint32_t* name) {
  if (*name != 0) {
    const GLuint n = *name;
    glDeleteTextures(1, &n);
  }
  *name = 0;
}

void Release_Textures(VR_Measures& t) {
  Delete_Texture(&t.Text_Texture);
  Delete_Texture(&t.Label_Texture);
  for (std::uint32_t& tick : t.Tick_Texture) Delete_Texture(&tick);
  // Forgetting the row makes the next graduation write its numbers anew.
  t.Tick_Row = -1;
}

}  // namespace

VR_Measures::VR_Measures() { Error_Fct(hwnd, Level_Trace_3, "%s", measure_texts::Trace_Constructor); }

VR_Measures::~VR_Measures() {
  Error_Fct(hwnd, Level_Trace_3, measure_texts::Trace_Destructor, Title != nullptr ? Title : measure_texts::Null_Text);
  std::free(Title);
  std::free(Name);
  Title = Name = nullptr;
  Release_Textures(*this);
}

VR_Measures::VR_Measures(const VR_Measures& other) { Copy_From(other); }

VR_Measures& VR_Measures::operator=(const VR_Measures& other) {
  // Without this test, assigning a tool to itself would free the texts before they are copied.
  if (this == &other) return *this;
  std::free(Title);
  std::free(Name);
  Title = Name = nullptr;
  Release_Textures(*this);
  Copy_From(other);
  return *this;
}

// Overwrites Title, Name and the texture names without releasing them, so whatever the tool held
// must be gone first. The copy constructor starts with empty members, and the assignment releases
// its own beforehand.
void VR_Measures::Copy_From(const VR_Measures& o) {
  Title = Duplicate(o.Title);
  Name = Duplicate(o.Name);
  std::copy(std::begin(o.Points), std::end(o.Points), std::begin(Points));
  Knob = o.Knob;
  Selected = o.Selected;
  Placement = o.Placement;
  Scene_Inverse = o.Scene_Inverse;
  Scene_Follow = o.Scene_Follow;
  Flags = o.Flags;
  Hit_Depth = o.Hit_Depth;
  Grab_Placement = o.Grab_Placement;
  Grab_Pose_Inverse = o.Grab_Pose_Inverse;
  Grab_Point = o.Grab_Point;
  Drag_Depth = o.Drag_Depth;
  Window = o.Window;
  Scale = o.Scale;
  Value = o.Value;
  // The copy makes its own textures as it is drawn and given a value.
  Text_Texture = Label_Texture = 0;
  // Zero sizes keep the display from drawing a value text before one has been rendered for the
  // copy.
  Text_Tex_Width = Text_Tex_Height = Text_Width = Text_Height = 0;
  Label_Tex_Width = Label_Tex_Height = 0;
  std::fill(std::begin(Tick_Texture), std::end(Tick_Texture), 0u);
  std::fill(std::begin(Tick_Tex_Width), std::end(Tick_Tex_Width), 0u);
  Tick_Row = -1;
}

const char* VR_Measures::Name_Get() const { return Name != nullptr ? Name : measure_texts::No_Name; }
const char* VR_Measures::Title_Get() const { return Title != nullptr ? Title : measure_texts::No_Title; }

int VR_Measures::Name_Set(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* text = Format(format, args);
  va_end(args);
  // The old name is freed after formatting, so it may itself be one of the arguments. When
  // formatting fails the old name is lost as well, and Name_Get answers "no name".
  std::free(Name);
  Name = text;
  return text != nullptr;
}

int VR_Measures::Title_Set(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* text = Format(format, args);
  va_end(args);
  // Same order as in Name_Set: the old title may be used in making the new one.
  std::free(Title);
  Title = text;
  return text != nullptr;
}

std::uint32_t VR_Measures::Name_From_Counter(std::uint32_t& counter) {
  char letters[16];
  // The name comes from the value before the increment, so a counter at 0 names its instance "0".
  Vr_Measure_Name_Of(counter, letters);
  (void)Name_Set("%s", letters);
  // Stops at the largest value instead of wrapping to 0, which would hand out "0" again; instances
  // beyond that point share one name.
  if (counter < UINT32_MAX) ++counter;
  return counter;
}

void Vr_Measure_Name_Of(std::uint32_t n, char* out) {
  if (n == 0) {
    std::strcpy(out, "0");
    return;
  }
  // Bijective base 26: 1 "A", 26 "Z", 27 "AA".
  char reversed[16];
  // Letters come out last first, and the loop below turns them round. For 28, (28 - 1) % 26 = 1
  // gives "B" and 27 / 26 = 1 remains, which gives "A": the name is "AB". The largest 32-bit
  // number needs 7 letters, so the buffers suffice.
  int count = 0;
  for (std::uint32_t m = n; m > 0; m = (m - 1) / 26) reversed[count++] = static_cast<char>('A' + (m - 1) % 26);
  for (int i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  out[count] = '\0';
}

void VR_Measures::Follow_Scene(const Matrix_4x4* scene) {
  Matrix_4x4 inverse;
  // A missing scene or one without an inverse leaves the previous inverse in force, and Scale is
  // still worked out from it.
  if (scene != nullptr && scene->inverse(inverse)) Scene_Inverse = inverse;
  Matrix_4x4 room_to_tool;
  // Without an inverse of the tool's frame, Scale keeps its last value.
  if (!Placement.inverse(room_to_tool)) return;
  // Carries a one metre step and the origin from the room through the tool's frame into the scene.
  // The distance between the two images is the scale; the shift common to both drops out.
  const Vector_4 one = Vector_4(1, 0, 0, 0).transform(room_to_tool).transform(Scene_Inverse);
  const Vector_4 zero = Vector_4(0, 0, 0, 0).transform(room_to_tool).transform(Scene_Inverse);
  Scale = one.dist(zero);
}

bool VR_Measures::Ray_In_Frame(const Vector_4& start, const Vector_4& far, Vector_4* o, Vector_4* d) const {
  Matrix_4x4 to_tool;
  // The same combination Draw_Open puts on the matrix stack for a tool that follows the scene, so
  // the ray meets the tool where it is drawn.
  if (!(Placement * Scene_Follow).inverse(to_tool)) return false;
  *o = start.transform(to_tool);
  *d = far.transform(to_tool) - *o;
  // The direction is the difference of the two transformed ends and is not normalised. A ray
  // parameter found in the tool's frame therefore holds for the room's ray as well, with 1 at the
  // far point.
  return true;
}

float VR_Measures::Arrow_Heads_Hit(Vector_4* arrows, const Vector_4* grab, const Vector_4& o, const Vector_4& d,
                                   float result) {
  for (int k = 0; k < 2; ++k) {
    Vector_4* corners[6];
    // The two heads are interleaved: head 0 takes entries 0, 2, 4 to 10 and head 1 takes 1, 3, 5
    // to 11.
    for (int i = 0; i < 6; ++i) corners[i] = &arrows[k + 2 * i];
    const float t = VR_Measure_Arrow_Hit(corners, o, d);
    // Selected changes only for a strictly nearer hit. When nothing beats `result` it keeps what
    // the caller had put there.
    if (t < result) {
      result = t;
      Selected = static_cast<std::uint8_t>(k);
    }
  }
  if (grab != nullptr) {
    const float t = VR_Measure_Grab_Hit(grab, Vr_Measure_Grab_Radius, Vr_Measure_Grab_Length, o, d);
    if (t < result) {
      result = t;
      Selected = 2;
    }
  }
  return result;
}

float VR_Measures::Knob_Last(const Vector_4& o, const Vector_4& d, float result) {
  const float knob = VR_Measure_Sphere_Hit(&Knob, Vr_Measure_Knob_Radius, o, d);
  // Compared with the nearest hit so far, so a handle in front of the knob keeps the selection.
  if (knob < result) {
    Selected = Vr_Measure_On_Knob;
    return knob;
  }
  return result;
}

VR_Measures::Drag VR_Measures::Action_Base(const Matrix_4x4& pose, std::uint8_t press, float dy, int handles, int grab,
                                           Vector_4* q) {
  if ((Flags & VR_MEASURE_PICKED) == 0) {
    // Carried 0.3 m in front of the controller.
    Placement = pose;
    (void)Placement.translate(0.0, dy, -0.3, COMBINE_PRE);
    return Drag::Done;
  }
  // The values for nothing (100) and for the knob (255) lie above the handle numbers and end here
  // too, so a press on the knob moves nothing.
  if (Selected >= handles) return Drag::Done;
  // Brings the placement from the start of the drag up to where the scene has since taken the
  // tool. It is done on the press alone, because Grab_Placement is kept between calls and
  // repeating it would add the same movement again.
  if (press != 0) Grab_Placement *= Scene_Follow;
  // The controller's movement since the grab, applied to the grabbed placement. At the moment of
  // the grab the bracket is the identity, so the tool does not jump.
  const Matrix_4x4 carried = Grab_Placement * (Grab_Pose_Inverse * pose);
  if (Selected == grab) {
    Placement = carried;
    return Drag::Whole;
  }
  // The drawn position becomes the placement, so the dragged point is converted back into the
  // frame the tool is seen in.
  Placement *= Scene_Follow;
  *q = Grab_Point.transform(carried);
  Matrix_4x4 room_to_tool;
  if (Placement.inverse(room_to_tool)) {
    Points[Selected] = q->transform(room_to_tool);
    // Handle points keep w at 0, whatever the transforms left there.
    Points[Selected].w = 0.0f;
  }
  return Drag::Point;
}

void VR_Measures::Rebuild_Two_Ends() {
  // Works in the room: the new frame maps the new end points back onto a and b, so the ends stay
  // in place while the frame around them changes.
  const Vector_4 a = Points[0].transform(Placement), b = Points[1].transform(Placement);
  const Vector_4 along = b - a;
  const float length = along.norm();
  // Ends at one place give no direction: the frame stays as it was.
  if (!(length > 1e-7f) || !std::isfinite(length)) return;
  Vector_4 u = along * (1.0f / length);
  const Vector_4 x_axis(1, 0, 0, 0);
  // Rounding can push the product slightly past 1, where acos would give NaN.
  const float cosine = std::clamp(x_axis * u, -1.0f, 1.0f);
  Vector_4 axis = x_axis ^ u;
  // Ends along -x: any axis square to x gives the half turn; z keeps the
  // tool in its plane.
  if (axis.norm() < 1e-6f && cosine < 0.0f) axis = Vector_4(0, 0, 1, 0);
  Matrix_4x4 frame;
  (void)frame.pivot(std::acos(static_cast<double>(cosine)), axis, COMBINE_REPLACE);
  (void)frame.translate((a + b) * 0.5f, COMBINE_POST);
  Placement = frame;
  // The origin is now the middle: ends 0.4 m apart lie at x = -0.2 and 0.2.
  Points[0] = Vector_4(-length / 2, 0, 0, 0);
  Points[1] = Vector_4(length / 2, 0, 0, 0);
}

// Pushes a matrix that Draw_Close pops, so the two have to be called in pairs with the tool's
// drawing in between.
std::uint32_t VR_Measures::Draw_Open(const Matrix_4x4* scene, std::uint32_t colour, bool yellow, const char* unit) {
  const std::uint32_t c = (Flags & VR_MEASURE_HOVER) != 0 ? Vr_Measure_Highlight : colour;
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  const GLfloat ambient[4] = {0.4f, 0.4f, 0.4f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  if ((Flags & VR_MEASURE_WIRE) != 0) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  if (yellow) glColor3ub(255, 255, 0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  float m[16];
  if ((Flags & VR_MEASURE_CLASS) == 0) {
    // Without a scene the last known movement is used again.
    if (scene != nullptr) Scene_Follow = Scene_Inverse * *scene;
    glMultMatrixf(Scene_Follow.to_float(m));
  }
  // OpenGL applies the matrix multiplied last to the vertices first: tool to room, then the
  // scene's movement.
  glMultMatrixf(Placement.to_float(m));
  if (unit != nullptr) OGL_ERRORS(unit, measure_texts::Step_Matrix);
  return c;
}

void VR_Measures::Draw_Close(bool lighting_off) {
  // Fill mode returns before the knob is drawn, so the knob stays solid while the rest of the tool
  // is a wire frame. The knob comes before the pop because its centre is in the tool's frame.
  if ((Flags & VR_MEASURE_WIRE) != 0) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  VR_Measure_Sphere_Draw(&Knob, Vr_Measure_Knob_Radius, Vr_Measure_Knob, 0);
  glPopMatrix();
  glDisable(GL_DEPTH_TEST);
  if (lighting_off) glDisable(GL_LIGHTING);
}

std::uint32_t VR_Measures::Handle_Colour(int handle) const {
  // Selected alone is not enough: it keeps the result of the last Hit even when another tool is
  // the picked one.
  return (Flags & VR_MEASURE_PICKED) != 0 && Selected == handle ? Vr_Measure_Highlight : Vr_Measure_Grey;
}

const char* Get_Version_VR_Measures(const char* version) {
  static char banner[64];
  // The comparison is exact, so "1" or "1.0 " answers NULL as well.
  if (version != nullptr && std::strcmp(version, measure_texts::Version) != 0) return nullptr;
  std::snprintf(banner, sizeof banner, measure_texts::Banner, measure_texts::Version, measure_texts::Revision);
  return banner;
}

void VR_Measures_Lib_Cleanup() {}
