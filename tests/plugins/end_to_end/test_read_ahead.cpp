// Files announced ahead are decoded on the read module's pool while the
// "read: image" lines run one after the other: a mixed series (plain, RLE,
// lossless JPEG, JPEG 2000, lossy JPEG, a multi-frame file and a damaged
// file) gives the same records, pixels, tree order and messages as the lines
// run alone. The compressed slices are made from the phantom by gdcmconv
// (Debian's libgdcm-tools) while the test sets up. The same holds for the
// lines of a script file when the window is served between them (the host's
// update pass run after the first file).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/model/file_2d.h"
#include "core/model/frame_2d.h"
#include "core/services/file_dialogs.h"
#include "core/services/read_ahead.h"
#include "core/services/read_run.h"
#include "core/services/script_engine.h"
#include "host/startup/main_loop.h"
#include "imgconv/core/kest_image.h"
#include "read_road.h"
#include "tests/plugins/system_load/test_read_fixture.h"

namespace {

namespace Read_Ahead_fs = std::filesystem;
using read_road::Read_Road;

constexpr char Converter[] = "/usr/bin/gdcmconv";

// One record as the tests compare it: identity, sizes, geometry, range and
// every pixel byte.
struct Record_Print {
  std::string name;
  std::uint32_t id, flags, frame;
  int format, res[4], bytes;
  std::int32_t checksum;
  float org[3], dim[3];
  double smallest, largest;
  std::vector<std::uint8_t> pixels;
  bool operator==(const Record_Print&) const = default;
};

Record_Print Print(const Kest_Image* r) {
  Record_Print p{};
  p.name = r->name != nullptr ? r->name : "";
  p.id = r->image_id;
  p.flags = r->flags;
  p.frame = r->frame_index;
  p.format = int(Image_Format_Number(r->format));
  p.res[0] = r->res_x, p.res[1] = r->res_y, p.res[2] = r->res_z, p.res[3] = r->res_t;
  p.bytes = r->data_bytes;
  p.checksum = r->checksum;
  const Vector_4 org = r->g1.org, dim = r->g1.dim;
  p.org[0] = float(org.x), p.org[1] = float(org.y), p.org[2] = float(org.z);
  p.dim[0] = float(dim.x), p.dim[1] = float(dim.y), p.dim[2] = float(dim.z);
  p.smallest = r->g2.pix_smallest;
  p.largest = r->g2.pix_largest;
  // The pixel buffer holds the record's own images (a frame split from a
  // multi-frame file counts the whole file in data_bytes).
  const std::size_t size = std::size_t(r->g2.pix_store / 8) * r->g2.pix_samples * r->res_x * r->res_y * r->res_z *
                           r->res_t;
  if (r->data != nullptr) {
    const auto* b = static_cast<const std::uint8_t*>(r->data);
    p.pixels.assign(b, b + size);
  }
  return p;
}

// Everything a run leaves: the open files' records in list order, the
// frames in tree order, and what was said.
struct Outcome {
  std::vector<Record_Print> records;
  std::vector<std::string> tree;
  std::vector<std::string> said;
};

void Walk(const Vorlan_2D* node, std::vector<std::string>* out) {
  if (node == nullptr) return;
  if (node->Class_A_Get() == read_road::Class_Frame) {
    const Kest_Image* r = static_cast<const Vorlan_2D_Frame*>(node)->Image;
    out->push_back(r != nullptr && r->name != nullptr ? std::string(r->name) + "#" + std::to_string(r->frame_index)
                                                      : "?");
    return;
  }
  for (int i = 0; i < node->Child_Get_Nb(); ++i) Walk(node->Child_At(i), out);
}

void Expect_Same(const Outcome& got, const Outcome& want) {
  EXPECT_EQ(got.tree, want.tree);
  EXPECT_EQ(got.said, want.said);
  ASSERT_EQ(got.records.size(), want.records.size());
  for (std::size_t i = 0; i < want.records.size(); ++i) {
    const Record_Print& a = got.records[i];
    const Record_Print& b = want.records[i];
    if (a == b) continue;
    ADD_FAILURE() << "record " << i << " (" << b.name << ") differs";
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.frame, b.frame);
    EXPECT_EQ(a.format, b.format);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(a.checksum, b.checksum);
    EXPECT_EQ(a.smallest, b.smallest);
    EXPECT_EQ(a.largest, b.largest);
    EXPECT_TRUE(a.pixels == b.pixels);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.res[k], b.res[k]);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(a.org[k], b.org[k]);
      EXPECT_EQ(a.dim[k], b.dim[k]);
    }
  }
}

