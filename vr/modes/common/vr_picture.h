// The pictures the headset modes read from the icon folder (controller
// skins, instruction panels): a TGA file turned into texture bytes R, G, B, A
// with the red value repeated as alpha (the pictures are masks in grey, and
// the panels keep the same rule), top row first; grey files give R = G = B.
// The report of a file that cannot be read is the callers' (once per
// session or per process, as each decides).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Vr_Picture {
  std::vector<std::uint8_t> rgba;  // 4 × w × h bytes
  int w = 0, h = 0;
};

// [any thread] `folder`/`name` with one '/' between.
std::string Vr_Picture_Path(const char* folder, const char* name);

// [any thread] Reads `folder`/`name` into `out` (replaced). Traces
// "***** Reading %s texture file ********" first. False when the file cannot
// be read (nothing reported) or memory fails; `out` is then empty.
bool Vr_Picture_Read(const char* folder, const char* name, Vr_Picture* out);

// [any thread] The three warning lines of a picture file that cannot be
// found: the error, the installation folder, the file's name.
void Vr_Picture_Report_Missing(const char* name);
