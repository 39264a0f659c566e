// Photometric conversion into the display form: palette and YBR_FULL pixels
// become four-byte pixels (R, G, B, 255); grey and RGB stay as they are.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "imgconv/core/convert_config.h"
#include "imgconv/dicom/nema_pixel.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

// Turns the pixels of a decoded record into display colours, in place on the record.
// Photometric_Convert picks a route from the interpretation string; the palette and YBR routes
// each fill a new buffer and hand it to Become_ARGB, which swaps it in and rewrites the layout
// fields. The old pixels and layout therefore survive any failure, though palette tables expanded
// on the way stay on the record. Source layout fields have to be read before the swap, since it
// overwrites them.
constexpr const char* File = "NEMA_Image_photometric";
constexpr const char* Contact = STYLE_BOLD "\t\t Please contact Kestrovane";

void Warn(Message_Owner window, const char* text) {
  Error_Fct(window, Flag_Error_Warning, "%s", text);
  Error_Fct(window, Flag_Error_Warning, "%s", Contact);
}

// The first factor is widened so that the whole product is computed in 64 bits.
uint64_t Pixels(const Kest_Image* r) { return uint64_t{r->res_t} * r->res_z * r->res_y * r->res_x; }

// An empty image still asks for one entry, because calloc may answer NULL for zero and that would
// read as a failure. The caller owns the buffer until it passes it to Become_ARGB.
bool New_Buffer(Kest_Image* r, uint32_t** out) {
  const uint64_t n = Pixels(r);
  *out = static_cast<uint32_t*>(std::calloc(n ? n : 1, 4));
  if (*out == nullptr) Error_Memory(Memory_Call::Calloc, __LINE__, File, "ima->data", static_cast<long long>(n), 4);
  return *out != nullptr;
}

// Going through a byte array fixes the order in memory as R, G, B, 255 whatever the host's byte
// order; shifts into a word would not.
uint32_t Pack(int red, int green, int blue) {
  const uint8_t b[4] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue), 255};
  uint32_t v;
  std::memcpy(&v, b, 4);
  return v;
}

// Takes ownership of `pixels` in either case: they become the record's data, or are freed on
// failure. The string is copied first, so that running out of memory leaves the record untouched.
bool Become_ARGB(Kest_Image* r, uint32_t* pixels) {
  char* text = strdup("ARGB");
  if (text == nullptr) {
    Error_Memory(Memory_Call::Strdup, __LINE__, File, "ima->g2.pix_photometric", 0, 0);
    std::free(pixels);
    return false;
  }
  std::free(r->g2.pix_photometric);
  r->g2.pix_photometric = text;
  Pixel_Free(r->data);
  r->data = pixels;
  r->g2.pix_samples = 4;
  r->g2.pix_config = 0;
  r->g2.pix_type = Image_Data_RGBA_8;
  r->g2.pix_store = 8;
  return true;
}

// Entry of one colour's table for pixel value v.
struct Lookup {
  const uint16_t* table;
  uint32_t entries;
  int first;
  uint16_t operator()(int32_t e) const {
    // The index already had `first` subtracted, so adding it back restores the pixel value, modulo
    // 65536.
    if (table == nullptr) return static_cast<uint16_t>(e + first);  // the value itself
    // Values outside the mapped range take the nearest end. With first 10 and 256 entries, pixel 5
    // gives -5 and takes entry 0, while pixel 300 gives 290 and takes entry 255.
    if (e <= 0) return table[0];
    return table[std::min<uint32_t>(static_cast<uint32_t>(e), entries - 1)];
  }
};

// A 16-bit count can not hold 65536, so DICOM palette descriptors write it as 0.
uint32_t Entries(uint16_t nb) { return nb == 0 ? 65536u : nb; }

