// A caller of the headset layer that keeps to the VR modes' order of calls:
// the session start (initialise, create, description, both eyes' render
// descriptions and texture sizes, the controllers), then per frame the
// chain built on the first frame, the current texture attached to a frame
// buffer, the display time, tracking and the eyes (the runtime's views when
// it locates them, else the head moved by the eye offsets), both eyes drawn into
// their halves, commit and submit with the session status read after it,
// and the close. A failure names the operation as the modes report it.
//
// The OpenGL context it draws with must be current, with GLEW loaded.
#pragma once

#include <GL/glew.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/headset/headset.h"

namespace headset_test {

class Mode_Driver {
 public:
  // What the drawing of one eye gets.
  struct Eye_Draw {
    int eye = 0;
    Headset_Rect viewport{};
    Headset_Pose pose{};
    Headset_Fov fov{};
  };

  // The session start. 1, or 0 with failed_in and error set. A failure of
  // the controllers is a warning only (the note says which).
  int Open() {
    if (Call("ovr_Initialize", ovr_Initialize(nullptr))) return 0;
    if (Call("ovr_Create", ovr_Create(&session, nullptr))) return 0;
    desc = ovr_GetHmdDesc(session);
    for (int e = 0; e < 2; ++e) {
      eye_desc[e] = ovr_GetRenderDesc(session, e, desc.default_fov[e]);
      offsets[e] = eye_desc[e].eye_offset;
    }
    for (int e = 0; e < 2; ++e) size[e] = ovr_GetFovTextureSize(session, e, desc.default_fov[e], 1.0f);
    buffer_w = size[0].w + size[1].w;
    buffer_h = size[0].h > size[1].h ? size[0].h : size[1].h;
    Headset_Input input{};
    if (ovr_GetInputState(session, HEADSET_CONTROLLER_TOUCH, &input) != HEADSET_SUCCESS)
      controller_note = "Failed to access hand controllers!";
    else if ((input.controller_type & 0x3) == 0)
      controller_note = "Hand controllers not detected!";
    return 1;
  }

  // One frame. 1, or 0 with failed_in and error set (the frame is dropped).
  int Frame(const std::function<void(const Eye_Draw&)>& draw) {
    failed_in.clear();
    const GLuint texture = Buffers();
    if (texture == 0) return 0;
    glViewport(0, 0, buffer_w, buffer_h);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    display_time = ovr_GetPredictedDisplayTime(session, 0);
    tracking = ovr_GetTrackingState(session, display_time, 1);
    if (tracking.eyes_located != 0) {
      for (int e = 0; e < 2; ++e) {
        layer.render_pose[e] = tracking.eye[e];
        layer.fov[e] = tracking.eye_fov[e];
      }
    } else {
      ovr_CalcEyePoses(tracking.head, offsets, layer.render_pose);
      for (int e = 0; e < 2; ++e) layer.fov[e] = eye_desc[e].fov;
    }
    for (int e = 0; e < 2; ++e) {
      const Headset_Rect& v = layer.viewport[e];
      glViewport(v.x, v.y, v.w, v.h);
      draw(Eye_Draw{e, v, layer.render_pose[e], layer.fov[e]});
    }
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (Call("ovr_CommitTextureSwapChain", ovr_CommitTextureSwapChain(session, chain))) return 0;
    const Headset_Layer_Header* layers[1] = {&layer.header};
    const int submitted = ovr_SubmitFrame(session, 0, nullptr, layers, 1);
    if (submitted != HEADSET_SUCCESS) {
      Call("ovr_SubmitFrame", submitted);
      session_status = 0;
      return 1;  // the modes go on drawing
    }
    session_status = 1;
    Headset_Session_Status s{};
    if (ovr_GetSessionStatus(session, &s) == HEADSET_SUCCESS) {
      if (s.is_visible) session_status |= 0x4;
      if (s.hmd_mounted) session_status |= 0x2;
    }
    return 1;
  }

