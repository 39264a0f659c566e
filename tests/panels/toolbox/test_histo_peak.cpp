// Peak fitting on synthetic histograms: two Gaussians found at their
// centres, a flat histogram giving none, the candidate tests' windows, the
// deletion reasons, and degenerate input handled without a fault.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "panels/toolbox/histo_peak.h"
#include "tests/testkit/capture_sink.h"

namespace {

std::vector<double> Gaussians(int n, const std::vector<std::array<double, 3>>& peaks) {
  std::vector<double> y(std::size_t(n), 0.0);
  for (int x = 0; x < n; ++x)
    for (const auto& p : peaks) y[std::size_t(x)] += p[1] * std::exp(-0.693147181 * (x - p[0]) * (x - p[0]) / (p[2] * p[2]));
  return y;
}

// Trace lines reach the sink only while tracing is on.
struct Tracing {
  Tracing() : old(Flag_Trace) { Flag_Trace = 1; }
  ~Tracing() { Flag_Trace = old; }
  std::int8_t old;
};

std::vector<const Histo_Peak*> Peaks(const Histo_Fit& fit) {
  std::vector<const Histo_Peak*> out;
  for (const Histo_Peak* p = fit.peaks; p != nullptr; p = p->next) out.push_back(p);
  return out;
}

TEST(HistoPeak, TwoGaussiansGiveTwoPeaksAtTheirCentres) {
  Tracing tracing;
  testkit::Capture_Sink sink;
  const auto y = Gaussians(256, {{{80.0, 1000.0, 8.0}}, {{170.0, 600.0, 12.0}}});
  Histo_Fit fit;
  ASSERT_EQ(Histo_Peak_Fit(&fit, 256, y.data()), 1);
  const auto peaks = Peaks(fit);
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_EQ(fit.peak_nb, 2);
  EXPECT_NEAR(peaks[0]->parameters[0], 80.0, 1.25);
  EXPECT_NEAR(peaks[1]->parameters[0], 170.0, 1.25);
  EXPECT_GT(peaks[0]->parameters[1], peaks[1]->parameters[1]);
  for (const Histo_Peak* p : peaks) {
    ASSERT_EQ(p->sample_nb, 256);
    ASSERT_NE(p->samples, nullptr);
    const int c = int(std::lround(p->parameters[0]));
    EXPECT_NEAR(p->samples[c], Histo_Gauss_Value(c, p->parameters), 1e-3);
    EXPECT_EQ(p->previous == nullptr, p == peaks[0]);
  }
  EXPECT_TRUE(sink.contains(Level_Report, "Computing Peak Fit: "));
  EXPECT_TRUE(sink.contains(Level_Trace, "Locate a peak with zero at x = "));
  EXPECT_TRUE(sink.contains(Level_Trace, "  -> Stop after "));
  // A second fit starts from nothing.
  ASSERT_EQ(Histo_Peak_Fit(&fit, 256, y.data()), 1);
  EXPECT_EQ(Peaks(fit).size(), 2u);
}

TEST(HistoPeak, FlatHistogramHasNoPeaks) {
  testkit::Capture_Sink sink;
  const std::vector<double> y(100, 50.0);
  Histo_Fit fit;
  ASSERT_EQ(Histo_Peak_Fit(&fit, 100, y.data()), 1);
  EXPECT_EQ(fit.peak_nb, 0);
  EXPECT_EQ(fit.peaks, nullptr);
  EXPECT_TRUE(sink.contains(Level_Report, "Computing Peak Fit: " STYLE_BLUE "0" STYLE_BLACK " peaks ..."));
  EXPECT_DOUBLE_EQ(fit.smoothed[0], 50.0);
  EXPECT_FLOAT_EQ(fit.slope[50], 0.0f);
}

TEST(HistoPeak, DegenerateInputIsRefusedWithoutFault) {
  testkit::Capture_Sink sink;
  Histo_Fit fit;
  EXPECT_EQ(Histo_Peak_Fit(nullptr, 10, nullptr), 0);
  EXPECT_EQ(Histo_Peak_Fit(&fit, 0, nullptr), 0);
  EXPECT_DOUBLE_EQ(Gauss_Newton(&fit, 0, nullptr, 0.1), 0.0);
  // A few bins: the largest width is below 1 and nothing divides by zero.
  const std::vector<double> tiny{0.0, 40.0, 0.0};
  EXPECT_EQ(Histo_Peak_Fit(&fit, 3, tiny.data()), 1);
  for (const Histo_Peak* p : Peaks(fit)) EXPECT_TRUE(std::isfinite(p->parameters[0]));
  // A zero width gives a zero curve, never a division by zero.
  Vector_N p(3, 8);
  p[0] = 5.0;
  p[1] = 10.0;
  p[2] = 0.0;
  EXPECT_DOUBLE_EQ(Histo_Gauss_Value(5.0, p), 0.0);
  EXPECT_DOUBLE_EQ(Histo_Gauss_Derivative(2, 5.0, p), 0.0);
}

TEST(HistoPeak, ShapeAndDerivatives) {
  Vector_N p(3, 8);
  p[0] = 20.0;
  p[1] = 100.0;
  p[2] = 4.0;
  EXPECT_NEAR(Histo_Gauss_Value(24.0, p), 50.0, 1e-6);  // half height at one width
  EXPECT_DOUBLE_EQ(Histo_Gauss_Value(60.5, p), 0.0);     // beyond 10 widths
  const double h = 1e-5;
  for (int k = 0; k < 3; ++k) {
    Vector_N q = p;
    q[k] += h;
    const double numeric = (Histo_Gauss_Value(23.0, q) - Histo_Gauss_Value(23.0, p)) / h;
    EXPECT_NEAR(Histo_Gauss_Derivative(k, 23.0, p), numeric, 1e-2) << k;
  }
}

// Slope crossings: at bin 15 or below never a peak (gap from 0), and a
// second crossing 15 bins or less after the last one never either.
TEST(HistoPeak, SlopeCrossingWindows) {
  Histo_Fit fit;
  const int n = 100;
  fit.n = n;
  fit.slope = new float[n];
  fit.smoothed = new double[n]();
  const auto crossing_at = [&](int at) {
    for (int i = 0; i < n; ++i) fit.slope[i] = i < at ? 6.0f : -6.0f;
  };
  struct Case {
    int at;
    int last;
    int skip;
  } cases[] = {{15, 0, 0}, {16, 0, 1 + (n - 17)}, {40, 25, 0}, {40, 24, 1 + (n - 41)}};
  for (const Case& c : cases) {
    crossing_at(c.at);
    fit.last_crossing = c.last;
    EXPECT_EQ(Histo_Slope_Crossing(&fit, c.at), c.skip) << c.at << " after " << c.last;
    EXPECT_EQ(fit.last_crossing, c.at);
  }
  // Without a slope above 5 on one side there is no peak.
  for (int i = 0; i < n; ++i) fit.slope[i] = i < 40 ? 1.0f : -6.0f;
  fit.last_crossing = 0;
  EXPECT_EQ(Histo_Slope_Crossing(&fit, 40), 0);
}

TEST(HistoPeak, DataPeakNeedsHeightAndDrop) {
  Tracing tracing;
  testkit::Capture_Sink sink;
  Histo_Fit fit;
  const int n = 60;
  fit.n = n;
  fit.smoothed = new double[n];
  struct Case {
    double top;
    double around;
    bool pass;
  } cases[] = {{20.0, 17.0, true}, {20.0, 18.5, false}, {9.5, 5.0, false}, {20.0, 25.0, false}};
  for (const Case& c : cases) {
    std::fill(fit.smoothed, fit.smoothed + n, c.around);
    fit.smoothed[29] = c.top;
    EXPECT_EQ(Histo_Data_Peak(&fit, 30), c.pass) << c.top << " over " << c.around;
  }
  EXPECT_TRUE(sink.contains(Level_Trace_1, "  -> possile data peak at 29 -> max = 3"));
}

// Peaks settling closer than 10 bins: the smaller goes ("close a" when it
// comes first, "close b" when it comes second or the amplitudes are equal).
TEST(HistoPeak, ClosePeaksLoseTheSmaller) {
  Tracing tracing;
  struct Case {
    double a0, a1;
    double kept_centre;
    const char* reason;
  } cases[] = {{50.0, 80.0, 109.5, "Peak to close a"}, {80.0, 50.0, 100.0, "Peak to close b"},
               {60.0, 60.0, 100.0, "Peak to close b"}};
  for (const Case& c : cases) {
    testkit::Capture_Sink sink;
    const int n = 200;
    const auto y = Gaussians(n, {{{100.0, c.a0, 6.0}}, {{109.5, c.a1, 6.0}}});
    Histo_Fit fit;
    fit.n = n;
    fit.width_max = n / 5.0f;
    fit.smoothed = new double[n];
    std::copy(y.begin(), y.end(), fit.smoothed);
    fit.slope = new float[n]();
    fit.first_guess = new float[n]();
    // Two peaks already at their place: the first step keeps them there.
    for (const auto& [centre, amp] : {std::pair{100.0, c.a0}, std::pair{109.5, c.a1}}) {
      auto* p = new Histo_Peak;
      p->parameters[0] = centre;
      p->parameters[1] = amp * 0.9;
      p->parameters[2] = 6.0;
      p->lower[0] = centre - 1.25;
      p->lower[2] = 1.0;
      p->upper[0] = centre + 1.25;
      p->upper[1] = 2.0 * amp;
      p->upper[2] = fit.width_max;
      p->value = Histo_Gauss_Value;
      p->derivative = Histo_Gauss_Derivative;
      Histo_Peak* tail = fit.peaks;
      while (tail != nullptr && tail->next != nullptr) tail = tail->next;
      p->previous = tail;
      (tail != nullptr ? tail->next : fit.peaks) = p;
      ++fit.peak_nb;
    }
    Gauss_Newton(&fit, n, fit.smoothed, 0.1);
    ASSERT_EQ(fit.peak_nb, 1) << c.reason;
    EXPECT_NEAR(fit.peaks->parameters[0], c.kept_centre, 1.25) << c.reason;
    EXPECT_TRUE(sink.contains(Level_Trace, c.reason)) << c.reason;
  }
}

}  // namespace