class Read_Ahead : public Read_Road {
 protected:
  void SetUp() override {
    Read_Road::SetUp();
    if (IsSkipped()) return;
    if (!Read_Ahead_fs::exists(Converter)) GTEST_SKIP() << "gdcmconv (libgdcm-tools) is not installed";
    const Read_Ahead_fs::path plain = data_.path() / "plain";
    Write_Phantom(plain.string(), {48, 40, 10});
    const char* const ways[] = {nullptr, "--rle", "--jpeg", "--j2k"};
    for (int k = 0; k < 10; ++k) {
      const Read_Ahead_fs::path from = plain / phantom::Slice_Name(k);
      const Read_Ahead_fs::path to = data_.path() / phantom::Slice_Name(k);
      if (const char* way = ways[k % 4])
        ASSERT_TRUE(Convert({way}, from, to)) << way;
      else
        Read_Ahead_fs::copy_file(from, to);
      files_.push_back(to.string());
    }
    // 8-bit lossy JPEG, a plain multi-frame file and a file cut inside its pixels.
    const Read_Ahead_fs::path grey = data_.path() / "grey.dcm";
    read_test::Write_Multi_Frame(data_.path() / "grey_plain.dcm", 1);
    ASSERT_TRUE(Convert({"--jpeg", "--lossy", "-q", "90"}, data_.path() / "grey_plain.dcm", grey));
    files_.push_back(grey.string());
    read_test::Write_Multi_Frame(data_.path() / "frames.dcm", 3);
    files_.push_back((data_.path() / "frames.dcm").string());
    const Read_Ahead_fs::path cut = data_.path() / "cut.dcm";
    Read_Ahead_fs::copy_file(plain / phantom::Slice_Name(5), cut);
    Read_Ahead_fs::resize_file(cut, Read_Ahead_fs::file_size(cut) - 1000);
    files_.push_back(cut.string());
  }

  static bool Convert(const std::vector<std::string>& options, const Read_Ahead_fs::path& from, const Read_Ahead_fs::path& to) {
    std::string command = Converter;
    for (const std::string& o : options) command += " " + o;
    command += " '" + from.string() + "' '" + to.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && Read_Ahead_fs::exists(to);
  }

  // Reads every file by its own line (or as `read` does), closes them all,
  // and answers what the run left.
  Outcome Run(const std::function<void()>& read = {}) {
    sink_.clear();
    if (read)
      read();
    else
      for (const std::string& f : files_) (void)Line("read: image \"" + f + "\"");
    Outcome o;
    for (int i = 0; i < Files(); ++i) {
      const Vorlan_2D_File* file = (*Var<Vorlan_2D_File**>("$DB_2D_FILE_PT"))[i];
      for (int k = 0; k < file->Record_Nb; ++k) o.records.push_back(Print(file->Records[k]));
    }
    Walk(Root(), &o.tree);
    for (const testkit::Message& m : sink_.messages()) o.said.push_back(std::to_string(m.level) + " " + m.text);
    for (const std::string& f : files_) (void)Fct_File_Delete(f.c_str());
    return o;
  }

  testkit::Temp_Dir data_;
  std::vector<std::string> files_;
};

TEST_F(Read_Ahead, AMixedSeriesDecodedAheadMatchesTheLinesRunAlone) {
  Start();
  const Outcome alone = Run();
  ASSERT_EQ(Files(), 0) << "the files are closed between the runs";
  ASSERT_EQ(alone.records.size(), 10u + 1u + 3u) << "ten slices, the lossy slice and three frames; the cut file fails";
  Outcome ahead;
  {
    const Read_Ahead_Scope scope(files_);
    ASSERT_TRUE(scope.Active());
    ahead = Run();
  }
  Expect_Same(ahead, alone);
}

int Served = 0;
void Count_And_Serve(int done) {
  ++Served;
  Main_Read_Serve(done);
}

TEST_F(Read_Ahead, AScriptsReadRunServedBetweenItsFilesEndsAsWithoutServing) {
  Start();
  const std::string script = (data_.path() / "series.scp").string();
  {
    std::ofstream out(script);
    for (const std::string& f : files_) out << "read: image \"" << f << "\"\n";
  }
  const auto read = [&script] { (void)Script_Read_File(script.c_str()); };
  const Outcome alone = Run(read);
  ASSERT_EQ(alone.records.size(), 10u + 1u + 3u);
  Served = 0;
  Read_Run_Install(&Count_And_Serve);
  const Outcome served = Run(read);
  Read_Run_Install(nullptr);
  EXPECT_EQ(Served, int(files_.size()) - 1);
  Expect_Same(served, alone);
}

}  // namespace
