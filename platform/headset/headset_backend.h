// The seam between the headset layer's loader (libvorlan_headset.so) and a
// backend library it loads by name (libvorlan_headset_sim.so,
// libvorlan_headset_openxr.so).
//
// A backend exports one C function, Headset_Backend_Open, which answers its
// runtime object when the interface version matches. The loader validates
// every handle and argument the public face can check (sessions and chains
// are the loader's tokens, records are checked for NULL), holds its one lock
// around every call into the backend (a backend lets it go only while it
// waits for the runtime's next frame, Host::Unlocked), and keeps the last
// error per thread:
// a backend reports a failure with Host::Fail on the calling thread and
// answers the same code. Backend objects never leave the loader.
#pragma once

#include <functional>

#include "platform/headset/headset.h"

namespace headset {

constexpr int Backend_Interface_Version = 2;

// What the loader offers a backend.
class Host {
 public:
  // [calling thread] Sets the calling thread's last error; answers `code`.
  virtual int Fail(int code, const char* text) = 0;
  // [Session::Display_Time and Session::Submit only] Runs `wait` with the
  // loader's lock let go and takes it again: a runtime that paces frames
  // blocks for up to a display period, and the other threads' calls go on
  // meanwhile. `wait` touches no state of the backend's that another call
  // may change (its own locals and the runtime's handles); the session and
  // its chains stay alive until it is over. Any backend call may come from
  // another thread during it.
  virtual void Unlocked(const std::function<void()>& wait) = 0;

 protected:
  ~Host() = default;
};

class Chain {
 public:
  virtual ~Chain() = default;
};

// The eye layer with the loader's chain tokens resolved.
struct Eye_Layer {
  Chain* chain[2] = {nullptr, nullptr};
  Headset_Rect viewport[2] = {};
  Headset_Fov fov[2] = {};
  Headset_Pose render_pose[2] = {};
  double sensor_sample_time = 0;
};

// One session. Every method runs under the loader's lock; the records given
// are never NULL and eyes and controller types are checked. Chains given
// were made by this session and are still alive.
class Session {
 public:
  virtual ~Session() = default;
  virtual int Hmd_Desc(Headset_Desc* out) = 0;
  virtual int Render_Desc(int eye, const Headset_Fov& fov, Headset_Eye_Desc* out) = 0;
  virtual int Fov_Texture_Size(int eye, const Headset_Fov& fov, float density, Headset_Size* out) = 0;
  virtual int Input_State(unsigned controller_type, Headset_Input* out) = 0;
  // HEADSET_ERROR_NO_ENTRY when the property is missing.
  virtual int Get_Int(const char* name, int* value) = 0;
  virtual int Set_Int(const char* name, int value) = 0;
  virtual int Chain_Create(const Headset_Chain_Desc& desc, Chain** out) = 0;
  virtual int Chain_Length(Chain* chain, int* out) = 0;
  virtual int Chain_Index(Chain* chain, int* out) = 0;
  virtual int Chain_Buffer(Chain* chain, int index, unsigned* texture) = 0;
  virtual int Chain_Commit(Chain* chain) = 0;
  // Ends the chain (deletes its textures when their context is current).
  virtual void Chain_Destroy(Chain* chain) = 0;
  virtual int Display_Time(long long frame_index, double* out) = 0;
  virtual int Tracking(double abs_time, int latency_marker, Headset_Tracking* out) = 0;
  virtual int Vibrate(unsigned controller_type, float frequency, float amplitude) = 0;
  // `layer` NULL: a frame without a layer.
  virtual int Submit(long long frame_index, const Eye_Layer* layer) = 0;
  virtual int Read_Status(Headset_Session_Status* out) = 0;
  virtual int Perf_Stats(Headset_Perf_Stats* out) = 0;
};

// The backend's runtime: started by ovr_Initialize, ended by ovr_Shutdown
// (after its sessions were destroyed). A failed Initialize leaves nothing to
// end.
class Runtime {
 public:
  virtual int Initialize(Host* host) = 0;
  virtual void Shutdown() = 0;
  virtual int Create(Session** out) = 0;
  // Seconds on the runtime's clock.
  virtual double Time() = 0;

 protected:
  ~Runtime() = default;
};

// Name of the one entry point of a backend library, and its type.
constexpr char Backend_Entry[] = "Headset_Backend_Open";
using Backend_Open_Fn = Runtime* (*)(int interface_version);

}  // namespace headset
