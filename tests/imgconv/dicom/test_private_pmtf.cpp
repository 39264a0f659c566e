// Toshiba ultrasound 3D data: the parameter records, the counts that would
// divide by zero, the frame table that makes one record per volume, the sweep
// angles, and tables whose records run past their value.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "imgconv/dicom/nema_pmtf.h"
#include "imgconv/dicom/nema_private_pmtf.h"
#include "tests/imgconv/dicom/nema_fixture.h"
#include "tests/imgconv/dicom/private_nodes.h"

namespace {

using testkit::Byte_Writer;

// One parameter record: identifier and type in 16-bit characters, then the value.
std::string Param(const std::string& id, const std::string& type, const std::string& value) {
  Byte_Writer w;
  for (char c : id) w.u8(static_cast<uint8_t>(c)).u8(0);
  for (char c : type) w.u8(static_cast<uint8_t>(c)).u8(0);
  w.u32(static_cast<uint32_t>(value.size())).text(value);
  return w.str();
}
std::string Int(int32_t v) { return Byte_Writer().i32(v).str(); }
std::string Float(float v) { return Byte_Writer().f32(v).str(); }

// A table: record 0 lists `frames` entries, then one record per frame whose
// data is `frame_data(k)`, then the end mark.
template <typename F>
std::string Private_Pmtf_Table(int frames, F frame_data) {
  Byte_Writer w;
  w.u16(0x4101).u16(0x0001).u32(static_cast<uint32_t>(4 * frames)).fill(4 * static_cast<std::size_t>(frames));
  for (int k = 0; k < frames; ++k) {
    const std::string d = frame_data(k);
    w.u16(0x4101).u16(static_cast<uint16_t>(k + 2)).u32(static_cast<uint32_t>(d.size())).text(d);
  }
  w.u16(0xFFFE).u16(0xE0DD).u32(0);
  return w.str();
}

// The handler as the reader's dispatch calls it, for the nested walk.
Kest_Image** Test_Parser(Message_Owner window, DICOM_Root* root, DICOM_List* e, Kest_Image** list) {
  return Private_Parse_PMTF(window, root, e, list, NEMA_Private_Context_Get());
}

class Pmtf : public Private_Node_Test {
 protected:
  void SetUp() override {
    Private_Node_Test::SetUp();
    DICOM_Attribute_List_Private_Grow("PMTF INFORMATION DATA", &Test_Parser);
  }
  // The model as the first inner data set makes it.
  Kest_Image* Model() {
    if (State().model == nullptr) {
      nema_fixture::Data_Set none(true, testkit::Order::Little);
      none.el(0x0008, 0x0060, "CS", "US");
      EXPECT_EQ(Run(Test_Parser, Raw(0x0029, 0x1090, DICOM_VR_OB, none.str())), list_);
    }
    return State().model;
  }
  void Parameters(const std::string& records) {
    EXPECT_EQ(PMTF_Parameters_Read(nullptr, Model(), Raw(0x2101, 0x1001, DICOM_VR_OB, records)), 1);
  }
  // The state of the running read (the thread's context).
  Pmtf_State& State() { return *NEMA_Private_Context_Get().Get<Pmtf_State>(); }
};

TEST_F(Pmtf, ParametersGiveTheVolumeGeometry) {
  Parameters(Param("00010131", "SL  ", Int(60)) + Param("00020001", "SL  ", Int(100)) +
             Param("00020002", "SL  ", Int(121)) + Param("00020003", "SL  ", Int(40)) +
             Param("00020008", "FL  ", Float(120.0f)) + Param("0002000A", "FL  ", Float(99.0f)) +
             Param("0002004B", "FL  ", Float(0.5f)) + Param("00020100", "SL  ", Int(1)) +
             Param("0002010B", "SL  ", Int(242)) + Param("00020005", "FL  ", Float(12.5f)) +
             Param("99999999", "ST  ", "n\0a\0m\0e\0"));
  const Kest_Image* m = State().model;
  EXPECT_FLOAT_EQ(m->g1.org.z, -30.0f);
  EXPECT_EQ(m->res_y, 100);
  EXPECT_EQ(m->res_z, 40);
  EXPECT_FLOAT_EQ(m->g1.dim.z, 60.0f / 39.0f);
  EXPECT_FLOAT_EQ(m->g1.dim.x, 0.5f);
  EXPECT_FLOAT_EQ(m->g1.dim.y, 1.0f);
  EXPECT_FLOAT_EQ(m->g1.org.y, 90.0f);
  EXPECT_EQ(m->g2.pix_store, 8);
  EXPECT_EQ(m->g2.pix_high_bit, 7);
  EXPECT_EQ(m->res_x, 242);
  EXPECT_FLOAT_EQ(m->g1.origin_v, -12.5f);
  EXPECT_FALSE(sink_.contains(Level_Warning, ""));
}

// Counts of 1 or 0 and a bit depth of 0 never divide: the value is skipped
// with a warning and what was there stays.
TEST_F(Pmtf, ZeroCountsAndBitDepthsNeverDivide) {
  struct Case {
    const char* why;
    std::string records;
    const char* warning;
  };
  const Case cases[] = {
      {"one column", Param("00020002", "SL  ", Int(1)) + Param("00020008", "FL  ", Float(10)), "columns - 1"},
      {"no rows", Param("00020001", "SL  ", Int(0)) + Param("0002000A", "FL  ", Float(10)), "rows - 1"},
      {"no bit depth", Param("00020100", "SL  ", Int(0)) + Param("0002010B", "SL  ", Int(100)),
       "bits allocated / 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Model()->g1.dim.x = Model()->g1.dim.y = 7.0f;
    Model()->res_x = 9;
    sink_.clear();
    Parameters(c.records);
    EXPECT_FLOAT_EQ(State().model->g1.dim.x, 7.0f);
    EXPECT_FLOAT_EQ(State().model->g1.dim.y, 7.0f);
    EXPECT_TRUE(sink_.contains(Level_Warning, c.warning));
    EXPECT_TRUE(std::isfinite(State().model->g1.dim.x));
  }
  EXPECT_EQ(State().model->res_x, 9) << "no bit depth: the columns stay";
  Model()->g1.dim.z = 3.0f;
  Parameters(Param("00010131", "SL  ", Int(60)) + Param("00020003", "SL  ", Int(1)));
  EXPECT_FLOAT_EQ(State().model->g1.dim.z, 3.0f) << "one slice with a negative position keeps its spacing";
}

// 120 frames over 40 slices: three volume records with 40 offsets each.
TEST_F(Pmtf, FrameTableMakesOneRecordPerVolume) {
  const std::string params = Param("00020003", "SL  ", Int(40)) + Param("00020001", "SL  ", Int(4)) +
                             Param("00020002", "SL  ", Int(4));
  const std::string table = Private_Pmtf_Table(120, [](int) { return std::string(16, '\x7f'); });
  nema_fixture::Data_Set inner(true, testkit::Order::Little);
  inner.el(0x2101, 0x0010, "LO", "PMTF INFORMATION DATA ").el(0x2101, 0x1001, "OB", params);
  inner.el(0x4101, 0x0010, "LO", "PMTF INFORMATION DATA ");
  const uint32_t table_value = static_cast<uint32_t>(inner.size()) + 12;
  inner.el(0x4101, 0x1003, "OB", table);
  DICOM_List* e = Raw(0x0029, 0x1090, DICOM_VR_OB, inner.str(), 5000);
  ASSERT_EQ(Run(Test_Parser, e), list_);
  EXPECT_NE(e->flag & DICOM_Flag_Taken, 0);
  ASSERT_EQ(Records(), 4);
  for (int v = 1; v <= 3; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(R(v)->g1.acquisition_num, v);
    EXPECT_EQ(R(v)->res_z, 40);
    ASSERT_NE(R(v)->ima_offset_vect, nullptr);
    for (int s : {0, 39}) {
      const uint32_t record = 8 + 480 + static_cast<uint32_t>((v - 1) * 40 + s) * 24;
      EXPECT_EQ(static_cast<uint32_t>(R(v)->ima_offset_vect[s]), 5000 + table_value + record + 8);
    }
  }
}

// A volume swept from 30 down to -30 runs backwards along z; one swept
// upwards keeps its direction. Frame records too short for the angle
// fields are passed over.
TEST_F(Pmtf, SweepAnglesSetTheDirection) {
  Model()->res_z = 2;
  Model()->g1.org.z = -10.0f;
  Model()->g1.dim.z = 20.0f;
  const auto angle_record = [](int16_t angle) {
    Byte_Writer w;
    w.fill(10).u16(1).u16(static_cast<uint16_t>(angle) & 0x0FFF).u16(0).u32(0);
    return w.str();
  };
  const int16_t angles[] = {30, -30, -30, 30};
  const std::string table = Private_Pmtf_Table(4, [&](int k) { return angle_record(angles[k]); });
  ASSERT_EQ(Run(Test_Parser, Raw(0x4101, 0x1003, DICOM_VR_OB, table)), list_);
  ASSERT_EQ(Records(), 3);
  ASSERT_EQ(Run(Test_Parser, Raw(0x4101, 0x1004, DICOM_VR_OB, table)), list_);
  EXPECT_FLOAT_EQ(R(1)->g1.org.z, 10.0f);
  EXPECT_FLOAT_EQ(R(1)->g1.dim.z, -20.0f);
  EXPECT_FLOAT_EQ(R(2)->g1.org.z, -10.0f);
  EXPECT_FLOAT_EQ(R(2)->g1.dim.z, 20.0f);
  const std::string short_records = Private_Pmtf_Table(4, [](int) { return std::string(8, '\0'); });
  ASSERT_EQ(Run(Test_Parser, Raw(0x4101, 0x1004, DICOM_VR_OB, short_records)), list_);
  EXPECT_FLOAT_EQ(R(1)->g1.dim.z, -20.0f) << "no angles read: nothing turned";
}

TEST_F(Pmtf, TablesAndRecordsPastTheirValueAreCut) {
  Model()->res_z = 0;
  const std::string table = Private_Pmtf_Table(4, [](int) { return std::string(16, '\0'); });
  ASSERT_EQ(Run(Test_Parser, Raw(0x4101, 0x1003, DICOM_VR_OB, table)), list_);
  EXPECT_TRUE(sink_.contains(Level_Warning, "the volume has no slices"));
  EXPECT_EQ(Records(), 1);
  Model()->res_z = 2;
  std::string cut = Private_Pmtf_Table(4, [](int) { return std::string(16, '\0'); });
  cut.resize(cut.size() - 20);
  ASSERT_EQ(Run(Test_Parser, Raw(0x4101, 0x1003, DICOM_VR_OB, cut)), list_);
  EXPECT_TRUE(sink_.contains(Level_Warning, "runs past the value"));
  EXPECT_EQ(Records(), 3);
  std::string params = Param("00020001", "SL  ", Int(5)) + Param("00020002", "SL  ", Int(6));
  params.resize(params.size() - 2);
  sink_.clear();
  Parameters(params);
  EXPECT_EQ(State().model->res_y, 5);
  EXPECT_NE(State().model->res_x, 6);
  EXPECT_TRUE(sink_.contains(Level_Warning, "runs past the value"));
}

// A data set nested in the inner one is read; deeper ones are not (a file
// nesting them thousands deep would otherwise exhaust the stack).
TEST_F(Pmtf, DeeplyNestedDataSetsAreNotRead) {
  std::string level = Param("00020001", "SL  ", Int(3));
  nema_fixture::Data_Set innermost(true, testkit::Order::Little);
  innermost.el(0x2101, 0x0010, "LO", "PMTF INFORMATION DATA ").el(0x2101, 0x1001, "OB", level);
  std::string nested = innermost.str();
  for (int k = 0; k < 3; ++k) {
    nema_fixture::Data_Set outer(true, testkit::Order::Little);
    outer.el(0x0029, 0x0010, "LO", "PMTF INFORMATION DATA ").el(0x0029, 0x1090, "OB", nested);
    nested = outer.str();
  }
  ASSERT_EQ(Run(Test_Parser, Raw(0x0029, 0x1090, DICOM_VR_OB, nested)), list_);
  EXPECT_TRUE(sink_.contains(Level_Warning, "data set nested 3 deep: not read"));
  EXPECT_NE(State().model->res_y, 3) << "the parameters lie beyond the depth read";
  EXPECT_EQ(State().depth, 0);
}

TEST(Pmtf_Walk, HugeSizesEndTheWalk) {
  Byte_Writer w;
  w.u16(0x4101).u16(1).u32(0xFFFFFFF8u).fill(8);
  int visited = 0;
  uint32_t cut = 1;
  EXPECT_EQ(Pmtf_Table_Walk(w.data(), w.size(), 0, [&](const Pmtf_Table_Record&) { return ++visited, true; }, &cut),
            Pmtf_Truncated);
  EXPECT_EQ(visited, 0);
  EXPECT_EQ(cut, 0u);
  const std::string p = Param("00020001", "SL  ", Int(5));
  std::string huge = p;
  huge[24] = huge[25] = huge[26] = huge[27] = '\xff';
  EXPECT_EQ(Pmtf_Parameter_Walk(reinterpret_cast<const uint8_t*>(huge.data()), huge.size(),
                                [&](const Pmtf_Parameter&) { ++visited; }),
            Pmtf_Truncated);
  EXPECT_EQ(visited, 0);
}

}  // namespace
