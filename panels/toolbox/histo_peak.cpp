/*
 * Finds peaks in a histogram and fits a sum of Gaussians to it. The data is smoothed and
 * differentiated, a left-to-right scan seeds a linked list of peaks, and a Gauss-Newton loop then
 * refines all peaks together, dropping degenerate ones after each step. The fit object owns the
 * peaks and the work arrays, and each new fit first clears the previous result. Parameters are
 * held in the order centre, amplitude, width, and the bounds, derivatives and matrix columns all
 * rely on that order.
 */
#include "panels/toolbox/histo_peak.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "panels/toolbox/histo_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Makes the width the half width at half maximum: at a distance w from the centre the exponential
// is exp(-Ln2), one half.
constexpr double Ln2 = 0.693147181;
constexpr double Two_Ln2 = 1.386294;
constexpr int Smooth_Half = 10;
constexpr int Window_Half = 15;
constexpr float Slope_Mark = 5.0f;
constexpr int Drop_Min = 2;
constexpr int Step_Max = 10;
constexpr float Close_Bins = 10.0f;
constexpr double Runaway = 1000.0;

void Memory_Report(int line) {
  Error_Fct(nullptr, Level_Error, Msg_Memory_New, line, HISTO_FIT_SOURCE_NAME);
}

void Free_Peak(Histo_Peak* peak) {
  delete[] peak->samples;
  delete peak;
}

// Frees the peak as well, so a caller walking the list must read its next pointer beforehand.
void Unlink(Histo_Fit* fit, Histo_Peak* peak) {
  if (peak->previous != nullptr) peak->previous->next = peak->next;
  else fit->peaks = peak->next;
  if (peak->next != nullptr) peak->next->previous = peak->previous;
  Free_Peak(peak);
  --fit->peak_nb;
}

void Delete_Peak(Histo_Fit* fit, Histo_Peak* peak, const char* reason) {
  Error_Fct(nullptr, Level_Trace, HISTO_TRACE_DELETE, peak->parameters[0], reason);
  Unlink(fit, peak);
}

double Sum_At(const Histo_Fit* fit, double x) {
  double sum = 0.0;
  for (const Histo_Peak* p = fit->peaks; p != nullptr; p = p->next) sum += p->value(x, p->parameters);
  return sum;
}

void Trace_Peaks(const Histo_Fit* fit, const char* format) {
  int k = 0;
  for (const Histo_Peak* p = fit->peaks; p != nullptr; p = p->next, ++k)
    Error_Fct(nullptr, Level_Trace, format, k, p->parameters[0], p->parameters[1], p->parameters[2]);
}

void Add_Peak(Histo_Fit* fit, int b, double amplitude_factor, double width) {
  auto* peak = new (std::nothrow) Histo_Peak;
  if (peak == nullptr || peak->parameters.Invalid() || peak->lower.Invalid() || peak->upper.Invalid()) {
    delete peak;
    Memory_Report(__LINE__);
    return;
  }
  const double top = fit->smoothed[b];
  peak->parameters[0] = b;
  peak->parameters[1] = amplitude_factor * top;
  peak->parameters[2] = width;
  peak->lower[0] = b - double(fit->centre_tolerance);
  peak->lower[1] = 0.0;
  peak->lower[2] = 1.0;
  peak->upper[0] = b + double(fit->centre_tolerance);
  peak->upper[1] = 2.0 * top;
  peak->upper[2] = fit->width_max;
  peak->value = Histo_Gauss_Value;
  peak->derivative = Histo_Gauss_Derivative;
  // Appending at the tail keeps the list in ascending bin order, which the neighbour comparison in
  // Prune depends on.
  Histo_Peak* tail = fit->peaks;
  while (tail != nullptr && tail->next != nullptr) tail = tail->next;
  peak->previous = tail;
  if (tail != nullptr) tail->next = peak;
  else fit->peaks = peak;
  ++fit->peak_nb;
}

void Make_Samples(Histo_Fit* fit, int n) {
  for (Histo_Peak* p = fit->peaks; p != nullptr; p = p->next) {
    p->samples = new (std::nothrow) float[std::size_t(n)];
    if (p->samples == nullptr) {
      Memory_Report(__LINE__);
      return;
    }
    p->sample_nb = n;
    for (int x = 0; x < n; ++x) p->samples[x] = float(p->value(x, p->parameters));
  }
}

