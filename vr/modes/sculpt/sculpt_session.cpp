// The headset side of the mode: the session's start, one frame for both
// eyes into one swap texture (left eye in the left half), its submission,
// and the release of what the session made.
#include <GL/glew.h>

#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/class_ids.h"
#include "core/model/geometry_types.h"
#include "core/geometry/geom_3d.h"
#include "core/geometry/iterators_3d.h"
#include "core/model/iterators.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/model/window_record.h"
#include "core/opengl/ogl_context.h"
#include "core/view/object_callbacks.h"
#include "gpu/access/access_hold.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_draw.h"
#include "vr/modes/common/vr_frame.h"
#include "vr/modes/common/vr_session.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/sculpt/sculpt_state.h"
#include "vr/modes/sculpt/sculpt_steps.h"
#include "vr/modes/sculpt/sculpt_texts.h"
#include "vr/modes/sculpt/sculpt_vars.h"

namespace sculpt {

// The controller step and the edit worker's vibration take the session handle from this one
// object.
Session S;

namespace {

using sculpt_texts::Unit_Draw;

constexpr Cuda_Flag_Word Session_Flags = CUDA_FLAG_VR | CUDA_FLAG_STATE_COLORS;

// Besides the texts this carries the depth format and the raw flag bits. Start, Target, Mirror and
// Submit are all handed the same table.
const vr_session::Texts Session_Texts{
    .unit = Unit_Draw,
    .trace_target = sculpt_texts::Trace_Buffers_Init,
    .trace_detach = sculpt_texts::Trace_Buffers_Exit,
    .rendering_failed = sculpt_texts::Rendering_Failed,
    .depth_format = GL_DEPTH_COMPONENT16,
    .cuda_flags = Session_Flags.bits,
};

const sculpt_steps::Table& T() { return sculpt_steps::Steps(); }

// Runs once per process, before Frame tests for an open session. The pointers are dropped here;
// the code that uses a variable calls Get again and tests for null itself.
void Variable_Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Setup);
  (void)cuda_vars::flag.Get();
  (void)cuda_vars::fps.Get();
  (void)cuda_vars::transform.Get();
  (void)cuda_vars::edit_dir.Get();
  (void)cuda_vars::preview_mode.Get();
}

// An empty row is skipped and a layout's result is ignored, so one failed panel does not stop the
// frame.
void Lay_Out_Panels() {
  for (int (*layout)() : {T().menu_layout, T().option_layout, T().undo_layout, T().loading_layout,
                          T().processing_layout})
    if (layout != nullptr) (void)layout();
}

// The volume's model-view: the room placement, then the window's view
// rotation; the scene's adds the window's scale and centring.
void Volume_And_Scene(Vorlan_Window* window) {
  // Not tested for null: Frame has already returned when the window has no record. The push below
  // stays open until Frame pops it after both eyes.
  const Window_Record* w = Window_Record_Of(window);
  S.volume_matrix = vr_frame::Room_Placement(w);
  S.scene_matrix = vr_frame::Volume_In_Room(w);
  glPushMatrix();
  Ogl_Errors(Unit_Draw, 404, "VR Edit: Draw: glPushMatrix");
}

// The dominant hand's direction from the volume, in the volume's frame.
void Edit_Direction() {
  Point_3D* dir = cuda_vars::edit_dir.Get();
  if (dir == nullptr) return;
  const Vector_4& hand = vars::handedness == 0 ? vr_scene::Hand_Pos_Right : vr_scene::Hand_Pos_Left;
  const Matrix_4x4& m = S.volume_matrix;
  // Row 3 of the matrix holds the translation. With the hand at (1, 2, 3) and the volume at (1, 0,
  // 3), d is (0, 2, 0).
  const double d[3] = {hand.x - m[3][0], hand.y - m[3][1], hand.z - m[3][2]};
  const Matrix_4x4 back = ~m;
  double v[3] = {0, 0, 0};
  // A row vector times the upper 3x3 part of back; the translation is already out of d. For d =
  // (0, 2, 0) the result is twice row 1 of back, and normalising then drops the length.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) v[j] += d[i] * back[i][j];
  Point_3D p(std::uint8_t(2));
  p.x = float(v[0]);
  p.y = float(v[1]);
  p.z = float(v[2]);
  *dir = p.Normalise();
}

