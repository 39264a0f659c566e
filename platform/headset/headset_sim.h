// The simulated headset (libvorlan_headset_sim.so): the backend that
// $VORLAN_HEADSET=sim chooses, and its control, which tests link directly.
//
// The eyes are off screen: a swap chain is N GL textures made in the
// caller's current context, and the current index moves on at each commit.
// Poses, Touch input and the headset's state are scripted per frame (a
// frame is the number of submits so far) and held until changed, from this
// API or from a text script named by $VORLAN_HEADSET_SCRIPT (read at
// ovr_Initialize; see Headset_Sim_Script_Load for its lines). The clock moves
// one display period per submitted frame unless told otherwise, so tests
// are deterministic; submitted frames can be captured (both eye viewports
// read back with their poses and display time) and written as PNG files
// every Nth frame into $VORLAN_HEADSET_CAPTURE.
//
// The simulator is strict: a swap chain made without a current context, a
// chain used under another context than its own, a submit whose viewports
// leave the texture or whose chain was not committed since the last submit,
// and a call on a destroyed session are refused (HEADSET_ERROR_MISUSE, or
// the loader's HEADSET_ERROR_INVALID_SESSION) and recorded, so misuse fails
// a test instead of passing silently.
//
// Every function here may be called from any thread, before, during or
// after a session; the state is made at the library's first load and
// cleared only by Headset_Sim_Reset (the library, once loaded, stays: the
// loader's unload of its backend at ovr_Shutdown leaves it and its state).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headset/headset.h"

// What the headset says of itself.
struct Headset_Sim_Config {
  std::string manufacturer = "Vorlan";
  std::string product_name = "Simulated headset";
  short firmware_major = 1, firmware_minor = 0;
  Headset_Size resolution = {2160, 1200};
  Headset_Fov default_fov[2] = {{1.33f, 1.33f, 1.19f, 1.0f}, {1.33f, 1.33f, 1.0f, 1.19f}};
  Headset_Vector3 eye_offset[2] = {{-0.032f, 0.0f, 0.0f}, {0.032f, 0.0f, 0.0f}};
  // Recommended texture size of each eye for its default field of view at 1.0.
  Headset_Size recommended[2] = {{1344, 1600}, {1344, 1600}};
  double display_rate = 90.0;  // frames a second
  int chain_length = 3;
  bool perf_hud_entry = true;  // false: a runtime without "PerfHudMode"
  // The chain hands out a texture name without an image, so the frame
  // buffer it is attached to is incomplete (as a runtime whose texture
  // went away would leave it).
  bool chain_without_image = false;
};

// The state of the scene in one frame.
struct Headset_Sim_State {
  Headset_Pose head = {{0, 0, 0, 1}, {0, 0, 0}};
  Headset_Pose hand[2] = {{{0, 0, 0, 1}, {-0.2f, -0.3f, -0.4f}}, {{0, 0, 0, 1}, {0.2f, -0.3f, -0.4f}}};
  unsigned hand_status[2] = {HEADSET_TRACKED_ORIENTATION | HEADSET_TRACKED_POSITION,
                             HEADSET_TRACKED_ORIENTATION | HEADSET_TRACKED_POSITION};
  Headset_Input input = {0, {0, 0}, {0, 0}, {{0, 0}, {0, 0}}, HEADSET_CONTROLLER_TOUCH};
  bool mounted = true;
  bool visible = true;
  // The runtime ended the session (as when its user quits from the
  // runtime's own menu): the status says should_quit and every submit is
  // refused (HEADSET_ERROR_NOT_RUNNING).
  bool quit = false;
  // The headset is gone (unplugged): the status says display_lost and every
  // submit is refused (HEADSET_ERROR_NO_HEADSET).
  bool lost = false;
};

enum class Headset_Sim_Clock {
  Frames,  // one display period per submitted frame (the default)
  Real,    // the machine's monotonic clock
  Manual,  // the time set last (Headset_Sim_Set_Time)
};

// Operations that can be made to fail.
enum class Headset_Op {
  Initialize, Create, Get_Hmd_Desc, Get_Render_Desc, Get_Fov_Texture_Size, Get_Input_State, Get_Int,
  Set_Int, Create_Chain, Chain_Length, Chain_Current_Index, Chain_Buffer, Commit, Predicted_Display_Time,
  Tracking_State, Vibration, Submit, Session_Status, Perf_Stats, Count
};

