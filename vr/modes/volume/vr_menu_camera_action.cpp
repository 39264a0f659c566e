// The camera's pictures: the preview rendered every frame while the camera
// is held, and the numbered snapshots written through the picture writer.
#include <GL/glew.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/opengl/ogl_context.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/draw_geom.h"
#include "platform/gl/gl_context.h"
#include "plugin_api/names/vr_volume_names.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_board.h"
#include "vr/modes/common/vr_draw.h"
#include "vr/modes/common/vr_room.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/volume/volume_camera.h"
#include "vr/modes/volume/volume_camera_texts.h"
#include "vr/modes/volume/volume_measure.h"
#include "vr/modes/volume/volume_state.h"
#include "vr/modes/volume/volume_steps.h"

namespace volume_camera {

namespace {

namespace texts = volume_camera_texts;
// Renders the scene as seen from the dominant hand, into a small texture each frame while the
// camera is held and into a picture file when a snapshot is taken. Both ways pass through
// VR_Camera_Acquire, which draws into whatever framebuffer its caller has bound, so the binding
// and the completeness check come first. A snapshot owns its framebuffer for one call, reads the
// pixels back, finds an unused numbered name and hands them to the picture writer. The preview's
// objects stay between frames until the camera is put down. Size, field of view, folder and name
// come from the shared settings in volume_vr::Set.
constexpr char Camera_Unit[] = "vr_menu_camera_action";

Model_Variable cam_voxel_size(var_names::VOXEL_SIZE);
Model_Variable cam_clip_flag(var_names::VOXEL_CLIP_FLAG);

// A variable without a value pointer reads as 0, so a test on it takes the switched-off branch.
std::uint8_t Cam_Byte(Model_Variable& v) {
  const std::uint8_t* p = v.As<std::uint8_t>();
  return p != nullptr ? *p : std::uint8_t(0);
}

// Preview_Frame renders nothing while this is false. Put_Down clears it and frees the preview's GL
// objects in the same step.
bool in_hand = false;

// The preview's names belong to the context they were made in (the
// session window's), kept with its never-reused number.
struct Cam_Preview_Buffer {
  GLuint frame = 0, depth = 0, texture = 0;
  // The pointer serves to make the context current again; the key then shows whether the context
  // found there is still the one the names were made in.
  Gl_Context* owner = nullptr;
  std::uint64_t owner_key = 0;
};
Cam_Preview_Buffer preview;

// Only raises bits in the shared flag word and recomputes nothing itself. Without a flag word the
// call has no effect.
void Cam_Voxel_Refresh() {
  if (std::uint32_t* f = cuda_vars::flag.Get()) (void)Shared_Set_Bits(f, CUDA_FLAG_VBO_SURFACE.bits);
}

}  // namespace

int Format_Index() {
  // The result indexes the Formats table, so a setting outside 0 to 2 falls back to row 0: both 3
  // and -1 give 0.
  const int f = volume_vr::Set.camera_format;
  return f >= 0 && f < 3 ? f : 0;
}

std::string Folder() {
  std::string dir = volume_vr::Set.camera_dir[0] != '\0' ? volume_vr::Set.camera_dir : Kest_Scratch_Dir;
  // File_Name joins folder and file by plain concatenation, so the slash has to be here. An empty
  // folder stays empty instead of turning into the root directory.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string Base_Name() {
  return volume_vr::Set.camera_name[0] != '\0' ? std::string(volume_vr::Set.camera_name)
                                                 : std::string(texts::Default_Name);
}

// Builds folder + name + number + extension: "scan", 7 and ".png" give "scan_007.png". On refusal
// *out is left untouched and the reason goes to *why, if the caller gave one.
bool File_Name(const std::string& folder, const std::string& name, int n, const char* extension, std::string* out,
               std::string* why) {
  char number[8];
  std::snprintf(number, sizeof number, "_%03d", n);
  const std::string file = name + number + extension;
  // Written beside its final name first, so the longest name in use is the
  // writer's temporary one: a few characters more than the picture's.
  constexpr std::size_t Aside = 16;
  // Two limits apply: one to the file name alone and one to the whole path, both with the 16 spare
  // characters added. "scan_007.png" has 12 characters and so counts as 28.
  if (file.size() + Aside > Name_Max || folder.size() + file.size() + Aside > Path_Max) {
    if (why != nullptr) *why = "the picture's path is longer than the file system allows";
    return false;
  }
  *out = folder + file;
  return true;
}

// Returns the lowest free number with its path in *path, -1 when every number is taken, or -2 when
// the name is too long, in which case *path carries the reason instead of a path.
int Free_Slot(const std::string& folder, const std::string& name, const char* extension, std::string* path) {
  for (int n = 0; n < Slots; ++n) {
    std::string candidate, why;
    if (!File_Name(folder, name, n, extension, &candidate, &why)) {
      *path = why;
      return -2;
    }
    struct stat st;
    // lstat looks at the link itself, so a link whose target is gone still counts as an existing
    // entry and its number is skipped.
    if (::lstat(candidate.c_str(), &st) == 0) continue;
    // Only a name under which nothing stands is free: a file we cannot read,
    // or a link to nowhere, keeps its number.
    if (errno != ENOENT && errno != ENOTDIR) continue;
    *path = candidate;
    // The number is found free but not reserved: nothing is created here, the file appears only
    // when the writer saves it.
    return n;
  }
  return -1;
}

bool Folder_Set(const char* folder) {
  if (folder == nullptr) return false;
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  // The extra byte is the terminating zero, and the slash added above counts too. A folder that
  // does not fit is refused whole, leaving the earlier setting in place, since a cut path would
  // name another directory.
  if (dir.size() + 1 > sizeof volume_vr::Set.camera_dir) return false;
  std::memcpy(volume_vr::Set.camera_dir, dir.c_str(), dir.size() + 1);
  return true;
}

// The preview texture is square, Preview_Size both ways, yet is rendered with Preview_Aspect: the
// camera body's screen quad is 0.06 by 0.10 and stretches the square back to shape. A file uses
// its own proportions, or 1.5 when a side is not positive.
float Aspect(bool file, int width, int height) {
  if (!file) return Preview_Aspect;
  return width > 0 && height > 0 ? float(width) / float(height) : 1.5f;
}

Matrix_4x4 View_Projection(const Matrix_4x4& hand, float fov, float aspect) {
  constexpr double Near = 0.01, Far = 10.0;
  // The field of view is the full vertical angle in degrees, so dividing by 360 instead of 180
  // gives the half angle in radians: 90 degrees gives tan(45) = 1 and f = 1, and at aspect 1.5
  // p[0][0] is 0.667.
  const double f = 1.0 / std::tan(double(fov) * M_PI / 360.0);
  Matrix_4x4 p;
  p[0][0] = f / double(aspect);
  p[1][1] = f;
  // Depth maps Near to -1 and Far to 1. With 0.01 and 10 the two terms are about -1.002 and
  // -0.02002: a point at z = -0.01 gets depth -0.01 over w = 0.01, which is -1.
  p[2][2] = (Far + Near) / (Near - Far);
  p[2][3] = -1.0;
  p[3][2] = 2.0 * Far * Near / (Near - Far);
  p[3][3] = 0.0;
  // The inverse of the hand's pose takes room coordinates into the camera's frame. Vectors are
  // rows here, so the view stands left of the projection and the y turn comes last.
  Matrix_4x4 m = !hand;
  m = m * p;
  (void)m.scale(1.0, -1.0, 1.0, COMBINE_POST);
  return m;
}

const Matrix_4x4& Dominant_Hand() {
  return vr_vars::handedness.Load(0) == 0 ? vr_scene::Hand_Matrix_Right : vr_scene::Hand_Matrix_Left;
}

bool In_Hand() { return in_hand; }
void Take() { in_hand = true; }
void Put_Down() {
  // Safe order for repeated calls too: with no preview objects left, the free returns at once.
  in_hand = false;
  VR_Camera_Preview_Free();
}

const char* Status_Name(unsigned status) {
  switch (status) {
    case GL_FRAMEBUFFER_UNDEFINED: return "GL_FRAMEBUFFER_UNDEFINED";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER: return "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER: return "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "GL_FRAMEBUFFER_UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    case GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS: return "GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS";
    default: return "code unknown";
  }
}

int VR_Camera_FBO_Check() {
  // Checks the framebuffer bound at the moment. On failure it also binds framebuffer 0, so a
  // caller that gives up does not leave later drawing aimed at the incomplete one.
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) return 1;
  Error_Fct(hwnd, Level_Warning, texts::Fbo_Warning);
  Error_Fct(hwnd, Level_Warning, "%s", Status_Name(status));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return 0;
}

