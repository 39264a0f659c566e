// The simulated headset's state and its control API.
#include <algorithm>
#include <thread>

#include "platform/gl/gl_context.h"
#include "platform/headset/headset_sim_internal.h"

namespace headset::sim {

// Built on first use, which the language makes thread-safe, and shared by the backend and the
// control API. Callers take World::lock themselves; the World's own methods expect it held and do
// not lock.
World& The_World() {
  static World* world = new World;  // never destroyed: a session may end during exit
  return *world;
}

// Leaves session_open, frames and host alone, so an open session keeps running and counting, now
// with the default state and an empty schedule.
void World::Reset() {
  config = Headset_Sim_Config{};
  initial = current = Headset_Sim_State{};
  schedule.clear();
  cursor = 0;
  clock = Headset_Sim_Clock::Frames;
  manual_time = 0;
  pacing = false;
  gpu_time = -1.0;
  origin = next_show = std::chrono::steady_clock::now();
  failures.clear();
  std::fill(std::begin(calls), std::end(calls), 0);
  capture_on = false;
  capture_keep = 64;
  captured.clear();
  capture_folder.clear();
  capture_every = 90;
  vibrations.clear();
  set_ints.clear();
  misuse.clear();
  contexts.clear();
}

// Relies on the schedule being sorted by frame. Several due entries are passed in one go and the
// last one holds: at frame 5, entries for 3, 5 and 8 leave the state of 5 current and the cursor
// at 2.
void World::Apply_Due() {
  if (!session_open) return;  // a session starts from the first entry again
  while (cursor < schedule.size() && schedule[cursor].frame <= frames) current = schedule[cursor++].state;
}

void World::Take(const Script& script) {
  schedule = script.steps;
  cursor = 0;
  // An open session is rebuilt from the initial state, and the Apply_Due at the end brings it up
  // to the present frame. Settings the script does not mention keep their values.
  if (session_open) current = initial;
  if (script.has_clock) clock = script.clock;
  if (script.has_pace) pacing = script.pace;
  if (script.has_rate) config.display_rate = script.rate;
  if (script.has_gpu) gpu_time = script.gpu_time;
  if (script.has_every) capture_every = script.every;
  Apply_Due();
}

double World::Now() const {
  switch (clock) {
    case Headset_Sim_Clock::Real:
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    case Headset_Sim_Clock::Manual:
      return manual_time;
    case Headset_Sim_Clock::Frames:
      break;
  }
  // Time follows the submitted frames and not the real clock, so runs are repeatable: 45 frames at
  // 90 Hz make 0.5 seconds.
  return static_cast<double>(frames) * Period();
}

double World::Predicted() const { return Now() + Period(); }

// Before a runtime has been initialized there is no host to report to, and the code is returned as
// it is.
int World::Fail(int code, const std::string& text) {
  return host != nullptr ? host->Fail(code, text.c_str()) : code;
}

// Calls count from 1. A failure with from 3 and times 2 hits calls 3 and 4 and lets call 5
// through; negative times never run out, and spent entries stay in the list but are skipped. The
// first match wins, so just one entry is used up per call.
int World::Injected(Headset_Op op) {
  const int n = ++calls[static_cast<int>(op)];
  for (Failure& f : failures) {
    if (f.op != op || n < f.from || f.times == 0) continue;
    if (f.times > 0) --f.times;
    return Fail(f.code, f.text);
  }
  return HEADSET_SUCCESS;
}

// Looks at the count without raising it, so asking for the status does not use up a planned
// failure.
bool World::Failing_For_Good(Headset_Op op) const {
  const int n = calls[static_cast<int>(op)];
  for (const Failure& f : failures)
    if (f.op == op && f.times < 0 && n >= f.from) return true;
  return false;
}

int World::Misuse(const std::string& text) {
  misuse.push_back(text);
  return Fail(HEADSET_ERROR_MISUSE, "misuse: " + text);
}

// A set of addresses, used for counting distinct contexts and not dereferenced.
void World::Seen(const void* context) {
  if (context != nullptr) contexts.insert(context);
}

}  // namespace headset::sim

using headset::sim::The_World;
using headset::sim::World;

namespace {

// Indexed by Headset_Op, so the names must follow the order of its enumerators. The assertion
// below catches a missing name but not two swapped ones.
constexpr const char* Op_Names[] = {
    "ovr_Initialize", "ovr_Create", "ovr_GetHmdDesc", "ovr_GetRenderDesc", "ovr_GetFovTextureSize",
    "ovr_GetInputState", "ovr_GetInt", "ovr_SetInt", "ovr_CreateTextureSwapChainGL",
    "ovr_GetTextureSwapChainLength", "ovr_GetTextureSwapChainCurrentIndex", "ovr_GetTextureSwapChainBufferGL",
    "ovr_CommitTextureSwapChain", "ovr_GetPredictedDisplayTime", "ovr_GetTrackingState",
    "ovr_SetControllerVibration", "ovr_SubmitFrame", "ovr_GetSessionStatus", "ovr_GetPerfStats"};
static_assert(sizeof Op_Names / sizeof Op_Names[0] == static_cast<std::size_t>(Headset_Op::Count));

}  // namespace