int Palette(Message_Owner window, Kest_Image* r) {
  auto& g = r->g2;
  if (g.pix_samples != 1) {
    Error_Fct(window, Flag_Error_Warning, STYLE_WARNING " Image Photometric is PALETTE COLOR, but image has more than 1 plane!");
    Error_Fct(window, Flag_Error_Warning, "%s", Contact);
    return 0;
  }
  // One plain table is enough to skip the segmented ones; a colour left without a table falls back
  // to the pixel value in Lookup.
  if (g.palette_red == nullptr && g.palette_grn == nullptr && g.palette_blu == nullptr) {
    if (g.palette_seg_red == nullptr && g.palette_seg_grn == nullptr && g.palette_seg_blu == nullptr) {
      Warn(window, STYLE_WARNING " Image Photometric is PALETTE COLOR, but no palette is present!");
      return 0;
    }
    struct Seg { uint16_t* seg; uint16_t nb; uint16_t desc; uint16_t** table; };
    Seg segs[3] = {{g.palette_seg_red, g.palette_seg_red_nb, g.palette_red_nb, &g.palette_red},
                   {g.palette_seg_grn, g.palette_seg_grn_nb, g.palette_grn_nb, &g.palette_grn},
                   {g.palette_seg_blu, g.palette_seg_blu_nb, g.palette_blu_nb, &g.palette_blu}};
    // Expanded tables are stored on the record, so a later conversion finds them as plain
    // palettes. The result of the expansion is ignored: a faulty segment list still gives a table,
    // with zeros after the last good segment.
    for (Seg& s : segs) {
      if (s.seg == nullptr) continue;
      const uint32_t n = Entries(s.desc);
      auto* table = static_cast<uint16_t*>(std::calloc(n, 2));
      if (table == nullptr) {
        Error_Memory(Memory_Call::Calloc, __LINE__, File, "palette", n, 2);
        return 0;
      }
      (void)Photometric_Expand_Segments(window, s.seg, s.nb, table, n);
      *s.table = table;
    }
  }
  // Only whole-byte indices can address a table; anything else is refused
  // rather than shown as a black image.
  if (g.pix_store != 8 && g.pix_store != 16) {
    Error_Fct(window, Flag_Error_Warning,
              STYLE_WARNING " PALETTE COLOR with " STYLE_BLUE "%d" STYLE_BLACK " bits allocated is not supported", g.pix_store);
    return 0;
  }
  if (r->data == nullptr) return 0;
  uint32_t* out = nullptr;
  if (!New_Buffer(r, &out)) return 0;
  // Brings entries down to 8 bits: 16-bit entries shift by 8, so 0xFF00 becomes 255, and widths of
  // 8 or less do not shift. The red width serves all three colours.
  const int shift = std::max(0, g.palette_red_bits - 8);
  const Lookup red{g.palette_red, Entries(g.palette_red_nb), g.palette_red_first};
  const Lookup grn{g.palette_grn, Entries(g.palette_grn_nb), g.palette_grn_first};
  const Lookup blu{g.palette_blu, Entries(g.palette_blu_nb), g.palette_blu_first};
  const uint64_t n = Pixels(r);
  // Distances are taken without wrapping, so that a pixel below the first
  // mapped value takes entry 0 rather than wrapping round to the last one.
  auto index = [&](const Lookup& l, uint64_t i) -> int32_t {
    if (g.pix_store == 8) {
      const uint8_t v = static_cast<const uint8_t*>(r->data)[i];
      if (g.pix_signed == 1) return int32_t{static_cast<int8_t>(v)} - l.first;
      return int32_t{v} - static_cast<uint16_t>(l.first);
    }
    const uint16_t v = static_cast<const uint16_t*>(r->data)[i];
    // The first mapped value is read with the signedness of the pixels: -1 stays -1 here, but
    // counts as 65535 for unsigned pixels.
    if (g.pix_signed == 1) return int32_t{static_cast<int16_t>(v)} - l.first;
    return int32_t{v} - static_cast<uint16_t>(l.first);
  };
  for (uint64_t i = 0; i < n; ++i) {
    out[i] = Pack(red(index(red, i)) >> shift & 0xFF, grn(index(grn, i)) >> shift & 0xFF,
                  blu(index(blu, i)) >> shift & 0xFF);
  }
  if (!Become_ARGB(r, out)) return 0;
  // These still describe the palette indices. They change only after the loop, because index()
  // reads pix_signed for every pixel.
  g.pix_size = 8;
  g.pix_high_bit = 7;
  g.pix_signed = 0;
  return 1;
}

// Drops the fraction before limiting: 240.2 gives 240, -0.7 gives 0 and 300.5 gives 255.
int Clamp(double v) { return std::clamp(static_cast<int>(std::trunc(v)), 0, 255); }

int Ybr_Full(Message_Owner window, Kest_Image* r) {
  char text[160];
  if (r->g2.pix_samples != 3 || r->g2.pix_store != 8) {
    if (r->g2.pix_samples != 3)
      std::snprintf(text, sizeof text,
                    STYLE_WARNING " We encountered a problem in Photometric_YBR_FULL conversion (pix_plane=%d)!",
                    r->g2.pix_samples);
    else
      std::snprintf(text, sizeof text,
                    STYLE_WARNING " We encountered a problem in Photometric_YBR_FULL conversion (pix_store=%d)!",
                    r->g2.pix_store);
    Warn(window, text);
    return 0;
  }
  if (r->data == nullptr) return 0;
  uint32_t* out = nullptr;
  if (!New_Buffer(r, &out)) return 0;
  const uint64_t plane = uint64_t{r->res_y} * r->res_x;
  const uint64_t images = uint64_t{r->res_t} * r->res_z;
  const auto* in = static_cast<const uint8_t*>(r->data);
  const bool planar = r->g2.pix_config != 0;
  constexpr double c = 128.0;
  for (uint64_t f = 0; f < images; ++f) {
    // A frame takes three planes' worth of bytes in both layouts, so only the addressing inside it
    // depends on `planar`.
    const uint8_t* base = in + f * plane * 3;
    for (uint64_t p = 0; p < plane; ++p) {
      const double y = planar ? base[p] : base[3 * p];
      const double cb = planar ? base[plane + p] : base[3 * p + 1];
      const double cr = planar ? base[2 * plane + p] : base[3 * p + 2];
      // For Y 100, Cb 128, Cr 228 the red is 240.2, the green 28.586 and the blue 100, stored as
      // 240, 28 and 100.
      out[f * plane + p] = Pack(Clamp(y + 1.402 * (cr - c)), Clamp(y - 0.34414 * (cb - c) - 0.71414 * (cr - c)),
                                Clamp(y + 1.772 * (cb - c)));
    }
  }
  return Become_ARGB(r, out) ? 1 : 0;
}

}  // namespace

