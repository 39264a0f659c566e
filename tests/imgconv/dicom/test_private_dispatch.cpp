// The private-creator dispatch of the header reader: the creator table, the
// trace line of every handler, a file without creators, and the per-read
// context that keeps one file's private state from the next file's, on one
// thread and on several.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/core/header_read.h"
#include "imgconv/dicom/nema_parsers.h"
#include "imgconv/dicom/nema_private.h"
#include "private_fixture.h"
#include "support/utilcore/messages.h"

// Named, so that the using directive stays in this file when the
// folder's tests are compiled together.
namespace private_dispatch_tests {

using namespace private_fixture;

class Private_Dispatch : public Private_Test {};

// Raises the trace level for the test's scope.
struct Trace_On {
  explicit Trace_On(int level) : saved(Flag_Trace) { Flag_Trace = static_cast<int8_t>(level); }
  ~Trace_On() { Flag_Trace = saved; }
  int8_t saved;
};

TEST_F(Private_Dispatch, TableHoldsTheCreatorsInRegistrationOrder) {
  struct Row {
    int index;
    const char* creator;
    const char* handler;
  };
  const Row rows[] = {
      {0, "ALOKA:1.2.392.200039.105.2", "Private_Parse_ALOKA_1_2_392_200039_105_2"},
      {3, "Fischer Imaging", "Private_Parse_FISCHER"},
      {4, "GEMS_Ultrasound_MovieGroup", "Private_Parse_GEMS_US_Movie"},
      {8, "KRETZ_US", "Private_Parse_KRETZ_US"},
      {17, "SIEMENS CSA NON-IMAGE", "Private_Parse_SIEMENS_CSA_N_IMA"},
      {31, "Philips3D", "Private_Parse_Philips_MR_Imaging_DD"},
      {32, "PMTF INFORMATION DATA", "Private_Parse_PMTF"},
      {33, "ZONARE_US_01", "Private_Parse_Zonare_US"},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(NEMA_Private_Creator(r.index), r.creator);
    EXPECT_STREQ(NEMA_Private_Handler_Name(r.index), r.handler);
  }
  for (int i = 0; i < NEMA_Private_Creator_Count; ++i) {
    ASSERT_NE(NEMA_Private_Creator(i), nullptr);
    EXPECT_EQ(std::strncmp(NEMA_Private_Handler_Name(i), "Private_Parse_", 14), 0) << i;
    for (int j = 0; j < i; ++j) EXPECT_STRNE(NEMA_Private_Creator(i), NEMA_Private_Creator(j));
  }
  EXPECT_EQ(NEMA_Private_Creator(NEMA_Private_Creator_Count), nullptr);
  EXPECT_EQ(NEMA_Private_Handler_Name(-1), nullptr);
}

TEST_F(Private_Dispatch, EveryHandlerOpensWithItsTraceLine) {
  Trace_On trace(1);
  Data_Set d = Image();
  d.el(0x200D, 0x0010, "LO", "Philips US Imaging DD 042 ").el(0x200D, 0x1001, "LO", "x ");
  const std::string bytes = File(d);
  Read read(bytes);
  ASSERT_EQ(read.count(), 1);
  EXPECT_TRUE(sink_.contains(Level_Trace_4, "in Private_Parse_Philips_US_Imaging_DD_042(200d,1001)"));
  EXPECT_FALSE(read.taken(0x200D, 0x1001));
}

Kest_Image** Untouched(Message_Owner, DICOM_Root*, DICOM_List*, Kest_Image** list) { return list; }

// Standard attributes and private blocks of creators nobody handles: the
// records are those of a read without any private handler, and no handler is called.
TEST_F(Private_Dispatch, FileWithoutKnownCreatorsReadsAsWithoutHandlers) {
  Trace_On trace(1);
  Data_Set d = Image(3, 5);
  d.el(0x0029, 0x0010, "LO", "ACME 1.0").el(0x0029, 0x1001, "LO", "3D_Multi_Volume ");
  d.el(0x200D, 0x0010, "LO", "Philips US Imaging DD 99").el(0x200D, 0x1005, "CS", "3D");
  const std::string bytes = File(d);
  Read with(bytes);
  ASSERT_EQ(with.count(), 1);
  EXPECT_FALSE(sink_.contains(Level_Trace_4, "in Private_Parse_"));
  EXPECT_FALSE(with.taken(0x0029, 0x1001));
  EXPECT_FALSE(with.taken(0x200D, 0x1005));

  for (int i = 0; i < NEMA_Private_Creator_Count; ++i)
    ASSERT_EQ(NEMA_Private_Parser_Set(NEMA_Private_Creator(i), &Untouched), 1);
  Read without(bytes);
  for (int i = 0; i < NEMA_Private_Creator_Count; ++i)
    NEMA_Private_Parser_Set(NEMA_Private_Creator(i), nullptr);
  ASSERT_EQ(without.count(), 1);
  EXPECT_EQ(with[0]->res_x, without[0]->res_x);
  EXPECT_EQ(with[0]->res_y, without[0]->res_y);
  EXPECT_EQ(with[0]->g1.series_num, without[0]->g1.series_num);
  EXPECT_EQ(Kest_Image_Header_Identity(with[0]), Kest_Image_Header_Identity(without[0]));
}

// A family's state: made at its first use in a read, gone with the read.
struct Probe_State {
  int elements = 0;
  bool finished = false;
};
std::atomic<int> Leaks{0};
std::atomic<int> Finishes{0};

void Probe_Finish(Message_Owner, NEMA_Private_Context& context, Kest_Image** list) {
  Probe_State* s = context.Get<Probe_State>();
  if (s == nullptr || s->finished || list == nullptr || list[0] == nullptr) ++Leaks;
  s->finished = true;
  ++Finishes;
}

// Counts the elements of its creator in the read's context: a read that
// starts with a count other than 0 saw another read's state.
Kest_Image** Private_Dispatch_Probe(Message_Owner, DICOM_Root*, DICOM_List* element, Kest_Image** list) {
  NEMA_Private_Context& context = NEMA_Private_Context_Get();
  const bool fresh = !context.Has<Probe_State>();
  Probe_State* s = context.Get<Probe_State>();
  if (s == nullptr) return nullptr;
  if (fresh != (element->element == 0x1001) || s->elements != element->element - 0x1001) ++Leaks;
  ++s->elements;
  context.At_End(&Probe_Finish);
  return list;
}

TEST_F(Private_Dispatch, EveryReadHasItsOwnContext) {
  ASSERT_EQ(NEMA_Private_Parser_Set("ISI", &Private_Dispatch_Probe), 1);
  Data_Set d = Image();
  d.el(0x0009, 0x0010, "LO", "ISI ");
  for (uint16_t e = 0x1001; e <= 0x1004; ++e) d.el(0x0009, e, "LO", "v ");
  const std::string bytes = File(d);
  auto reads = [&bytes](int n) {
    for (int i = 0; i < n; ++i) {
      Read read(bytes);
      if (read.count() != 1) ++Leaks;
    }
  };
  reads(3);
  EXPECT_EQ(Finishes.load(), 3);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(reads, 20);
  for (std::thread& t : threads) t.join();
  NEMA_Private_Parser_Set("ISI", nullptr);
  EXPECT_EQ(Leaks.load(), 0);
  EXPECT_EQ(Finishes.load(), 83);
}

}  // namespace private_dispatch_tests
