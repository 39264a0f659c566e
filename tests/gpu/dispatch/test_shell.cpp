// The surface stage's full build on the CPU device against the serial
// surface: one voxel, the inside test, random label volumes (lists equal
// bit for bit, closed and facing outward), empty and full volumes, repeated
// builds, and the free function.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "gpu/dispatch/kernels/shell_launch.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_shell.h"
#include "platform/device/device_config.h"
#include "tests/gpu/dispatch/shell_reference.h"
#include "tests/gpu/dispatch/surface_vars.h"
#include "tests/gpu/dispatch/work_world.h"

namespace {

using gputest::Gpu_World;

class Shell : public ::testing::Test, protected pipetest::Work_World, protected pipetest::Surface_Vars {
 protected:
  Shell() { Add_Surface_Vars(w.vars); }
  ~Shell() override { (void)Cuda_Stage_Get(Cuda_Stage::Shell).free(); }

  void Load(const shellref::Volume& v) {
    w.Wrk_Volume(std::uint16_t(v.rx), std::uint16_t(v.ry), std::uint16_t(v.rz), v.gli, v.tag);
    threshold = v.threshold;
  }
  void Build() { (void)Stage_Run(Cuda_Stage::Shell, CUDA_UPDATE_SHELL); }
  // The update of work voxels lo..hi (inclusive): the refreshed box is in
  // GPU-volume voxels, one less than work voxels here.
  void Update(const int* lo, const int* hi) {
    refresh = Region_3D(SPACE_NONE);
    refresh.x_min = float(lo[0] - 1), refresh.y_min = float(lo[1] - 1), refresh.z_min = float(lo[2] - 1);
    refresh.x_max = float(hi[0] - 1), refresh.y_max = float(hi[1] - 1), refresh.z_max = float(hi[2] - 1);
    (void)Stage_Run(Cuda_Stage::Shell, CUDA_UPDATE_SHELL | CUDA_UPDATE_REGION);
  }
  using Triple = std::array<float, 9>;
  // The triangles as position triples, sorted.
  static std::vector<Triple> Triples(const std::vector<float>& nodes, const std::vector<std::uint32_t>& polys) {
    std::vector<Triple> out;
    for (std::size_t t = 0; t + 2 < polys.size(); t += 3) {
      Triple x;
      for (int i = 0; i < 3; ++i)
        for (int a = 0; a < 3; ++a) x[3 * i + a] = nodes[3 * std::size_t(polys[t + i]) + a];
      out.push_back(x);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<Triple> Triples() const { return Triples(Nodes(), Polys()); }
  std::vector<float> Nodes() const { return Gpu_World::Device_Read(node_pos, std::size_t(node_nb) * 3); }
  std::vector<std::uint32_t> Polys() const { return Gpu_World::Device_Read(poly_ind, std::size_t(poly_nb) * 3); }
  std::vector<Vox_Info> Records(std::size_t cubes) const { return Gpu_World::Device_Read(vox, cubes); }

  // The stage's lists equal the serial ones, nodes bit for bit.
  void Expect_Reference(const shellref::Volume& v) {
    const shellref::Surface ref = shellref::Build(v);
    ASSERT_EQ(node_nb * 3, ref.nodes.size());
    ASSERT_EQ(poly_nb * 3, ref.polys.size());
    const std::vector<float> nodes = Nodes();
    EXPECT_EQ(0, std::memcmp(nodes.data(), ref.nodes.data(), nodes.size() * sizeof(float)));
    EXPECT_EQ(Polys(), ref.polys);
    const std::vector<Vox_Info> rec = Records(ref.cases.size());
    std::uint32_t next = 0;
    for (std::size_t c = 0; c < rec.size(); ++c) {
      ASSERT_EQ(rec[c].ident, ref.cases[c]) << c;
      ASSERT_EQ(rec[c].count, Shell_Face_Table[ref.cases[c]][0] >> 12) << c;
      for (unsigned i = 0; i < rec[c].count; ++i) ASSERT_EQ(rec[c].poly[i], next++) << c;
    }
  }

  // After updates, which place triangles anywhere in the list: every cube's
  // record holds its case and, in table order, the places of triangles with
  // the positions of the serial surface's triangles of that cube; every
  // place of the list belongs to exactly one record.
  void Expect_Records(const shellref::Volume& v) {
    const shellref::Surface ref = shellref::Build(v);
    const std::vector<float> nodes = Nodes();
    const std::vector<std::uint32_t> polys = Polys();
    ASSERT_EQ(polys.size(), ref.polys.size());
    const std::vector<Vox_Info> rec = Records(ref.cases.size());
    std::vector<bool> owned(poly_nb, false);
    std::size_t next = 0;
    auto corner = [](const std::vector<float>& n, const std::vector<std::uint32_t>& p, std::size_t t, int k) {
      return std::array<float, 3>{n[3 * std::size_t(p[3 * t + k])], n[3 * std::size_t(p[3 * t + k]) + 1],
                                  n[3 * std::size_t(p[3 * t + k]) + 2]};
    };
    for (std::size_t c = 0; c < rec.size(); ++c) {
      ASSERT_EQ(rec[c].ident, ref.cases[c]) << c;
      ASSERT_EQ(rec[c].count, Shell_Face_Table[ref.cases[c]][0] >> 12) << c;
      for (unsigned i = 0; i < rec[c].count; ++i, ++next) {
        const std::uint32_t p = rec[c].poly[i];
        ASSERT_LT(p, poly_nb) << c;
        ASSERT_FALSE(owned[p]) << c;
        owned[p] = true;
        for (int k = 0; k < 3; ++k) ASSERT_EQ(corner(nodes, polys, p, k), corner(ref.nodes, ref.polys, next, k)) << c;
      }
    }
  }

};

shellref::Volume Blank(int rx, int ry, int rz, float grey = 10.0f) {
  shellref::Volume v{rx, ry, rz, {}, {}};
  v.tag.assign(std::size_t(rx) * ry * rz, 0);
  v.gli.assign(v.tag.size(), grey);
  return v;
}

TEST_F(Shell, OneVoxelByInsideTest) {
  struct Case {
    std::uint8_t tag;
    bool inside;
    const char* why;
  };
  const Case cases[] = {
      {0x01, true, "threshold"},         {0x04, true, "fill"},
      {0x14, false, "fill, deleted"},    {0x12, true, "hole, deleted: still inside"},
      {0x18, true, "project, deleted"},  {0x2B, false, "optimize cancels everything"},
      {0xC0, false, "outside and preview play no part"},
  };
  for (const Case& c : cases) {
    shellref::Volume v = Blank(5, 5, 5);
    v.tag[v.At(2, 2, 2)] = c.tag;
    Load(v);
    Build();
    if (!c.inside) {
      EXPECT_EQ(poly_nb, 0u) << c.why;
      EXPECT_EQ(node_pos, nullptr) << c.why;
      continue;
    }
    ASSERT_EQ(poly_nb, 8u) << c.why;
    ASSERT_EQ(node_nb, 6u) << c.why;
    const std::vector<std::uint32_t> polys = Polys();
    int uses[6] = {};
    for (std::uint32_t n : polys) ++uses[n];
    for (int u : uses) EXPECT_EQ(u, 4) << c.why;
    EXPECT_EQ(shellref::Open_Edges(polys), 0u) << c.why;
    EXPECT_GT(shellref::Signed_Volume6(Nodes(), polys), 0.0) << c.why;
    Expect_Reference(v);
  }
}

// The kernels' wide variants (where the processor has them) and the plain
// ones give the same lists.
TEST_F(Shell, RandomVolumesMatchTheSerialSurface) {
  const std::uint8_t tags[] = {0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x11, 0x20, 0x41, 0x81};
  const int sizes[][3] = {{9, 8, 7}, {37, 21, 13}, {70, 3, 40}};
  for (const bool plain : {false, true}) {
    Device_Plain_Variants_Set(plain);
    std::mt19937 rng(39);
    for (const auto& s : sizes) {
      shellref::Volume v = Blank(s[0], s[1], s[2]);
      for (int z = 1; z < v.rz - 1; ++z)
        for (int y = 1; y < v.ry - 1; ++y)
          for (int x = 1; x < v.rx - 1; ++x) v.tag[v.At(x, y, z)] = tags[rng() % sizeof tags];
      for (float& g : v.gli) g = float(rng() % 90);
      Load(v);
      Build();
      SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << "x" << s[2] << (plain ? " plain" : " wide"));
      Expect_Reference(v);
      const std::vector<std::uint32_t> polys = Polys();
      EXPECT_EQ(shellref::Open_Edges(polys), 0u);
      EXPECT_GT(shellref::Signed_Volume6(Nodes(), polys), 0.0);
    }
  }
  Device_Plain_Variants_Set(false);
}

// Inside voxels on the volume's faces, where an edge's far end would lie in
// the next row or slice: rows shorter than a group of 32 voxels (a group
// then spans several rows and slices), rows of one group and a bit more,
// and the thinnest volumes with cubes.
TEST_F(Shell, LabelsOnTheFacesMatchTheSerialSurface) {
  const int sizes[][3] = {{2, 2, 2}, {3, 5, 4}, {33, 2, 6}, {31, 7, 3}, {64, 3, 3}, {5, 40, 2}};
  for (const bool plain : {false, true}) {
    Device_Plain_Variants_Set(plain);
    std::mt19937 rng(17);
    for (const auto& s : sizes) {
      shellref::Volume v = Blank(s[0], s[1], s[2]);
      for (std::uint8_t& t : v.tag) t = rng() % 2 == 0 ? 0x01 : 0x00;
      for (float& g : v.gli) g = float(rng() % 90);
      Load(v);
      Build();
      SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << "x" << s[2] << (plain ? " plain" : " wide"));
      Expect_Reference(v);
    }
  }
  Device_Plain_Variants_Set(false);
}

// Records and maps large enough to be mapped from the system: the first
// build finds them fresh and all zero (and writes only the records of cubes
// other than case 0); after a free, the next build of the same size gets
// the freed blocks back, dirty, and must clear them.
TEST_F(Shell, FreshAndReusedBlocksMatchTheSerialSurface) {
  std::mt19937 rng(71);
  shellref::Volume v = Blank(80, 64, 56);
  ASSERT_GT(v.tag.size() * 4, std::size_t(1) << 20);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "fresh blocks" : "reused blocks");
    // The first round fills a ball, the second random labels elsewhere, so
    // that stale records and map entries of the first would show.
    for (int z = 1; z < v.rz - 1; ++z)
      for (int y = 1; y < v.ry - 1; ++y)
        for (int x = 1; x < v.rx - 1; ++x) {
          const float dx = x - 39.5f, dy = y - 31.5f, dz = z - 27.5f;
          v.tag[v.At(x, y, z)] = round == 0 ? (dx * dx + dy * dy + dz * dz < 500.0f ? 0x01 : 0x00)
                                            : (x > 40 && rng() % 3 == 0 ? 0x01 : 0x00);
          v.gli[v.At(x, y, z)] = float(rng() % 90);
        }
    if (round == 0) Device_Memory_Trim();
    Load(v);
    Build();
    Expect_Reference(v);
    EXPECT_EQ(Cuda_Stage_Get(Cuda_Stage::Shell).free(), 1);
  }
}

