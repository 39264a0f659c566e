// Split of multi-frame records and merge of records, on synthetic records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "imgconv/core/header_postproc.h"
#include "imgconv/core/merge_split.h"
#include "imgconv/core/pixel_coherence.h"
#include "tests/imgconv/core/pixel_fixture.h"
#include "tests/testkit/capture_sink.h"

namespace {

using pixel_test::Data_Of;
using pixel_test::Make;
using pixel_test::Record;
using pixel_test::Set_Data;

// Owns the records that a split writes into its slots. The slots start null, so an unfilled one
// can be told apart, and the destructor hands every slot to Kest_Image_Header_Free. Each record
// needs one owner, so a list must not be copied.
struct Out_List {
  std::vector<Kest_Image*> items;
  explicit Out_List(std::size_t n) : items(n, nullptr) {}
  ~Out_List() {
    for (auto* r : items) Kest_Image_Header_Free(nullptr, r);
  }
};

// The block comes from malloc, like the other vectors these tests hang on a record, and belongs to
// the record whose field takes the pointer.
uint16_t* Vec(std::initializer_list<uint16_t> v) {
  auto* out = static_cast<uint16_t*>(std::malloc(v.size() * sizeof(uint16_t)));
  std::copy(v.begin(), v.end(), out);
  return out;
}

// A frame is 2 x 2 pixels of 16 bits, so 4 values or 8 bytes. Slices lie 2 apart along z from 30
// (dim.z) and time steps 100 apart (dim.w); the positions expected in the tests below rest on
// these numbers.
Record Axial(uint16_t z, uint16_t t) {
  auto r = Make(2, 2, 4, 16, z, t);
  r->g1.org = {10.0f, 20.0f, 30.0f, 0.0f};
  r->g1.dim = {0.5f, 0.5f, 2.0f, 100.0f};
  r->g1.orient_h = {1, 0, 0, 0};
  r->g1.orient_v = {0, 1, 0, 0};
  r->g1.normal = {0, 0, 1, 0};
  return r;
}

TEST(Split, Three_Slices_Two_Frames) {
  auto r = Axial(3, 2);
  std::vector<uint16_t> pixels(24);
  // Each pixel holds its own index, so frame k must hold 4k to 4k + 3 and a frame cut at the wrong
  // place shows in its values.
  for (int i = 0; i < 24; ++i) pixels[i] = static_cast<uint16_t>(i);
  Set_Data(r.get(), pixels);
  Out_List out(6);
  ASSERT_EQ(Kest_Image_Image_Split(nullptr, r.get(), out.items.data()), 6);
  // Slices run fastest: all three slices of the first time come before those of the second. Slice
  // and time numbers count from 1 but frame_index from 0, so k = 4 is frame_index 4, slice 2, time
  // 2.
  const uint32_t slices[] = {1, 2, 3, 1, 2, 3};
  const uint32_t times[] = {1, 1, 1, 2, 2, 2};
  for (int k = 0; k < 6; ++k) {
    Kest_Image* n = out.items[k];
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->res_z, 1);
    EXPECT_EQ(n->res_t, 1);
    EXPECT_EQ(n->frame_index, static_cast<uint32_t>(k));
    EXPECT_EQ(n->g1.frame_num, k + 1);
    EXPECT_EQ(n->slice_index, slices[k]);
    EXPECT_EQ(n->time_index, times[k]);
    // k % 3 is the slice and k / 3, an integer division, the time step: k = 5 gives z = 30 + 2 x 2
    // = 34 and w = 100 x 1 = 100.
    EXPECT_FLOAT_EQ(n->g1.org.z, 30.0f + 2.0f * (k % 3));
    EXPECT_FLOAT_EQ(n->g1.org.w, 100.0f * (k / 3));
    EXPECT_FLOAT_EQ(n->g1.pos_d, n->g1.org.z);
    EXPECT_EQ(n->g1.image_num, 1 + k);
    // The index-to-patient matrix: scaled directions, the origin in row 3.
    EXPECT_DOUBLE_EQ(n->g1.matrix[0][0], 0.5);
    EXPECT_DOUBLE_EQ(n->g1.matrix[2][2], 2.0);
    EXPECT_DOUBLE_EQ(n->g1.matrix[3][2], n->g1.org.z);
    std::vector<uint16_t> expect(pixels.begin() + 4 * k, pixels.begin() + 4 * k + 4);
    EXPECT_EQ(Data_Of<uint16_t>(n, 4), expect);
  }
}

