// Composition of a decoded DSR frame and the palettes of DSR clips.
//
// The scanner stores tissue and flow as two planes of the same size: the
// grey plane, then a plane of colour-map indices (or, for video recorded in
// YBR, of chroma pairs). A flow index shows only where the tissue under it
// is darker than the threshold its map gives, so bright walls keep their
// grey; the index may first be shifted by the baseline the operator moved.
#include "imgconv/readers/dsr_frame.h"

#include <algorithm>
#include <new>

#include "imgconv/core/convert_config.h"
#include "imgconv/readers/dsr_colormaps.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Frame_Too_Short[] = "    " STYLE_ERROR " DSR frame of " STYLE_BLUE "%llu" STYLE_BLACK
                                   " bytes, its planes need " STYLE_BLUE "%llu" STYLE_BLACK;

// Map types (dsr.image_map_type).
enum Map_Type : int {
  Map_Colour_5_Bit = 1,
  Map_Colour_6_Bit = 2,
  Map_Black_White = 3,
  Map_Ybr = 4,
  Map_Aq_Conventional = 5,
  Map_Kinesis = 7,
  Map_Velocity_Imaging = 8,
  Map_Angio = 9,
  Map_Colour_8_Bit = 10,
};

bool Has_Overlay(int type) {
  switch (type) {
    case Map_Colour_5_Bit:
    case Map_Colour_6_Bit:
    case Map_Aq_Conventional:
    case Map_Kinesis:
    case Map_Velocity_Imaging:
    case Map_Angio:
    case Map_Colour_8_Bit: return true;
    default: return false;
  }
}

constexpr uint32_t Alpha = 0xFF000000u;

uint8_t Clamp_Byte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// Velocity maps keep a few low bits of the index for something else (the
// variance of the flow) and the velocity above them; the baseline turns the
// velocity round within its range. A baseline of 16 is no shift: every index
// passes unchanged, also those of the 96-level map that lie past its range.
// The velocity is wrapped whole, so no baseline can lead past entry 255.
int Shift(int type, int d, long long b) {
  if (b == 0) return d;
  auto wrap = [](long long v, long long range) {
    v %= range;
    return static_cast<int>(v < 0 ? v + range : v);
  };
  switch (type) {
    case Map_Colour_5_Bit: return d / 8 == 0 ? d : 8 * wrap(d / 8 + b, 32) + d % 8;
    case Map_Colour_6_Bit: return d / 4 == 0 ? d : 4 * wrap(d / 4 + 2 * b, 64) + d % 4;
    case Map_Velocity_Imaging: return d / 2 == 0 ? d : 2 * wrap(d / 2 + 3 * b, 96) + d % 2;
    case Map_Colour_8_Bit: return d == 0 ? d : wrap(d + 8 * b, 256);
    default: return d;
  }
}

// Video recorded in YBR: Y from the grey plane, the chroma pair of each two
// pixels from the second plane.
void Ybr(std::span<const uint8_t> f, std::size_t n, std::vector<uint32_t>& out) {
  for (std::size_t i = 0; i < n; ++i) {
    const double y = 4.0 * f[i] - 240.0;
    const std::size_t j = (n + i) & ~static_cast<std::size_t>(1);
    const uint8_t red = Clamp_Byte(y + 4.0 * (f[j] - 64));
    const uint8_t blue = Clamp_Byte(y + 4.0 * (f[j + 1] - 64));
    const uint8_t green = Clamp_Byte((y - 0.299 * red - 0.114 * blue) / 0.587);
    out[i] = DSR_Word(red, green, blue, 0xFF);
  }
}