TEST_F(Shell, FractionRules) {
  // A row of two inside voxels between outside ones along x, grey levels
  // chosen so the crossings fall near the ends, in the middle, or on
  // a fill voxel.
  shellref::Volume v = Blank(8, 3, 3);
  const float grey[8] = {0, 44.99f, 90, 90, 45, 45, 0, 0};
  for (int x = 0; x < 8; ++x) v.gli[v.At(x, 1, 1)] = grey[x];
  v.tag[v.At(2, 1, 1)] = 0x01;
  v.tag[v.At(3, 1, 1)] = 0x01;
  v.tag[v.At(4, 1, 1)] = 0x01;
  v.tag[v.At(5, 1, 1)] = 0x04;
  Load(v);
  Build();
  Expect_Reference(v);
  // The x node between voxels 1 and 2 is held 0.001 of the edge off its start.
  const std::vector<float> nodes = Nodes();
  bool near_start = false;
  for (std::size_t n = 0; n < nodes.size(); n += 3)
    if (nodes[n + 1] == 1.0f && nodes[n + 2] == 1.0f && nodes[n] > 1.0f && nodes[n] < 2.0f)
      near_start = nodes[n] == std::fmaf(16777.0f, shellref::Scale(), 1.0f);
  EXPECT_TRUE(near_start);
}