// Draws one picture into the bound framebuffer; file selects the snapshot's size and aspect, 0 the
// preview's. Both matrix stacks are pushed at the start and popped at the end, so a new early
// return would have to pop them as well.
int VR_Camera_Acquire(Vorlan_Window* window, std::uint8_t file) {
  volume_vr::Settings& set = volume_vr::Set;
  const int w = file != 0 ? set.camera_width : Preview_Size;
  const int h = file != 0 ? set.camera_height : Preview_Size;
  const Access_Cuda_Hold hold("VR_Camera_Acquire");
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Kept so that the caller's winding can be put back once the mirrored picture is drawn.
  GLint front = GL_CCW;
  glGetIntegerv(GL_FRONT_FACE, &front);
  // The y turn of the projection mirrors the picture: clockwise faces are
  // the front ones in it.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glEnable(GL_DEPTH_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glViewport(0, 0, w, h);

  float m[16];
  glMatrixMode(GL_PROJECTION);
  // The whole view goes into the projection matrix, which leaves the modelview as identity: what
  // is drawn below gives its positions in room coordinates.
  glLoadMatrixf(View_Projection(Dominant_Hand(), set.camera_fov, Aspect(file != 0, w, h)).to_float(m));
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  (void)VR_Draw_Light();
  if ((set.camera_flags & volume_vr::Camera_Room) != 0 && window != nullptr) {
    glLoadIdentity();
    (void)VR_Draw_Box(VR_Board_Handle(window));
  }
  if (Cam_Byte(cam_clip_flag) != 0 && volume_steps::Steps().clip_draw != nullptr) {
    glLoadIdentity();
    (void)volume_steps::Steps().clip_draw();
  }
  // Only a snapshot sets Camera_Rendering, so the measuring tools are drawn into files and not
  // into the preview. The bit must still be set during that draw, because it makes the camera's
  // own body skip itself.
  if ((set.camera_flags & Camera_Rendering) != 0) {
    if ((set.camera_flags & volume_vr::Camera_Tools) != 0) (void)volume_measure::Measure_Scene_Draw(window);
    set.camera_flags = std::uint16_t(set.camera_flags & ~Camera_Rendering);
  }

  glLoadIdentity();
  // The volume follows the user's own culling setting, unlike the parts drawn before it.
  if (vr_vars::backface.Load(0) != 0)
    glEnable(GL_CULL_FACE);
  else
    glDisable(GL_CULL_FACE);
  // The volume's vertices are in volume coordinates and need this matrix to land in the room; the
  // parts above were drawn without it.
  glMultMatrixf(volume_vr::F.volume_to_room.to_float(m));
  if (window != nullptr) (void)Cuda_Volume_Draw(window);

  glEnable(GL_CULL_FACE);
  glFrontFace(GLenum(front));
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  Ogl_Errors(Camera_Unit, __LINE__, "VR_Camera_Acquire");
  return 1;
}

