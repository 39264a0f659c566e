// One headset frame of the volume mode: the panels on the first frame, the
// regulation every tenth, the controllers and the pointer, both eyes with
// the voxel volume into one swap texture (left eye in the left half) or
// white frames after a picture, the mirror, and the submission.
#include <GL/glew.h>

#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/model/window_record.h"
#include "core/opengl/ogl_context.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/draw_geom.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_brush.h"
#include "vr/modes/common/vr_busy_panels.h"
#include "vr/modes/common/vr_draw.h"
#include "vr/modes/common/vr_frame.h"
#include "vr/modes/common/vr_menu.h"
#include "vr/modes/common/vr_option_panel.h"
#include "vr/modes/common/vr_request.h"
#include "vr/modes/common/vr_room.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_session.h"
#include "vr/modes/common/vr_touch.h"
#include "vr/modes/common/vr_undo_panel.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/volume/volume_camera.h"
#include "vr/modes/volume/volume_frame.h"
#include "vr/modes/volume/volume_measure.h"
#include "vr/modes/volume/volume_state.h"
#include "vr/modes/volume/volume_steps.h"
#include "vr/modes/volume/volume_texts.h"
#include "vr/modes/volume/volume_vars.h"
#include "vr/modes/volume/volume_vr_thread.h"