TEST(Split, Single_Frame_Is_Not_Split_And_Offsets_Follow_The_Frames) {
  auto one = Axial(1, 1);
  // Never dereferenced: a value other than null shows up even a null written into the slot. It
  // sits in a plain array because Out_List would try to free it.
  Kest_Image* sentinel = reinterpret_cast<Kest_Image*>(0x1);
  Kest_Image* out1[1] = {sentinel};
  EXPECT_EQ(Kest_Image_Image_Split(nullptr, one.get(), out1), 0);
  EXPECT_EQ(out1[0], sentinel);

  auto raw = Axial(2, 1);  // uncompressed, pixels not read
  raw->pixel_offset = 100;
  Out_List out(2);
  ASSERT_EQ(Kest_Image_Image_Split(nullptr, raw.get(), out.items.data()), 2);
  EXPECT_EQ(out.items[0]->pixel_offset, 100u);
  // One frame takes 2 x 2 x 2 = 8 bytes, so the second starts at 100 + 8.
  EXPECT_EQ(out.items[1]->pixel_offset, 108u);
  EXPECT_EQ(out.items[1]->data, nullptr);
}

TEST(Split, Nm_Static_Numbers_Follow_Detector_And_Energy_Window) {
  auto r = Axial(3, 1);
  r->modality = Kest_Modality_NM;
  r->g1.series_num = 0;
  r->g4.nm.image_type_3 = strdup("STATIC");
  // One entry for each of the three frames. A frame's image number follows the detector vector and
  // its series number the energy window vector, so frame 0 becomes image 1 of series 3.
  r->g4.nm.detector_vector = Vec({1, 2, 2});
  r->g4.nm.energy_window_vector = Vec({3, 1, 2});
  Out_List out(3);
  ASSERT_EQ(Kest_Image_Image_Split(nullptr, r.get(), out.items.data()), 3);
  const int images[] = {1, 2, 2}, series[] = {3, 1, 2};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(out.items[k]->g1.image_num, images[k]);
    EXPECT_EQ(out.items[k]->g1.series_num, series[k]);
    EXPECT_EQ(out.items[k]->g4.nm.detector_vector[0], images[k]);
  }
}

// An NM record of one slice and three frames whose Image Type has no third
// value: the header post-processing makes it DYNAMIC, and each frame of the
// split takes its own entry of the index vectors (series number 1 each,
// none read past the vectors).
TEST(Split, Nm_Dynamic_Without_Type_Gives_Every_Frame_Its_Entries) {
  auto r = Axial(1, 3);
  r->modality = Kest_Modality_NM;
  r->g1.series_num = 0;
  Set_Data(r.get(), std::vector<uint16_t>(12, 7));
  // This has to run before the split: the test sets neither the type nor the index vectors itself,
  // and the split is meant to work from the type this call fills in.
  ASSERT_EQ(Image_Header_PostProc(nullptr, r.get()), 1);
  ASSERT_STREQ(r->g4.nm.image_type_3, "DYNAMIC");
  Out_List out(3);
  ASSERT_EQ(Kest_Image_Image_Split(nullptr, r.get(), out.items.data()), 3);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const Kest_Image* n = out.items[k];
    EXPECT_EQ(n->g1.series_num, 1);
    EXPECT_EQ(n->g1.image_num, k + 1);
    EXPECT_EQ(n->g4.nm.energy_window_vector[0], 1);
    EXPECT_EQ(n->g4.nm.detector_vector[0], 1);
    EXPECT_EQ(n->g4.nm.phase_vector[0], 1);
  }
}

