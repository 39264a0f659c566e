// A series read, closed and read again: the second read finds the pixel
// memory of the first and takes no fresh pages. A CT series of 600 slices of
// 512 x 512 x 16 bits holds 300 MiB; memory faulted in afresh costs more on
// a virtual machine than reading the files, so a pool that gave back part of
// it on the close would make every later open of such a series pay again.
// The page faults are counted with 2 MiB pages refused to the process, so
// that each fresh 4 KiB page counts as one whatever the system's setting.
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/header_read.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "nema_fixture.h"
#include "support/dicomlib/dictionary.h"
#include "support/utilcore/pixel_memory.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

constexpr uint16_t Reopen_Side = 512;

// One slice of the series: a grey 512 x 512 image of 16 bits, explicit VR.
std::string Reopen_Slice_Bytes(int k) {
  nema_fixture::Data_Set d(true, testkit::Order::Little);
  d.el(0x0008, 0x0060, "CS", "CT");
  d.us(0x0028, 0x0002, 1);
  d.el(0x0028, 0x0004, "CS", "MONOCHROME2 ");
  d.us(0x0028, 0x0010, Reopen_Side).us(0x0028, 0x0011, Reopen_Side);
  d.us(0x0028, 0x0100, 16).us(0x0028, 0x0101, 16).us(0x0028, 0x0102, 15).us(0x0028, 0x0103, 0);
  d.head(0x7FE0, 0x0010, "OW", uint32_t{Reopen_Side} * Reopen_Side * 2);
  d.fill(std::size_t{Reopen_Side} * Reopen_Side * 2, static_cast<uint8_t>(k));
  return nema_fixture::Part10("1.2.840.10008.1.2.1") + d.str();
}

// Every slice read and kept, as a viewer holds a series; empty lists when a
// file did not read.
std::vector<Kest_Image**> Reopen_Read_All(const std::vector<std::string>& files) {
  std::vector<Kest_Image**> open;
  for (const std::string& file : files) {
    Kest_Image** list = Kest_Image_Header_Read(nullptr, 0, file.c_str(), Image_Format_Id::None);
    if (list == nullptr || Kest_Image_Image_Read(nullptr, list[0]) != 1) {
      if (list != nullptr) Kest_Image_Header_Free_List(nullptr, list);
      for (Kest_Image** l : open) Kest_Image_Header_Free_List(nullptr, l);
      return {};
    }
    open.push_back(list);
  }
  return open;
}

void Reopen_Close(std::vector<Kest_Image**>& open) {
  for (Kest_Image** list : open) Kest_Image_Header_Free_List(nullptr, list);
  open.clear();
}

long Reopen_Minor_Faults() {
  struct rusage u {};
  return ::getrusage(RUSAGE_SELF, &u) == 0 ? u.ru_minflt : 0;
}

// 2 MiB pages refused to the process while the object lives.
class Reopen_Small_Pages {
 public:
  Reopen_Small_Pages() : was_(::prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0)) {
    (void)::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
  }
  ~Reopen_Small_Pages() { (void)::prctl(PR_SET_THP_DISABLE, was_ == 1 ? 1 : 0, 0, 0, 0); }
  Reopen_Small_Pages(const Reopen_Small_Pages&) = delete;
  Reopen_Small_Pages& operator=(const Reopen_Small_Pages&) = delete;

 private:
  int was_;
};

TEST(Series_Reopen, A_Series_Read_Again_Takes_No_Fresh_Pages) {
  ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
  const testkit::Capture_Sink sink;
  const Reopen_Small_Pages small_pages;
  struct Case {
    int slices;
    const char* why;
  };
  const Case cases[] = {
      {100, "50 MiB of pixels: well within what any budget keeps"},
      {600, "300 MiB of pixels: more than a fixed 256 MiB would keep"},
  };
  // A fresh page for one slice would be 128 faults; the allowance is for
  // the header's own small allocations.
  constexpr double Faults_Per_File = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const testkit::Temp_Dir dir;
    std::vector<std::string> files;
    for (int k = 0; k < c.slices; ++k) {
      files.push_back(dir.dir() + "slice" + std::to_string(k) + ".dcm");
      std::ofstream(files.back(), std::ios::binary) << Reopen_Slice_Bytes(k);
    }
    std::vector<Kest_Image**> open = Reopen_Read_All(files);
    ASSERT_EQ(open.size(), files.size());
    Reopen_Close(open);

    const std::size_t mapped = Pixel_Memory_Get_Figures().mapped;
    const long faults = Reopen_Minor_Faults();
    open = Reopen_Read_All(files);
    const double per_file = double(Reopen_Minor_Faults() - faults) / c.slices;
    ASSERT_EQ(open.size(), files.size());
    EXPECT_EQ(static_cast<const uint8_t*>(open.back()[0]->data)[0], static_cast<uint8_t>(c.slices - 1));
    EXPECT_EQ(Pixel_Memory_Get_Figures().mapped, mapped) << "the second read mapped memory afresh";
    EXPECT_LE(per_file, Faults_Per_File);
    Reopen_Close(open);
  }
}

}  // namespace