void Scene_Objects(Vorlan_Window* window) {
  if (vars::backface != 0) {
    glEnable(GL_CULL_FACE);
  } else {
    glDisable(GL_CULL_FACE);
  }
  // Brings back the matrix saved before the eyes, or by the previous eye, so the objects do not
  // inherit what the panels and hands left. The push after the loop saves it again: one push
  // before the eyes, a pop and a push in each, one pop at the end.
  glPopMatrix();
  const std::uint16_t slot = Iterator_Init(sculpt_texts::Iterator_Name, nullptr);
  if (slot != 0) {
    while (Vorlan_3D* object = Iterator_Class_3D(slot, CLASS_3D_GEOM, nullptr, 0))
      (void)Fct_Callback_Draw_Geom(static_cast<Vorlan_3D_Geom*>(object), 0, window, 1, 1);
    Iterator_End(slot);
  }
  glPushMatrix();
  // The backface setting governs the objects alone; the brush and the ray are drawn with culling
  // on.
  glEnable(GL_CULL_FACE);
}

void Eye(int e, Vorlan_Window* window, double t) {
  glDisable(GL_TEXTURE_2D);
  // Held until the eye is finished, then taken anew for the next one. Steps that may dispatch
  // therefore run in Frame before the eyes.
  Access_Cuda_Hold hold(sculpt_texts::Lock_Label);
  vr_frame::Eye_View(e);
  (void)VR_Draw_Light();
  (void)VR_Draw_Hands(t);
  // Loaded once, so all tests in this eye agree even if another thread changes the word meanwhile.
  // Without the variable no flag counts as set.
  const std::uint32_t* flag = cuda_vars::flag.Get();
  const Cuda_Flag_Word cuda(flag != nullptr ? Shared_Load(flag) : 0u);
  // The anaglyph leaves the room's panels out. Its mirror is drawn after
  // both eyes like the others: in the middle of the second eye it showed
  // that eye before its scene (no cyan picture at all), and Mesa lost the
  // rest of the eye's drawing.
  if (vars::mirror != vr_vars::Mirror_Anaglyph) {
    if (vars::box != 0)
      for (int (*draw)() : {T().box_draw, T().option_draw, T().undo_draw})
        if (draw != nullptr) (void)draw();
    // These two follow the pipeline's flags and show even when the box setting has hidden the
    // other panels.
    if (cuda.Meets(CUDA_FLAG_LOADING) && T().loading_draw != nullptr) (void)T().loading_draw();
    if (cuda.Meets(CUDA_FLAG_FILTER_RUN) && T().processing_draw != nullptr) (void)T().processing_draw();
  }
  if ((vars::menu_flag & vr_vars::Menu_Page) != 0 && T().menu_draw != nullptr) (void)T().menu_draw();
  if (vars::overlay != 0 && T().overlay_draw != nullptr) (void)T().overlay_draw(vars::overlay);
  Scene_Objects(window);
  if ((vars::edit & vr_vars::Edit_Level) != 0 && (vars::menu_flag & vr_vars::Menu_Busy) == 0 &&
      !cuda.Meets(CUDA_FLAG_VR_MEASURE) && T().tool_draw != nullptr) {
    (void)T().tool_draw(e, t);
  } else {
    // No brush in sight: the edit worker waits for the next one drawn.
    vr_scene::Tool_Fresh = false;
  }
  if (T().ray_draw != nullptr) (void)T().ray_draw();
}

}  // namespace

int Session_Start() { return vr_session::Start(S, Session_Texts); }

void Session_End() { vr_session::End(S); }

