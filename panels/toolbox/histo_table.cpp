/*
 * Adds several frame histograms into one the panel owns, and prints a histogram with its fitted
 * peaks as a text table. Merging takes two passes over the frames: the first finds the common span
 * and the smallest bin width, the second adds each source bin to the target bin under its centre.
 * The head's pointers refer to the vectors beside it, so they are set again once the vectors have
 * their final size. The path version of the table wraps the stream version: it checks the
 * histogram before opening anything and succeeds only when the commit does.
 */
#include "panels/toolbox/histo_table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "panels/toolbox/histo_peak.h"
#include "panels/toolbox/histo_texts.h"
#include "support/utilcore/aside_file.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Mix[] = "mix";

// The text goes in as an argument and not as the format, so a percent sign in it is printed as it
// is.
void Warn(const char* text) {
  Error_Fct(nullptr, Level_Warning, STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_NORMAL STYLE_BLACK "%s", text);
}

// The error number is taken by value because the messages printed here may change errno before
// strerror reads it. Answers 0 so that callers can return it directly.
int Open_Failed(const char* path, int error, int line) {
  const char* shown = path != nullptr ? path : "";
  Error_Fct(nullptr, Level_Trace, HISTO_TRACE_FILE, shown, line);
  Warn(HISTO_WARN_OPEN);
  Error_Fct(nullptr, Level_Warning, STYLE_BOLD "\t " STYLE_BLUE "%s", shown);
  Error_Fct(nullptr, Level_Warning, STYLE_BOLD "\t %s", std::strerror(error));
  return 0;
}

// Must run again after any clear or assign of the vectors, since either can leave the old pointers
// invalid. Without the colour flag the four channel pointers are NULL, whatever the vectors hold.
void Point_Head(Histo_Merged* out) {
  Histogram_Head& h = out->head;
  h.main = out->total.empty() ? nullptr : out->total.data();
  const bool colour = (h.flags & HISTOGRAM_COLOUR) != 0;
  h.red = colour ? out->red.data() : nullptr;
  h.green = colour ? out->green.data() : nullptr;
  h.blue = colour ? out->blue.data() : nullptr;
  h.maximum = colour ? out->value.data() : nullptr;
}

}  // namespace

int Histo_Merge(Histo_Merged* out, const Histogram_Head* const* frames, const char* const* units, int count,
                int bins_max) {
  if (out == nullptr) return 0;
  // Emptied before anything can return, so an answer of 0 leaves no bins and no pointers from an
  // earlier merge.
  out->head.flags = 0;
  out->head.bin_nb = 0;
  out->head.peak = 0;
  for (auto* v : {&out->total, &out->red, &out->green, &out->blue, &out->value}) v->clear();
  Point_Head(out);

  float lo = 1000000.0f, hi = -1000000.0f, w = 1000000.0f;
  for (int f = 0; f < count; ++f) {
    const Histogram_Head* h = frames[f];
    if (h == nullptr || h->main == nullptr || h->bin_nb == 0) continue;
    lo = std::min(lo, h->start);
    hi = std::max(hi, h->start + float(h->bin_nb) * h->bin_width);
    w = std::min(w, h->bin_width);
  }
  // With no usable frame both limits keep their starting values, 1000000 and -1000000, and so stay
  // crossed.
  if (lo > hi) return 0;

  // A zero bin width (a frame of one grey value) would divide by zero:
  // such a span is one bin wide.
  const float e = w > 0.0f ? (hi - lo + 1.0f) / w : 0.0f;
  int n = 1;
  float width = w > 0.0f ? w : 1.0f;
  if (e > 0.0f) {
    // Frames covering 0 to 250 with a smallest width of 1 give e = 251. With bins_max 100, k = 1
    // gives 251 and k = 2 gives 125, both too many; k = 3 gives 83 bins of width 3.
    int k = 1;
    if (bins_max > 0)
      while (int(e / float(k)) > bins_max) ++k;
    width = w * float(k);
    // The head stores the count in 16 bits, so a larger n would wrap in the cast below.
    n = std::max(1, std::min(int(e / float(k)), 65535));
  }
  out->head.bin_nb = std::uint16_t(n);
  out->head.start = lo;
  out->head.bin_width = width;
  out->total.assign(std::size_t(n), 0);

  bool unit_set = false;  // per merge; without any unit the old one stays
  for (int f = 0; f < count; ++f) {
    const Histogram_Head* h = frames[f];
    if (h == nullptr || h->main == nullptr || h->bin_nb == 0) continue;
    const char* unit = units != nullptr && units[f] != nullptr ? units[f] : "";
    // The first frame with a unit sets it, and frames before that one do not count as different.
    // Once "mix" is stored it stays for the rest of the merge.
    if (!unit_set) {
      if (unit[0] != '\0') {
        out->unit = unit;
        unit_set = true;
      }
    } else if (out->unit != unit) {
      out->unit = Mix;
    }
    // All four channel arrays are needed, because the loop below reads them together; otherwise
    // the frame adds to the total only.
    const bool colour = (h->flags & HISTOGRAM_COLOUR) != 0 && h->red != nullptr && h->green != nullptr &&
                        h->blue != nullptr && h->maximum != nullptr;
    // Done once, at the first colour frame: a second assign would wipe the channel counts already
    // added.
    if (colour && (out->head.flags & HISTOGRAM_COLOUR) == 0) {
      out->head.flags |= HISTOGRAM_COLOUR;
      for (auto* v : {&out->red, &out->green, &out->blue, &out->value}) v->assign(std::size_t(n), 0);
    }
    for (int i = 0; i < h->bin_nb; ++i) {
      // A source bin goes whole into one target bin, chosen by its centre. Bin 3 of a frame
      // starting at 50 with width 2 has its centre at 57; with lo 0 and width 3 that is target bin
      // 19.
      const int index = int(((float(i) + 0.5f) * h->bin_width + h->start - lo) / width);
      if (index < 0 || index >= n) continue;
      out->total[std::size_t(index)] += h->main[i];
      if (colour) {
        out->red[std::size_t(index)] += h->red[i];
        out->green[std::size_t(index)] += h->green[i];
        out->blue[std::size_t(index)] += h->blue[i];
        out->value[std::size_t(index)] += h->maximum[i];
      }
    }
  }
  // Taken from the merged sums, as the highest bins of separate frames need not fall on the same
  // target bin.
  std::uint32_t top = 0;
  for (const auto* v : {&out->total, &out->red, &out->green, &out->blue, &out->value})
    for (std::uint32_t c : *v) top = std::max(top, c);
  out->head.peak = top;
  Point_Head(out);
  return n;
}

