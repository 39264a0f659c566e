// Fonts: face matching, FreeType rendering of the glyphs, metrics.
//
// Every glyph of the 256 byte values is rendered once, without
// anti-aliasing, when the font is made; afterwards the font is read only,
// so drawing needs no lock and FreeType is used only here, under one lock.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <strings.h>
#include <sys/stat.h>

#include "platform/canvas/canvas_font.h"
#include "platform/canvas/canvas_font_internal.h"
#include "platform/canvas/canvas_internal.h"

using namespace canvas_detail;

namespace {

// The largest size accepted, 144 points, makes an em of 192 pixels.
constexpr int Max_Points = 144;

// Code points of the bytes 0x80 to 0x9F in code page 1252
// (0 where the code page has no character); other bytes are Latin-1.
constexpr std::uint16_t Cp1252_High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Byte 0x80 gives 0x20AC, 0x81 gives 0 for no character, and 0xE9 stays 0xE9.
unsigned Code_Point(unsigned byte) {
  return byte >= 0x80 && byte < 0xA0 ? Cp1252_High[byte - 0x80] : byte;
}

// The accepted names of one font family and the file stem they lead to. All four names must be
// filled in, because Find_Family passes each of them to strcasecmp, which cannot take NULL.
struct Family {
  const char* names[4];
  const char* file;  // file name stem before "-Regular.ttf" and the like
};

constexpr Family Families[] = {
    {{"arial", "helvetica", "liberation sans", "sans"}, "LiberationSans"},
    {{"times new roman", "times", "liberation serif", "serif"}, "LiberationSerif"},
    {{"courier new", "courier", "liberation mono", "monospace"}, "LiberationMono"},
};

// The whole name must match, ignoring case: "ARIAL" is found, while "Arial Bold" gives NULL. Bold
// and italic are chosen by the caller's other arguments.
const char* Find_Family(const char* face) {
  for (const Family& f : Families) {
    for (const char* name : f.names) {
      if (strcasecmp(face, name) == 0) return f.file;
    }
  }
  return nullptr;
}

// A folder with the right name does not count, but a symbolic link to a regular file does, since
// stat follows links.
bool Is_File(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The font file: $VORLAN_FONT_DIR first, then the Debian folders.
std::string Font_Path(const char* stem, bool bold, bool italic) {
  // The stem "LiberationSans" with bold alone becomes "LiberationSans-Bold.ttf".
  const char* style = bold ? (italic ? "-BoldItalic.ttf" : "-Bold.ttf")
                           : (italic ? "-Italic.ttf" : "-Regular.ttf");
  const char* dirs[] = {std::getenv("VORLAN_FONT_DIR"), "/usr/share/fonts/truetype/liberation2",
                        "/usr/share/fonts/truetype/liberation"};
  for (const char* dir : dirs) {
    // An unset or empty variable is skipped. The search is made per file, so a style absent from
    // the first folder can still come from a later one; if none has it, the result is empty and
    // Make reports it.
    if (dir == nullptr || dir[0] == '\0') continue;
    std::string path = std::string(dir) + "/" + stem + style;
    if (Is_File(path)) return path;
  }
  return {};
}

// The mutex is never deleted, so it remains usable while static objects are being destroyed.
std::mutex& Freetype_Lock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// The FreeType library, made once; call with Freetype_Lock held.
FT_Library Library() {
  static FT_Library library = nullptr;
  // A failed start is remembered and not tried again, so every later Build fails too. The plain
  // flag is enough because the caller holds the lock.
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  return library;
}

// Converts font units to pixels, rounding up or to the nearest. With 2048 units per em and an em
// of 16, 1854 units are 14.48 pixels: 15 when rounded up, else 14.
long Scale(long units, int em, int units_per_em, bool up) {
  const double v = static_cast<double>(units) * em / units_per_em;
  // The small slack keeps a value that should be whole, but came out a hair too large, from
  // gaining an extra pixel.
  return static_cast<long>(up ? std::ceil(v - 1e-9) : std::lround(v));
}

// The classic average width: lower-case letters and the space weighted by
// their frequency in English, per thousand.
constexpr int Letter_Weights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3,  6,  35, 20,
                                    56, 56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2};
// The letter weights add up to 834 and this one completes 1000, the divisor in Average_Width; a
// changed weight must be balanced by another.
constexpr int Space_Weight = 166;

int Average_Width(FT_Face face, int em) {
  long total = 0;
  for (int i = 0; i <= 26; ++i) {
    const unsigned ch = i < 26 ? 'a' + i : ' ';
    const int weight = i < 26 ? Letter_Weights[i] : Space_Weight;
    // Unscaled loading gives the advance in font units, so this works before Build has set a pixel
    // size. If a character fails to load the result is 0, which Build raises to 1.
    if (FT_Load_Char(face, ch, FT_LOAD_NO_SCALE) != 0) return 0;
    total += static_cast<long>(face->glyph->advance.x) * weight;
  }
  const double units = total / 1000.0;
  return static_cast<int>(std::lround(units * em / face->units_per_EM));
}

// Fills in the metrics and all glyphs while holding the FreeType lock. On failure the font may be
// half filled, and Make deletes it.
int Build(Canvas_Font& font, const std::string& path, int em, bool bold, bool italic) {
  std::lock_guard lock(Freetype_Lock());
  FT_Library library = Library();
  if (library == nullptr) {
    Set_Error("FreeType could not be started");
    return 0;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
    Set_Error("unable to read the font file %.200s", path.c_str());
    return 0;
  }
  // Releases the face on every way out, including an exception from an allocation. It is declared
  // after the lock, so it runs while the lock is still held.
  struct Face_Guard {
    FT_Face f;
    ~Face_Guard() { FT_Done_Face(f); }
  } guard{face};
  // units_per_EM is a divisor in the scaling below, so zero must be refused here.
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    Set_Error("font file %.200s is not scalable", path.c_str());
    return 0;
  }
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  const int upem = face->units_per_EM;
  // A face may lack this table; its general ascender then serves instead. The face's descender is
  // negative below the baseline, hence the sign change in the next line.
  const long win_ascent = os2 != nullptr ? os2->usWinAscent : face->ascender;
  const long win_descent = os2 != nullptr ? os2->usWinDescent : -face->descender;
  Canvas_Font_Metrics& m = font.metrics;
  m.em = em;
  // Rounded up, so the cell holds every glyph of the face.
  m.ascent = static_cast<int>(Scale(win_ascent, em, upem, true));
  m.descent = static_cast<int>(Scale(win_descent, em, upem, true));
  m.height = m.ascent + m.descent;
  // The part of the cell height beyond the em: a height of 19 with an em of 16 leaves 3.
  m.internal_leading = m.height - em;
  m.weight = bold ? 700 : 400;
  m.italic = italic ? 1 : 0;
  m.average_width = std::max(1, Average_Width(face, em));
  if (post != nullptr) {
    // The font file gives positions below the baseline as negative, while this offset counts
    // downwards and is at least 1.
    font.underline_offset = std::max(1L, Scale(-post->underlinePosition, em, upem, false));
    font.underline_thickness = std::max(1L, Scale(post->underlineThickness, em, upem, false));
  }
  // Keeps the underline from starting below the cell: with a descent of 4, an offset of 5 becomes
  // 3. The offset still never drops below 1.
  font.underline_offset = std::min(font.underline_offset, std::max(1, m.descent - 1));
  // A width of 0 tells FreeType to use the same size as the height.
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) {
    Set_Error("font file %.200s cannot be scaled to %d pixels", path.c_str(), em);
    return 0;
  }
  for (unsigned byte = 0; byte < 256; ++byte) {
    Canvas_Glyph& g = font.glyphs[byte];
    const unsigned cp = Code_Point(byte);
    // Bytes without a character use glyph 0, the face's own sign for a missing glyph, which
    // FT_Get_Char_Index also returns for characters the face lacks.
    const FT_UInt index = cp == 0 ? 0 : FT_Get_Char_Index(face, cp);
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
      continue;  // an empty glyph
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // Advances come in 64ths of a pixel, and adding 32 rounds to the nearest: 600 becomes 9 and
    // 610 becomes 10.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    // Control codes below 0x20 do not widen the maximum.
    if (byte >= 0x20) m.max_width = std::max(m.max_width, g.advance);
    // A space has no bitmap but does have an advance, so the advance must be stored before this
    // exit.
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO || bm.width == 0 || bm.rows == 0) continue;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    // The pixels are copied because FreeType reuses the slot's bitmap for the next glyph.
    g.ink.assign(static_cast<std::size_t>(g.width) * g.rows, 0);
    for (int r = 0; r < g.rows; ++r) {
      // Rows are stepped by pitch, as they may be padded beyond the bytes the width needs.
      const unsigned char* src = bm.buffer + static_cast<long>(r) * bm.pitch;
      for (int k = 0; k < g.width; ++k) {
        // Eight pixels are packed per byte, leftmost in the highest bit: k = 10 reads byte 1
        // shifted right by 5. Each becomes one 0 or 1 in ink.
        g.ink[static_cast<std::size_t>(r) * g.width + k] = (src[k >> 3] >> (7 - (k & 7))) & 1;
      }
    }
  }
  return 1;
}

