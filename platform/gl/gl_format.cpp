// Listing, describing, choosing and checking pixel formats for a target.
#include <algorithm>
#include <array>
#include <vector>

#include "platform/gl/gl_format.h"
#include "platform/gl/gl_internal.h"

namespace {

using gl_detail::Fail;

// Formats that fail this test are skipped before ranking, so Rank has no term for them.
bool Usable(const Gl_Format_Info& f) { return f.draw_to_window && f.opengl && f.rgba; }

// Clamped at 0, so a surplus never offsets a lack: 32 bits against a wanted 24 is a shortfall of 0
// and an excess of 8.
int Shortfall(int have, int want) { return want > have ? want - have : 0; }
int Excess(int have, int want) { return have > want ? have - want : 0; }

// Smaller is better, compared in order: the window's visual first (another
// visual cannot be used on the window at all), then formats without caveat,
// the buffering asked for, no stereo, then what the program needs most
// (stencil, colour, depth, alpha), then nothing wasted.
std::array<long, 12> Rank(const Gl_Format_Info& f, const Gl_Format_Request& r, unsigned long visual) {
  // Summed from the channels because f.color_bits also counts alpha, while the request's
  // color_bits does not.
  const int color = f.red_bits + f.green_bits + f.blue_bits;
  // std::array compares entry by entry, so a later term matters only when all earlier ones tie.
  // With 8 stencil and 24 depth bits wanted, stencil 8 with depth 16 beats stencil 0 with depth
  // 24. The number comes last, so full ties go to the lowest one.
  return {visual != 0 && f.visual != visual ? 1L : 0L,
          f.caveat ? 1L : 0L,
          (f.double_buffer != 0) != (r.double_buffer != 0) ? 1L : 0L,
          f.stereo ? 1L : 0L,
          Shortfall(f.stencil_bits, r.stencil_bits),
          Shortfall(color, r.color_bits),
          Shortfall(f.depth_bits, r.depth_bits),
          Shortfall(f.alpha_bits, r.alpha_bits),
          f.samples,
          static_cast<long>(Excess(color, r.color_bits)) + Excess(f.alpha_bits, r.alpha_bits) +
              Excess(f.stencil_bits, r.stencil_bits) + Excess(f.depth_bits, r.depth_bits),
          f.accum_bits,
          f.number};
}

bool Off_Screen(const Gl_Target& t) { return t.x11_display == nullptr; }

int List(const Gl_Target& target, std::vector<Gl_Format_Info>* out) {
  return Off_Screen(target) ? gl_detail::Egl_List(out) : gl_detail::Glx_List(target, out);
}

}  // namespace

int Gl_Format_Best(const Gl_Format_Info* formats, int count, const Gl_Format_Request& request,
                   unsigned long visual) {
  if (formats == nullptr || count <= 0) return 0;
  const Gl_Format_Info* best = nullptr;
  std::array<long, 12> best_rank{};
  for (int i = 0; i < count; ++i) {
    if (!Usable(formats[i])) continue;
    const auto rank = Rank(formats[i], request, visual);
    // The null test must come first: best_rank starts as all zeros, which no rank with a positive
    // number could beat.
    if (best == nullptr || rank < best_rank) {
      best = &formats[i];
      best_rank = rank;
    }
  }
  return best ? best->number : 0;
}

// Answers the full count even when fewer entries fit: with 25 formats and capacity 10 it fills 10
// and returns 25.
int Gl_Format_List(const Gl_Target& target, Gl_Format_Info* out, int capacity) {
  std::vector<Gl_Format_Info> all;
  if (!List(target, &all)) return -1;
  // A negative capacity has to be stopped here, since the cast below would turn it into a huge
  // size.
  if (out != nullptr && capacity > 0) {
    const std::size_t n = std::min(all.size(), static_cast<std::size_t>(capacity));
    std::copy_n(all.begin(), n, out);
  }
  return static_cast<int>(all.size());
}

int Gl_Format_Describe(const Gl_Target& target, int number, Gl_Format_Info* out) {
  std::vector<Gl_Format_Info> all;
  if (!List(target, &all)) return 0;
  for (const auto& f : all) {
    if (f.number != number) continue;
    if (out) *out = f;
    return 1;
  }
  return Fail("pixel format %d does not exist here", number);
}

int Gl_Format_Choose(const Gl_Target& target, const Gl_Format_Request& request) {
  std::vector<Gl_Format_Info> all;
  if (!List(target, &all)) return 0;
  // The visual is only a preference: if no usable format has it, one with another visual is still
  // returned.
  const unsigned long visual = Off_Screen(target) ? 0 : gl_detail::Glx_Window_Visual(target);
  const int number = Gl_Format_Best(all.data(), static_cast<int>(all.size()), request, visual);
  if (number == 0) return Fail("no usable pixel format (RGBA, OpenGL) among %zu", all.size());
  return number;
}

int Gl_Format_Set(const Gl_Target& target, int number) {
  return Off_Screen(target) ? gl_detail::Egl_Check(number, nullptr) : gl_detail::Glx_Check(target, number, nullptr);
}