// The deletions that end a step: too small, too wide, then too close.
void Prune(Histo_Fit* fit) {
  char reason[128];
  for (Histo_Peak* p = fit->peaks; p != nullptr;) {
    Histo_Peak* next = p->next;
    const double a = p->parameters[1], w = p->parameters[2];
    // Parameters have just been clamped to their bounds, so a peak pushed to a limit sits exactly
    // on it; hence the inclusive comparisons here and for the width below.
    if (a <= p->lower[1] || w <= p->lower[2]) {
      std::snprintf(reason, sizeof reason, HISTO_REASON_SMALL, a, w);
      Delete_Peak(fit, p, reason);
    }
    p = next;
  }
  for (Histo_Peak* p = fit->peaks; p != nullptr;) {
    Histo_Peak* next = p->next;
    if (p->parameters[2] >= fit->width_max) {
      std::snprintf(reason, sizeof reason, HISTO_REASON_WIDE, p->parameters[1], p->parameters[2]);
      Delete_Peak(fit, p, reason);
    }
    p = next;
  }
  Histo_Peak* g = fit->peaks;
  while (g != nullptr && g->next != nullptr) {
    Histo_Peak* k = g->next;
    const double cg = g->parameters[0], ck = k->parameters[0];
    if (std::fabs(float(cg) - float(ck)) >= Close_Bins) {
      g = k;
      continue;
    }
    // The lower of two close neighbours goes, and on a tie the first stays. Centres 100 and 106
    // with amplitudes 40 and 55 lose the peak at 100.
    if (g->parameters[1] < k->parameters[1]) {
      std::snprintf(reason, sizeof reason, HISTO_REASON_CLOSE_A, cg, ck);
      Delete_Peak(fit, g, reason);
      g = k;
    } else {
      Histo_Peak* after = k->next;
      std::snprintf(reason, sizeof reason, HISTO_REASON_CLOSE_B, cg, ck);
      Delete_Peak(fit, k, reason);
      g = after;
    }
  }
}

}  // namespace

Histo_Fit::~Histo_Fit() { Clear(); }

// Leaves null pointers and zero counts behind, so it can be called repeatedly, and also on a
// half-allocated fit.
void Histo_Fit::Clear() {
  while (peaks != nullptr) {
    Histo_Peak* next = peaks->next;
    Free_Peak(peaks);
    peaks = next;
  }
  peak_nb = 0;
  delete[] smoothed;
  delete[] slope;
  delete[] first_guess;
  smoothed = nullptr;
  slope = nullptr;
  first_guess = nullptr;
  n = 0;
}

double Histo_Gauss_Value(double x, const Vector_N& p) {
  const double c = p[0], a = p[1], w = p[2];
  // Ten widths out the curve has fallen to 2^-100 of its amplitude, so it is cut to zero. The
  // derivative uses the same cut to stay consistent with it.
  if (!(w > 0.0) || std::fabs(x - c) > 10.0 * w) return 0.0;
  return a * std::exp(-Ln2 * (x - c) * (x - c) / (w * w));
}

double Histo_Gauss_Derivative(int k, double x, const Vector_N& p) {
  const double c = p[0], w = p[2];
  if (!(w > 0.0) || std::fabs(x - c) > 10.0 * w) return 0.0;
  switch (k) {
    case 0: return Histo_Gauss_Value(x, p) * (-2.0) * (c - x) * Ln2 / (w * w);
    case 1: return std::exp(-Ln2 * (x - c) * (x - c) / (w * w));
    case 2: return Histo_Gauss_Value(x, p) * Two_Ln2 * (x - c) * (x - c) / (w * w * w);
    default: return 0.0;
  }
}

// Tells whether the slope turns from positive to non-positive at bin i and returns how many bins
// the scan may skip, 0 for no peak. It updates last_crossing, so bins must be offered in ascending
// order.
int Histo_Slope_Crossing(Histo_Fit* fit, int i) {
  const int n = fit->n;
  const float* d = fit->slope;
  if (i < 1 || i >= n || !(d[i - 1] > 0.0f && d[i] <= 0.0f)) return 0;
  const int gap = i - fit->last_crossing;
  // Recorded even when the crossing is rejected below, so ripples 15 bins or less apart keep
  // disqualifying each other.
  fit->last_crossing = i;
  if (gap <= Window_Half) return 0;
  bool left = false, right = false;
  // All slopes up to 14 bins away must rise on the left and fall on the right, with at least one
  // steeper than Slope_Mark on each side. Neighbours beyond the array are ignored.
  for (int k = 1; k < Window_Half; ++k) {
    if (i - k >= 0) {
      if (!(d[i - k] > 0.0f)) return 0;
      if (d[i - k] > Slope_Mark) left = true;
    }
    if (i + k < n) {
      if (!(d[i + k] < 0.0f)) return 0;
      if (d[i + k] < -Slope_Mark) right = true;
    }
  }
  if (!left || !right) return 0;
  int skip = 1;
  // Runs down the falling flank: a crossing at 50 with negative slopes at 51 to 70 gives 21.
  for (int j = i + 1; j < n && d[j] < 0.0f; ++j) ++skip;
  return skip;
}