Canvas_Font* Make(const char* face, int em, bool bold, bool italic) {
  const char* stem = Find_Family(face);
  if (stem == nullptr) {
    Set_Error("unknown font face \"%.64s\"", face);
    return nullptr;
  }
  const std::string path = Font_Path(stem, bold, italic);
  if (path.empty()) {
    Set_Error("no font file for \"%.64s\" (%s)", face, stem);
    return nullptr;
  }
  // Declared outside the try block so that the handler can delete a partly built font; if the
  // allocation itself failed, this is still NULL and the delete does nothing.
  Canvas_Font* font = nullptr;
  try {
    font = new Canvas_Font;
    if (!Build(*font, path, em, bold, italic)) {
      delete font;
      return nullptr;
    }
  } catch (const std::bad_alloc&) {
    delete font;
    Set_Error("memory error making the font \"%.64s\"", face);
    return nullptr;
  }
  return font;
}

}  // namespace

// A point is 1/72 inch and the scale is 96 pixels per inch, with fractions dropped: 12 points give
// 16 pixels and 10 points give 13.
int Canvas_Points_To_Pixels(int points) {
  return static_cast<int>(static_cast<long long>(points) * 96 / 72);
}

Canvas_Font* Canvas_Font_Create(const char* face, int points, int weight, int italic) {
  if (points < 1 || points > Max_Points) {
    Set_Error("font size %d points out of range (1 to %d)", points, Max_Points);
    return nullptr;
  }
  if (weight < 0 || weight > 1000) {
    Set_Error("font weight %d out of range (0 to 1000)", weight);
    return nullptr;
  }
  // Just two weights exist: 600 and above selects the bold file, anything lower the regular one.
  return Make(face == nullptr ? "Arial" : face, Canvas_Points_To_Pixels(points), weight >= 600,
              italic != 0);
}