// Overwrites the caller's pixels, so they cannot be used as RGBA afterwards. The buffer must hold
// 4 * width * height bytes.
bool VR_Camera_Save(std::uint8_t* rgba, int width, int height, const std::string& path, int format, int quality,
                    std::string* why) {
  // The writer's words, made in place over the pixels (four bytes each
  // way): a picture of 3072 x 2048 is 25 MB, and a second buffer of that
  // size cost more in first touches than the encoding. Blue goes in the
  // low byte and no alpha: the cleared background has alpha 0 and must not
  // come out see-through.
  auto* words = reinterpret_cast<std::uint32_t*>(rgba);
  const std::size_t n = std::size_t(width) * std::size_t(height);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = rgba + 4 * i;
    // Bytes 0x10, 0x20, 0x30 become the word 0x00102030. The word is complete before it is copied
    // over the same four bytes, which is what makes the conversion in place work.
    const std::uint32_t word = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    std::memcpy(words + i, &word, sizeof word);
  }
  const Format_Row& row = Formats[format >= 0 && format < 3 ? format : 0];
  return picture_export::Save(path, row.format, words, width, height, quality, why);
}

// Returns 1 only when the file was written. Each way out has to undo the changed voxel size and
// delete the framebuffer, which the two lambdas below are for.
int VR_Camera_Snapshot(Vorlan_Window* window) {
  volume_vr::Settings& set = volume_vr::Set;
  std::uint8_t* size = cam_voxel_size.As<std::uint8_t>();
  // The old value is remembered so that the picture is taken with 0 and the user's setting returns
  // afterwards. If it was 0 already, neither the change nor the refresh takes place.
  const std::uint8_t size_was = size != nullptr ? *size : 0;
  if (size_was != 0) {
    *size = 0;
    Cam_Voxel_Refresh();
  }
  volume_vr::F.white_frames = 2;
  auto restore = [&] {
    if (size_was == 0) return;
    *size = size_was;
    Cam_Voxel_Refresh();
  };

  const int w = set.camera_width, h = set.camera_height;
  GLuint frame = 0, colour = 0, depth = 0;
  glGenFramebuffers(1, &frame);
  glBindFramebuffer(GL_FRAMEBUFFER, frame);
  Ogl_Errors(Camera_Unit, __LINE__, "glBindFramebuffer");
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  Ogl_Errors(Camera_Unit, __LINE__, "glBindRenderbuffer");
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  Ogl_Errors(Camera_Unit, __LINE__, "glRenderbufferStorage (depth)");
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  Ogl_Errors(Camera_Unit, __LINE__, "glFramebufferRenderbuffer (depth)");
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  // Framebuffer 0 is bound before the deletions, so the objects are no longer in use when they go.
  auto free_buffers = [&] {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &frame);
    Ogl_Errors(Camera_Unit, __LINE__, "glDeleteBuffers");
  };
  // Must come before the drawing: a failed check has already bound framebuffer 0, and going on
  // would draw the picture there.
  if (VR_Camera_FBO_Check() == 0) {
    free_buffers();
    restore();
    return 0;
  }
  set.camera_flags = std::uint16_t(set.camera_flags | Camera_Rendering);
  (void)VR_Camera_Acquire(window, 1);
  set.camera_flags = std::uint16_t(set.camera_flags & ~Camera_Rendering);

  // Widened to size_t before multiplying, so the product is not formed in int. 3072 x 2048 gives
  // 25165824 bytes.
  const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
  auto* pixels = static_cast<std::uint8_t*>(std::malloc(bytes));
  if (pixels == nullptr) {
    Error_Fct(hwnd, Level_Error, texts::Memory_Error, __LINE__, __FILE__, "buffer", w, h);
  } else {
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Rows are packed without padding, as the conversion walks the buffer as one run of pixels. GL
    // reads the bottom row first, and the y turn in the projection makes that the top row of the
    // picture.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    Ogl_Errors(Camera_Unit, __LINE__, "glReadPixels");
  }
  // The pixels are in main memory by now, so the GL objects and the voxel size are given back
  // before the slower file work, and also when the allocation failed.
  free_buffers();
  restore();
  if (pixels == nullptr) return 0;

  const Format_Row& format = Formats[Format_Index()];
  std::string path;
  const int n = Free_Slot(Folder(), Base_Name(), format.extension, &path);
  int saved = 0;
  if (n == -1) {
    Error_Fct(hwnd, Level_Warning, texts::No_Slot_1);
    Error_Fct(hwnd, Level_Warning, texts::No_Slot_2);
    Error_Fct(hwnd, Level_Warning, texts::No_Slot_3, Folder().c_str());
  } else if (n == -2) {
    Error_Fct(hwnd, Level_Warning, texts::Path_Refused, path.c_str());
  } else {
    std::string why;
    if (VR_Camera_Save(pixels, w, h, path, Format_Index(), Jpeg_Quality, &why))
      saved = 1;
    else
      Error_Fct(hwnd, Level_Warning, texts::Save_Failed, path.c_str(), why.c_str());
  }
  std::free(pixels);
  return saved;
}