// Every per-image array of the merged record holds an entry for each of
// its images, taken from the input the image came from; a copy of the
// merged header reads them all.
TEST(Merge, Per_Image_Arrays_Follow_The_Merged_Images) {
  auto a = Axial(2, 1), b = Axial(1, 1);
  b->g1.org.z = 40.0f;
  Set_Data(a.get(), std::vector<uint16_t>(8, 1));
  Set_Data(b.get(), std::vector<uint16_t>(4, 2));
  for (Kest_Image* r : {a.get(), b.get()}) {
    const uint32_t n = uint32_t{r->res_z} * r->res_t;
    // The mark tells the inputs apart: a, with two images, gets table positions 10 and 11, and b,
    // with one, gets 20, so each merged position shows the input and image it came from.
    const float mark = r == a.get() ? 1.0f : 2.0f;
    r->g1.dim_vect = static_cast<Vector_4*>(std::calloc(n, sizeof(Vector_4)));
    r->g4.table_pos_vect = static_cast<float*>(std::calloc(n, sizeof(float)));
    r->g4.nm.time_slice_vector = static_cast<uint16_t*>(std::calloc(n, sizeof(uint16_t)));
    r->ima_offset_vect = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
    for (uint32_t i = 0; i < n; ++i) {
      r->g1.dim_vect[i] = {mark, mark, mark + i, 0.0f};
      r->g4.table_pos_vect[i] = 10.0f * mark + i;
      r->g4.nm.time_slice_vector[i] = static_cast<uint16_t>(10 * mark + i);
    }
  }
  Kest_Image* in[] = {a.get(), b.get()};
  Record out(static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image))));
  ASSERT_EQ(Kest_Image_Image_Merge(nullptr, 2, in, out.get()), 2);
  ASSERT_EQ(out->res_z * out->res_t, 3);
  const float dim_z[] = {1.0f, 2.0f, 2.0f}, table[] = {10.0f, 11.0f, 20.0f};
  const uint16_t times[] = {10, 11, 20};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(out->g1.dim_vect[k].z, dim_z[k]);
    EXPECT_FLOAT_EQ(out->g4.table_pos_vect[k], table[k]);
    EXPECT_EQ(out->g4.nm.time_slice_vector[k], times[k]);
  }
  EXPECT_EQ(out->ima_offset_vect, nullptr);  // the merged pixels are in memory
  Record copy(static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image))));
  ASSERT_EQ(Kest_Image_Header_Copy(nullptr, copy.get(), out.get()), 1);
  EXPECT_FLOAT_EQ(copy->g4.table_pos_vect[2], 20.0f);
}

// The origins decide what the merge builds: equal ones give one slice at two times, while 30 and
// 32 along z give two slices at one time. The pixels are joined in input order in both cases.
TEST(Merge, Stack_Or_Time_Series) {
  for (bool same_place : {true, false}) {
    auto a = Axial(1, 1), b = Axial(1, 1);
    if (!same_place) b->g1.org.z = 32.0f;
    Set_Data(a.get(), std::vector<uint16_t>{1, 2, 3, 4});
    Set_Data(b.get(), std::vector<uint16_t>{5, 6, 7, 8});
    b->g4.lossy_ratio = 7.0f;
    Kest_Image* in[] = {a.get(), b.get()};
    Record out(static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image))));
    ASSERT_EQ(Kest_Image_Image_Merge(nullptr, 2, in, out.get()), 2);
    EXPECT_EQ(out->res_z, same_place ? 1 : 2);
    EXPECT_EQ(out->res_t, same_place ? 2 : 1);
    if (same_place) {
      EXPECT_EQ(out->g1.nb_temporal_pos, 2);
    }
    EXPECT_EQ(Data_Of<uint16_t>(out.get(), 8), (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_NE(out->g1.org_vect, nullptr);
    EXPECT_FLOAT_EQ(out->g1.org_vect[1].z, same_place ? 30.0f : 32.0f);
    EXPECT_FLOAT_EQ(out->g4.lossy_ratio, 7.0f);
  }
}