void Canvas_Font_Destroy(Canvas_Font* font) {
  // The stock font is shared by every caller that passes NULL, so a request to free it is ignored.
  if (font == nullptr || font->stock) return;
  delete font;
}

const Canvas_Font* Canvas_Font_Stock() {
  // Never freed: text may be drawn while static objects go away.
  static Canvas_Font* stock = [] {
    // Runs once, even with several threads calling. A failure is kept as NULL and not retried.
    Canvas_Font* f = Make("Liberation Sans", 16, true, false);
    if (f != nullptr) f->stock = true;
    return f;
  }();
  // Set on each call, because the error text belongs to the calling thread and the font was
  // perhaps tried on another.
  if (stock == nullptr) Set_Error("the stock font cannot be made");
  return stock;
}

int Canvas_Font_Get_Metrics(const Canvas_Font* font, Canvas_Font_Metrics* out) {
  const Canvas_Font* f = Resolve_Font(font);
  if (f == nullptr || out == nullptr) {
    // When no font could be resolved, Canvas_Font_Stock has already left its reason, which must
    // not be overwritten.
    if (f != nullptr) Set_Error("no place for the font metrics");
    return 0;
  }
  *out = f->metrics;
  return 1;
}

namespace canvas_detail {

// Lets callers pass NULL for the stock font. The result can still be NULL if that font could not
// be made, so it must be checked.
const Canvas_Font* Resolve_Font(const Canvas_Font* font) {
  return font != nullptr ? font : Canvas_Font_Stock();
}

}  // namespace canvas_detail
