// The simulated headset's one state, shared by its backend classes and its
// control API. Every access holds World::lock (taken inside the loader's
// lock when the call comes through the ovr_ operations, never the reverse).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/headset/headset_backend.h"
#include "platform/headset/headset_kit.h"
#include "platform/headset/headset_sim.h"

namespace headset::sim {

struct Scheduled {
  long long frame = 0;
  Headset_Sim_State state;
};

struct Failure {
  Headset_Op op = Headset_Op::Count;
  int code = 0;
  std::string text;
  int from = 1;
  int times = 1;
};

// What a script sets besides the scene.
struct Script {
  std::vector<Scheduled> steps;  // by frame, increasing
  bool has_clock = false, has_pace = false, has_rate = false, has_gpu = false, has_every = false;
  Headset_Sim_Clock clock = Headset_Sim_Clock::Frames;
  bool pace = false;
  double rate = 90.0;
  double gpu_time = -1.0;
  int every = 90;
};

struct World {
  std::mutex lock;
  Headset_Sim_Config config;
  Headset_Sim_State initial;            // the state a session starts from
  Headset_Sim_State current;            // the state of the frame being made
  std::vector<Scheduled> schedule;      // changes by frame, increasing
  std::size_t cursor = 0;               // next schedule entry not applied
  Headset_Sim_Clock clock = Headset_Sim_Clock::Frames;
  double manual_time = 0;
  bool pacing = false;
  double gpu_time = -1.0;               // negative: measured
  std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point next_show = origin;  // pacing
  std::vector<Failure> failures;
  int calls[static_cast<int>(Headset_Op::Count)] = {};
  bool capture_on = false;
  int capture_keep = 64;
  std::deque<Headset_Sim_Capture_Frame> captured;
  std::string capture_folder;
  int capture_every = 90;
  std::vector<std::uint8_t> readback;   // reused for every read-back
  std::vector<Headset_Sim_Vibration> vibrations;
  std::vector<Headset_Sim_Set_Int_Call> set_ints;
  std::vector<std::string> misuse;
  std::set<const void*> contexts;
  bool session_open = false;
  long long frames = 0;
  Host* host = nullptr;

  // Back to the defaults (the lock held).
  void Reset();
  // Takes a parsed script's schedule and settings.
  void Take(const Script& script);
  // Applies the schedule entries due at the current frame.
  void Apply_Due();
  double Period() const { return 1.0 / (config.display_rate > 0 ? config.display_rate : 90.0); }
  double Now() const;
  double Predicted() const;
  // 0, or the code of a failure planned for this call of `op` (reported).
  int Injected(Headset_Op op);
  // A failure of every call of `op` has begun.
  bool Failing_For_Good(Headset_Op op) const;
  // Records misuse and reports it; answers HEADSET_ERROR_MISUSE.
  int Misuse(const std::string& text);
  int Fail(int code, const std::string& text);
  // Notes the context current now (NULL: none) among those seen.
  void Seen(const void* context);
};

World& The_World();

// Parses script text (Headset_Sim_Script_Load's lines). false with *why.
bool Parse_Script(const std::string& text, const Headset_Sim_State& start, Script* out, std::string* why);

// Reads the committed texture of `chain` into the world's buffer and files
// the capture and the PNG file this frame asks for (the lock held).
void Capture_Frame(World& w, const Texture_Chain& chain, unsigned texture, const Eye_Layer& layer,
                   long long frame, double display_time);

}  // namespace headset::sim