// The ovr_ name of an operation ("ovr_SubmitFrame").
const char* Headset_Op_Name(Headset_Op op);

struct Headset_Sim_Capture_Frame {
  long long frame = 0;     // 0 for the first submitted frame
  double display_time = 0; // the predicted display time of that frame
  Headset_Pose render_pose[2] = {};
  Headset_Rect viewport[2] = {};
  // Per eye the viewport's pixels, RGBA bytes, top row first (the texture's
  // first row is the top of the picture, as the modes render it).
  std::vector<std::uint8_t> eye[2];
};

struct Headset_Sim_Vibration {
  double time = 0;       // the headset clock at the call
  unsigned hand = 0;     // 1 left, 2 right
  float frequency = 0, amplitude = 0;
};

struct Headset_Sim_Set_Int_Call {
  std::string name;
  int value = 0;
  int result = 0;
};

// Back to a fresh library: default configuration and state, no script,
// no failures, empty logs and captures, frame clock, no pacing, measured
// GPU time.
void Headset_Sim_Reset();

void Headset_Sim_Configure(const Headset_Sim_Config& config);
Headset_Sim_Config Headset_Sim_Configuration();

// The state from now on (until a scheduled change or the next call).
void Headset_Sim_Set_State(const Headset_Sim_State& state);
// The state from frame `frame` on (a frame is the count of submits so far).
void Headset_Sim_Schedule(long long frame, const Headset_Sim_State& state);
// The state of the frame now being made.
Headset_Sim_State Headset_Sim_Current_State();

// Reads script lines; false with the line and the reason in *why, and
// nothing changed. Lines (blank lines and text after '#' are ignored):
//   frame N                      the lines below apply from frame N on
//   head X Y Z QX QY QZ QW       head pose
//   hand left|right X Y Z QX QY QZ QW [FLAGS]   hand pose, status flags (3)
//   buttons WORD                 buttons word (0x.. hexadecimal or decimal)
//   index left|right V           index trigger, 0 to 1
//   grip left|right V            hand trigger, 0 to 1
//   stick left|right X Y         thumbstick, -1 to 1
//   connected BITS               connected controllers (0 to 3)
//   mounted 0|1, visible 0|1, quit 0|1, lost 0|1
//   clock frames|real            pace on|off      rate HZ
//   gpu_time measured|SECONDS    capture every N
// Lines before the first "frame" apply from frame 0.
bool Headset_Sim_Script_Load(const std::string& text, std::string* why);

void Headset_Sim_Set_Clock(Headset_Sim_Clock clock);
void Headset_Sim_Set_Time(double seconds);  // also switches to the manual clock
// Pacing: a submit waits for the next display period of the real clock.
void Headset_Sim_Set_Pacing(bool on);
// The application GPU time ovr_GetPerfStats answers: `seconds` from now on,
// or a negative value for the time measured with GL timer queries.
void Headset_Sim_Set_Gpu_Time(double seconds);

// The next `times` calls of `op` (-1: every call) from its `from_call`-th
// call on (counted from 1 since the reset) fail with `code` and `text`.
// Submits failing for every call stand for a headset unplugged: once the
// first of them failed, the status says display_lost.
void Headset_Sim_Fail(Headset_Op op, int code, const char* text, int from_call = 1, int times = 1);
// Calls of `op` that reached the simulator since the reset.
int Headset_Sim_Calls(Headset_Op op);

// Captures: off by default; `keep` frames at most are kept (the oldest go).
void Headset_Sim_Capture(bool on, int keep = 64);
std::vector<Headset_Sim_Capture_Frame> Headset_Sim_Captured();
// PNG files of every `every`-th submitted frame into `folder` ("" stops);
// $VORLAN_HEADSET_CAPTURE sets the folder at ovr_Initialize.
void Headset_Sim_Capture_Files(const std::string& folder, int every);

std::vector<Headset_Sim_Vibration> Headset_Sim_Vibrations();
std::vector<Headset_Sim_Set_Int_Call> Headset_Sim_Set_Int_Calls();

// Misuse refused since the reset, one text each.
std::vector<std::string> Headset_Sim_Misuse();
// Distinct OpenGL contexts that were current around the simulator's OpenGL
// calls since the reset (1 for a mode that keeps to its window's context).
int Headset_Sim_Contexts_Seen();
// Submits since the current session was created.
long long Headset_Sim_Frames();
// 1 while a session is open.
int Headset_Sim_Session_Open();
