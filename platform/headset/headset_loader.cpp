// The ovr_ operations: the backend chosen by $VORLAN_HEADSET at
// ovr_Initialize, loaded from this library's own folder, and every call
// forwarded to it under one lock (a worker's vibration and the GUI thread's
// frame never meet inside a backend). The one exception is the runtime's
// pacing of the next frame, which a backend waits for with the lock let go
// (Host::Unlocked): nothing is destroyed until that wait is over.
//
// Sessions and chains are handed out as tokens that are never reused, so a
// call with a destroyed handle is refused from the loader's tables and never
// reaches freed memory.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/headset/headset.h"
#include "platform/headset/headset_backend.h"
#include "platform/headset/headset_error.h"
#include "platform/os/os_library.h"

namespace {

// Chooses and loads a backend, then serves the ovr_ calls through it. A typical call takes the
// lock, turns the caller's tokens into backend objects through the loader's tables, checks the
// arguments and forwards to the session; a refusal records the calling thread's error.
// ovr_Initialize must succeed before sessions can be made, and chains are made within a session.
// Teardown runs the other way, chains before their session and sessions before the runtime, and it
// first waits for calls that have let the lock go while still using those objects.
constexpr char Not_Found[] = "headset runtime not found";

// The owner is kept as a token rather than a pointer: it is looked up again at destruction and
// compared with the session handle the caller passes.
struct Chain_Entry {
  headset::Chain* chain = nullptr;
  std::uintptr_t session = 0;
};

// Lets a held mutex go for its scope and takes it again.
class Let_Go {
 public:
  // The calling thread must hold the mutex already. It is held again when the scope ends, which
  // the lock_guard in the outer ovr_ call relies on when it unlocks.
  explicit Let_Go(std::mutex& m) : m_(m) { m_.unlock(); }
  ~Let_Go() { m_.lock(); }
  Let_Go(const Let_Go&) = delete;
  Let_Go& operator=(const Let_Go&) = delete;

 private:
  std::mutex& m_;
};

class Loader final : public headset::Host {
 public:
  int Fail(int code, const char* text) override { return headset::Set_Error(code, text); }

  // The lock is held by the calling thread, inside Display_Time or Submit.
  void Unlocked(const std::function<void()>& wait) override {
    // The count changes only with the lock held: it goes up before the lock is let go and down
    // after it is taken again. A plain int is therefore enough, and Wait_Idle can't see 0 while a
    // wait is going on.
    ++waiting;
    {
      Let_Go go(lock);
      wait();
    }
    --waiting;
    // Several threads may be waiting to destroy something, so all are woken; each checks the count
    // again under the lock.
    idle.notify_all();
  }

  // Waits (the lock held, let go while waiting) until no call waits for a
  // frame with the lock let go: its session and chains are in use. Called
  // before anything is looked up for destruction.
  void Wait_Idle() {
    // Waits on the mutex itself, which is why the condition variable is the _any kind: the callers
    // hold it through a lock_guard, not a unique_lock. Once this returns the lock is held, so no
    // new frame wait can begin before the caller has finished. Anything looked up earlier could be
    // gone by then, as other threads run during the wait.
    idle.wait(lock, [this] { return waiting == 0; });
  }

  std::mutex lock;
  std::condition_variable_any idle;
  int waiting = 0;  // calls inside Unlocked
  Os_Library* library = nullptr;
  headset::Runtime* runtime = nullptr;
  // Owns the backend's sessions: End_Session deletes each one as it takes its entry out.
  std::map<std::uintptr_t, headset::Session*> sessions;
  std::map<std::uintptr_t, Chain_Entry> chains;
  // Unload does not reset this, so a handle kept from before ovr_Shutdown stays unknown after a
  // new ovr_Initialize.
  std::uintptr_t next = 1;

  // Tokens: a counter with a kind in the low bits, so a chain passed as a
  // session (or the reverse) is never found.
  std::uintptr_t Token(unsigned kind) { return (next++ << 4) | kind; }

  // The backend ends a chain through the session that made it, so that session must still be in
  // the table; otherwise only the entry is removed. The iterator is invalid afterwards.
  void End_Chain(std::map<std::uintptr_t, Chain_Entry>::iterator it) {
    auto found = sessions.find(it->second.session);
    if (found != sessions.end()) found->second->Chain_Destroy(it->second.chain);
    chains.erase(it);
  }