TEST_F(Shell, EmptyAndFullVolumesKeepRecords) {
  for (std::uint8_t tag : {std::uint8_t(0x00), std::uint8_t(0x01)}) {
    shellref::Volume v = Blank(6, 5, 4);
    for (auto& t : v.tag) t = tag;
    Load(v);
    w.flag = 0;
    Build();
    EXPECT_EQ(poly_nb, 0u);
    EXPECT_EQ(node_nb, 0u);
    EXPECT_EQ(poly_ind, nullptr);
    EXPECT_EQ(node_pos, nullptr);
    EXPECT_EQ(w.flag & 0x700u, 0x700u);
    EXPECT_EQ(w.flag & (CUDA_FLAG_SHELL_BUSY | CUDA_FLAG_LISTS_BUSY), 0u);
    for (const Vox_Info& r : Records(5 * 4 * 3)) {
      EXPECT_EQ(r.ident, tag ? 255 : 0);
      EXPECT_EQ(r.count, 0);
    }
  }
}

TEST_F(Shell, RebuildKeepsListsAndColoursThenFreeEmptiesAll) {
  shellref::Volume v = Blank(12, 10, 9);
  for (int z = 2; z < 7; ++z)
    for (int y = 3; y < 8; ++y)
      for (int x = 2; x < 9; ++x) v.tag[v.At(x, y, z)] = (x + y + z) % 5 ? 0x01 : 0x00;
  Load(v);
  Build();
  const std::vector<float> nodes = Nodes();
  const std::vector<std::uint32_t> polys = Polys();
  std::vector<std::uint8_t> colours(poly_nb, 3);
  ASSERT_EQ(cudaMemcpy(poly_col, colours.data(), colours.size(), cudaMemcpyHostToDevice), cudaSuccess);
  Build();
  EXPECT_EQ(Nodes(), nodes);
  EXPECT_EQ(Polys(), polys);
  EXPECT_EQ(Gpu_World::Device_Read(poly_col, poly_nb), colours);
  EXPECT_EQ(Cuda_Stage_Get(Cuda_Stage::Shell).free(), 1);
  EXPECT_EQ(vox, nullptr);
  EXPECT_EQ(poly_ind, nullptr);
  EXPECT_EQ(poly_col, nullptr);
  EXPECT_EQ(node_pos, nullptr);
  EXPECT_EQ(poly_nb, 0u);
  EXPECT_EQ(node_nb, 0u);
  // Built anew after the free.
  Build();
  EXPECT_EQ(Polys(), polys);
}