int Photometric_Expand_Segments(Message_Owner window, const uint16_t* w, uint32_t count, uint16_t* table,
                                uint32_t entries) {
  std::memset(table, 0, size_t{entries} * 2);
  // `at` counts words consumed and `written` entries produced. Neither passes its limit, so the
  // checks below subtract from the limit and can not wrap as a sum could.
  uint32_t at = 0, written = 0;
  // Serves both for segments cut short by the end of the words and for output that would not fit
  // the table.
  auto overflow = [&] {
    Error_Fct(window, Flag_Error_Warning, STYLE_WARNING " Image Photometric: segment palette overflow!");
    return 0;
  };
  // Each accepted segment advances `at` by at least two words, even with length 0, so the loop
  // ends.
  while (at < count) {
    const uint16_t op = w[at];
    if (op > 2) {
      Warn(window, STYLE_WARNING " Image Photometric: error reading segmented palette!");
      return 0;
    }
    if (count - at < 2) return overflow();
    const uint32_t len = w[at + 1];
    if (op == 0) {
      if (count - at - 2 < len || entries - written < len) return overflow();
      std::memcpy(table + written, w + at + 2, size_t{len} * 2);
      written += len;
      at += 2 + len;
    } else if (op == 1) {
      // A linear segment starts from the entry written last, so one must exist.
      if (written == 0) {
        Warn(window, STYLE_WARNING " Image Photometric: first segment can not be linear!");
        return 0;
      }
      if (count - at < 3 || entries - written < len) return overflow();
      const uint16_t y0 = table[written - 1];
      const float x = len ? (static_cast<float>(w[at + 2]) - y0) / static_cast<float>(len) : 0.0f;
      for (uint32_t k = 0; k < len; ++k)
        table[written + k] = static_cast<uint16_t>(y0 + static_cast<int32_t>(static_cast<float>(k) * x));
      written += len;
      at += 3;
    } else {
      if (count - at < 4) return overflow();
      const uint32_t from = uint32_t{w[at + 2]} | (uint32_t{w[at + 3]} << 16);
      // The source must lie inside what is already written.
      if (from > written || written - from < len || entries - written < len) return overflow();
      std::memmove(table + written, table + from, size_t{len} * 2);
      written += len;
      at += 4;
    }
  }
  // A list that ends early is still a success; the entries it did not reach stay 0.
  return 1;
}

int Photometric_Convert(Message_Owner window, Kest_Image* r) {
  const char* p = r->g2.pix_photometric;
  if (p == nullptr) return 0;
  for (const char* ok : {"MONOCHROME1", "MONOCHROME2", "RGB", "ARGB"})
    if (std::strcmp(p, ok) == 0) return 1;
  // With Flag_Colormap set, the pixels stay as indices and count as usable.
  if (std::strcmp(p, "PALETTE COLOR") == 0) return Flag_Colormap ? 1 : Palette(window, r);
  if (std::strcmp(p, "YBR_FULL") == 0) return Ybr_Full(window, r);
  static const char* const Unsupported[][2] = {
      {"HSV", "HSV"}, {"CMYK", "CMYK"}, {"YBR_FULL_422", "YBR_FULL_422"}, {"YBR_PARTIAL_422", "YBR_PART_422"},
      {"YBR_PARTIAL_420", "YBR_PART_420"}, {"YBR_ICT", "YBR_ICT"}, {"YBR_RCT", "YBR_RCT"}};
  for (const auto& u : Unsupported) {
    if (std::strcmp(p, u[0]) != 0) continue;
    char text[128];
    std::snprintf(text, sizeof text, STYLE_WARNING " We encountered a problem in Photometric_%s conversion!", u[1]);
    Warn(window, text);
    return 0;
  }
  // Any other interpretation answers 0 without a message. Convert_Colours fails the read only for
  // YBR_ names, HSV and CMYK, so such pixels are still shown as stored.
  return 0;
}