  // Chains go first because End_Chain needs their session in the table. With the session erased
  // first, Chain_Destroy would be skipped for each of them.
  void End_Session(std::uintptr_t token) {
    for (auto it = chains.begin(); it != chains.end();) {
      // The loop steps on before End_Chain erases the entry, since erasing from a map invalidates
      // only the iterator to that element.
      auto here = it++;
      if (here->second.session == token) End_Chain(here);
    }
    auto it = sessions.find(token);
    if (it == sessions.end()) return;
    delete it->second;
    sessions.erase(it);
  }

  // The order matters: session destructors and Shutdown are code inside the backend library, so it
  // is closed last. End_Session erases the entry it is given, which is what ends the loop.
  void Unload() {
    while (!sessions.empty()) End_Session(sessions.begin()->first);
    if (runtime != nullptr) runtime->Shutdown();
    runtime = nullptr;
    (void)Os_Library_Close(library);
    library = nullptr;
  }
};

Loader& The_Loader() {
  static Loader* loader = new Loader;  // never destroyed: calls may come during exit
  return *loader;
}

constexpr unsigned Session_Kind = 1, Chain_Kind = 2;

// The handle is only ever a number in pointer form: it is compared with the tables' keys and never
// dereferenced, so a stale or made-up value can be looked up like any other.
std::uintptr_t Token_Of(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// The live session of a handle, or NULL with the error set. The lock is held.
headset::Session* Find_Session(Loader& l, Headset_Session* session) {
  // Checked before the table, so that a call before ovr_Initialize reports the missing start
  // rather than an unknown session. Callers that return a code pass on Last_Code, which is the one
  // just set on this thread.
  if (l.runtime == nullptr) {
    headset::Set_Error(HEADSET_ERROR_NOT_INITIALIZED, "the headset runtime is not started (ovr_Initialize)");
    return nullptr;
  }
  auto it = l.sessions.find(Token_Of(session));
  if (it == l.sessions.end()) {
    headset::Set_Error(HEADSET_ERROR_INVALID_SESSION,
                       session == nullptr ? "no session given" : "the session is unknown or was destroyed");
    return nullptr;
  }
  return it->second;
}

// The live chain of a handle in that session, or NULL with the error set.
headset::Chain* Find_Chain(Loader& l, Headset_Session* session, Headset_Chain* chain) {
  auto it = l.chains.find(Token_Of(chain));
  // A live chain is still refused when it is used with another live session, because a backend may
  // count on being given only chains that the same session made.
  if (it == l.chains.end() || it->second.session != Token_Of(session)) {
    headset::Set_Error(HEADSET_ERROR_INVALID_SESSION,
                       chain == nullptr ? "no swap chain given"
                                        : "the swap chain is unknown, destroyed or of another session");
    return nullptr;
  }
  return it->second.chain;
}

// Answers 1 for a bad eye, with the error set, so it can follow the session check in an ||
// expression. A missing session then stops the evaluation and keeps its own error.
int Bad_Eye(int eye) {
  if (eye == HEADSET_EYE_LEFT || eye == HEADSET_EYE_RIGHT) return 0;
  headset::Set_Error(HEADSET_ERROR_INVALID_PARAMETER, "the eye must be 0 or 1");
  return 1;
}

// Single tangents may be 0 but neither span may be: left 0 with right 1 passes, left 0 with right
// 0 does not. Sets no error itself; the callers word their own.
bool Fov_Ok(const Headset_Fov& f) {
  for (float t : {f.up, f.down, f.left, f.right})
    if (!std::isfinite(t) || t < 0.0f) return false;
  return f.up + f.down > 0.0f && f.left + f.right > 0.0f;
}

int Null_Out() { return headset::Set_Error(HEADSET_ERROR_INVALID_PARAMETER, "no place for the answer given"); }

// The backend library for $VORLAN_HEADSET, or "" with *why set. Only the
// fixed names are taken: the variable never makes the loader open a path.
std::string Backend_Library(std::string* why) {
  const char* env = std::getenv("VORLAN_HEADSET");
  // An unset variable and an empty one both mean openxr.
  const std::string name = (env == nullptr || env[0] == '\0') ? "openxr" : env;
  if (name == "none") {
    *why = Not_Found;
    return "";
  }
  if (name != "sim" && name != "openxr") {
    *why = std::string(Not_Found) + ": VORLAN_HEADSET must be sim, openxr or none, not \"" + name + "\"";
    return "";
  }
  // The address of a function in this library identifies the library whose folder is wanted. The
  // file name is joined on directly, so the folder must come with its ending separator.
  return Os_Library_Folder_Of(reinterpret_cast<const void*>(&ovr_Initialize)) + "libvorlan_headset_" + name +
         ".so";
}

}  // namespace

extern "C" {

// Nothing is stored in the loader until the library is open, the version has matched and the
// runtime has started. Each failure after the opening closes the library again, so a failed call
// leaves the loader as it was and can be repeated.
int ovr_Initialize(const void* params) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  if (params != nullptr) return headset::Set_Error(HEADSET_ERROR_INVALID_PARAMETER, "no start parameters are taken");
  // Starts are not counted: after two successful calls, a single ovr_Shutdown still ends the
  // runtime.
  if (l.runtime != nullptr) return HEADSET_SUCCESS;
  std::string why;
  const std::string path = Backend_Library(&why);
  if (path.empty()) return headset::Set_Error(HEADSET_ERROR_RUNTIME_NOT_FOUND, why.c_str());
  Os_Library* library = Os_Library_Open(path.c_str());
  if (library == nullptr)
    return headset::Set_Error(HEADSET_ERROR_RUNTIME_NOT_FOUND,
                              (std::string(Not_Found) + ": " + Os_Library_Error()).c_str());
  auto open = reinterpret_cast<headset::Backend_Open_Fn>(Os_Library_Symbol_Own(library, headset::Backend_Entry));
  headset::Runtime* runtime = open != nullptr ? open(headset::Backend_Interface_Version) : nullptr;
  // Two cases meet here, a library without the entry function and one that answered NULL to this
  // interface version; the text tells them apart.
  if (runtime == nullptr) {
    const std::string text = std::string(Not_Found) + ": " + path +
                             (open == nullptr ? " has no backend entry" : " is of another interface version");
    (void)Os_Library_Close(library);
    return headset::Set_Error(HEADSET_ERROR_RUNTIME_NOT_FOUND, text.c_str());
  }
  // The loader hands itself over as the Host, through which the backend reports its errors. A
  // failure code is returned unchanged, and Shutdown is not called because a failed Initialize
  // leaves nothing to end.
  const int result = runtime->Initialize(&l);
  if (result != HEADSET_SUCCESS) {
    (void)Os_Library_Close(library);
    return result;
  }
  l.library = library;
  l.runtime = runtime;
  return HEADSET_SUCCESS;
}

void ovr_Shutdown(void) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  // A thread inside Unlocked will return into backend code, so the library has to stay loaded
  // until that thread is through.
  l.Wait_Idle();
  l.Unload();
}