// Second test, on smoothed heights instead of slopes, for bin i - 1. No bin within 15 may be
// higher, though equal ones may, and the fall to the lowest must reach 2 after truncation: a drop
// of 1.5 counts as 1 and fails.
bool Histo_Data_Peak(const Histo_Fit* fit, int i) {
  const int n = fit->n;
  if (i < 1 || i > n) return false;
  const double* s = fit->smoothed;
  const double v = s[i - 1];
  if (v < fit->data_height_min) return false;
  int drop = 0;
  for (int k = -Window_Half; k <= Window_Half; ++k) {
    const int j = i - 1 + k;
    if (k == 0 || j < 0 || j >= n) continue;
    if (s[j] > v) return false;
    drop = std::max(drop, int(v - s[j]));
  }
  Error_Fct(nullptr, Level_Trace_1, HISTO_TRACE_POSSIBLE, i - 1, drop);
  return drop >= Drop_Min;
}

int Histo_Peak_Fit(Histo_Fit* fit, int n, const double* data) {
  if (fit == nullptr) return 0;
  fit->Clear();
  if (n < 1 || data == nullptr) return 0;
  fit->smoothed = new (std::nothrow) double[std::size_t(n)];
  fit->slope = new (std::nothrow) float[std::size_t(n)];
  fit->first_guess = new (std::nothrow) float[std::size_t(n)];
  if (fit->smoothed == nullptr || fit->slope == nullptr || fit->first_guess == nullptr) {
    Memory_Report(__LINE__);
    fit->Clear();
    return 0;
  }
  fit->n = n;
  double top = data[0];
  for (int i = 0; i < n; ++i) {
    // The window shrinks at the ends and the sum is divided by its real size, so bin 0 averages
    // bins 0 to 10 when there are that many.
    const int from = std::max(0, i - Smooth_Half), to = std::min(n - 1, i + Smooth_Half);
    double sum = 0.0;
    for (int j = from; j <= to; ++j) sum += data[j];
    fit->smoothed[i] = sum / double(to - from + 1);
    top = std::max(top, data[i]);
  }
  Error_Fct(nullptr, Level_Trace, HISTO_TRACE_POINTS, n, top);
  fit->slope[0] = 0.0f;
  for (int i = 1; i < n; ++i) fit->slope[i] = float(fit->smoothed[i] - fit->smoothed[i - 1]);
  std::fill(fit->first_guess, fit->first_guess + n, 0.0f);

  fit->width_max = float(n) / 5.0f;
  fit->centre_tolerance = 1.25f;
  fit->data_height_min = 10.0;
  // Makes the slope test reject crossings in the first 15 bins; those can still be seeded by the
  // height test.
  fit->last_crossing = 0;

  for (int b = 1; b < n; ++b) {
    const int skip = Histo_Slope_Crossing(fit, b);
    if (skip > 0) {
      Error_Fct(nullptr, Level_Trace, HISTO_TRACE_ZERO, b);
      Add_Peak(fit, b, 1.0, 5.0);
      b += skip;
    } else if (Histo_Data_Peak(fit, b)) {
      Error_Fct(nullptr, Level_Trace, HISTO_TRACE_DATA, b);
      Add_Peak(fit, b, 0.25, 10.0);
      b += 5;
    }
  }
  Error_Fct(nullptr, Level_Report, "%s" STYLE_BLUE "%d" STYLE_BLACK "%s", HISTO_REPORT_FIT, fit->peak_nb,
            HISTO_REPORT_FIT_END);
  Trace_Peaks(fit, HISTO_TRACE_BEFORE);
  Gauss_Newton(fit, n, fit->smoothed, 0.1);
  Trace_Peaks(fit, HISTO_TRACE_LAST);
  if (fit->peaks != nullptr) Make_Samples(fit, n);
  return 1;
}