int VR_Camera_Preview_Bind() {
  // The objects are made on the first frame after a Take and reused until VR_Camera_Preview_Free
  // resets the record.
  if (preview.frame == 0) {
    glGenTextures(1, &preview.texture);
    glBindTexture(GL_TEXTURE_2D, preview.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, Preview_Size, Preview_Size, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &preview.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, preview.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, Preview_Size, Preview_Size);
    Ogl_Errors(Camera_Unit, __LINE__, "glRenderbufferStorage (depth)");
    glGenFramebuffers(1, &preview.frame);
    // Recorded at creation, because the deletion may be asked for while another context is
    // current.
    preview.owner = Gl_Context_Current();
    preview.owner_key = Ogl_Context_Key();
  }
  glBindFramebuffer(GL_FRAMEBUFFER, preview.frame);
  Ogl_Errors(Camera_Unit, __LINE__, "glBindFramebuffer");
  // Attached anew on each bind, since VR_Camera_Preview_Unbind takes the texture off after every
  // frame.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, preview.texture, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, preview.depth);
  Ogl_Errors(Camera_Unit, __LINE__, "glFramebufferRenderbuffer (depth)");
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  return 1;
}

int VR_Camera_Preview_Unbind() {
  // Detaching has to happen while the preview's framebuffer is still bound. Afterwards the texture
  // can be sampled on the camera's screen without also being a render target.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return 1;
}