int ovr_Create(Headset_Session** session, Headset_Adapter_Id* adapter) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  if (session == nullptr) return Null_Out();
  *session = nullptr;
  if (l.runtime == nullptr)
    return headset::Set_Error(HEADSET_ERROR_NOT_INITIALIZED, "the headset runtime is not started (ovr_Initialize)");
  headset::Session* made = nullptr;
  const int result = l.runtime->Create(&made);
  if (result != HEADSET_SUCCESS) return result;
  // The token is made only after the backend has succeeded; on failure the caller's handle stays
  // NULL and no entry is left behind.
  const std::uintptr_t token = l.Token(Session_Kind);
  l.sessions[token] = made;
  *session = reinterpret_cast<Headset_Session*>(token);
  // No adapter is identified: the record is filled with zeros, and only when the session was made.
  if (adapter != nullptr) std::memset(adapter, 0, sizeof *adapter);
  return HEADSET_SUCCESS;
}

void ovr_Destroy(Headset_Session* session) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  // Comes before the lookup because the lock is free during the wait, and another thread may
  // destroy this very session meanwhile. The lookup then refuses the handle.
  l.Wait_Idle();
  if (Find_Session(l, session) == nullptr) return;
  l.End_Session(Token_Of(session));
}

Headset_Desc ovr_GetHmdDesc(Headset_Session* session) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  Headset_Desc d{};
  headset::Session* s = Find_Session(l, session);
  // The backend may have filled part of the record before failing, so it is cleared again and the
  // caller gets either a whole answer or zeros.
  if (s != nullptr && s->Hmd_Desc(&d) != HEADSET_SUCCESS) d = Headset_Desc{};
  return d;
}