double Gauss_Newton(Histo_Fit* fit, int n, const double* y, double threshold) {
  if (fit == nullptr || n < 1 || y == nullptr) return 0.0;
  if (fit->first_guess != nullptr && fit->n == n)
    for (int x = 0; x < n; ++x) fit->first_guess[x] = float(Sum_At(fit, x));

  double e = 0.0, e_prev = 0.0;
  int step = 0;
  for (;;) {
    // Counted anew each turn, because Prune may have removed peaks and the matrices must match the
    // list.
    int total = 0;
    for (const Histo_Peak* p = fit->peaks; p != nullptr; p = p->next) total += p->parameter_nb;

    Matrix_NxM jacobian(total, n, 8);
    Vector_N residual(n, 8);
    e = 0.0;
    for (int x = 0; x < n; ++x) {
      int m = 0;
      for (const Histo_Peak* p = fit->peaks; p != nullptr; p = p->next)
        for (int k = 0; k < p->parameter_nb; ++k) jacobian[x][m++] = p->derivative(k, x, p->parameters);
      residual[x] = y[x] - Sum_At(fit, x);
      e += residual[x] * residual[x];
    }
    // Compares raw sums of squares, not the scaled error that is traced. On the first turn e_prev
    // is 0, so the loop ends at once if the starting error is already below the threshold.
    const double change = std::fabs(e - e_prev);
    Error_Fct(nullptr, Level_Trace, HISTO_TRACE_MSE, 100.0 * e / n, change);
    if (change < threshold || total == 0) break;

    // Solves the normal equations: the parameter change is the inverse of JᵀJ times Jᵀ times the
    // residual. Peaks with identical parameters give equal columns and so no inverse; the fit then
    // stops with the peaks as they stand.
    const Matrix_NxM transposed = ~jacobian;
    const Matrix_NxM inverse = !(transposed * jacobian);
    if (inverse.Invalid() != 0) {
      Error_Fct(nullptr, Level_Warning, STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_NORMAL STYLE_BLACK "%s",
                HISTO_WARN_INVALID);
      return 100.0 * e / n;
    }
    const Vector_N delta = inverse * (transposed * residual);
    if (delta.Invalid() != 0) return 100.0 * e / n;
    {
      // Checks the whole step before applying any of it, so a diverging one leaves every parameter
      // untouched. With 256 bins the width limit is 51.2, and a width change beyond 51200 ends the
      // fit.
      int m = 0;
      for (const Histo_Peak* p = fit->peaks; p != nullptr; p = p->next)
        for (int k = 0; k < p->parameter_nb; ++k, ++m) {
          const double bound = std::max(std::fabs(p->lower[k]), std::fabs(p->upper[k]));
          if (!std::isfinite(delta[m]) || std::fabs(delta[m]) > Runaway * bound) {
            Error_Fct(nullptr, Level_Warning, STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_NORMAL STYLE_BLACK "%s",
                      HISTO_WARN_FAILED);
            return 100.0 * e / n;
          }
        }
    }
    int m = 0;
    for (Histo_Peak* p = fit->peaks; p != nullptr; p = p->next)
      for (int k = 0; k < p->parameter_nb; ++k, ++m) {
        double v = p->parameters[k] + delta[m];
        if (v < p->lower[k]) v = p->lower[k];
        if (v > p->upper[k]) v = p->upper[k];
        p->parameters[k] = v;
      }
    // Must wait until all changes are applied: delta is indexed by list position, and removing a
    // peak earlier would shift the rest onto wrong entries.
    Prune(fit);
    int k = 0;
    for (const Histo_Peak* p = fit->peaks; p != nullptr; p = p->next, ++k)
      Error_Fct(nullptr, Level_Trace, HISTO_TRACE_ITERATION, step, k, p->parameters[0], p->parameters[1],
                p->parameters[2]);
    ++step;
    if (step >= Step_Max) break;
    e_prev = e;
  }
  Error_Fct(nullptr, Level_Trace, "%s" STYLE_BLUE "%d" STYLE_BLACK "%s", HISTO_TRACE_STOP, step + 1,
            HISTO_TRACE_STOP_END);
  // When the step limit ended the loop, this error was measured before the last parameter update.
  return 100.0 * e / n;
}