  // The close: chain and frame buffer, session, runtime.
  void Close() {
    if (fbo != 0) glDeleteFramebuffers(1, &fbo);
    if (depth != 0) glDeleteRenderbuffers(1, &depth);
    fbo = depth = 0;
    if (chain != nullptr) ovr_DestroyTextureSwapChain(session, chain);
    chain = nullptr;
    if (session != nullptr) ovr_Destroy(session);
    session = nullptr;
    ovr_Shutdown();
  }

  // The chain (built on the first call) with its current texture attached
  // to the bound frame buffer; 0 on failure.
  GLuint Buffers() {
    if (chain == nullptr) {
      Headset_Chain_Desc d{HEADSET_TEXTURE_2D, HEADSET_FORMAT_RGBA8_SRGB, 1, buffer_w, buffer_h, 1, 1, 0};
      if (Call("ovr_CreateTextureSwapChainGL", ovr_CreateTextureSwapChainGL(session, &d, &chain))) return 0;
      layer.header = {HEADSET_LAYER_EYE_FOV, 0};
      for (int e = 0; e < 2; ++e) {
        layer.chain[e] = chain;
        layer.viewport[e] = {e * (buffer_w / 2), 0, buffer_w / 2, buffer_h};
        layer.fov[e] = eye_desc[e].fov;
      }
      layer.sensor_sample_time = 0;
      if (Call("ovr_GetTextureSwapChainLength", ovr_GetTextureSwapChainLength(session, chain, &length))) return 0;
      textures.assign(static_cast<std::size_t>(length), 0);
      for (int i = 0; i < length; ++i) {
        unsigned t = 0;
        (void)ovr_GetTextureSwapChainBufferGL(session, chain, i, &t);
        textures[static_cast<std::size_t>(i)] = t;
      }
      glGenFramebuffers(1, &fbo);
      glGenRenderbuffers(1, &depth);
      glBindRenderbuffer(GL_RENDERBUFFER, depth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, buffer_w, buffer_h);
      glBindRenderbuffer(GL_RENDERBUFFER, 0);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
      glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    }
    int index = -1;
    if (Call("ovr_GetTextureSwapChainCurrentIndex", ovr_GetTextureSwapChainCurrentIndex(session, chain, &index)))
      return 0;
    unsigned texture = 0;
    if (Call("ovr_GetTextureSwapChainBufferGL", ovr_GetTextureSwapChainBufferGL(session, chain, index, &texture)))
      return 0;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      failed_in = "frame buffer";
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      return 0;
    }
    return texture;
  }

  // Notes a failed call (result not 0) the way the modes report it; answers
  // whether it failed.
  bool Call(const char* name, int result) {
    if (result == HEADSET_SUCCESS) return false;
    failed_in = name;
    ovr_GetLastErrorInfo(&error);
    return true;
  }

  Headset_Session* session = nullptr;
  Headset_Desc desc{};
  Headset_Eye_Desc eye_desc[2]{};
  Headset_Vector3 offsets[2]{};
  Headset_Size size[2]{};
  int buffer_w = 0, buffer_h = 0;
  std::string controller_note;
  Headset_Chain* chain = nullptr;
  int length = 0;
  std::vector<unsigned> textures;
  GLuint fbo = 0, depth = 0;
  Headset_Eye_Layer layer{};
  double display_time = 0;
  Headset_Tracking tracking{};
  int session_status = 0;
  std::string failed_in;
  Headset_Error_Info error{};
};

// Draws a band of `rows` rows across the top of the current viewport, as the
// modes draw an eye: the projection turned upside down (scale 1, -1, 1), so
// the picture's top row is the texture's first row.
inline void Draw_Top_Band(int viewport_h, int rows, float r, float g, float b) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScalef(1.0f, -1.0f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  const float edge = 1.0f - 2.0f * static_cast<float>(rows) / static_cast<float>(viewport_h);
  glColor3f(r, g, b);
  glBegin(GL_QUADS);
  glVertex2f(-1.0f, edge);
  glVertex2f(1.0f, edge);
  glVertex2f(1.0f, 1.0f);
  glVertex2f(-1.0f, 1.0f);
  glEnd();
}

}  // namespace headset_test