// A surface that moved is built into the lists it has while its counts fit
// their room and fill at least half of it; the lists still equal the serial
// surface's, and colour codes set on the old triangles are gone. A surface
// past the room, or far below it, gets lists of its own size.
TEST_F(Shell, MovedSurfaceIsBuiltIntoTheListsItHas) {
  shellref::Volume v = Blank(24, 22, 20);
  auto ball = [&v](float r) {
    for (int z = 0; z < v.rz; ++z)
      for (int y = 0; y < v.ry; ++y)
        for (int x = 0; x < v.rx; ++x) {
          const float dx = x - 11.5f, dy = y - 10.5f, dz = z - 9.5f;
          v.tag[v.At(x, y, z)] = dx * dx + dy * dy + dz * dz < r * r ? 0x01 : 0x00;
        }
  };
  ball(6.0f);
  Load(v);
  Build();
  const std::uint32_t room_polys = Shell_Room(poly_nb), room_nodes = Shell_Room(node_nb);
  const std::uint32_t first_polys = poly_nb;
  const void* at[3] = {poly_ind, poly_col, node_pos};
  std::vector<std::uint8_t> colours(poly_nb, 5);
  ASSERT_EQ(cudaMemcpy(poly_col, colours.data(), colours.size(), cudaMemcpyHostToDevice), cudaSuccess);

  struct Case {
    float radius;
    bool same_lists;
  };
  for (const Case c : {Case{5.5f, true}, Case{6.4f, true}, Case{8.0f, false}, Case{3.0f, false}}) {
    SCOPED_TRACE(testing::Message() << "radius " << c.radius);
    ball(c.radius);
    const shellref::Surface ref = shellref::Build(v);
    const std::size_t polys = ref.polys.size() / 3, nodes = ref.nodes.size() / 3;
    // The case is what it claims to be.
    ASSERT_NE(polys, first_polys);
    ASSERT_EQ(Shell_Room_Fits(polys, room_polys) && Shell_Room_Fits(nodes, room_nodes), c.same_lists);
    Load(v);
    Build();
    Expect_Reference(v);
    if (c.same_lists) {
      EXPECT_EQ(poly_ind, at[0]);
      EXPECT_EQ(poly_col, at[1]);
      EXPECT_EQ(node_pos, at[2]);
    }
    const std::vector<std::uint8_t> now = Gpu_World::Device_Read(poly_col, poly_nb);
    EXPECT_EQ(std::count(now.begin(), now.end(), std::uint8_t(0)), std::ptrdiff_t(now.size()));
  }
}

// Random boxes of labels and grey levels rewritten one after another; each
// update leaves the triangles a fresh full build makes, closed, and every
// surviving triangle keeps its colour code (new ones start at 0).
TEST_F(Shell, BoxEditsMatchAFreshFullBuild) {
  std::mt19937 rng(108);
  shellref::Volume v = Blank(30, 26, 22);
  auto fill = [&](const int* lo, const int* hi) {
    for (int z = lo[2]; z <= hi[2]; ++z)
      for (int y = lo[1]; y <= hi[1]; ++y)
        for (int x = lo[0]; x <= hi[0]; ++x) {
          v.tag[v.At(x, y, z)] = rng() % 3 ? 0x01 : (rng() % 2 ? 0x00 : 0x04);
          v.gli[v.At(x, y, z)] = float(rng() % 90);
        }
  };
  const int all_lo[3] = {1, 1, 1}, all_hi[3] = {28, 24, 20};
  fill(all_lo, all_hi);
  Load(v);
  Build();
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
      const int r = a == 0 ? v.rx : a == 1 ? v.ry : v.rz;
      lo[a] = 1 + int(rng() % unsigned(r - 2));
      hi[a] = std::min(r - 2, lo[a] + int(rng() % 6));
    }
    // Codes of the surface before the edit, by triangle: a surviving
    // triangle keeps its node numbers (nodes are only appended), though
    // its nodes may move.
    std::map<std::array<std::uint32_t, 3>, std::uint8_t> before;
    {
      std::vector<std::uint8_t> codes(poly_nb);
      for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = std::uint8_t(1 + i % 6);
      ASSERT_EQ(cudaMemcpy(poly_col, codes.data(), codes.size(), cudaMemcpyHostToDevice), cudaSuccess);
      const std::vector<std::uint32_t> polys = Polys();
      for (std::size_t t = 0; t < codes.size(); ++t) before[{polys[3 * t], polys[3 * t + 1], polys[3 * t + 2]}] = codes[t];
    }
    fill(lo, hi);
    Load(v);
    Update(lo, hi);
    const shellref::Surface ref = shellref::Build(v);
    EXPECT_EQ(Triples(), Triples(ref.nodes, ref.polys));
    EXPECT_EQ(shellref::Open_Edges(Polys()), 0u);
    Expect_Records(v);
    const std::vector<std::uint8_t> codes = Gpu_World::Device_Read(poly_col, poly_nb);
    const std::vector<std::uint32_t> polys = Polys();
    std::size_t kept_codes = 0;
    for (std::size_t t = 0; t < codes.size(); ++t) {
      if (codes[t] == 0) continue;
      const auto it = before.find({polys[3 * t], polys[3 * t + 1], polys[3 * t + 2]});
      ASSERT_NE(it, before.end()) << t;
      EXPECT_EQ(it->second, codes[t]) << t;
      ++kept_codes;
    }
    EXPECT_GT(kept_codes, 0u);
  }
}

