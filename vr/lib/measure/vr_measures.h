// The measuring tools a headset mode places in its room: a distance, a
// ruler, a caliper and a protractor. Each is drawn once per eye, picked with
// the controller ray and edited with the controller pose; they share the
// base VR_Measures, which holds the handles, the frame in the room, how far
// the scene moved since the last edit, and the textures of the texts.
//
// Frames and units: lengths are metres of the room, in the tool's own frame
// (x along the tool, y up, z towards the viewer); Placement takes the tool's
// frame to the room (row vectors, A * B applies A first, as utilcore's
// Matrix_4x4). A hit answers the ray parameter (0 at the ray's start, 1 at
// its far point), Vr_Measure_Miss for none. Colours are 0x00BBGGRR.
//
// Threads: no threads and no locks. Value_Set, Draw, the constructors and
// the destructor touch OpenGL and run on the thread holding the mode's
// context with it current [drawing thread]; Value_Get, Hit and Action touch
// no GL [any thread, one tool per thread].
//
// Ownership: the caller creates tools with new and deletes them through a
// VR_Measures pointer (the destructor is virtual) while the context is
// current; the tool owns its Title, Name (C allocator) and every texture it
// names. A copy gets its own texts and no textures (they are made again as
// it is drawn and given a value).
#pragma once

#include <cstdint>

#include "platform/os/os_handle.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

// The answer of a hit test that hit nothing: 2^39.
inline constexpr float Vr_Measure_Miss = 549755813888.0f;

// Colours every tool uses.
inline constexpr std::uint32_t Vr_Measure_Highlight = 0x10D0D0;  // under the ray, or the selected handle
inline constexpr std::uint32_t Vr_Measure_Grey = 0xA0A0A0;       // a handle at rest
inline constexpr std::uint32_t Vr_Measure_Knob = 0x0000A0;       // the delete knob

// Flags bits, written by the caller.
enum : std::uint16_t {
  VR_MEASURE_HOVER = 0x1,   // a class-list item under the ray: drawn in the highlight colour
  VR_MEASURE_CLASS = 0x2,   // the class-list item of a menu: does not follow the scene, hit on its body
  VR_MEASURE_PICKED = 0x4,  // nearest to the ray: Action edits it
  VR_MEASURE_WIRE = 0x8,    // the delete knob is under the ray: drawn as wire frame
};

// Selected values besides the handle numbers.
inline constexpr std::uint8_t Vr_Measure_Nothing = 100;
inline constexpr std::uint8_t Vr_Measure_On_Knob = 255;

inline constexpr int Vr_Measure_Ticks = 50;  // number textures of a graduation

class VR_Measures {
 public:
  char* Title = nullptr;  // NULL until Title_Set
  char* Name = nullptr;   // NULL until Name_Set
  Vector_4 Points[10];    // handle points in the tool's frame, w 0
  Vector_4 Knob;          // centre of the delete knob, set by Draw
  std::uint8_t Selected = 0;  // handle found by the last Hit; 100 nothing, 255 the knob
  Matrix_4x4 Placement;       // tool frame to room
  Matrix_4x4 Scene_Inverse;   // inverse of the scene matrix of the last Value_Set
  Matrix_4x4 Scene_Follow;    // Scene_Inverse * the scene matrix of the last Draw
  std::uint16_t Flags = 0;    // VR_MEASURE_* bits
  float Hit_Depth = 0.0f;     // the caller's last Hit result
  Matrix_4x4 Grab_Placement;     // Placement when a drag started (caller)
  Matrix_4x4 Grab_Pose_Inverse;  // inverse controller pose when a drag started (caller)
  Vector_4 Grab_Point;           // the grabbed handle point (caller)
  float Drag_Depth = 0.0f;       // ray length the caller draws while dragging
  Win_Handle Window = nullptr;   // kept from the constructor
  float Scale = 0.0f;  // scene units per metre of the room (Value_Set)
  float Value = 0.0f;  // a length in scene units, or an angle in degrees
  std::uint32_t Text_Texture = 0;
  std::int32_t Text_Tex_Width = 0, Text_Tex_Height = 0;
  std::int32_t Text_Width = 0, Text_Height = 0;
  std::uint32_t Label_Texture = 0;
  std::uint32_t Label_Tex_Width = 0, Label_Tex_Height = 0;
  float Label_U = 0.0f, Label_V = 0.0f, Label_Aspect = 0.0f;
  std::uint32_t Tick_Texture[Vr_Measure_Ticks] = {};
  std::uint32_t Tick_Tex_Width[Vr_Measure_Ticks] = {}, Tick_Tex_Height[Vr_Measure_Ticks] = {};
  float Tick_U[Vr_Measure_Ticks] = {}, Tick_V[Vr_Measure_Ticks] = {};
  float Tick_Aspect[Vr_Measure_Ticks] = {}, Tick_Descent[Vr_Measure_Ticks] = {};
  std::int32_t Tick_Row = -1;  // the graduation table row the number textures were made for