void VR_Camera_Preview_Free() {
  if (preview.frame == 0 && preview.texture == 0 && preview.depth == 0) return;
  // Another window's context may be current (the desktop tab switches the
  // camera off): the same names there are that window's objects. The owner
  // is made current for the deletion and the caller's context comes back;
  // an owner that is gone took its objects with it.
  Gl_Context* caller = Gl_Context_Current();
  const bool switched = caller != preview.owner;
  // The key is compared only after the switch, as it describes the current context. If either step
  // fails, nothing is deleted and the record is merely cleared.
  const bool owner_current =
      !switched || (Gl_Context_Make_Current(preview.owner) == 1 && Ogl_Context_Key() == preview.owner_key);
  if (owner_current) {
    glDeleteFramebuffers(1, &preview.frame);
    glDeleteRenderbuffers(1, &preview.depth);
    glDeleteTextures(1, &preview.texture);
    Ogl_Errors(Camera_Unit, __LINE__, "glDeleteBuffers");
  }
  if (switched) {
    if (caller != nullptr) {
      (void)Gl_Context_Make_Current(caller);
    } else {
      // No context was current on entry, so none is left current.
      Gl_Context_Release();
    }
  }
  preview = Cam_Preview_Buffer{};
}

unsigned Preview_Texture() { return preview.texture; }

int Preview_Frame(Vorlan_Window* window) {
  if (!in_hand) return 0;
  (void)VR_Camera_Preview_Bind();
  // No unbind is needed on this way out: the check has already gone back to framebuffer 0.
  if (VR_Camera_FBO_Check() == 0) return 0;
  (void)VR_Camera_Acquire(window, 0);
  (void)VR_Camera_Preview_Unbind();
  return 1;
}

void VR_Camera_Zoom(float stick) {
  // A dead zone: a stick less than halfway out leaves the view alone.
  if (std::fabs(stick) < 0.5f) return;
  float& fov = volume_vr::Set.camera_fov;
  // Changes the angle per call, not per second: at 60 degrees a stick of 1 gives 59.8 and narrows
  // the view, a stick of -0.5 gives 60.1. The result is kept within Fov_Min and Fov_Max.
  fov = std::fmin(Fov_Max, std::fmax(Fov_Min, fov - 0.2f * stick));
}

}  // namespace volume_camera
