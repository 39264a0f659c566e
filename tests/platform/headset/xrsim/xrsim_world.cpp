// What lives outside the instances: the script file, the log file, the
// clock, handle bookkeeping and pose maths.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <openxr/openxr_reflection.h>

#include "platform/headset/headset_sim_internal.h"
#include "tests/platform/headset/xrsim/xrsim.h"

namespace xrsim {

namespace {

std::set<const void*>& Objects() {
  static std::set<const void*> objects;
  return objects;
}

bool Whole(const std::string& word, long long lo, long long hi, long long* out) {
  char* end = nullptr;
  const long long v = std::strtoll(word.c_str(), &end, 10);
  if (word.empty() || end == nullptr || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool Real(const std::string& word, double lo, double hi, double* out) {
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  if (word.empty() || end == nullptr || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::condition_variable& Frame_Wake() {
  static std::condition_variable wake;
  return wake;
}

bool Live(const void* object) { return object != nullptr && Objects().count(object) != 0; }
void Add(const void* object) { Objects().insert(object); }
void Remove(const void* object) { Objects().erase(object); }

// The scene lines are the simulated headset's own script words (shared
// parser, whose "pace on|off" and "rate HZ" set the pacing of xrWaitFrame
// here, on at 90 Hz unless told; "quit 1" asks the session to end, "lost 1"
// loses it); the runtime adds "view_size W H", "headset absent",
// "exit_after N", "instance_lost_after N", "ready_after MS" (READY that many
// milliseconds after the session is made) and, from the frame they are
// under, "views DEGREES SCALE" (each eye turned outwards by DEGREES, its
// field of view's tangents times SCALE), taken out before the rest is parsed.
bool Load_Script(Script* out, std::string* why) {
  *out = Script{};
  const char* path = std::getenv("VORLAN_XRSIM_SCRIPT");
  if (path == nullptr || path[0] == '\0') return true;
  std::ifstream in(path);
  if (!in) {
    *why = std::string("cannot read ") + path;
    return false;
  }
  std::ostringstream rest;
  std::string line;
  int number = 0;
  long long frame = 0;  // the frame the lines hold from (the shared parser checks the "frame" lines)
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line.substr(0, line.find('#')));
    std::string key, a, b;
    words >> key >> a >> b;
    long long x = 0, y = 0;
    if (key == "frame" && Whole(a, 0, 1LL << 40, &x)) frame = x;
    if (key == "views") {
      double turn = 0, scale = 0;
      if (!Real(a, -45.0, 45.0, &turn) || !Real(b, 0.25, 4.0, &scale)) {
        *why = "line " + std::to_string(number) + ": views needs DEGREES (-45 to 45) and SCALE (0.25 to 4)";
        return false;
      }
      out->views.push_back(View_Step{frame, turn * 3.14159265358979323846 / 180.0, scale});
      rest << '\n';
    } else if (key == "ready_after") {
      if (!Whole(a, 0, 600000, &x)) {
        *why = "line " + std::to_string(number) + ": ready_after needs milliseconds, 0 to 600000";
        return false;
      }
      out->ready_after_ms = x;
      rest << '\n';
    } else if (key == "view_size") {
      if (!Whole(a, 1, 8192, &x) || !Whole(b, 1, 8192, &y)) {
        *why = "line " + std::to_string(number) + ": view_size needs W H";
        return false;
      }
      out->view_w = static_cast<int>(x);
      out->view_h = static_cast<int>(y);
      rest << '\n';
    } else if (key == "headset") {
      out->headset = a != "absent";
      rest << '\n';
    } else if (key == "exit_after" || key == "instance_lost_after") {
      if (!Whole(a, 0, 1LL << 40, &x)) {
        *why = "line " + std::to_string(number) + ": " + key + " needs N";
        return false;
      }
      (key == "exit_after" ? out->exit_after : out->instance_lost_after) = x;
      rest << '\n';
    } else {
      rest << line << '\n';  // keeps the line numbers
    }
  }
  headset::sim::Script scene;
  if (!headset::sim::Parse_Script(rest.str(), Headset_Sim_State{}, &scene, why)) return false;
  for (const headset::sim::Scheduled& s : scene.steps) out->steps.push_back(Step{s.frame, s.state});
  if (scene.has_pace) out->pace = scene.pace;
  if (scene.has_rate) out->rate = scene.rate;
  return true;
}

void Log(const std::string& line) {
  const char* path = std::getenv("VORLAN_XRSIM_LOG");
  if (path == nullptr || path[0] == '\0') return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

XrResult Refuse(const char* command, XrResult result, const std::string& why) {
  Log(std::string("refused ") + command + " " + Result_Name(result) + ": " + why);
  return result;
}

XrTime Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<XrTime>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

const char* Result_Name(XrResult r) {
  switch (r) {
#define XRSIM_RESULT_NAME(name, value) \
  case name:                           \
    return #name;
    XR_LIST_ENUM_XrResult(XRSIM_RESULT_NAME)
#undef XRSIM_RESULT_NAME
    default:
      return "XR_RESULT_UNKNOWN";
  }
}

const char* State_Name(XrSessionState s) {
  switch (s) {
#define XRSIM_STATE_NAME(name, value) \
  case name:                          \
    return #name;
    XR_LIST_ENUM_XrSessionState(XRSIM_STATE_NAME)
#undef XRSIM_STATE_NAME
    default:
      return "XR_SESSION_STATE_UNKNOWN";
  }
}

XrPosef Identity() {
  XrPosef p{};
  p.orientation.w = 1.0f;
  return p;
}

namespace {

XrQuaternionf Mul(const XrQuaternionf& a, const XrQuaternionf& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

XrVector3f Turn(const XrQuaternionf& q, const XrVector3f& v) {
  const XrQuaternionf p{v.x, v.y, v.z, 0};
  const XrQuaternionf c{-q.x, -q.y, -q.z, q.w};
  const XrQuaternionf r = Mul(Mul(q, p), c);
  return {r.x, r.y, r.z};
}

}  // namespace

XrPosef Compose(const XrPosef& a, const XrPosef& b) {
  XrPosef r;
  r.orientation = Mul(a.orientation, b.orientation);
  const XrVector3f t = Turn(a.orientation, b.position);
  r.position = {a.position.x + t.x, a.position.y + t.y, a.position.z + t.z};
  return r;
}

XrPosef Inverse(const XrPosef& p) {
  XrPosef r;
  r.orientation = {-p.orientation.x, -p.orientation.y, -p.orientation.z, p.orientation.w};
  const XrVector3f t = Turn(r.orientation, p.position);
  r.position = {-t.x, -t.y, -t.z};
  return r;
}

XrPosef From(const Headset_Pose& p) {
  XrPosef r;
  r.orientation = {p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w};
  r.position = {p.position.x, p.position.y, p.position.z};
  return r;
}

}  // namespace xrsim