int Histo_Table_Print(std::FILE* file, const Histogram_Head& h, char sep, int selected, int frames,
                      const Histo_Fit* fit) {
  if (file == nullptr || h.main == nullptr || h.bin_nb == 0) return 0;
  // A separator of 0 would otherwise put a null byte into the text.
  const char c = sep != 0 ? sep : '\t';
  std::fprintf(file, HISTO_TABLE_SEP, c);
  std::fputs(HISTO_TABLE_TITLE, file);
  if (selected == frames) std::fprintf(file, HISTO_TABLE_FRAMES, selected);
  else std::fprintf(file, HISTO_TABLE_FRAMES_OUT_OF, selected, frames);
  std::fprintf(file, "%s\n\n", HISTO_TABLE_TITLE_END);
  std::fprintf(file, "%s%c%s\n", HISTO_TABLE_VALUE, c, HISTO_TABLE_PIXELS);
  // The centre is cut to a whole number: with width 0.5 and start 10, bins 0 and 1 have centres
  // 10.25 and 10.75 and both print 10.
  for (int k = 0; k < h.bin_nb; ++k)
    std::fprintf(file, HISTO_TABLE_ROW, int((float(k) + 0.5f) * h.bin_width + h.start), c, int(h.main[k]));
  std::fputc('\n', file);
  if (fit != nullptr && fit->peak_nb > 0) {
    std::fputs("\n\n", file);
    std::fprintf(file, HISTO_TABLE_PEAKS, fit->peak_nb);
    std::fprintf(file, "%s%c%s%c%s%c%s%c\n", HISTO_TABLE_PEAK_NUMBER, c, HISTO_TABLE_PEAK_CENTER, c,
                 HISTO_TABLE_PEAK_HEIGHT, c, HISTO_TABLE_PEAK_WIDTH, c);
    int number = 1;
    // Only the centre is converted to a grey value: 12.5 bins at width 2 and start 100 prints
    // 125.00. Height and width are printed as the fit holds them.
    for (const Histo_Peak* p = fit->peaks; p != nullptr; p = p->next, ++number)
      std::fprintf(file, HISTO_TABLE_PEAK_ROW, number, c, p->parameters[0] * h.bin_width + h.start, c,
                   p->parameters[1], c, p->parameters[2]);
    std::fputc('\n', file);
  }
  return 1;
}

int Histo_Table_Write(const char* path, const Histogram_Head* histogram, char sep, int selected, int frames,
                      const Histo_Fit* fit) {
  if (histogram == nullptr || histogram->main == nullptr || histogram->bin_nb == 0) {
    Warn(HISTO_WARN_NO_HISTOGRAM);
    return 0;
  }
  Aside_File out;
  if (path == nullptr || !out.Open(path, false)) {
    // The line number passed here and after the commit tells the two failures apart in the trace.
    return Open_Failed(path, errno, __LINE__);
  }
  Histo_Table_Print(out.Stream(), *histogram, sep, selected, frames, fit);
  if (!out.Commit()) {
    return Open_Failed(path, errno, __LINE__);
  }
  return 1;
}