Headset_Eye_Desc ovr_GetRenderDesc(Headset_Session* session, int eye, Headset_Fov fov) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  Headset_Eye_Desc d{};
  headset::Session* s = Find_Session(l, session);
  if (s == nullptr || Bad_Eye(eye)) return d;
  if (!Fov_Ok(fov)) {
    headset::Set_Error(HEADSET_ERROR_INVALID_PARAMETER, "the field of view needs finite tangents, not all 0");
    return d;
  }
  if (s->Render_Desc(eye, fov, &d) != HEADSET_SUCCESS) d = Headset_Eye_Desc{};
  return d;
}

Headset_Size ovr_GetFovTextureSize(Headset_Session* session, int eye, Headset_Fov fov,
                                   float pixels_per_display_pixel) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  Headset_Size size{};
  headset::Session* s = Find_Session(l, session);
  if (s == nullptr || Bad_Eye(eye)) return size;
  // The finite test is needed beside the range: NaN fails both comparisons and would pass as a
  // density.
  if (!Fov_Ok(fov) || !std::isfinite(pixels_per_display_pixel) || pixels_per_display_pixel <= 0.0f ||
      pixels_per_display_pixel > 4.0f) {
    headset::Set_Error(HEADSET_ERROR_INVALID_PARAMETER,
                       "the field of view or the pixel density (above 0, at most 4) is refused");
    return size;
  }
  if (s->Fov_Texture_Size(eye, fov, pixels_per_display_pixel, &size) != HEADSET_SUCCESS) size = Headset_Size{};
  return size;
}

int ovr_GetInputState(Headset_Session* session, unsigned controller_type, Headset_Input* state) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  if (state == nullptr) return Null_Out();
  *state = Headset_Input{};
  headset::Session* s = Find_Session(l, session);
  if (s == nullptr) return headset::Last_Code();
  // Any bit outside the Touch mask refuses the call: 3 & ~3 is 0 and passes, while 4 & ~3 is 4 and
  // does not. Zero has no stray bits, so it needs its own test.
  if (controller_type == 0 || (controller_type & ~unsigned{HEADSET_CONTROLLER_TOUCH}) != 0)
    return headset::Set_Error(HEADSET_ERROR_INVALID_PARAMETER, "the controller type must be 1, 2 or 3 (Touch)");
  const int result = s->Input_State(controller_type, state);
  if (result != HEADSET_SUCCESS) *state = Headset_Input{};
  return result;
}

int ovr_GetInt(Headset_Session* session, const char* name, int default_value) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  headset::Session* s = Find_Session(l, session);
  if (s == nullptr) return default_value;
  if (name == nullptr) {
    headset::Set_Error(HEADSET_ERROR_INVALID_PARAMETER, "no property name given");
    return default_value;
  }
  int value = default_value;
  // A missing property and a property that holds the default look the same to the caller; only the
  // recorded error can differ.
  return s->Get_Int(name, &value) == HEADSET_SUCCESS ? value : default_value;
}

int ovr_SetInt(Headset_Session* session, const char* name, int value) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  headset::Session* s = Find_Session(l, session);
  if (s == nullptr) return headset::Last_Code();
  if (name == nullptr) return headset::Set_Error(HEADSET_ERROR_INVALID_PARAMETER, "no property name given");
  return s->Set_Int(name, value);
}

int ovr_CreateTextureSwapChainGL(Headset_Session* session, const Headset_Chain_Desc* desc, Headset_Chain** chain) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  if (chain == nullptr || desc == nullptr) return Null_Out();
  *chain = nullptr;
  headset::Session* s = Find_Session(l, session);
  if (s == nullptr) return headset::Last_Code();
  if (desc->type != HEADSET_TEXTURE_2D || desc->format != HEADSET_FORMAT_RGBA8_SRGB || desc->array_size != 1 ||
      desc->mip_levels != 1 || desc->sample_count != 1 || desc->is_static != 0 || desc->width < 1 ||
      desc->height < 1 || desc->width > 16384 || desc->height > 16384)
    return headset::Set_Error(HEADSET_ERROR_INVALID_PARAMETER,
                              "only 2D sRGB RGBA chains of one layer, one mip level and one sample, "
                              "not static, 1 to 16384 pixels a side, are made");
  headset::Chain* made = nullptr;
  const int result = s->Chain_Create(*desc, &made);
  if (result != HEADSET_SUCCESS) return result;
  const std::uintptr_t token = l.Token(Chain_Kind);
  // Keeps the owning session's token with the chain, which is what Find_Chain checks and
  // End_Session uses to find the chains to end.
  l.chains[token] = Chain_Entry{made, Token_Of(session)};
  *chain = reinterpret_cast<Headset_Chain*>(token);
  return HEADSET_SUCCESS;
}