void Overlay(Message_Owner window, std::span<const uint8_t> f, std::size_t n, const DSR_Record& dsr, bool indices,
             std::vector<uint32_t>& out, int& code) {
  const DSR_Map m = DSR_Colormap_Build(window, dsr.color_map[DSR_Map_Code]);
  const DSR_Map& system = DSR_Colormap_Init();
  const int type = dsr.image_map_type;
  const long long b = static_cast<long long>(dsr.color_baseline) - 16;
  const uint8_t background = dsr.color_map[DSR_Angio_Background];
  const uint8_t angio_threshold = dsr.color_map[DSR_Angio_Threshold];
  const bool angio = (background == 2 || background == 3) && angio_threshold != 255;
  for (std::size_t i = 0; i < n; ++i) {
    int d = f[n + i];
    const uint8_t threshold = DSR_Control(m[d]);
    d = Shift(type, d, b);
    const bool colour = angio ? d > 2 * angio_threshold + 2 : f[i] < threshold;
    if (colour) {
      if (indices) {
        code = DSR_Frame_Index_16;
        out[i] |= static_cast<uint32_t>(d) << 8;
      } else {
        out[i] = (m[d] & 0x00FFFFFFu) | Alpha;
      }
    } else if (d != 0 && background == 3) {
      // Angio with a black background: flow below the threshold hides the
      // tissue too.
      if (indices) {
        code = DSR_Frame_Index_16;
        out[i] = 0;
      } else {
        out[i] = (system[0] & 0x00FFFFFFu) | Alpha;
      }
    }
  }
}

}  // namespace

DSR_Compose TIFF_Read_Image_DSR(Message_Owner window, std::span<const uint8_t> frame, const Kest_Image& r,
                                const DSR_Record& dsr, std::vector<uint32_t>& out, int& code) {
  Error_Fct(window, Level_Trace_3, "in TIFF_Read_Image_DSR()");
  const int type = dsr.image_map_type;
  Error_Fct(window, Level_Trace_3, "--> dsr->image_map_type = %d", type);
  if (type == Map_Black_White) {
    Error_Fct(window, Level_Trace_3, "--> B&W image (%d planes)", static_cast<int>(r.g2.pix_samples));
    return DSR_Compose::Unchanged;
  }
  if (frame.empty()) return DSR_Compose::Failed;  // its read failed, and said so
  const std::size_t n = static_cast<std::size_t>(r.res_x) * r.res_y;
  const bool second_plane = type == Map_Ybr || Has_Overlay(type);
  const std::size_t needed = second_plane ? 2 * n : n;
  if (frame.size() < needed) {
    Error_Fct(window, Flag_Error_Error, Frame_Too_Short, static_cast<unsigned long long>(frame.size()),
              static_cast<unsigned long long>(needed));
    return DSR_Compose::Failed;
  }
  try {
    out.assign(n, 0);
  } catch (const std::bad_alloc&) {
    MEMORY_ERROR_CALLOC("buffer", static_cast<long long>(n), 4);
    return DSR_Compose::Failed;
  }
  code = DSR_Frame_Words;
  if (type == Map_Ybr) {
    Ybr(frame, n, out);
    return DSR_Compose::Composed;
  }
  const bool indices = Flag_Colormap != 0;
  if (indices) {
    code = DSR_Frame_Index_8;
    for (std::size_t i = 0; i < n; ++i) out[i] = frame[i];
  } else {
    const DSR_Map& system = DSR_Colormap_Init();
    for (std::size_t i = 0; i < n; ++i) out[i] = system[frame[i]];
  }
  if (Has_Overlay(type)) Overlay(window, frame, n, dsr, indices, out, code);
  return DSR_Compose::Composed;
}

bool DSR_Palette_Fill(Message_Owner window, int code, uint8_t map_code, std::span<uint16_t> red,
                      std::span<uint16_t> grn, std::span<uint16_t> blu) {
  const std::size_t size = code == DSR_Frame_Index_8 ? 256 : code == DSR_Frame_Index_16 ? 65536 : 0;
  if (size == 0 || red.size() != size || grn.size() != size || blu.size() != size) return false;
  const DSR_Map& system = DSR_Colormap_Init();
  DSR_Map colours{};
  if (code == DSR_Frame_Index_16) colours = DSR_Colormap_Build(window, map_code);
  for (std::size_t e = 0; e < size; ++e) {
    const std::size_t h = e >> 8;
    const uint32_t w = h == 0 ? system[e] : colours[h];
    red[e] = static_cast<uint16_t>(DSR_Red(w) * 257);
    grn[e] = static_cast<uint16_t>(DSR_Green(w) * 257);
    blu[e] = static_cast<uint16_t>(DSR_Blue(w) * 257);
  }
  return true;
}