void Draw_Cleanup(bool gl) {
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Cleanup);
  // The brush's cleanup has no way to be told that the context is missing, so it is left out then;
  // the other two are passed the flag.
  if (gl && T().brush_cleanup != nullptr) T().brush_cleanup();
  VR_Hands_Cleanup(gl);
  vr_session::Release(S, gl);
}

// Returns 1 for a frame drawn or not needed, and 0 when the window record, the context or the
// target texture could not be had.
int Frame(std::uint64_t bits, Vorlan_Window* window) {
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Draw, static_cast<unsigned long long>(bits));
  Variable_Setup();
  if (Open_State == 0 || S.session == nullptr) return 1;
  S.window = window;
  if ((bits & DRAW_3D_HEADSET_END) != 0) return 1;
  if (!vr_session::Frame_Due(S, window)) return 1;
  const Window_Record* record = Window_Record_Of(window);
  if (record == nullptr) return 0;
  // Stays in scope to the return, because all GL calls below need this context.
  vr_session::Context_Pass pass(record->Draw_Handle);
  if (!pass.On()) return 0;
  vr_frame_clock::Stopwatch watch;
  sculpt_steps::Report_Empty_Once();
  // Moving the state on here keeps the layouts to one run, ahead of the first target.
  if (S.buffer_state == Buffers_Panels) {
    Lay_Out_Panels();
    S.buffer_state = Buffers_Build;
  }
  // Pixel-store settings persist in the context, so GL's defaults are restored before a step
  // uploads an image. Alignment 4 pads rows: five RGB pixels take 15 bytes and the next row starts
  // at byte 16.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  Ogl_Errors(Unit_Draw, 295, "VR Edit: Draw: glPixelStore");
  const unsigned texture = vr_frame::Target(S, Session_Texts, Draw_Cleanup);
  if (texture == 0) return 0;
  glEnable(GL_DEPTH_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClearDepth(1.0);
  // One clear serves both eyes. glClear ignores the viewport, so clearing inside Eye could wipe
  // the half already drawn.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const double t = vr_frame::Poses(S);
  if (T().touch != nullptr) (void)T().touch(window, t, Request());
  if (const std::uint8_t* preview = cuda_vars::preview_mode.Get(); preview != nullptr && *preview != 0)
    Request().Set(Request_Preview);
  // The edit worker reads the word meanwhile: one atomic change.
  (void)Shared_Clear_Bits(&vars::menu_flag, vr_vars::Menu_Frame_Byte);
  // Comes after the frame byte is cleared, so bits it sets there last through this frame's
  // drawing.
  if (T().ray_pick != nullptr)
    (void)T().ray_pick(window, &vars::menu_flag, &vars::menu_click, float(vars::menu_on), &vars::menu_scroll);
  Volume_And_Scene(window);
  // Needs the volume matrix that the call before it has just stored.
  Edit_Direction();
  (void)watch.Lap();
  double eye_ms[2];
  for (int e = 0; e < 2; ++e) {
    Eye(e, window, t);
    eye_ms[e] = watch.Lap();
  }
  glPopMatrix();
  Ogl_Errors(Unit_Draw, 560, "VR Edit: Draw: glPopMatrix");
  (void)watch.Lap();
  vr_frame::Mirror(S, Session_Texts, window, texture, true);
  const double mirror_ms = watch.Lap();
  vr_session::Submit(S, Session_Texts);
  // Scene_Objects left culling on, and the setting would outlast the frame in the window's
  // context.
  glDisable(GL_CULL_FACE);
  // Written only at the end, so a skipped or failed frame keeps the previous times and is not
  // counted. The total includes the submission, which has no figure of its own.
  S.times.eye_ms[0] = eye_ms[0];
  S.times.eye_ms[1] = eye_ms[1];
  S.times.mirror_ms = mirror_ms;
  S.times.frame_ms = watch.Total();
  ++S.times.frames;
  return 1;
}

}  // namespace sculpt