// A box made busier than the build left it (more triangles than the lists
// have room for: they grow), then emptied (every triangle there goes, the
// list's last ones move into the places left), then given back its first
// labels: records, triangles and colour codes follow each time.
TEST_F(Shell, BoxEditsGrowAndShrinkTheListsInPlace) {
  shellref::Volume v = Blank(24, 20, 18);
  for (int z = 2; z < 16; ++z)
    for (int y = 2; y < 18; ++y)
      for (int x = 2; x < 22; ++x) v.tag[v.At(x, y, z)] = 0x01;
  const shellref::Volume first = v;
  Load(v);
  Build();
  const std::uint32_t built = poly_nb;
  std::vector<std::uint8_t> codes(poly_nb, 7);
  ASSERT_EQ(cudaMemcpy(poly_col, codes.data(), codes.size(), cudaMemcpyHostToDevice), cudaSuccess);
  const int lo[3] = {3, 4, 5}, hi[3] = {14, 15, 12};
  std::size_t untouched = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const std::uint32_t before = poly_nb;
    for (int z = lo[2]; z <= hi[2]; ++z)
      for (int y = lo[1]; y <= hi[1]; ++y)
        for (int x = lo[0]; x <= hi[0]; ++x)
          v.tag[v.At(x, y, z)] = round == 0 ? std::uint8_t((x + y + z) % 2) : round == 1 ? 0x00 : first.tag[v.At(x, y, z)];
    Load(v);
    Update(lo, hi);
    if (round == 0) {
      EXPECT_GT(poly_nb, Shell_Room(built));
    } else if (round == 1) {
      EXPECT_LT(poly_nb, before);
    } else {
      EXPECT_EQ(poly_nb, built);
    }
    Expect_Records(v);
    EXPECT_EQ(shellref::Open_Edges(Polys()), 0u);
    // Codes travel with the triangles whose cube kept its case; new
    // triangles start at 0.
    const std::vector<std::uint8_t> now = Gpu_World::Device_Read(poly_col, poly_nb);
    const std::size_t sevens = std::size_t(std::count(now.begin(), now.end(), std::uint8_t(7)));
    EXPECT_EQ(sevens + std::size_t(std::count(now.begin(), now.end(), std::uint8_t(0))), now.size());
    if (round > 0) {
      EXPECT_LE(sevens, untouched);
    }
    EXPECT_GT(sevens, 0u);
    untouched = sevens;
  }
}

// A full build leaves alone the map entries and empty records that it
// finds already right: after box edits (which add nodes and change records)
// a build of other labels must still leave exactly its own surface, and
// box edits on top of it must still read right maps.
TEST_F(Shell, BuildAfterBoxEditsLeavesNothingStale) {
  std::mt19937 rng(41);
  shellref::Volume v = Blank(26, 22, 20);
  auto fill = [&](const int* lo, const int* hi, int inside_of_4) {
    for (int z = lo[2]; z <= hi[2]; ++z)
      for (int y = lo[1]; y <= hi[1]; ++y)
        for (int x = lo[0]; x <= hi[0]; ++x) {
          v.tag[v.At(x, y, z)] = int(rng() % 4) < inside_of_4 ? 0x01 : 0x00;
          v.gli[v.At(x, y, z)] = float(rng() % 90);
        }
  };
  auto edit_boxes = [&](int rounds, int inside_of_4) {
    for (int round = 0; round < rounds; ++round) {
      int lo[3], hi[3];
      for (int a = 0; a < 3; ++a) {
        const int r = a == 0 ? v.rx : a == 1 ? v.ry : v.rz;
        lo[a] = 1 + int(rng() % unsigned(r - 2));
        hi[a] = std::min(r - 2, lo[a] + int(rng() % 7));
      }
      fill(lo, hi, inside_of_4);
      Load(v);
      Update(lo, hi);
    }
  };
  const int lo[3] = {1, 1, 1}, hi[3] = {24, 20, 18};
  fill(lo, hi, 1);
  Load(v);
  Build();
  edit_boxes(8, 3);
  fill(lo, hi, 1);
  Load(v);
  Build();
  Expect_Reference(v);
  edit_boxes(6, 1);
  Expect_Records(v);
  const shellref::Surface ref = shellref::Build(v);
  EXPECT_EQ(Triples(), Triples(ref.nodes, ref.polys));
}