namespace volume_vr {

vr_session::Session Headset;
Frame_Counters Counters;

const vr_session::Texts Session_Texts{
    .unit = volume_texts::Unit_Draw,
    .trace_target = volume_texts::Trace_Target,
    .trace_detach = volume_texts::Trace_Detach,
    .rendering_failed = volume_texts::Rendering_Failed,
    .depth_format = GL_DEPTH_COMPONENT24,
    .cuda_flags = CUDA_FLAG_VR.bits,
};

namespace {

using volume_texts::Unit_Draw;
using vr_scene::VR_Eye_Layer;


const volume_steps::Table& T() { return volume_steps::Steps(); }

// The pending stage word for the shared code that takes a plain word: both
// sides only ever change it with atomic operations.
std::uint32_t* Pending_Word() {
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
  return reinterpret_cast<std::uint32_t*>(&Pending_Dispatch);
}

Win_Handle Handle_Of(Vorlan_Window* window) {
  const Window_Record* r = Window_Record_Of(window);
  return r != nullptr ? r->Draw_Handle : nullptr;
}

// Light-map shading follows `$VR_TEST`; a change asks the refresh worker
// for one dispatch.
void Follow_Test() {
  std::uint32_t* flag = cuda_vars::flag.Get();
  if (flag == nullptr || Vr.test == nullptr) return;
  const bool on = Cuda_Flag_Word(Shared_Load(flag)).Meets(CUDA_FLAG_LIGHT_MAP);
  if (*Vr.test != 0 && !on) {
    (void)Shared_Set_Bits(flag, CUDA_FLAG_LIGHT_MAP.bits);
    Request().Set(vr_request::Refresh);
  } else if (*Vr.test == 0 && on) {
    (void)Shared_Clear_Bits(flag, CUDA_FLAG_LIGHT_MAP.bits);
    Request().Set(vr_request::Refresh);
  }
}

void Build_Panels(Vorlan_Window* window) {
  if (T().menu_build != nullptr) (void)T().menu_build(window);
  (void)VR_Option_Layout(window);
  VR_Undo_Bind(Pending_Word(), &Request());
  (void)VR_Undo_Layout(window);
  (void)VR_Loading_Panel().Layout(Handle_Of(window));
}

void Regulation_Step() {
  Headset_Perf_Stats stats{};
  const double t = ovr_GetPerfStats(Headset.session, &stats) == HEADSET_SUCCESS ? stats.app_gpu_time : 0.0;
  if (Regulate(t)) Request_Refresh(vr_request::Refresh, CUDA_UPDATE_VOXEL.bits);
}

void Attach(unsigned texture) {
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

// The eyes' mid-point in the room, in the frame of the placement.
Vector_4 Head_Point() {
  const Headset_Pose* p = VR_Eye_Layer.render_pose;
  return Vector_4(0.5f * (p[0].position.x + p[1].position.x), 0.5f * (p[0].position.y + p[1].position.y),
                  0.5f * (p[0].position.z + p[1].position.z) - (vr_scene::Eye_Height - 1.0f));
}

void Volume_To_Room(const Window_Record* w) {
  const Matrix_4x4 m = vr_frame::Volume_In_Room(w);
  {
    // The refresh worker reads it (the clip planes in voxels) under the region.
    mode_frame::Region::Hold hold(vr_scene::Vr_Region(), volume_texts::Lock_Volume_To_Room);
    if (hold.Held()) F.volume_to_room = m;
  }
  glPushMatrix();
}

void Eye(int e, Vorlan_Window* window, unsigned texture, double t) {
  glDisable(GL_TEXTURE_2D);
  Access_Cuda_Hold hold(volume_texts::Lock_Eye);
  vr_frame::Eye_View(e);
  (void)VR_Draw_Light();
  if (*Vr.hand_model != 0) (void)VR_Draw_Hands(t);
  const std::uint32_t* flag = cuda_vars::flag.Get();
  const Cuda_Flag_Word cuda(flag != nullptr ? Shared_Load(flag) : 0u);
  if (*Vr.mirror != vr_vars::Mirror_Anaglyph) {
    if (*Vr.box != 0) {
      (void)VR_Draw_Box(Handle_Of(window));
      (void)VR_Option_Draw();
      if ((*Vr.edit & vr_vars::Edit_Level) != 0) (void)VR_Undo_Draw();
    }
    if (cuda.Meets(CUDA_FLAG_LOADING)) (void)VR_Loading_Panel().Draw();
  } else if (e == 1) {
    // The anaglyph mirror shows both eyes once the second is begun.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, Headset.framebuffer);
    Attach(0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    (void)VR_Draw_Mirror(window, texture, Headset.status, int(Headset.buffer_w), int(Headset.buffer_h));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, Headset.framebuffer);
    Attach(texture);
    // The mirror set its own view: the eye's comes back for the rest of it.
    vr_frame::Eye_View(e);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
  }
  if ((*Vr.menu_flag & vr_vars::Menu_Page) != 0 && T().menu_draw != nullptr) (void)T().menu_draw();
  if (vars::clip_flag != 0 && T().clip_draw != nullptr) (void)T().clip_draw();
  if (T().measure_draw != nullptr) (void)T().measure_draw(window);
  if (T().pointer_draw != nullptr) (void)T().pointer_draw();
  if (*Vr.backface != 0) {
    glEnable(GL_CULL_FACE);
  } else {
    glDisable(GL_CULL_FACE);
  }
  glPopMatrix();
  (void)Cuda_Volume_Draw(window);
  glPushMatrix();
  glEnable(GL_CULL_FACE);
  if ((*Vr.edit & vr_vars::Edit_Level) != 0) {
    (void)vr_brush::VR_Draw_Tool(e, t);
  } else {
    vr_scene::Tool_Fresh = false;
  }
}

}  // namespace

void Panels_Release() {
  VR_Menu_Release();
  VR_Option_Release();
  VR_Undo_Release();
}

void Frame_Release(bool gl) {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Cleanup);
  if (gl) vr_brush::VR_Tool_Cleanup();
  VR_Hands_Cleanup(gl);
  // The camera goes back to its table and the measures go with the session.
  if (gl) volume_camera::Put_Down();
  volume_measure::Measure_Free(gl);
  vr_session::Release(Headset, gl);
}

int Frame(std::uint64_t bits, Vorlan_Window* window) {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Draw, static_cast<unsigned long long>(bits));
  ++Counters.frames;
  if (Open_State == 0 || Headset.session == nullptr) return 1;
  Follow_Test();
  if (!vr_session::Frame_Due(Headset, window)) return 1;
  const Window_Record* record = Window_Record_Of(window);
  if (record == nullptr) return 0;
  vr_session::Context_Pass pass(record->Draw_Handle);
  if (!pass.On()) return 0;
  volume_steps::Report_Empty_Once();
  if (Headset.buffer_state == vr_session::Buffers_Panels) {
    // The first frame of a session only lays the panels out.
    Build_Panels(window);
    Headset.buffer_state = vr_session::Buffers_Build;
    return 1;
  }
  if (Counters.frames % 10 == 0) Regulation_Step();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  OGL_ERRORS(Unit_Draw, volume_texts::Pixel_Store);
  if (T().camera_held != nullptr && T().camera_held() && T().camera_preview != nullptr)
    (void)T().camera_preview(window);
  // An incomplete frame buffer gives the chain back and takes a new one at
  // the next frame: the placed tools and the camera in the hand stay.
  const unsigned texture = vr_frame::Target(Headset, Session_Texts, nullptr);
  if (texture == 0) return 0;
  if (F.white_frames != 0) {
    glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  } else {
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  const double t = vr_frame::Poses(Headset);
  vr_touch::Host host;
  host.session = Headset.session;
  host.request = &Request();
  host.pending = Pending_Word();
  host.ctrl_update = &Ctrl_Update;
  host.menu_holds = Menu_Holds_Edits;
  (void)vr_touch::VR_Touch(host, window, t);
  if (const std::uint8_t* preview = cuda_vars::preview_mode.Get(); preview != nullptr && *preview != 0)
    Request().Set(vr_request::Preview);
  // The edit worker reads the word meanwhile: one atomic change.
  (void)Shared_Clear_Bits(Vr.menu_flag, vr_vars::Menu_Frame_Byte);
  if (T().pointer != nullptr)
    (void)T().pointer(window, Vr.menu_flag, Vr.menu_click, float(*Vr.menu_on), Vr.menu_scroll);
  const Matrix_4x4 placement = vr_frame::Room_Placement(record);
  (void)View_Test(placement, Head_Point());
  Volume_To_Room(record);
  if (F.white_frames != 0) {
    --F.white_frames;
  } else {
    for (int e = 0; e < 2; ++e) Eye(e, window, texture, t);
  }
  glPopMatrix();
  vr_frame::Mirror(Headset, Session_Texts, window, texture, *Vr.mirror < vr_vars::Mirror_Anaglyph);
  vr_session::Submit(Headset, Session_Texts);
  glDisable(GL_CULL_FACE);
  return 1;
}

}  // namespace volume_vr
