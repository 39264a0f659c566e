// The simulated headset's text script: one setting a line, grouped by the
// frame from which they hold. Every number is checked (finite, in range)
// and every line either understood or refused with its number.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headset/headset_sim_internal.h"

namespace headset::sim {

namespace {

// The whole word has to be one number: "1.5x" leaves `end` on the x and is refused. *out is
// written only on success, so a refused word leaves the caller's value alone.
bool Number(const std::string& word, double lo, double hi, double* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an earlier failure
  // would otherwise refuse a good word.
  errno = 0;
  const double v = std::strtod(word.c_str(), &end);
  // The finite test is needed besides the range: strtod accepts "nan", and a NaN passes both
  // comparisons.
  if (errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool Whole(const std::string& word, long long lo, long long hi, long long* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // Base 0 lets the word choose its base: "0x10" is 16 and "010" is 8.
  const long long v = std::strtoll(word.c_str(), &end, 0);
  if (errno != 0 || end == nullptr || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// "left" 0, "right" 1, else -1.
int Hand(const std::string& word) { return word == "left" ? 0 : word == "right" ? 1 : -1; }

// Reads seven words from `at` on without checking that they exist, so the caller must test the
// word count first. *out changes only when all seven are good.
bool Pose(const std::vector<std::string>& w, std::size_t at, Headset_Pose* out) {
  double v[7];
  for (int i = 0; i < 7; ++i)
    if (!Number(w[at + static_cast<std::size_t>(i)], -1e4, 1e4, &v[i])) return false;
  // The quaternion is scaled to length 1, so 0 0 0 2 is stored as 0 0 0 1. One shorter than 1e-6
  // gives no usable direction and would divide by nearly zero.
  const double n = std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5] + v[6] * v[6]);
  if (n < 1e-6) return false;
  out->position = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
  out->orientation = {static_cast<float>(v[3] / n), static_cast<float>(v[4] / n), static_cast<float>(v[5] / n),
                      static_cast<float>(v[6] / n)};
  return true;
}

// One line into the state or the script's settings; "" or the reason.
std::string Line(const std::vector<std::string>& w, Headset_Sim_State* s, Script* script, long long* frame) {
  const std::string& key = w[0];
  const std::size_t n = w.size();
  double d = 0;
  long long k = 0;
  if (key == "frame") {
    if (n != 2 || !Whole(w[1], 0, 1LL << 40, &k)) return "frame needs one frame number";
    // The same frame may be named again. Parse_Script relies on this order to file its steps with
    // rising frame numbers.
    if (k < *frame) return "frames must not go back";
    *frame = k;
    return "";
  }
  if (key == "head") {
    // The count is tested before Pose, which would otherwise read past the end of `w`.
    if (n != 8 || !Pose(w, 1, &s->head)) return "head needs x y z qx qy qz qw (a non-zero quaternion)";
    return "";
  }
  if (key == "hand") {
    const int h = n >= 2 ? Hand(w[1]) : -1;
    // The order of these tests matters: `h` must be known good before it indexes the hand, and the
    // count before Pose reads words 2 to 8.
    if (h < 0 || (n != 9 && n != 10) || !Pose(w, 2, &s->hand[h]))
      return "hand needs left or right, x y z qx qy qz qw and optional status flags";
    // Without the tenth word the hand keeps the status flags it had from an earlier line or the
    // start state.
    if (n == 10) {
      if (!Whole(w[9], 0, 3, &k)) return "hand status flags are 0 to 3";
      s->hand_status[h] = static_cast<unsigned>(k);
    }
    return "";
  }
  if (key == "buttons") {
    if (n != 2 || !Whole(w[1], 0, 0xFFFFFFFFLL, &k)) return "buttons needs one word";
    s->input.buttons = static_cast<unsigned>(k);
    return "";
  }
  if (key == "index" || key == "grip") {
    const int h = n >= 2 ? Hand(w[1]) : -1;
    if (h < 0 || n != 3 || !Number(w[2], 0.0, 1.0, &d)) return key + " needs left or right and a value 0 to 1";
    (key == "index" ? s->input.index_trigger : s->input.hand_trigger)[h] = static_cast<float>(d);
    return "";
  }
  if (key == "stick") {
    double y = 0;
    const int h = n >= 2 ? Hand(w[1]) : -1;
    // Both axes are parsed before either is stored, so the stick never takes half a line.
    if (h < 0 || n != 4 || !Number(w[2], -1.0, 1.0, &d) || !Number(w[3], -1.0, 1.0, &y))
      return "stick needs left or right and x y, -1 to 1";
    s->input.thumbstick[h] = {static_cast<float>(d), static_cast<float>(y)};
    return "";
  }
  if (key == "connected") {
    if (n != 2 || !Whole(w[1], 0, 3, &k)) return "connected needs bits 0 to 3";
    s->input.controller_type = static_cast<unsigned>(k);
    return "";
  }
  // The four on/off words differ only in the field they set, so a table of member pointers serves
  // them all.
  const struct {
    const char* word;
    bool Headset_Sim_State::*flag;
  } switches[] = {{"mounted", &Headset_Sim_State::mounted},
                  {"visible", &Headset_Sim_State::visible},
                  {"quit", &Headset_Sim_State::quit},
                  {"lost", &Headset_Sim_State::lost}};
  for (const auto& sw : switches) {
    if (key != sw.word) continue;
    if (n != 2 || (w[1] != "0" && w[1] != "1")) return key + " needs 0 or 1";
    s->*sw.flag = w[1] == "1";
    return "";
  }
  if (key == "clock") {
    if (n != 2 || (w[1] != "frames" && w[1] != "real")) return "clock needs frames or real";
    // From here on the settings belong to the whole script, not to a frame: a later line replaces
    // an earlier one wherever it stands. The has_ flag tells a value the script gave from a
    // default.
    script->has_clock = true;
    script->clock = w[1] == "real" ? Headset_Sim_Clock::Real : Headset_Sim_Clock::Frames;
    return "";
  }
  if (key == "pace") {
    if (n != 2 || (w[1] != "on" && w[1] != "off")) return "pace needs on or off";
    script->has_pace = true;
    script->pace = w[1] == "on";
    return "";
  }
  if (key == "rate") {
    if (n != 2 || !Number(w[1], 1.0, 1000.0, &d)) return "rate needs frames a second, 1 to 1000";
    script->has_rate = true;
    script->rate = d;
    return "";
  }
  if (key == "gpu_time") {
    if (n != 2 || (w[1] != "measured" && !Number(w[1], 0.0, 10.0, &d)))
      return "gpu_time needs measured or seconds, 0 to 10";
    script->has_gpu = true;
    // -1 lies outside the accepted 0 to 10 and so can stand for "measured".
    script->gpu_time = w[1] == "measured" ? -1.0 : d;
    return "";
  }
  if (key == "capture") {
    if (n != 3 || w[1] != "every" || !Whole(w[2], 1, 1000000, &k)) return "capture needs every N";
    script->has_every = true;
    script->every = static_cast<int>(k);
    return "";
  }
  return "unknown word \"" + key + "\"";
}

}  // namespace

// Works on local copies and assigns *out only at the end, so a refused script leaves it untouched.
// The state carries over from line to line: each step holds the full state, not just what changed.
bool Parse_Script(const std::string& text, const Headset_Sim_State& start, Script* out, std::string* why) {
  Script script;
  Headset_Sim_State state = start;
  long long frame = 0;
  bool touched = false;  // the state of `frame` differs from what is filed
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Blank and comment lines count too, so the number in *why matches the text.
    ++number;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    // Line overwrites `frame`, yet the state gathered so far belongs to the frame before it.
    const long long before = frame;
    const std::string reason = Line(w, &state, &script, &frame);
    if (!reason.empty()) {
      *why = "line " + std::to_string(number) + ": " + reason;
      return false;
    }
    if (w[0] == "frame") {
      // A frame is filed when the next one begins. With "buttons 1", "frame 10", "buttons 2", the
      // second line files buttons 1 under frame 0, and the end of the text files buttons 2 under
      // frame 10.
      if (touched && frame != before) script.steps.push_back(Scheduled{before, state});
      if (frame != before) touched = false;
      continue;
    }
    touched = true;
  }
  // No frame line follows the last group, so it is filed here.
  if (touched) script.steps.push_back(Scheduled{frame, state});
  *out = script;
  return true;
}

}  // namespace headset::sim