int ovr_GetTextureSwapChainLength(Headset_Session* session, Headset_Chain* chain, int* length) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  if (length == nullptr) return Null_Out();
  headset::Session* s = Find_Session(l, session);
  if (s == nullptr) return headset::Last_Code();
  headset::Chain* c = Find_Chain(l, session, chain);
  return c == nullptr ? headset::Last_Code() : s->Chain_Length(c, length);
}

int ovr_GetTextureSwapChainCurrentIndex(Headset_Session* session, Headset_Chain* chain, int* index) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  if (index == nullptr) return Null_Out();
  headset::Session* s = Find_Session(l, session);
  if (s == nullptr) return headset::Last_Code();
  headset::Chain* c = Find_Chain(l, session, chain);
  return c == nullptr ? headset::Last_Code() : s->Chain_Index(c, index);
}

int ovr_GetTextureSwapChainBufferGL(Headset_Session* session, Headset_Chain* chain, int index, unsigned* texture) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  if (texture == nullptr) return Null_Out();
  *texture = 0;
  headset::Session* s = Find_Session(l, session);
  if (s == nullptr) return headset::Last_Code();
  headset::Chain* c = Find_Chain(l, session, chain);
  return c == nullptr ? headset::Last_Code() : s->Chain_Buffer(c, index, texture);
}

int ovr_CommitTextureSwapChain(Headset_Session* session, Headset_Chain* chain) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  headset::Session* s = Find_Session(l, session);
  if (s == nullptr) return headset::Last_Code();
  headset::Chain* c = Find_Chain(l, session, chain);
  return c == nullptr ? headset::Last_Code() : s->Chain_Commit(c);
}

void ovr_DestroyTextureSwapChain(Headset_Session* session, Headset_Chain* chain) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  l.Wait_Idle();
  if (Find_Session(l, session) == nullptr || Find_Chain(l, session, chain) == nullptr) return;
  // This lookup can't miss: Find_Chain has just found the same token and the lock has been held
  // since.
  l.End_Chain(l.chains.find(Token_Of(chain)));
}

double ovr_GetPredictedDisplayTime(Headset_Session* session, long long frame_index) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  headset::Session* s = Find_Session(l, session);
  double t = 0;
  // The backend may let the lock go in here, yet the session stays alive, because the destroying
  // calls wait for the count in Unlocked to reach 0.
  if (s != nullptr && s->Display_Time(frame_index, &t) != HEADSET_SUCCESS) t = 0;
  return t;
}

double ovr_GetTimeInSeconds(void) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  // Needs no session. Before the start it answers 0 and records no error.
  return l.runtime != nullptr ? l.runtime->Time() : 0.0;
}

Headset_Tracking ovr_GetTrackingState(Headset_Session* session, double abs_time, int latency_marker) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  Headset_Tracking t{};
  // The rotations start as identity, w = 1, because a quaternion of four zeros is no rotation;
  // callers can use the poses even after a refusal.
  t.head.orientation.w = 1.0f;
  for (int i = 0; i < 2; ++i) t.hand[i].orientation.w = t.grip[i].orientation.w = t.eye[i].orientation.w = 1.0f;
  headset::Session* s = Find_Session(l, session);
  if (s == nullptr) return t;
  if (!std::isfinite(abs_time)) {
    headset::Set_Error(HEADSET_ERROR_INVALID_PARAMETER, "the tracking time is not a number");
    return t;
  }
  // The backend writes to a copy, so whatever a failing call has filled in is dropped and the
  // identity poses are returned.
  Headset_Tracking got = t;
  if (s->Tracking(abs_time, latency_marker, &got) == HEADSET_SUCCESS) t = got;
  return t;
}