// A grey-level edit changes no case: the counts stay, no node is added
// (node 0 included, whose edge is in the box) and the nodes move.
TEST_F(Shell, GreyEditMovesNodesOnly) {
  shellref::Volume v = Blank(6, 6, 6);
  v.tag[v.At(1, 1, 1)] = 0x01;
  v.tag[v.At(2, 1, 1)] = 0x01;
  Load(v);
  Build();
  const std::uint32_t nodes = node_nb, polys = poly_nb;
  for (float& g : v.gli) g = 60.0f;
  v.gli[v.At(1, 1, 1)] = 20.0f;
  Load(v);
  const int lo[3] = {1, 1, 1}, hi[3] = {1, 1, 1};
  Update(lo, hi);
  EXPECT_EQ(node_nb, nodes);
  EXPECT_EQ(poly_nb, polys);
  const shellref::Surface ref = shellref::Build(v);
  EXPECT_EQ(Triples(), Triples(ref.nodes, ref.polys));
}

// The update edits the last build's lists: after they were freed, or for a
// work volume of another size, the surface is built whole instead; an empty
// box changes nothing.
TEST_F(Shell, UpdateWithoutFittingBuildBuildsWhole) {
  shellref::Volume v = Blank(9, 8, 7);
  v.tag[v.At(3, 3, 3)] = 0x01;
  Load(v);
  Build();
  const int lo[3] = {3, 3, 3}, hi[3] = {4, 4, 4};
  ASSERT_EQ(Cuda_Stage_Get(Cuda_Stage::Shell).free(), 1);
  v.tag[v.At(4, 3, 3)] = 0x01;
  Load(v);
  Update(lo, hi);
  Expect_Reference(v);

  shellref::Volume other = Blank(12, 5, 9);
  other.tag[other.At(4, 2, 4)] = 0x01;
  Load(other);
  Update(lo, hi);
  Expect_Reference(other);

  const std::vector<std::uint32_t> polys = Polys();
  other.tag[other.At(5, 2, 4)] = 0x01;
  Load(other);
  w.flag = 0;
  refresh = Region_3D(SPACE_NONE);
  refresh.x_min = 5, refresh.x_max = 2;
  (void)Stage_Run(Cuda_Stage::Shell, CUDA_UPDATE_SHELL | CUDA_UPDATE_REGION);
  EXPECT_EQ(Polys(), polys);
  EXPECT_EQ(w.flag, 0u);
}

// Colour codes by the edit states of each triangle's cube, against the
// serial rule on a random volume, and the preview bit on a state code.
TEST_F(Shell, ColourCodesByCornerStates) {
  std::mt19937 rng(109);
  const std::uint8_t tags[] = {0x00, 0x00, 0x01, 0x01, 0x03, 0x05, 0x09, 0x10, 0x11, 0x24, 0x41, 0x81, 0x14, 0x20};
  shellref::Volume v = Blank(19, 17, 15);
  for (int z = 1; z < v.rz - 1; ++z)
    for (int y = 1; y < v.ry - 1; ++y)
      for (int x = 1; x < v.rx - 1; ++x) v.tag[v.At(x, y, z)] = tags[rng() % sizeof tags];
  Load(v);
  Build();
  w.flag = 0;
  (void)Stage_Run(Cuda_Stage::Preview, CUDA_UPDATE_COLOR);
  EXPECT_EQ(w.flag, CUDA_FLAG_VBO_COLOR);
  EXPECT_EQ(Gpu_World::Device_Read(poly_col, poly_nb), shellref::Colours(v, shellref::Build(v)));

  // After box edits, which move triangles about the list, each triangle
  // still gets the code of the cube that made it.
  const int lo[3] = {3, 4, 2}, hi[3] = {11, 9, 8};
  for (int z = lo[2]; z <= hi[2]; ++z)
    for (int y = lo[1]; y <= hi[1]; ++y)
      for (int x = lo[0]; x <= hi[0]; ++x) v.tag[v.At(x, y, z)] = rng() % 3 ? 0x00 : tags[rng() % sizeof tags];
  Load(v);
  Update(lo, hi);
  (void)Stage_Run(Cuda_Stage::Preview, CUDA_UPDATE_COLOR);
  {
    const shellref::Surface ref = shellref::Build(v);
    const std::vector<std::uint8_t> ref_codes = shellref::Colours(v, ref);
    std::map<Triple, std::uint8_t> by_triangle;
    for (std::size_t t = 0; t < ref_codes.size(); ++t) {
      Triple x;
      for (int i = 0; i < 3; ++i)
        for (int a = 0; a < 3; ++a) x[3 * i + a] = ref.nodes[3 * std::size_t(ref.polys[3 * t + i]) + a];
      by_triangle[x] = ref_codes[t];
    }
    const std::vector<float> nodes = Nodes();
    const std::vector<std::uint32_t> polys = Polys();
    const std::vector<std::uint8_t> codes = Gpu_World::Device_Read(poly_col, poly_nb);
    ASSERT_EQ(codes.size(), ref_codes.size());
    for (std::size_t t = 0; t < codes.size(); ++t) {
      Triple x;
      for (int i = 0; i < 3; ++i)
        for (int a = 0; a < 3; ++a) x[3 * i + a] = nodes[3 * std::size_t(polys[3 * t + i]) + a];
      const auto it = by_triangle.find(x);
      ASSERT_NE(it, by_triangle.end()) << t;
      EXPECT_EQ(codes[t], it->second) << t;
    }
  }

  // One hole voxel with a preview voxel at a corner of one of its cubes.
  shellref::Volume one = Blank(5, 5, 5);
  one.tag[one.At(2, 2, 2)] = 0x03;
  one.tag[one.At(3, 3, 3)] = 0x80;
  Load(one);
  Build();
  (void)Stage_Run(Cuda_Stage::Preview, CUDA_UPDATE_COLOR);
  const std::vector<std::uint8_t> codes = Gpu_World::Device_Read(poly_col, poly_nb);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x84), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x04), 7);

  // The free function leaves every code 0; with no triangle the stage
  // does nothing, not even ask for new colour buffers.
  EXPECT_EQ(Cuda_Stage_Get(Cuda_Stage::Preview).free(), 1);
  EXPECT_EQ(Gpu_World::Device_Read(poly_col, poly_nb), std::vector<std::uint8_t>(poly_nb, 0));
  Load(Blank(5, 5, 5));
  Build();
  w.flag = 0;
  (void)Stage_Run(Cuda_Stage::Preview, CUDA_UPDATE_COLOR);
  EXPECT_EQ(w.flag, 0u);
}

