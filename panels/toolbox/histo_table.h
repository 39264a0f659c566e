// The merged histogram of several frames and its text table file.
//
// Merging: bins of the frames' histograms are added into one histogram that
// spans all of them at the smallest bin width, widened by the smallest whole
// factor that keeps the bin count within a limit. The table: a "sep=" line,
// a title with the frame count, one row per bin (centre grey value, count),
// and the fitted peaks when there are any; written aside and renamed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/model/frame_2d.h"

struct Histo_Fit;

// A histogram the panel owns: `head` points into the vectors.
struct Histo_Merged {
  Histogram_Head head;
  std::vector<std::uint32_t> total, red, green, blue, value;
  std::string unit;  // grey-level unit of the frames, "mix" when they differ, empty when none has one
};

// [gui thread] Merges the `count` histograms of `frames` (NULL entries are
// frames without a histogram) with their units (`units` may be NULL, an
// entry NULL or empty for a frame without one) into `out`, at most
// `bins_max` bins (< 1: no limit). Answers the bin count, 0 when no frame
// has a histogram (then `out` is emptied, its unit kept).
int Histo_Merge(Histo_Merged* out, const Histogram_Head* const* frames, const char* const* units, int count,
                int bins_max);

// [any thread] Writes the table of `histogram` to `file` with separator `sep`
// (0: tab), `selected` of `frames` frames, and the peaks of `fit` (may be
// NULL) whose centres are in bins. 1; 0 when the histogram has no bins.
int Histo_Table_Print(std::FILE* file, const Histogram_Head& histogram, char sep, int selected, int frames,
                      const Histo_Fit* fit);

// [gui thread] The same into the file at `path`, written aside and renamed.
// NULL histogram: warned, 0 and no file. A file that cannot be written:
// traced and warned with the path and the system's reason, 0.
int Histo_Table_Write(const char* path, const Histogram_Head* histogram, char sep, int selected, int frames,
                      const Histo_Fit* fit);