int ovr_SetControllerVibration(Headset_Session* session, unsigned controller_type, float frequency,
                               float amplitude) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  headset::Session* s = Find_Session(l, session);
  if (s == nullptr) return headset::Last_Code();
  // Both controllers at once, type 3, is refused here, unlike in ovr_GetInputState.
  if (controller_type != HEADSET_CONTROLLER_LEFT && controller_type != HEADSET_CONTROLLER_RIGHT)
    return headset::Set_Error(HEADSET_ERROR_INVALID_PARAMETER, "vibration is for one controller: type 1 or 2");
  // The modes scale a setting by the edit strength: out of range is clamped,
  // as a controller can do no more than full strength.
  if (!std::isfinite(amplitude) || amplitude < 0.0f) amplitude = 0.0f;
  // 1.5 becomes 1, while infinity has already become 0 with the values that are not finite. The
  // frequency gets no upper limit here.
  if (amplitude > 1.0f) amplitude = 1.0f;
  if (!std::isfinite(frequency) || frequency < 0.0f) frequency = 0.0f;
  return s->Vibrate(controller_type, frequency, amplitude);
}

int ovr_SubmitFrame(Headset_Session* session, long long frame_index, const void* view_scale,
                    const Headset_Layer_Header* const* layers, unsigned layer_count) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  headset::Session* s = Find_Session(l, session);
  if (s == nullptr) return headset::Last_Code();
  if (view_scale != nullptr)
    return headset::Set_Error(HEADSET_ERROR_INVALID_PARAMETER, "no view scale description is taken");
  if (layer_count > 1)
    return headset::Set_Error(HEADSET_ERROR_INVALID_PARAMETER, "one eye layer at most is shown");
  // With a count of 0 the layer list is not looked at, so it may be NULL.
  if (layer_count == 0) return s->Submit(frame_index, nullptr);
  if (layers == nullptr || layers[0] == nullptr)
    return headset::Set_Error(HEADSET_ERROR_INVALID_PARAMETER, "the layer list is missing");
  const Headset_Layer_Header* header = layers[0];
  // The type must be checked before the cast below, since it is what says that an eye layer's
  // fields follow the header.
  if (header->type != HEADSET_LAYER_EYE_FOV || header->flags != 0)
    return headset::Set_Error(HEADSET_ERROR_INVALID_PARAMETER, "only an eye field-of-view layer (type 1, flags 0)");
  const auto* eye = reinterpret_cast<const Headset_Eye_Layer*>(header);
  headset::Eye_Layer resolved;
  // Both eyes are resolved before anything reaches the backend, so a bad right eye refuses the
  // whole frame. The two eyes may name the same chain.
  for (int e = 0; e < 2; ++e) {
    resolved.chain[e] = Find_Chain(l, session, eye->chain[e]);
    if (resolved.chain[e] == nullptr) return headset::Last_Code();
    if (!Fov_Ok(eye->fov[e]))
      return headset::Set_Error(HEADSET_ERROR_INVALID_PARAMETER, "an eye's field of view is refused");
    resolved.viewport[e] = eye->viewport[e];
    resolved.fov[e] = eye->fov[e];
    resolved.render_pose[e] = eye->render_pose[e];
  }
  resolved.sensor_sample_time = eye->sensor_sample_time;
  return s->Submit(frame_index, &resolved);
}

int ovr_GetSessionStatus(Headset_Session* session, Headset_Session_Status* status) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  if (status == nullptr) return Null_Out();
  *status = Headset_Session_Status{};
  headset::Session* s = Find_Session(l, session);
  if (s == nullptr) return headset::Last_Code();
  const int result = s->Read_Status(status);
  // Cleared a second time because the backend may have written some fields before it failed.
  if (result != HEADSET_SUCCESS) *status = Headset_Session_Status{};
  return result;
}

int ovr_GetPerfStats(Headset_Session* session, Headset_Perf_Stats* stats) {
  Loader& l = The_Loader();
  std::lock_guard<std::mutex> hold(l.lock);
  if (stats == nullptr) return Null_Out();
  *stats = Headset_Perf_Stats{};
  headset::Session* s = Find_Session(l, session);
  // The record was zeroed before the session was looked up, so a refused handle leaves zeros and
  // not old figures.
  if (s == nullptr) return headset::Last_Code();
  return s->Perf_Stats(stats);
}

}  // extern "C"
