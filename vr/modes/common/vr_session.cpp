/*
 * Runs a headset session from opening to release. Start() opens it and sizes one texture for both
 * eyes; then, frame by frame, Frame_Due() decides whether to draw, Eyes() fills the shared eye
 * layer, Target() attaches the current swap texture to the frame buffer, and Submit() hands the
 * layer to the runtime. Target() builds the chain only once buffer_state is Buffers_Build.
 * Failures set flags in Session that limit the reports and make Frame_Due() wait. Release() has to
 * run before End(), because destroying the chain needs the live session.
 */
#include "vr/modes/common/vr_session.h"

#include <GL/glew.h>

#include <cstddef>
#include <thread>

#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/model/window_record.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/opengl/ogl_context.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_draw.h"
#include "vr/modes/common/vr_report.h"
#include "vr/modes/common/vr_scene.h"

namespace vr_session {

namespace {

using vr_scene::VR_Eye_Layer;

constexpr char Report_Maker[] = "============ %s ============";
constexpr char Report_Product[] = "VR Product      = %s (%d.%d)";
constexpr char Report_Resolution[] = "VR Resolution = %dx%d + %dx%d";
constexpr char Report_Buffers[] = "VR Buffers       = %dx%d + %dx%d";
constexpr char Hands_Failed[] = STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_BLACK " Failed to access hand controllers!";
constexpr char Hands_Missing[] = STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_BLACK " Hand controllers not detected!";
constexpr char Chain_Length[] = "Texture Chain Length = %d";
constexpr char Frame_Buffer_Ok[] = "Frame Buffer OK";
constexpr char Frame_Buffer_Problem[] = STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_BLACK " Problems with frame buffer!";
constexpr char Leaving_Quit[] =
    STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_BLACK " The headset's runtime ended the session: leaving VR.";
constexpr char Leaving_Lost[] =
    STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_BLACK " The headset is lost (unplugged or its runtime gone): leaving VR.";

// Holds failure codes only, so Frame_Buffer_Status_Name() answers "code unknown" for
// GL_FRAMEBUFFER_COMPLETE too.
const struct {
  GLenum code;
  const char* name;
} Frame_Buffer_Codes[] = {
    {GL_FRAMEBUFFER_UNDEFINED, "GL_FRAMEBUFFER_UNDEFINED"},
    {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT, "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT"},
    {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT, "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT"},
    {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER, "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER"},
    {GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER, "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER"},
    {GL_FRAMEBUFFER_UNSUPPORTED, "GL_FRAMEBUFFER_UNSUPPORTED"},
    {GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE, "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE"},
    {GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS, "GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS"},
};

// Acts on whatever is bound to GL_DRAW_FRAMEBUFFER, so the session's frame buffer must be bound
// first. Texture 0 detaches the colour attachment.
void Attach(unsigned texture) {
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

// No frame was shown by this try: the next one waits a display period.
void Unshown(Session& s) {
  // Stays set through later tries until Submit() succeeds or Frame_Due() gets an empty frame
  // accepted.
  s.unshown = true;
  s.next_try = std::chrono::steady_clock::now() + Retry_Period;
}

// The frame target failed in `operation`: reported once until a frame has
// its target again.
void Target_Failed(Session& s, const char* operation) {
  if (!s.target_failure_written) vr_report::Runtime_Failed(operation);
  s.target_failure_written = true;
  Unshown(s);
}

// The status after a submission (`shown`: the runtime took it): the mirror's
// byte and whether the session ended.
void Take_Status(Session& s, bool shown) {
  // Overwrites the old bits first, so if the status query below fails, the mirror still learns
  // whether the submission was taken, and `ended` keeps its value.
  s.status = shown ? VR_STATUS_SUBMITTED : 0;
  Headset_Session_Status status{};
  if (ovr_GetSessionStatus(s.session, &status) != HEADSET_SUCCESS) return;
  if (shown && status.is_visible) s.status |= VR_STATUS_VISIBLE;
  if (shown && status.hmd_mounted) s.status |= VR_STATUS_MOUNTED;
  // A lost display is tested first, so when both flags are set the reason given is the loss.
  // Nothing here sets `ended` back; only Start() does.
  if (status.display_lost) {
    s.ended = Ended_Lost;
  } else if (status.should_quit) {
    s.ended = Ended_Quit;
  }
}

// On failure the chain is left null and buffer_state unchanged, so the next Target() starts the
// build again from the top.
bool Build_Chain(Session& s, const Texts& t) {
  Headset_Chain_Desc desc{};
  desc.type = HEADSET_TEXTURE_2D;
  desc.format = HEADSET_FORMAT_RGBA8_SRGB;
  desc.array_size = 1;
  desc.width = int(s.buffer_w);
  desc.height = int(s.buffer_h);
  desc.mip_levels = 1;
  desc.sample_count = 1;
  desc.is_static = 0;
  if (ovr_CreateTextureSwapChainGL(s.session, &desc, &s.chain) != HEADSET_SUCCESS) {
    s.chain = nullptr;
    Target_Failed(s, "ovr_CreateTextureSwapChainGL");
    return false;
  }
  VR_Eye_Layer.header.type = HEADSET_LAYER_EYE_FOV;
  VR_Eye_Layer.header.flags = 0;
  // Both eyes share one texture: with buffer_w 2880 the left viewport starts at x 0 and the right
  // at x 1440, each 1440 wide.
  const int half = int(s.buffer_w / 2);
  for (int e = 0; e < 2; ++e) {
    VR_Eye_Layer.chain[e] = s.chain;
    VR_Eye_Layer.viewport[e] = Headset_Rect{e * half, 0, half, int(s.buffer_h)};
    VR_Eye_Layer.fov[e] = s.eye_desc[e].fov;
  }
  VR_Eye_Layer.sensor_sample_time = 0.0;
  int length = 0;
  if (ovr_GetTextureSwapChainLength(s.session, s.chain, &length) != HEADSET_SUCCESS) {
    Target_Failed(s, "ovr_GetTextureSwapChainLength");
    // A chain whose textures cannot be set up is tried again whole.
    ovr_DestroyTextureSwapChain(s.session, s.chain);
    s.chain = nullptr;
    return false;
  }
  Error_Fct(hwnd, Level_Trace, Chain_Length, length);
  // Filter and wrap settings belong to each texture object, so every texture of the chain needs
  // them, not just the current one.
  for (int i = 0; i < length; ++i) {
    unsigned texture = 0;
    (void)ovr_GetTextureSwapChainBufferGL(s.session, s.chain, i, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  // The names are generated only when 0, so a rebuild that kept them reuses the same objects
  // instead of leaking them.
  if (s.framebuffer == 0) glGenFramebuffers(1, &s.framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.framebuffer);
  OGL_ERRORS(t.unit, "glBindFramebuffer");
  if (s.depth == 0) glGenRenderbuffers(1, &s.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, s.depth);
  OGL_ERRORS(t.unit, "glBindRenderbuffer");
  // The depth buffer must cover the whole double-width texture, since both eyes are drawn into the
  // same frame buffer.
  glRenderbufferStorage(GL_RENDERBUFFER, GLenum(t.depth_format), GLsizei(s.buffer_w), GLsizei(s.buffer_h));
  OGL_ERRORS(t.unit, "glRenderbufferStorage (depth)");
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // The depth attachment stays on the frame buffer from frame to frame; Target() changes only the
  // colour texture.
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.depth);
  OGL_ERRORS(t.unit, "glFramebufferRenderbuffer (depth)");
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  return true;
}

}  // namespace

const char* Frame_Buffer_Status_Name(unsigned status) {
  for (const auto& c : Frame_Buffer_Codes)
    if (c.code == status) return c.name;
  return "code unknown";
}

int Start(Session& s, const Texts& t) {
  if (ovr_Initialize(nullptr) != HEADSET_SUCCESS) {
    vr_report::Runtime_Failed("ovr_Initialize");
    return 0;
  }
  Headset_Adapter_Id adapter{};
  if (ovr_Create(&s.session, &adapter) != HEADSET_SUCCESS) {
    s.session = nullptr;
    vr_report::Runtime_Failed("ovr_Create");
    return 0;
  }
  // Clears what an earlier session left behind. Without it an old `ended` would make Frame_Due()
  // refuse every frame, and an old texture name could reach the mirror.
  s.buffer_state = Buffers_Panels;
  s.status = 0;
  s.failure_written = false;
  s.target_failure_written = false;
  s.unshown = false;
  s.failure_mirrored = false;
  s.ended = Ended_No;
  s.texture = 0;
  if (std::uint32_t* flag = cuda_vars::flag.Get()) (void)Shared_Set_Bits(flag, t.cuda_flags);
  s.hmd = ovr_GetHmdDesc(s.session);
  Error_Fct(hwnd, Level_Report, Report_Maker, s.hmd.manufacturer);
  Error_Fct(hwnd, Level_Report, Report_Product, s.hmd.product_name, int(s.hmd.firmware_major),
            int(s.hmd.firmware_minor));
  // The panel width covers both eyes, so 2880x1600 is reported as 1440x1600 + 1440x1600.
  Error_Fct(hwnd, Level_Report, Report_Resolution, s.hmd.resolution.w / 2, s.hmd.resolution.h,
            s.hmd.resolution.w / 2, s.hmd.resolution.h);
  Headset_Size size[2];
  for (int e = 0; e < 2; ++e) {
    s.eye_desc[e] = ovr_GetRenderDesc(s.session, e, s.hmd.default_fov[e]);
    s.eye_offsets[e] = s.eye_desc[e].eye_offset;
  }
  for (int e = 0; e < 2; ++e) size[e] = ovr_GetFovTextureSize(s.session, e, s.hmd.default_fov[e], 1.0f);
  Error_Fct(hwnd, Level_Report, Report_Buffers, size[0].w, size[0].h, size[1].w, size[1].h);
  // Widths add up and the larger height wins: 1344x1600 and 1344x1584 give a buffer of 2688x1600.
  s.buffer_w = unsigned(size[0].w + size[1].w);
  s.buffer_h = unsigned(size[0].h > size[1].h ? size[0].h : size[1].h);
  Headset_Input input{};
  // Controllers that are unreadable or missing only cause a warning; the session still starts and
  // 1 is returned.
  if (ovr_GetInputState(s.session, HEADSET_CONTROLLER_TOUCH, &input) != HEADSET_SUCCESS) {
    Error_Fct(hwnd, Level_Warning, Hands_Failed);
  } else if ((input.controller_type & HEADSET_CONTROLLER_TOUCH) == 0) {
    Error_Fct(hwnd, Level_Warning, Hands_Missing);
  }
  return 1;
}

// The chain pointer is only forgotten here, not destroyed, so call Release() first. A second call
// does nothing because the session is null by then.
void End(Session& s) {
  if (s.session == nullptr) return;
  ovr_Destroy(s.session);
  ovr_Shutdown();
  s.session = nullptr;
  s.chain = nullptr;
}

void Detach(Session& s, const Texts& t) {
  Error_Fct(hwnd, Level_Trace_3, "%s", t.trace_detach);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.framebuffer);
  Attach(0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

void Eyes(const Session& s, const Headset_Tracking& tracking) {
  if (tracking.eyes_located == 0) {
    ovr_CalcEyePoses(tracking.head, s.eye_offsets, VR_Eye_Layer.render_pose);
    // The fields of view are written again because an earlier frame with located eyes may have
    // left its own values in the layer.
    for (int e = 0; e < 2; ++e) VR_Eye_Layer.fov[e] = s.eye_desc[e].fov;
    return;
  }
  for (int e = 0; e < 2; ++e) {
    VR_Eye_Layer.render_pose[e] = tracking.eye[e];
    VR_Eye_Layer.fov[e] = tracking.eye_fov[e];
  }
}

unsigned Target(Session& s, const Texts& t, void (*release)(bool gl)) {
  Error_Fct(hwnd, Level_Trace_3, "%s", t.trace_target);
  if (s.buffer_state == Buffers_Build && s.chain == nullptr && !Build_Chain(s, t)) return 0;
  // No chain outside the Buffers_Build state is not treated as a failure: 0 goes back without a
  // report and without a wait for the next pass.
  if (s.chain == nullptr) return 0;
  int index = 0;
  if (ovr_GetTextureSwapChainCurrentIndex(s.session, s.chain, &index) != HEADSET_SUCCESS) {
    Target_Failed(s, "ovr_GetTextureSwapChainCurrentIndex");
    return 0;
  }
  unsigned texture = 0;
  if (ovr_GetTextureSwapChainBufferGL(s.session, s.chain, index, &texture) != HEADSET_SUCCESS) {
    Target_Failed(s, "ovr_GetTextureSwapChainBufferGL");
    return 0;
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.framebuffer);
  Attach(texture);
  const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) {
    // Only the first complete check after a build is traced; later frames find Buffers_Checked and
    // skip this.
    if (s.buffer_state == Buffers_Build) {
      Error_Fct(hwnd, Level_Trace, Frame_Buffer_Ok);
      s.buffer_state = Buffers_Checked;
    }
    // Re-arms the report, so a new failure after this good target is written again.
    s.target_failure_written = false;
    s.texture = texture;
    return texture;
  }
  if (!s.target_failure_written) {
    Error_Fct(hwnd, Level_Warning, Frame_Buffer_Problem);
    Error_Fct(hwnd, Level_Warning, "%s", Frame_Buffer_Status_Name(status));
  }
  s.target_failure_written = true;
  Unshown(s);
  // Only this status forces a rebuild. For the others the chain is kept and the next pass tries it
  // again.
  if (status == GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT) {
    s.buffer_state = Buffers_Build;
    // Detach() binds s.framebuffer, so it has to run before the release, which deletes that object
    // and sets its name to 0.
    Detach(s, t);
    if (release != nullptr) {
      release(true);
    } else {
      Release(s, true);
    }
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  return 0;
}

// May be called repeatedly, since each name or pointer is cleared once released. The chain is
// destroyed even without GL, but the session must still be open.
void Release(Session& s, bool gl) {
  if (gl) {
    if (s.framebuffer != 0) glDeleteFramebuffers(1, &s.framebuffer);
    if (s.depth != 0) glDeleteRenderbuffers(1, &s.depth);
  }
  s.framebuffer = 0;
  s.depth = 0;
  if (s.chain != nullptr) ovr_DestroyTextureSwapChain(s.session, s.chain);
  s.chain = nullptr;
  // The texture belonged to the chain just destroyed; 0 keeps Frame_Due() from mirroring a dead
  // name.
  s.texture = 0;
}

// Call it only after Target() returned a texture and the eyes were drawn. The commit comes before
// the submission because the runtime shows the last committed texture, and it also moves the chain
// on to its next one.
void Submit(Session& s, const Texts& t) {
  (void)ovr_CommitTextureSwapChain(s.session, s.chain);
  const Headset_Layer_Header* layers[1] = {&VR_Eye_Layer.header};
  const bool shown = ovr_SubmitFrame(s.session, 0, nullptr, layers, 1) == HEADSET_SUCCESS;
  if (shown) {
    s.failure_written = false;
    s.unshown = false;
  } else {
    if (!s.failure_written) Error_Fct(hwnd, Level_Trace, "%s", t.rendering_failed);
    s.failure_written = true;
    // Lets Frame_Due() draw the mirror once more for this refusal.
    s.failure_mirrored = false;
    Unshown(s);
  }
  Take_Status(s, shown);
}

bool Frame_Due(Session& s, Vorlan_Window* window) {
  if (s.ended != Ended_No) return false;
  if (!s.unshown) return true;
  // Blocks the calling thread, but returns at once when next_try has already passed.
  std::this_thread::sleep_until(s.next_try);
  // Set before the try, so that a refused empty frame also waits. With a refusal at 0 ms, the
  // passes try at about 11.1 ms and 22.2 ms, however fast the host calls.
  s.next_try = std::chrono::steady_clock::now() + Retry_Period;
  // A target that failed is simply tried again.
  if (!s.failure_written) return true;
  const Window_Record* record = Window_Record_Of(window);
  if (!s.failure_mirrored && s.texture != 0 && record != nullptr) {
    // Marked before the context is tried, so a context that cannot be made current is not tried
    // again on each pass.
    s.failure_mirrored = true;
    Context_Pass pass(record->Draw_Handle);
    if (pass.On()) (void)VR_Draw_Mirror(window, s.texture, 0, int(s.buffer_w), int(s.buffer_h));
  }
  // A submission with no layers tests whether the runtime accepts frames again, without drawing
  // the eyes.
  const bool shown = ovr_SubmitFrame(s.session, 0, nullptr, nullptr, 0) == HEADSET_SUCCESS;
  Take_Status(s, shown);
  if (!shown || s.ended != Ended_No) return false;
  s.failure_written = false;
  s.unshown = false;
  return true;
}

// Any value other than Ended_Lost gives the quit text, even Ended_No, so check Ended() first.
const char* Ended_Text(const Session& s) { return s.ended == Ended_Lost ? Leaving_Lost : Leaving_Quit; }

}  // namespace vr_session