// Mask surfaces: the voxels with one label bit, nodes in the middle of
// their edges, the same lists as the serial surface of that bit, each in
// its own slot whatever the order of the builds; an empty mask leaves its
// slot empty.
TEST_F(Shell, MaskSurfacesInBitOrder) {
  std::uint32_t mask_node_nb[8] = {}, mask_poly_nb[8] = {};
  float* mask_node_pos[8] = {};
  std::uint32_t* mask_poly_ind[8] = {};
  std::uint32_t* node_nb_pt = mask_node_nb;
  std::uint32_t* poly_nb_pt = mask_poly_nb;
  float** node_pos_pt = mask_node_pos;
  std::uint32_t** poly_ind_pt = mask_poly_ind;
  w.vars.Add("$CUDA_MASK_NODE_NB", &node_nb_pt);
  w.vars.Add("$CUDA_MASK_POLY_NB", &poly_nb_pt);
  w.vars.Add("$CUDA_MASK_NODE_POS", &node_pos_pt);
  w.vars.Add("$CUDA_MASK_POLY_IND", &poly_ind_pt);
  std::mt19937 rng(110);
  shellref::Volume v = Blank(15, 12, 10);
  for (int z = 1; z < v.rz - 1; ++z)
    for (int y = 1; y < v.ry - 1; ++y)
      for (int x = 1; x < v.rx - 1; ++x) v.tag[v.At(x, y, z)] = std::uint8_t(rng() & 0x1F);
  for (float& g : v.gli) g = float(rng() % 90);
  Load(v);
  for (int i : {0, 4, 2}) (void)Cuda_Stage_Get(Cuda_Stage::Mask).mask(i);
  for (int i : {0, 2, 4}) {
    SCOPED_TRACE(testing::Message() << "mask " << i);
    const shellref::Surface ref = shellref::Build(v, std::uint8_t(1u << i));
    ASSERT_EQ(mask_node_nb[i] * 3, ref.nodes.size());
    ASSERT_EQ(mask_poly_nb[i] * 3, ref.polys.size());
    const std::vector<float> nodes = Gpu_World::Device_Read(mask_node_pos[i], ref.nodes.size());
    EXPECT_EQ(0, std::memcmp(nodes.data(), ref.nodes.data(), nodes.size() * sizeof(float)));
    EXPECT_EQ(Gpu_World::Device_Read(mask_poly_ind[i], ref.polys.size()), ref.polys);
    EXPECT_EQ(shellref::Open_Edges(ref.polys), 0u);
  }
  EXPECT_EQ(mask_poly_nb[1], 0u);
  // Bit 6 is on no voxel: its slot stays empty.
  (void)Cuda_Stage_Get(Cuda_Stage::Mask).mask(6);
  EXPECT_EQ(mask_poly_nb[6], 0u);
  EXPECT_EQ(mask_node_pos[6], nullptr);
  for (int i = 0; i < 8; ++i) {
    if (mask_node_pos[i] != nullptr) (void)cudaFree(mask_node_pos[i]);
    if (mask_poly_ind[i] != nullptr) (void)cudaFree(mask_poly_ind[i]);
  }
}

}  // namespace