const char* Headset_Op_Name(Headset_Op op) {
  // The unsigned conversion turns a negative value into a huge one, so a single comparison rejects
  // both ends of the range.
  const auto i = static_cast<std::size_t>(op);
  return i < static_cast<std::size_t>(Headset_Op::Count) ? Op_Names[i] : "";
}

void Headset_Sim_Reset() {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  w.Reset();
}

void Headset_Sim_Configure(const Headset_Sim_Config& config) {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  w.config = config;
  // Keeps the chain length within 1 to 8: 0 becomes 1 and 12 becomes 8. The length is read when a
  // chain is made, so existing chains keep theirs.
  if (w.config.chain_length < 1) w.config.chain_length = 1;
  if (w.config.chain_length > 8) w.config.chain_length = 8;
}

Headset_Sim_Config Headset_Sim_Configuration() {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  return w.config;
}

void Headset_Sim_Set_State(const Headset_Sim_State& state) {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  // Planned changes still to come keep their frames.
  w.initial = w.current = state;
}

void Headset_Sim_Schedule(long long frame, const Headset_Sim_State& state) {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  // upper_bound places a new entry after those of the same frame, so the latest one scheduled
  // wins, and the order Apply_Due needs is kept.
  auto at = std::upper_bound(w.schedule.begin(), w.schedule.end(), frame,
                             [](long long f, const headset::sim::Scheduled& s) { return f < s.frame; });
  const std::size_t index = static_cast<std::size_t>(at - w.schedule.begin());
  w.schedule.insert(at, headset::sim::Scheduled{frame, state});
  // With entries for 2 and 6 both applied, the cursor is 2; adding one for frame 4 gives index 1.
  // The cursor moves to 3 so that the entry for 6 is not applied a second time.
  if (index < w.cursor) {
    // Its frame is made already: it holds from now on.
    ++w.cursor;
    if (w.session_open) w.current = state;
  }
  w.Apply_Due();
}

Headset_Sim_State Headset_Sim_Current_State() {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  w.Apply_Due();
  return w.current;
}

bool Headset_Sim_Script_Load(const std::string& text, std::string* why) {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  headset::sim::Script script;
  std::string reason;
  // Parsed into a local script first, so a refused text leaves the World as it was.
  if (!headset::sim::Parse_Script(text, w.initial, &script, &reason)) {
    if (why != nullptr) *why = reason;
    return false;
  }
  w.Take(script);
  return true;
}

void Headset_Sim_Set_Clock(Headset_Sim_Clock clock) {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  w.clock = clock;
}

void Headset_Sim_Set_Time(double seconds) {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  // Setting a time also selects the manual clock; no separate Headset_Sim_Set_Clock call is
  // needed.
  w.clock = Headset_Sim_Clock::Manual;
  w.manual_time = seconds;
}

void Headset_Sim_Set_Pacing(bool on) {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  w.pacing = on;
  // Starts the rhythm from now, as the old target may lie far in the past.
  w.next_show = std::chrono::steady_clock::now();
}

void Headset_Sim_Set_Gpu_Time(double seconds) {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  w.gpu_time = seconds;
}

void Headset_Sim_Fail(Headset_Op op, int code, const char* text, int from_call, int times) {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  // from_call is compared with the total count since the last reset, not with calls made from here
  // on: if 4 calls have been made, a from_call of 1 already hits the fifth.
  w.failures.push_back(headset::sim::Failure{op, code, text != nullptr ? text : "", from_call, times});
}

int Headset_Sim_Calls(Headset_Op op) {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  const int i = static_cast<int>(op);
  return i >= 0 && i < static_cast<int>(Headset_Op::Count) ? w.calls[i] : 0;
}

void Headset_Sim_Capture(bool on, int keep) {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  w.capture_on = on;
  // At least one frame is kept. Turning capture off does not discard the stored frames, though a
  // smaller limit drops the oldest.
  w.capture_keep = keep < 1 ? 1 : keep;
  while (static_cast<int>(w.captured.size()) > w.capture_keep) w.captured.pop_front();
}

std::vector<Headset_Sim_Capture_Frame> Headset_Sim_Captured() {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  // Copied under the lock, so the caller's list is unaffected by later frames.
  return {w.captured.begin(), w.captured.end()};
}

void Headset_Sim_Capture_Files(const std::string& folder, int every) {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  w.capture_folder = folder;
  // At least 1, because Capture_Frame takes the frame number modulo this value; 90 writes frames
  // 0, 90, 180 and so on. An empty folder turns the files off.
  w.capture_every = every < 1 ? 1 : every;
}

std::vector<Headset_Sim_Vibration> Headset_Sim_Vibrations() {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  return w.vibrations;
}

std::vector<Headset_Sim_Set_Int_Call> Headset_Sim_Set_Int_Calls() {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  return w.set_ints;
}

std::vector<std::string> Headset_Sim_Misuse() {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  return w.misuse;
}

int Headset_Sim_Contexts_Seen() {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  return static_cast<int>(w.contexts.size());
}

long long Headset_Sim_Frames() {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  // Still readable after the session has closed; the next Create sets it back to 0.
  return w.frames;
}

int Headset_Sim_Session_Open() {
  World& w = The_World();
  std::lock_guard<std::mutex> hold(w.lock);
  return w.session_open ? 1 : 0;
}