  // [any thread, no GL] Everything zero or NULL, the matrices the identity.
  VR_Measures();
  // [drawing thread] Frees the texts and deletes the textures.
  virtual ~VR_Measures();
  VR_Measures(const VR_Measures& other);
  VR_Measures& operator=(const VR_Measures& other);

  // [drawing thread] Keeps the inverse of the scene matrix (scene to
  // room), recomputes Scale and Value and renders the value text.
  virtual void Value_Set(Matrix_4x4* scene) = 0;
  // [any thread, no GL] The value as text: a static buffer of the class,
  // valid until the next Value_Get of a tool of the same class.
  virtual const char* Value_Get() = 0;
  // [any thread, no GL] The ray from `start` towards `far` (room): the ray
  // parameter of the nearest hit or Vr_Measure_Miss; sets Selected.
  virtual float Hit(Vector_4 start, Vector_4 far) = 0;
  // [drawing thread] Draws the tool; `colour` is the body colour unless
  // Flags has VR_MEASURE_HOVER. Returns 1.
  virtual int Draw(Matrix_4x4* scene, std::uint32_t colour) = 0;
  // [any thread, no GL] Carries, drags a handle of, or moves the tool with
  // the controller pose; only whether `press` is non-zero matters, the ray
  // and the two floats are not used. 1 when the whole tool moved.
  virtual int Action(Matrix_4x4* pose, Vector_4 start, Vector_4 far, std::uint8_t press, float held,
                     float scroll) = 0;