TEST(Merge, Refusals) {
  testkit::Capture_Sink sink;
  auto a = Axial(1, 1), b = Axial(1, 1);
  Kest_Image* in[] = {a.get(), b.get()};
  // Inputs of different series are turned down with result 0 and no message, which is checked
  // before the call that does report something.
  b->g1.series_num = 4;
  Record out(static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image))));
  EXPECT_EQ(Kest_Image_Image_Merge(nullptr, 2, in, out.get()), 0);
  EXPECT_TRUE(sink.messages().empty());
  EXPECT_EQ(Kest_Image_Image_Merge(nullptr, 1, in, out.get()), 0);
  // The series numbers are made equal again, so that the width, 3 against 2, is left as the cause
  // of the refusal.
  b->g1.series_num = a->g1.series_num;
  b->res_x = 3;
  EXPECT_EQ(Kest_Image_Image_Merge(nullptr, 2, in, out.get()), 0);
  EXPECT_TRUE(sink.contains(2, "Unable to merge images of different sizes"));
}

TEST(Merge, Identical_Energy_Windows_Share_One_Entry) {
  auto a = Axial(1, 1), b = Axial(1, 1);
  b->g1.org.z = 40.0f;
  for (Kest_Image* r : {a.get(), b.get()}) {
    r->modality = Kest_Modality_NM;
    Set_Data(r, std::vector<uint16_t>{1, 2, 3, 4});
    r->g4.nm.energy_window_vector = Vec({1});
    r->g4.nm.nb_energy_windows = 1;
    r->g4.nm.energy_window_lower_limit = static_cast<float*>(std::malloc(sizeof(float)));
    r->g4.nm.energy_window_lower_limit[0] = 126.0f;
    r->g4.nm.energy_window_upper_limit = static_cast<float*>(std::malloc(sizeof(float)));
    r->g4.nm.energy_window_upper_limit[0] = 154.0f;
    // The detectors differ while the windows are alike, so the merged detector numbers must stay
    // apart although the window entry is shared.
    r->g4.nm.detector_vector = Vec({static_cast<uint16_t>(r == a.get() ? 1 : 2)});
    r->g4.nm.nb_detectors = 1;
  }
  b->g4.nm.energy_window_lower_limit[0] = 126.0f;
  Kest_Image* in[] = {a.get(), b.get()};
  Record out(static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image))));
  ASSERT_EQ(Kest_Image_Image_Merge(nullptr, 2, in, out.get()), 2);
  EXPECT_EQ(out->g4.nm.nb_energy_windows, 1);
  // Window numbers count from 1: number 1 is index 0 of the limit tables, and the 2 expected after
  // the second merge is index 1, where the new limit of 170 stands.
  EXPECT_EQ(out->g4.nm.energy_window_vector[0], 1);
  EXPECT_EQ(out->g4.nm.energy_window_vector[1], 1);
  EXPECT_EQ(out->g4.nm.detector_vector[1], 2);

  // A different window is appended to the table.
  b->g4.nm.energy_window_upper_limit[0] = 170.0f;
  Record out2(static_cast<Kest_Image*>(std::calloc(1, sizeof(Kest_Image))));
  ASSERT_EQ(Kest_Image_Image_Merge(nullptr, 2, in, out2.get()), 2);
  EXPECT_EQ(out2->g4.nm.nb_energy_windows, 2);
  EXPECT_EQ(out2->g4.nm.energy_window_vector[1], 2);
  EXPECT_FLOAT_EQ(out2->g4.nm.energy_window_upper_limit[1], 170.0f);
}

}  // namespace
