// Pieces both headset backends share: the layer's own texture chain, the
// application GPU timer, the integer properties, the recommended eye size
// for another field of view, and a guard that puts back the OpenGL state a
// backend touches.
//
// Everything here runs under the loader's lock, on the thread whose OpenGL
// context made the chain, with that context current (the callers check).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/headset/headset.h"

struct Gl_Context;

namespace headset {

// N textures of one size in one context; the current index moves on at
// each commit. The textures are sRGB RGBA, one level, linear filtering.
class Texture_Chain {
 public:
  // Makes `length` textures in the current context. HEADSET_SUCCESS, or a
  // code with *why (no current context, GL failure).
  int Make(const Headset_Chain_Desc& desc, int length, std::string* why);
  // Deletes the textures when their context is current on this thread;
  // false (they go with the context) otherwise.
  bool Release();

  int Length() const { return static_cast<int>(textures_.size()); }
  int Index() const { return index_; }
  unsigned Texture(int i) const { return textures_[static_cast<std::size_t>(i)]; }
  unsigned Current() const { return textures_[static_cast<std::size_t>(index_)]; }
  void Advance() { index_ = (index_ + 1) % Length(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  Gl_Context* Context() const { return context_; }
  // True when the chain's context is the one current on this thread.
  bool Context_Current() const;

 private:
  std::vector<unsigned> textures_;
  int index_ = 0;
  int width_ = 0, height_ = 0;
  Gl_Context* context_ = nullptr;
};

// The application's GPU time of a frame, measured with GL_TIME_ELAPSED from
// the end of one submit (or the chain's creation) to the next commit. Results
// are collected without waiting, a frame or two late. The first answer in a
// context and any answer above one second are dropped (0): a fresh context
// on Mesa answered hundreds of thousands of seconds once, which smoothing
// would carry for hundreds of frames.
class Gpu_Timer {
 public:
  // [chain's context current] Makes the queries and starts the first interval.
  void Start();
  // Ends the running interval (commit).
  void Stop();
  // Starts the next interval (after a submit); collects finished answers.
  void Restart();
  // Seconds of the latest answer, 0 when none is usable.
  double Latest() const { return latest_; }
  // [context current] Ends a running query and deletes the queries.
  void Release();

 private:
  void Collect();
  static constexpr int Slots = 3;
  unsigned queries_[Slots] = {0, 0, 0};
  bool pending_[Slots] = {false, false, false};
  int running_ = -1;  // slot of the running query
  int next_ = 0;      // next slot to start
  int oldest_ = 0;    // oldest pending slot
  bool supported_ = false;
  bool answered_ = false;
  double latest_ = 0;
};

// Integer properties of a session. "PerfHudMode" (the performance overlay
// level, 0 by default) is the one entry; it can be taken away (a runtime
// without it).
class Properties {
 public:
  Properties();
  int Get(const char* name, int* value) const;  // HEADSET_ERROR_NO_ENTRY when missing
  int Set(const char* name, int value);
  void Remove(const char* name) { values_.erase(name); }

 private:
  std::map<std::string, int> values_;
};

// The recommended size for `fov` at `density`, from the size recommended for
// `default_fov` at 1.0, in proportion to the tangent spans.
Headset_Size Scaled_Size(Headset_Size recommended, const Headset_Fov& default_fov, const Headset_Fov& fov,
                         float density);

// Keeps the OpenGL state a backend changes (2D texture binding, read and draw
// frame buffers, pixel-pack state and buffer, sRGB writes, scissor test) and
// puts it back when it goes away.
class Gl_State_Keep {
 public:
  Gl_State_Keep();
  ~Gl_State_Keep();
  Gl_State_Keep(const Gl_State_Keep&) = delete;
  Gl_State_Keep& operator=(const Gl_State_Keep&) = delete;

 private:
  int texture_ = 0, read_fb_ = 0, draw_fb_ = 0, pack_buffer_ = 0;
  int pack_alignment_ = 4, pack_row_length_ = 0, pack_skip_rows_ = 0, pack_skip_pixels_ = 0;
  bool srgb_ = false, scissor_ = false;
};

// Copies text into a fixed record field, cut to fit and ended.
void Copy_Text(char* out, std::size_t size, const std::string& text);

// Makes sure GLEW's entry points are loaded for the current context.
bool Gl_Entry_Points();

}  // namespace headset