// A box cleared and given back its labels, over and over, as a painting
// session does: the nodes that the first cycle appended are found again by
// the later ones, so the node list stops growing after the first cycle, and
// the surface is still the full build's.
TEST_F(Shell, EditRestoreCyclesDoNotGrowTheNodeList) {
  shellref::Volume v = Blank(64, 64, 64);
  for (int z = 1; z < 63; ++z)
    for (int y = 1; y < 63; ++y)
      for (int x = 1; x < 63; ++x) {
        const double k = 2.0 * 3.14159265358979 / 10.0;
        const double g = std::sin(k * x) * std::cos(k * y) + std::sin(k * y) * std::cos(k * z) +
                         std::sin(k * z) * std::cos(k * x);
        v.tag[v.At(x, y, z)] = g > 0.2 ? 0x01 : 0x00;
      }
  const shellref::Volume first = v;
  const int lo[3] = {22, 22, 22}, hi[3] = {41, 41, 41};
  Load(v);
  Build();
  auto cycle = [&] {
    for (const bool clear : {true, false}) {
      for (int z = lo[2]; z <= hi[2]; ++z)
        for (int y = lo[1]; y <= hi[1]; ++y)
          for (int x = lo[0]; x <= hi[0]; ++x) v.tag[v.At(x, y, z)] = clear ? 0x00 : first.tag[v.At(x, y, z)];
      Load(v);
      Update(lo, hi);
    }
  };
  int done = 0;
  std::uint32_t after_first = 0;
  for (const int cycles : {1, 10, 100}) {
    SCOPED_TRACE(testing::Message() << cycles << " cycles");
    for (; done < cycles; ++done) cycle();
    if (cycles == 1) after_first = node_nb;
    EXPECT_EQ(node_nb, after_first);
    const shellref::Surface ref = shellref::Build(v);
    EXPECT_EQ(Triples(), Triples(ref.nodes, ref.polys));
    EXPECT_LE(node_nb, Shell_Room(ref.nodes.size() / 3));
  }
}

// Boxes cleared at ever new places append nodes update after update, more
// than the first table of appended nodes holds, so it moves to larger ones
// with its entries; clearing the same boxes again after giving them back
// their labels must find every appended node (the node list stays), and the
// surface is the full build's throughout.
TEST_F(Shell, AppendedNodesAreFoundAfterTheirTableGrows) {
  shellref::Volume v = Blank(64, 64, 64);
  for (int z = 1; z < 63; ++z)
    for (int y = 1; y < 63; ++y)
      for (int x = 1; x < 63; ++x) {
        const double k = 2.0 * 3.14159265358979 / 9.0;
        const double g = std::sin(k * x) * std::cos(k * y) + std::sin(k * y) * std::cos(k * z) +
                         std::sin(k * z) * std::cos(k * x);
        v.tag[v.At(x, y, z)] = g > 0.1 ? 0x01 : 0x00;
      }
  const shellref::Volume first = v;
  Load(v);
  Build();
  auto set_box = [&](int x0, int y0, int z0, bool clear) {
    const int lo[3] = {x0, y0, z0}, hi[3] = {x0 + 9, y0 + 9, z0 + 9};
    for (int z = lo[2]; z <= hi[2]; ++z)
      for (int y = lo[1]; y <= hi[1]; ++y)
        for (int x = lo[0]; x <= hi[0]; ++x) v.tag[v.At(x, y, z)] = clear ? 0x00 : first.tag[v.At(x, y, z)];
    Load(v);
    Update(lo, hi);
  };
  std::vector<std::array<int, 3>> places;
  for (int z = 3; z < 55; z += 17)
    for (int y = 3; y < 55; y += 17)
      for (int x = 3; x < 55; x += 17) places.push_back({x, y, z});
  std::uint32_t cleared_nodes = 0;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(testing::Message() << "pass " << pass);
    const std::uint32_t built_nodes = node_nb;
    for (const auto& p : places) set_box(p[0], p[1], p[2], true);
    if (pass == 0) {
      // Each box's faces cut hundreds of new edges: far more than 1,024 slots hold at half load.
      EXPECT_GT(node_nb - built_nodes, 2048u);
      cleared_nodes = node_nb;
    } else {
      EXPECT_EQ(node_nb, cleared_nodes);
    }
    const shellref::Surface cleared = shellref::Build(v);
    EXPECT_EQ(Triples(), Triples(cleared.nodes, cleared.polys));
    EXPECT_EQ(shellref::Open_Edges(Polys()), 0u);
    for (const auto& p : places) set_box(p[0], p[1], p[2], false);
    EXPECT_EQ(node_nb, cleared_nodes);
    const shellref::Surface back = shellref::Build(v);
    EXPECT_EQ(Triples(), Triples(back.nodes, back.polys));
    Expect_Records(v);
  }
}
