/*
 * Writes the tags of a libtiff handle's current directory as text lines, through small lambdas
 * that each pair one typed getter of tiff_get.h with one layout. A tag whose getter has no value
 * leaves no line. Coded values take their words from a static table, and long strip tables are
 * shortened. The sequence of calls in Tiff_List_Header is the order of the output, and the handle
 * stays on the directory it was given.
 */
#include "imgconv/readers/tiff_listing.h"

#include <tiffio.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/tiff_get.h"
#include "support/utilcore/messages.h"

namespace {

// The label is padded to 18 characters so that the values line up; a longer label pushes its value
// to the right.
void Line(Message_Owner window, int tag, const char* label, const std::string& value) {
  Reader_List(window, STYLE_BLUE "(%d) " STYLE_BLACK "%-18s" STYLE_BLUE " %s", tag, label, value.c_str());
}

std::string Number(long long v) { return std::to_string(v); }
// With the default format 72 becomes "72.00". The result is cut at 63 characters, which a very
// large double printed with "%f" can exceed.
std::string Real(double v, const char* format = "%-.2f") {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// One tag holding a 16-bit code, with the label and the words for its values.
struct Coded {
  uint32_t tag;
  const char* label;
  std::vector<std::pair<int, const char*>> words;  // none: the number itself
};

// Built on the first call, once even when threads race for it, and kept until the program ends, so
// the returned reference stays valid.
const std::vector<Coded>& Coded_Tags() {
  static const std::vector<Coded> table = {
      {255, "Old Subfile Type:", {}},
      {258, "Bits per Sample:", {}},
      {259, "Compression:", {{1, "NONE"}, {2, "CCITT RLE"}, {3, "CCITT FAX3"}, {4, "CCITT FAX4"}, {5, "LZW"},
                             {6, "OJPEG"}, {7, "JPEG"}, {32766, "NEXT"}, {32771, "CCITT RLEW"},
                             {32773, "PACKBITS"}, {32809, "THUNDERSCAN"}, {32908, "PIXARFILM"},
                             {32909, "PIXARLOG"}, {32947, "DCS"}, {34661, "JBIG"}}},
      {262, "Photometric:", {{0, "MIN IS WHITE"}, {1, "MIN IS BLACK"}, {2, "RGB"}, {3, "PALETTE"}, {4, "MASK"},
                             {5, "SEPARATED"}, {6, "YCBCR"}, {8, "CIELAB"}}},
      {263, "Thresholding:", {{1, "BI LEVEL"}, {2, "HALFTONE"}, {3, "ERROR DIFFUSE"}}},
      {264, "Cell Width:", {}},
      {265, "Cell Length:", {}},
      {266, "Fill Order:", {{1, "MSB2LSB"}, {2, "LSB2MSB"}}},
      {274, "Orientation:", {{1, "Top Left"}, {2, "Top Right"}, {3, "Bottom Right"}, {4, "Bottom Left"},
                             {5, "Left Top"}, {6, "Right Top"}, {7, "Right Bottom"}, {8, "Left Bottom"}}},
      {277, "Samples per Pixel:", {}},
      {280, "Min Sample Value:", {}},
      {281, "Max Sample Value:", {}},
      {284, "Planar Config.:", {{1, "Contiguous"}, {2, "Separate"}}},
      {290, "Gray Response Unit:", {{1, "1/10"}, {2, "1/100"}, {3, "1/1000"}, {4, "1/10000"}, {5, "1/100000"}}},
      {296, "Resolution Unit:", {{1, "None"}, {2, "Inches"}, {3, "Metric"}}},
      {300, "Color Response Unit:", {{1, "1/10"}, {2, "1/100"}, {3, "1/1000"}, {4, "1/10000"}, {5, "1/100000"}}},
      {317, "Predictor:", {}},
      {327, "Regenerated Line:", {{0, "no errors detected"}, {1, "receiver regenerated lines"},
                                  {2, "uncorrected errors exist"}}},
      {334, "Number of Inks:", {}},
      {339, "Sample Format:", {{1, "Unsigned Integer data"}, {2, "Signed Integer data"},
                               {3, "IEEE Floating point data"}, {4, "Untyped data"}}},
      {512, "JPEG Algorithm:", {{1, "Baseline"}, {14, "Lossless"}}},
      {515, "JPEG restart interval", {}},
      {531, "YCbCr Positioning:", {{1, "Centered (PostScript Level 2)"}, {2, "Cosited (CCIR 601-1)"}}},
  };
  return table;
}

// Returns null for a code without a word. The caller then writes no line: a Photometric of 7,
// which the table lacks, is left out instead of shown as a number.
const char* Word(const Coded& c, int v) {
  for (const auto& [code, word] : c.words)
    if (code == v) return word;
  return nullptr;
}

// A strip table's first value on the tag's line, values 1 to 15 below it,
// and past 16 strips "[...]" and the last one.
void List_Strips(Message_Owner window, TIFF* t, uint32_t tag, const char* label) {
  // The values are fetched as 64-bit numbers, so offsets beyond 4 GB are kept whole.
  const std::vector<uint64_t> values = Tiff_Get_U64s(t, tag);
  const std::size_t n = values.size();
  if (n == 0) return;
  Line(window, static_cast<int>(tag), label, Number(static_cast<long long>(values[0])));
  for (std::size_t i = 1; i < n && i < 16; ++i)
    Reader_List(window, "\t\t\t\t  " STYLE_BLACK "[%d]:  " STYLE_BLUE " %lld", static_cast<int>(i),
                static_cast<long long>(values[i]));
  // With 16 strips every value is already listed. With 20, the lines stop at [15], then come
  // "[...]" and [19].
  if (n > 16) {
    Reader_List(window, "\t\t\t\t " STYLE_BLACK "[...]:   " STYLE_BLUE "...");
    Reader_List(window, "\t\t\t\t " STYLE_BLACK "[%d]:   " STYLE_BLUE "%lld", static_cast<int>(n - 1),
                static_cast<long long>(values[n - 1]));
  }
}

}  // namespace

void Tiff_List_Header(Message_Owner window, TIFF* t) {
  // Leaves before any tag is fetched, so the listing costs almost nothing when it is off.
  if (!Reader_Listing_On()) return;
  uint16_t samples = 1;
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  // Values of one sample stand for all: the others are not shown.
  const char* per_sample = samples >= 2 ? " ..." : "";
  // Inches are the TIFF default, so a file without the unit tag is labelled as pixels per inch. A
  // unit outside 1 to 3 gets no suffix.
  uint16_t unit = 2;
  const bool has_unit = Tiff_Get_U16(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  const char* unit_text = !has_unit || unit == 2 ? " (pixel/inch)" : unit == 1 ? " (no units)" : unit == 3 ? " (pixel/cm)" : "";
  // Scratch values shared by the lambdas below. One is read only after its getter has returned
  // true, so a value left over from an earlier tag is never printed; keep that order when adding a
  // tag.
  uint32_t u32 = 0;
  uint64_t u64 = 0;
  uint16_t u16 = 0, u16b = 0;
  float real = 0;
  double dbl = 0;
  const char* text = nullptr;
  // Finds the tag in the table and writes its word or, where the table has no words, its number. A
  // tag missing from the table gives no line, so a new call needs a table entry too.
  auto coded = [&](uint32_t tag) {
    for (const Coded& c : Coded_Tags()) {
      if (c.tag != tag || !Tiff_Get_U16(t, tag, &u16)) continue;
      if (c.words.empty()) {
        // Only the minimum and maximum sample values are per sample: with three samples a minimum
        // of 0 is written as "0 ...", while Bits per Sample stays a bare number.
        const bool sample_value = tag == 280 || tag == 281;
        Line(window, static_cast<int>(tag), c.label, Number(u16) + (sample_value ? per_sample : ""));
      } else if (const char* w = Word(c, u16)) {
        Line(window, static_cast<int>(tag), c.label, w);
      }
    }
  };
  auto whole = [&](uint32_t tag, const char* label) {
    if (Tiff_Get_U32(t, tag, &u32)) Line(window, static_cast<int>(tag), label, Number(u32));
  };
  auto words = [&](uint32_t tag, const char* label) {
    if (Tiff_Get_Text(t, tag, &text)) Line(window, static_cast<int>(tag), label, text);
  };
  // `after` follows the number directly, so it brings its own leading space: 300 becomes "300.00
  // (pixel/inch)".
  auto position = [&](uint32_t tag, const char* label, const char* after) {
    if (Tiff_Get_Real(t, tag, &real)) Line(window, static_cast<int>(tag), label, Real(real) + after);
  };
  // `between` is put straight after the first number, and a space always precedes the second: "
  // of" gives "1 of 10", and an empty text gives "1 10".
  auto pair = [&](uint32_t tag, const char* label, const char* between) {
    if (Tiff_Get_U16_Pair(t, tag, &u16, &u16b))
      Reader_List(window, STYLE_BLUE "(%d) " STYLE_BLACK "%-18s" STYLE_BLUE " %d%s %d", static_cast<int>(tag), label,
                  u16, between, u16b);
  };
  // Writes `per_line` values to a line and repeats the tag and label on each: six chromaticities
  // at three per line make two lines. An empty array writes nothing. `per_line` must not be 0, or
  // the loop would never advance.
  auto reals = [&](uint32_t tag, const char* label, std::size_t per_line) {
    const std::vector<float> v = Tiff_Get_Reals(t, tag);
    for (std::size_t at = 0; at < v.size(); at += per_line) {
      std::string line;
      for (std::size_t i = at; i < v.size() && i < at + per_line; ++i) line += (i > at ? " " : "") + Real(v[i], "%f");
      Line(window, static_cast<int>(tag), label, line);
    }
  };
  auto sample_real = [&](uint32_t tag, const char* label) {
    if (Tiff_Get_Double(t, tag, &dbl)) Line(window, static_cast<int>(tag), label, Real(dbl, "%f") + per_sample);
  };
  // Only the first table's offset is written; the dots stand for those of the other samples.
  auto first_offset = [&](uint32_t tag, const char* label) {
    const std::vector<uint64_t> v = Tiff_Get_U64s(t, tag);
    if (!v.empty()) Line(window, static_cast<int>(tag), label, Number(static_cast<long long>(v[0])) + per_sample);
  };
  Reader_List(window, STYLE_BLACK "------ ------ TIFF header ------ ------" STYLE_BLUE);
  whole(254, "Subfile Type:");
  coded(255);
  whole(256, "Image Width:");
  whole(257, "Image Length:");
  for (uint32_t tag : {258u, 259u, 262u, 263u, 264u, 265u, 266u}) coded(tag);
  words(269, "Docment Name:");
  words(270, "Image Description:");
  words(271, "Make:");
  words(272, "Model:");
  // In a tiled file the data is not in strips, so the strip labels would mislead; its tile size is
  // listed under 322 and 323 instead.
  if (!TIFFIsTiled(t)) List_Strips(window, t, 273, "Strip Offset[0]:");
  coded(274);
  coded(277);
  whole(278, "Rows per Strip:");
  if (!TIFFIsTiled(t)) List_Strips(window, t, 279, "Strip size [0]:");
  coded(280);
  coded(281);
  position(282, "X Resolution:", unit_text);
  position(283, "Y Resolution:", unit_text);
  coded(284);
  words(285, "Page Name:");
  position(286, "X Position:", "");
  position(287, "Y Position:", "");
  whole(288, "Offset to free block:");
  whole(289, "Size of free block:");
  coded(290);
  // The option bits are independent, so one value can give several lines: 5 writes both "2D
  // Encoding" and "Fill to byte boundary". A value of 0 writes none.
  if (Tiff_Get_U32(t, 292, &u32)) {
    if (u32 & 1) Line(window, 292, "T4 Option:", "2D Encoding");
    if (u32 & 2) Line(window, 292, "T4 Option:", "Uncompressed");
    if (u32 & 4) Line(window, 292, "T4 Option:", "Fill to byte boundary");
  }
  if (Tiff_Get_U32(t, 293, &u32) && (u32 & 2)) Line(window, 293, "T6 Option:", "Uncompressed");
  coded(296);
  pair(297, "Frame number:", " " STYLE_BLACK "of" STYLE_BLUE);
  coded(300);
  words(305, "Software:");
  words(306, "Date/Time:");
  if (Tiff_Get_Text(t, 315, &text)) words(316, "Host Computer:");
  coded(317);
  reals(318, "Image White Point:", 2);
  reals(319, "Primary chromaticities:", 3);
  pair(321, "Halftone Hints:", "");
  whole(322, "Tile Width");
  whole(323, "Tile Length");
  whole(326, "Bad FAX lines:");
  coded(327);
  whole(328, "max consecutive bad lines:");
  {
    // Shows how many sub-directories there are, not where they lie.
    const std::vector<uint64_t> sub = Tiff_Get_U64s(t, 330);
    if (!sub.empty()) Line(window, 330, "subimage descriptors:", Number(static_cast<long long>(sub.size())));
  }
  // Only the value 1 has a name here; other ink sets are passed over.
  if (Tiff_Get_U16(t, 332, &u16) && u16 == 1) Line(window, 332, "Ink Set:", "CMYK");
  words(333, "Ink Name:");
  coded(334);
  pair(336, "Dot range:", "");
  words(337, "Target Printer:");
  {
    uint16_t extra = 0;
    uint16_t* kinds = nullptr;
    // Fetched directly because this tag gives back two things, a count and a pointer to an array.
    // The array belongs to libtiff and must not be freed.
    if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extra, &kinds) == 1 && extra > 0 && kinds != nullptr) {
      const char* info[] = {"Unspecified data", "Associated Alpha data", "Unassociated Alpha data"};
      // Guards the index into the three texts, as the kind comes from the file. Only the first
      // extra sample is described.
      if (kinds[0] < 3) Line(window, 338, "Extra Sample Info:", info[kinds[0]]);
    }
  }
  coded(339);
  sample_real(340, "S Min Sample Value:");
  sample_real(341, "S Max Sample Value:");
  coded(512);
  // These two are fetched as 64-bit values, though `Number` takes a signed one, hence the cast.
  if (Tiff_Get_U64(t, 513, &u64)) Line(window, 513, "JPEG Offset to SOI:", Number(static_cast<long long>(u64)));
  if (Tiff_Get_U64(t, 514, &u64)) Line(window, 514, "JFIF stream length:", Number(static_cast<long long>(u64)));
  coded(515);
  first_offset(519, "JPEG Q Table Offset:");
  first_offset(520, "JPEG DCT Table Offset:");
  first_offset(521, "JPEG AC Coeff. Offset:");
  // The three coefficients share one line.
  reals(529, "YCbCr Coeff:", 3);
  pair(530, "YCbCr SubSampling:", "");
  coded(531);
  whole(32997, "SGI Image Depth:");
  words(33432, "Copyright:");
}