  // [any thread, no GL] Name, or "no name"; Title, or "no title".
  const char* Name_Get() const;
  const char* Title_Get() const;
  // [any thread, no GL] Formats (at most 1,023 characters, longer text is
  // cut) and keeps the text; 1, or 0 when formatting fails (the text is then
  // NULL).
  int Name_Set(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int Title_Set(const char* format, ...) __attribute__((format(printf, 2, 3)));

 protected:
  // How Action_Base left a tool.
  enum class Drag { Done, Whole, Point };
  // The class-counter naming: "0" for the first instance, then "A" .. "Z",
  // "AA" .. (letters only, never wrapping). Returns the new counter value.
  std::uint32_t Name_From_Counter(std::uint32_t& counter);
  // Scene_Inverse from the scene matrix (kept when it has no inverse) and
  // Scale from it.
  void Follow_Scene(const Matrix_4x4* scene);
  // The ray in the tool's frame; false when the frame cannot be inverted.
  bool Ray_In_Frame(const Vector_4& start, const Vector_4& far, Vector_4* o, Vector_4* d) const;
  // The two arrow heads (handles 0 and 1; corner i of head k is
  // arrows[k + 2 * i]) and, when given, the grab handle at `grab` (handle
  // 2), each taken when nearer than `result`; sets Selected to the one taken.
  float Arrow_Heads_Hit(Vector_4* arrows, const Vector_4* grab, const Vector_4& o, const Vector_4& d, float result);
  // The knob test every Hit ends with.
  float Knob_Last(const Vector_4& o, const Vector_4& d, float result);
  // The common steps of Action: carry (dy the handle offset), leave alone,
  // move whole (grab handle `grab`, -1 for none) or move Points[Selected]
  // (then *q is the grabbed point carried into the room).
  Drag Action_Base(const Matrix_4x4& pose, std::uint8_t press, float dy, int handles, int grab, Vector_4* q);
  // The frame of a two-ended tool re-centred on its ends, x along them.
  void Rebuild_Two_Ends();
  // Opens and closes the drawing frame; Draw_Open answers the body colour.
  std::uint32_t Draw_Open(const Matrix_4x4* scene, std::uint32_t colour, bool yellow, const char* unit);
  void Draw_Close(bool lighting_off);
  // The colour of a handle: highlight when picked and selected.
  std::uint32_t Handle_Colour(int handle) const;
  // The texts and textures are the copy's own.
  void Copy_From(const VR_Measures& other);
};

// The straight distance between two arrow heads ("Distance").
class VR_Distances : public VR_Measures {
 public:
  Vector_4 Arrow_Vertices[12];
  VR_Distances(Win_Handle window, Matrix_4x4 pose);
  void Value_Set(Matrix_4x4* scene) override;
  const char* Value_Get() override;
  float Hit(Vector_4 start, Vector_4 far) override;
  int Draw(Matrix_4x4* scene, std::uint32_t colour) override;
  int Action(Matrix_4x4* pose, Vector_4 start, Vector_4 far, std::uint8_t press, float held, float scroll) override;
  // [no GL] The two arrow heads for the current points.
  void Arrows();
};

// A graduated ruler ("Ruler"); it has no value of its own.
class VR_Rulers : public VR_Measures {
 public:
  Vector_4 Arrow_Vertices[12];
  VR_Rulers(Win_Handle window, Matrix_4x4 pose);
  void Value_Set(Matrix_4x4* scene) override;
  const char* Value_Get() override;
  float Hit(Vector_4 start, Vector_4 far) override;
  int Draw(Matrix_4x4* scene, std::uint32_t colour) override;
  int Action(Matrix_4x4* pose, Vector_4 start, Vector_4 far, std::uint8_t press, float held, float scroll) override;
  void Arrows();
};

// A sliding caliper ("Caliper").
class VR_Calipers : public VR_Measures {
 public:
  Vector_4 Arrow_Vertices[12];
  VR_Calipers(Win_Handle window, Matrix_4x4 pose);
  void Value_Set(Matrix_4x4* scene) override;
  const char* Value_Get() override;
  float Hit(Vector_4 start, Vector_4 far) override;
  int Draw(Matrix_4x4* scene, std::uint32_t colour) override;
  int Action(Matrix_4x4* pose, Vector_4 start, Vector_4 far, std::uint8_t press, float held, float scroll) override;
  void Arrows();
};

// The angle between two arms meeting at a vertex ("Protractors").
class VR_Protractors : public VR_Measures {
 public:
  Vector_4 Arrow_Vertices[18];
  VR_Protractors(Win_Handle window, Matrix_4x4 pose);
  void Value_Set(Matrix_4x4* scene) override;
  const char* Value_Get() override;
  float Hit(Vector_4 start, Vector_4 far) override;
  int Draw(Matrix_4x4* scene, std::uint32_t colour) override;
  int Action(Matrix_4x4* pose, Vector_4 start, Vector_4 far, std::uint8_t press, float held, float scroll) override;
  // [no GL] Re-expresses the three points in a frame where they lie in the
  // xy plane, the first arm on x with its middle at the origin and the
  // second arm on +y; the frame is kept when the points give no plane.
  void Rebuild();
  // [no GL] The angle at the vertex, 0 to 180 degrees.
  void Angle();
};

// [any thread] The name of instance n of a class: "0" for the first (the
// menu's), then "A" .. "Z", "AA", "AB" ...: letters only, never wrapping.
// `out` holds at least 16 bytes.
void Vr_Measure_Name_Of(std::uint32_t n, char* out);

// [any thread] NULL, or exactly "1.0": the banner "vrmeasure.dll 1.0
// (rev-a)" in a static buffer; anything else: NULL.
const char* Get_Version_VR_Measures(const char* version);
// [any thread] Nothing to release (the fonts and mesh buffers live with the
// process and its context); kept for the modes' closing calls.
void VR_Measures_Lib_Cleanup();
