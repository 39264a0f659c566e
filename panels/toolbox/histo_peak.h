// Gaussian peaks fitted to a histogram: candidates from the slope and from
// local maxima of a 21-bin moving average, then refined together by
// Gauss-Newton steps against that average, peaks that grow too small, too
// wide or too close to a neighbour being dropped on the way.
//
// Every position and width is in bins of the fitted array, every height in
// counts; converting a centre to a grey value is the caller's
// (centre · bin width + histogram minimum).
//
// Runs on the caller's thread; a Histo_Fit belongs to one panel.
#pragma once

#include <cstdint>

#include "support/utilcore/matrix_nxm.h"

struct Histo_Peak;

// f(x, parameters) and d(k, x, parameters) of one peak shape; k 0 centre,
// 1 amplitude, 2 width.
using Histo_Peak_Value_Fct = double (*)(double x, const Vector_N& p);
using Histo_Peak_Derivative_Fct = double (*)(int k, double x, const Vector_N& p);

struct Histo_Peak {
  std::uint8_t parameter_nb = 3;
  Vector_N parameters{3, 8};  // centre C (bins), amplitude A, width W (half width at half maximum)
  Vector_N lower{3, 8};
  Vector_N upper{3, 8};
  Histo_Peak_Value_Fct value = nullptr;
  Histo_Peak_Derivative_Fct derivative = nullptr;
  Histo_Peak* next = nullptr;
  Histo_Peak* previous = nullptr;
  int sample_nb = 0;
  float* samples = nullptr;  // f(x) for x = 0..sample_nb-1, made after the fit
};

// The fit's state beside a histogram panel: the peak list and the arrays of
// the last fit. Owns all of them; not copyable.
struct Histo_Fit {
  Histo_Fit() = default;
  Histo_Fit(const Histo_Fit&) = delete;
  Histo_Fit& operator=(const Histo_Fit&) = delete;
  ~Histo_Fit();

  int n = 0;                     // length of the three arrays
  double* smoothed = nullptr;    // moving average of the data
  float* slope = nullptr;        // first difference of the average
  float* first_guess = nullptr;  // sum of the peak curves before the first step
  int peak_nb = 0;
  Histo_Peak* peaks = nullptr;   // head of the list

  // Settings reset at the start of every fit.
  float width_max = 0.0f;        // n / 5
  float centre_tolerance = 1.25f;
  double data_height_min = 10.0;
  int last_crossing = 0;

  // Frees the peaks and the arrays.
  void Clear();
};

// The Gaussian shape: A · exp(−ln 2 · (x − C)² / W²), 0 beyond 10·W from C
// (and for a width that is not positive) and its derivatives.
double Histo_Gauss_Value(double x, const Vector_N& p);
double Histo_Gauss_Derivative(int k, double x, const Vector_N& p);

// [caller's thread] Replaces the peaks and arrays of `fit` by a fit of the n
// values of `data`. 1; 0 when an array cannot be allocated (reported) or
// n < 1 / data is NULL (nothing to fit: the old fit is dropped).
int Histo_Peak_Fit(Histo_Fit* fit, int n, const double* data);

// [caller's thread] Refines the peaks of `fit` against the n values y until
// the sum of squared residuals changes by less than `threshold`, 10 steps
// pass, or a step would be unsound (warned; the peaks stay as before that
// step). Answers 100 · (sum of squared residuals) / n of the last step, 0
// for n < 1.
double Gauss_Newton(Histo_Fit* fit, int n, const double* y, double threshold);

// [caller's thread] Candidate tests on the arrays of `fit`, exposed for
// their own tests: the skip count of a slope crossing at i (0: none) and
// whether the bin before i is a data peak.
int Histo_Slope_Crossing(Histo_Fit* fit, int i);
bool Histo_Data_Peak(const Histo_Fit* fit, int i);
