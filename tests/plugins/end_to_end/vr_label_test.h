// The headset modes' by-hand strokes read back as labels: the program's
// echo of its variables, the label volume as saved once it settled, where
// the volumes lie, and where a place of the brush in the room lies in them.
// The window's view is restored first, so the room's axes are the
// volume's, scaled by the window's extent (the full volume's diagonal); a
// hand at (0, 0, -0.8) holds the brush at the volume's middle.
//
// The console echoes only the first of the three origins, voxel sizes and
// corners; the demo's voxels are cubic (checked against the series'
// geometry), its region of interest is the whole volume (a work volume of
// the full size over the sampling plus its border layer says so), and the
// origin only shifts every position alike, so positions are taken from the
// work volume's voxel 0, in millimetres.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/vr_demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tools/phantom/phantom.h"

namespace vr_labels {

// Where the volumes lie, as the program echoes its variables, and the
// brush's radius setting.
struct Grid {
  double wrk_inc[3];
  int car_res[3], wrk_res[3], roi_min[3], sampling;
  double car_inc, radius;

  // The window's extent: room units to millimetres.
  double Extent() const {
    double d2 = 0.0;
    for (int a = 0; a < 3; ++a) d2 += std::pow(car_res[a] * car_inc, 2.0);
    return std::sqrt(d2);
  }
  // The brush's radius in millimetres: the radius setting / 200 room units.
  double Radius_Mm() const { return Extent() * radius / 200.0; }
  // Where the brush of a hand at (x, y, z) of the room lies.
  void Brush_At(double x, double y, double z, double out[3]) const {
    const double room[3] = {x, y, z + 0.8};
    for (int a = 0; a < 3; ++a) out[a] = (0.5 * car_res[a] / sampling + 1.0) * wrk_inc[a] + Extent() * room[a];
  }
};

// One full-resolution voxel as the brush sees it: the work voxel whose
// block holds it (the block of work voxel X starts at (X - 1) * s + m) and
// that work voxel's centre, where the brush's mark is decided.
struct Voxel {
  bool editable;  // its work voxel is inside the border layer
  double centre[3];
};

inline Voxel Locate(const Grid& g, const int (&ijk)[3]) {
  Voxel v{true, {}};
  for (int a = 0; a < 3; ++a) {
    const int rel = ijk[a] - g.roi_min[a];
    const int x = rel < 0 ? -1 : rel / g.sampling + 1;
    v.editable = v.editable && x >= 1 && x <= g.wrk_res[a] - 2;
    v.centre[a] = (double(x) + 0.5) * g.wrk_inc[a];
  }
  return v;
}

class Vr_Label_Test : public vr_demo::Vr_Demo_Test {
 protected:
  // The numbers the console prints for `echo: <tag> <vars>`.
  std::vector<double> Echoed(const std::string& tag, const std::string& vars) {
    std::istringstream in(Echoed_Line(tag, vars));
    std::vector<double> values;
    for (double v = 0; in >> v;) values.push_back(v);
    return values;
  }

  // The label volume of a series of `size` as saved now, once two saves in
  // a row agree (the refresh after a stroke has reached the volume).
  std::vector<std::uint8_t> Labels_Settled(const phantom::Size& size) {
    const std::size_t voxels = std::size_t(size.nx) * size.ny * size.nz;
    auto save = [&] {
      const std::size_t before = Log_Count("saved: 3 files");
      Line("write: tag");
      return Saved_Labels(before, voxels);
    };
    std::vector<std::uint8_t> last = save(), now;
    EXPECT_TRUE(x11_session::Wait_For(
        [&] {
          now = save();
          if (now == last) return true;
          last = now;
          return false;
        },
        120))
        << Log();
    return now;
  }

  // The view turned back to the patient's axes, and where the volumes of a
  // series of `size` lie; `radius` is the brush's radius setting.
  void Read_Grid(const phantom::Size& size, double radius, Grid* g) {
    Line("Transform: 1 restore");
    const std::vector<double> view = View();
    ASSERT_EQ(view.size(), 16u);
    for (int i = 0; i < 16; ++i) ASSERT_NEAR(view[i], i % 5 == 0 ? 1.0 : 0.0, 1e-6) << i;
    const std::vector<double> car = Echoed("car", "$CUDA_CAR_RES $CUDA_CAR_INC");
    const std::vector<double> wrk = Echoed("wrk", "$CUDA_WRK_RES $CUDA_WRK_INC");
    const std::vector<double> roi = Echoed("roi", "$CUDA_ROI_MIN $CUDA_ROI_SAMPLING");
    ASSERT_GE(car.size(), 4u) << Log();
    ASSERT_GE(wrk.size(), 4u) << Log();
    ASSERT_GE(roi.size(), 2u) << Log();
    g->sampling = int(roi.back());
    ASSERT_GE(g->sampling, 1);
    g->car_inc = car[3];
    const phantom::Geometry geometry = phantom::Geometry_Of(size);
    ASSERT_NEAR(geometry.dx, geometry.dz, 1e-9) << "cubic voxels";
    ASSERT_NEAR(g->car_inc, geometry.dx, 1e-3);
    ASSERT_NEAR(wrk[3], g->car_inc * g->sampling, 1e-3);
    ASSERT_EQ(int(roi[0]), 0);
    for (int a = 0; a < 3; ++a) {
      g->car_res[a] = int(car[a]);
      g->wrk_res[a] = int(wrk[a]);
      g->wrk_inc[a] = wrk[3];
      g->roi_min[a] = 0;
      ASSERT_EQ(g->wrk_res[a], (g->car_res[a] + g->sampling - 1) / g->sampling + 2) << "the whole volume, axis " << a;
    }
    ASSERT_EQ(g->car_res[0], size.nx);
    ASSERT_EQ(g->car_res[1], size.ny);
    ASSERT_EQ(g->car_res[2], size.nz);
    g->radius = radius;
  }
};

}  // namespace vr_labels
