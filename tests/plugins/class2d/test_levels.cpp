// The study, series and acquisition levels, loaded as plug-ins and chained
// the way the 2D database chains them, above a leaf that stands in for the
// frames: keys, names, grouping, icons and status lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/model/class_ids.h"
#include "core/model/database.h"
#include "core/model/database_store.h"
#include "core/model/file_2d.h"
#include "core/model/root_2d.h"
#include "core/model/tree_common.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "support/dicomlib/values.h"
#include "tests/plugins/plugin_harness.h"
#include "widgets/texts.h"

namespace {

// The level table the 2D database module would fill (the model's table
// points at these arrays), and the variables answered in the host's place.
struct Tree_Vars {
  std::uint16_t ids[8] = {};
  Class_2D_Insert_Fct levels[8] = {};
  std::uint8_t anonymous = 0;
  bool interface = false;  // whether $INTERFACE_ANONYMOUS exists
  Main_Var_Get_Fct host = nullptr;
};
Tree_Vars Vars;

Tree_Level_Table<Class_2D_Insert_Fct>& Table() { return Model_2D_Store().tree; }

void* Fake_Get(const char* name, int* count, Var_Type* flags, Var_Callback* callback) {
  auto answer = [&](void* address, Var_Type type) {
    if (count != nullptr) *count = 1;
    if (flags != nullptr) *flags = type;
    if (callback != nullptr) *callback = nullptr;
    return address;
  };
  if (Vars.interface && std::strcmp(name, "$INTERFACE_ANONYMOUS") == 0) return answer(&Vars.anonymous, 0x8010);
  return Vars.host != nullptr ? Vars.host(name, count, flags, callback) : nullptr;
}

// The frame level's stand-in: counts the slices that arrive.
int Leaf_Calls = 0;
int Leaf(Vorlan_2D*, Vorlan_2D_File*, std::uint16_t, int, int) {
  ++Leaf_Calls;
  return 1;
}

using Edit = std::function<void(Kest_Image*)>;

// A record of study "S1" (CT, 12 Jan 2024) of patient "P1" (Doe^John),
// series 3, acquisition 2, with `edit` applied.
Kest_Image* Levels_Record(const Edit& edit = nullptr) {
  Kest_Image* r = Kest_Image_Header_New(nullptr);
  if (r == nullptr) return nullptr;
  r->modality = 0x4354;  // CT
  r->g1.study_ID = strdup("S1");
  (void)Make_Kest_Date(&r->g1.study_date, 2024, 1, 12);
  r->g3.patient_ID = strdup("P1");
  (void)Make_Kest_Name(&r->g3.patient_name, "Doe", "John", nullptr, nullptr, nullptr);
  r->g1.series_num = 3;
  r->g1.acquisition_num = 2;
  if (edit) edit(r);
  return r;
}

void Set_Text(char** field, const char* text) {
  std::free(*field);
  *field = text != nullptr ? strdup(text) : nullptr;
}

class Levels : public plugin_test::Plugin_Test {
 protected:
  void SetUp() override {
    Plugin_Test::SetUp();
    Add(Category_Class_2D, "class_studygroup");
    Add(Category_Class_2D, "class_seriesgroup");
    Add(Category_Class_2D, "class_acqgroup");
    Start();
    Vars = Tree_Vars{};
    Table() = {};
    Table().id = Vars.ids;
    Table().pt = Vars.levels;
    Vars.host = Fct_Main_Var_Get;
    Fct_Main_Var_Get = Fake_Get;
    Leaf_Calls = 0;
    root_ = new Vorlan_2D_Root;
    Chain({"class study", "class series", "class acquisition"});
  }

  void TearDown() override {
    delete root_;
    for (Vorlan_2D_File* file : files_) delete file;
    Fct_Main_Var_Get = Vars.host;
    Table() = {};
    Plugin_Test::TearDown();
  }

  static Module_Functions* Module(const char* name) {
    for (int i = 0; i < Module_Vorlan_Nb[Category_Class_2D]; ++i) {
      Module_Functions* m = Module_Vorlan_Pt[Category_Class_2D][i];
      if (std::strcmp(m->Register(0), name) == 0) return m;
    }
    ADD_FAILURE() << "no module " << name;
    return nullptr;
  }

  // The levels in order, then the leaf; instance numbers 0.
  void Chain(const std::vector<const char*>& names) {
    Table().nb = 0;
    for (const char* name : names) {
      Module_Functions* m = Module(name);
      ASSERT_NE(m, nullptr);
      Vars.levels[Table().nb++] = m->Class_2D_Insert;
    }
    Vars.levels[Table().nb++] = Leaf;
  }

  // Opens a file of these records and passes its one slice each down the chain.
  int Open(std::vector<Kest_Image*> records) {
    records.push_back(nullptr);
    auto** list = static_cast<Kest_Image**>(std::calloc(records.size(), sizeof(Kest_Image*)));
    for (std::size_t i = 0; i < records.size(); ++i) list[i] = records[i];
    files_.push_back(new Vorlan_2D_File("/data/file.dcm", list));
    Vorlan_2D_File* file = files_.back();
    int placed = 0;
    for (int bunch = 0; bunch < file->Record_Nb; ++bunch) placed += Vars.levels[0](root_, file, 0, bunch, 0);
    return placed;
  }

  // Child i of the root, then its child j, and so on.
  Vorlan_2D* Node(std::initializer_list<int> path) {
    Vorlan_2D* node = root_;
    for (int i : path) node = node != nullptr ? node->Child_At(i) : nullptr;
    return node;
  }

  Vorlan_2D_Root* root_ = nullptr;
  std::vector<Vorlan_2D_File*> files_;
};

TEST_F(Levels, EntryTexts) {
  struct Case {
    const char* name;
    const char* sort;
    const char* class_name;
    int class_id;
  } cases[] = {{"class study", "110 Studies", "Study", 0x2002},
               {"class series", "120 Series", "Series", 0x2003},
               {"class acquisition", "121 Acquisition", "Acquisition", 0x2004}};
  for (const Case& c : cases) {
    Module_Functions* m = Module(c.name);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->Sort(), c.sort);
    EXPECT_STREQ(m->Version(), "1.0 Rev-3d  (Jan 24 2018)");
    int id = 0;
    EXPECT_STREQ(m->Class_Register(&id), c.class_name);
    EXPECT_EQ(id, c.class_id);
    EXPECT_STREQ(m->Class_Register(nullptr), c.class_name);
  }
}

TEST_F(Levels, KeysNamesAndClassesOfOneSlice) {
  ASSERT_EQ(Open({Levels_Record([](Kest_Image* r) {
              r->image_type = Image_Type_Axial;
              Set_Text(&r->g1.series_comment, "Head");
              Set_Text(&r->g1.image_comment, "Contrast");
              (void)Make_Kest_Date(&r->g1.series_date, 2024, 1, 13);
              (void)Make_Kest_Time(&r->g1.series_time, 10, 20, 30);
            })}),
            1);
  EXPECT_EQ(Leaf_Calls, 1);
  struct Expect {
    Vorlan_2D* node;
    std::uint16_t class_a;
    const char* title;
    const char* key;
    const char* name;
  } expect[] = {
      {Node({0}), 0x2002, "Study", "CT S1 (12-JAN-2024) P1 (Doe, John)", "S1 (Doe, John)"},
      {Node({0, 0}), 0x2003, "Series", "0003 (AXIAL) (13-JAN-2024 10:20:30) Head Contrast",
       "3 (AXIAL) (Head) (Contrast)"},
      {Node({0, 0, 0}), 0x2004, "Acquisition", "0002 (no date) Contrast ", "2 (Contrast)"},
  };
  for (const Expect& e : expect) {
    ASSERT_NE(e.node, nullptr) << e.title;
    EXPECT_EQ(e.node->Class_A_Get(), e.class_a);
    EXPECT_EQ(e.node->Class_B_Get(), 0);
    EXPECT_STREQ(e.node->Title_Get(), e.title);
    EXPECT_STREQ(e.node->Sort_Get(), e.key);
    EXPECT_STREQ(e.node->Name_Get(), e.name);
  }
}

TEST_F(Levels, AbsentValuesUseTheirStandIns) {
  ASSERT_EQ(Open({Levels_Record([](Kest_Image* r) {
              Set_Text(&r->g1.study_ID, nullptr);
              Set_Text(&r->g3.patient_ID, "");
              Name_Free(&r->g3.patient_name);
              r->g1.study_date = {};
            })}),
            1);
  EXPECT_STREQ(Node({0})->Sort_Get(), "CT --- (no date) --- (no name)");
  EXPECT_STREQ(Node({0})->Name_Get(), "--- (no name)");
  // No type text, description or comment: the series is named by its number.
  EXPECT_STREQ(Node({0, 0})->Sort_Get(), "0003 (no date)  ");
  EXPECT_STREQ(Node({0, 0})->Name_Get(), "3");
}

TEST_F(Levels, StudyGrouping) {
  struct Case {
    const char* why;
    Edit second;  // applied to the second file's record
    bool anonymous;
    int studies;
  } cases[] = {
      {"same study and patient", nullptr, false, 1},
      {"another study date", [](Kest_Image* r) { (void)Make_Kest_Date(&r->g1.study_date, 2024, 1, 13); }, false, 2},
      {"another patient name", [](Kest_Image* r) {
         (void)Make_Kest_Name(&r->g3.patient_name, "Roe", "Jane", nullptr, nullptr, nullptr);
       }, false, 2},
      {"another patient name, anonymous", [](Kest_Image* r) {
         (void)Make_Kest_Name(&r->g3.patient_name, "Roe", "Jane", nullptr, nullptr, nullptr);
       }, true, 1},
  };
  for (const Case& c : cases) {
    root_->Child_Delete();
    Vars.interface = true;
    Vars.anonymous = c.anonymous ? 1 : 0;
    ASSERT_EQ(Open({Levels_Record()}), 1);
    ASSERT_EQ(Open({Levels_Record(c.second)}), 1);
    EXPECT_EQ(root_->Child_Get_Nb(), c.studies) << c.why;
    if (c.anonymous) {
      EXPECT_STREQ(Node({0})->Sort_Get(), "CT S1 (12-JAN-2024) P1 (Anonymous)");
      EXPECT_STREQ(Node({0})->Name_Get(), "S1 (Anonymous)");
    }
  }
}

// A modality code with a zero byte must not end the key: the study's other
// fields still tell two patients apart.
TEST_F(Levels, ModalityWithZeroByteKeepsTheRestOfTheKey) {
  ASSERT_EQ(Open({Levels_Record([](Kest_Image* r) { r->modality = 0; })}), 1);
  ASSERT_EQ(Open({Levels_Record([](Kest_Image* r) {
              r->modality = 0;
              Set_Text(&r->g3.patient_ID, "P2");
              (void)Make_Kest_Name(&r->g3.patient_name, "Roe", "Jane", nullptr, nullptr, nullptr);
            })}),
            1);
  ASSERT_EQ(Open({Levels_Record([](Kest_Image* r) { r->modality = 0x4D00; })}), 1);
  ASSERT_EQ(root_->Child_Get_Nb(), 3);
  EXPECT_STREQ(Node({0})->Sort_Get(), "-- S1 (12-JAN-2024) P1 (Doe, John)");
  EXPECT_STREQ(Node({1})->Sort_Get(), "-- S1 (12-JAN-2024) P2 (Roe, Jane)");
  EXPECT_STREQ(Node({2})->Sort_Get(), "M- S1 (12-JAN-2024) P1 (Doe, John)");
}

TEST_F(Levels, SeriesNumberLeadsItsKey) {
  ASSERT_EQ(Open({Levels_Record(), Levels_Record([](Kest_Image* r) { r->g1.series_num = 12; })}), 2);
  ASSERT_EQ(Node({0})->Child_Get_Nb(), 2);
  EXPECT_EQ(std::string(Node({0, 0})->Sort_Get()).substr(0, 5), "0003 ");
  EXPECT_EQ(std::string(Node({0, 1})->Sort_Get()).substr(0, 5), "0012 ");
}

// A slice is matched against the nodes there are by its key as a node would
// keep it: a difference past the kept length does not make a new node, one
// just within it does, at each level.
TEST_F(Levels, KeysDifferingOnlyPastTheKeptLengthShareANode) {
  const std::string lead(TREE_KEY_MAX, 'x');
  struct Case {
    const char* why;
    std::function<void(Kest_Image*, const char*)> set;  // the second slice's tail
    std::initializer_list<int> level;                   // where the nodes are counted
    std::size_t cut;                                    // where the two texts part
    int nodes;
  } cases[] = {
      {"study ID, past the cut", [](Kest_Image* r, const char* t) { Set_Text(&r->g1.study_ID, t); }, {}, 0, 1},
      {"study ID, within", [](Kest_Image* r, const char* t) { Set_Text(&r->g1.study_ID, t); }, {}, 30, 2},
      {"series description, past the cut",
       [](Kest_Image* r, const char* t) { Set_Text(&r->g1.series_comment, t); }, {0}, 0, 1},
      {"series description, within", [](Kest_Image* r, const char* t) { Set_Text(&r->g1.series_comment, t); },
       {0}, 30, 2},
      // Also part of the series key, which the two then share as well.
      {"image comment, past the cut", [](Kest_Image* r, const char* t) { Set_Text(&r->g1.image_comment, t); },
       {0, 0}, 0, 1},
  };
  for (const Case& c : cases) {
    root_->Child_Delete();
    // Both texts run past the kept length; the second one differs at `cut`
    // characters before its end, or only in its last character.
    std::string first = lead + "A", second = lead + "B";
    if (c.cut != 0) second[lead.size() - c.cut] = 'y';
    ASSERT_EQ(Open({Levels_Record([&](Kest_Image* r) { c.set(r, first.c_str()); }),
                    Levels_Record([&](Kest_Image* r) { c.set(r, second.c_str()); })}),
              2)
        << c.why;
    Vorlan_2D* parent = Node(c.level);
    ASSERT_NE(parent, nullptr) << c.why;
    EXPECT_EQ(parent->Child_Get_Nb(), c.nodes) << c.why;
    EXPECT_EQ(std::strlen(parent->Child_At(0)->Sort_Get()), std::size_t(TREE_KEY_MAX)) << c.why;
  }
}

TEST_F(Levels, SplitImageGivesOneAcquisitionPerTimePoint) {
  struct Case {
    const char* why;
    std::uint32_t slices;  // slice index runs 1..slices, or stays 0 for one slice
    std::vector<const char*> names;
  } cases[] = {
      {"two slices, two time points", 2, {"2 t=001", "2 t=002"}},
      {"one slice, two time points", 0, {"2"}},
  };
  for (const Case& c : cases) {
    root_->Child_Delete();
    std::vector<Kest_Image*> records;
    for (std::uint32_t t = 1; t <= 2; ++t)
      for (std::uint32_t z = c.slices == 0 ? 0 : 1; z <= c.slices; ++z)
        records.push_back(Levels_Record([&](Kest_Image* r) {
          r->slice_index = z;
          r->time_index = t;
        }));
    const int count = static_cast<int>(records.size());
    ASSERT_EQ(Open(records), count);
    Vorlan_2D* series = Node({0, 0});
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->Child_Get_Nb(), static_cast<int>(c.names.size())) << c.why;
    for (std::size_t i = 0; i < c.names.size(); ++i)
      EXPECT_STREQ(series->Child_At(static_cast<int>(i))->Name_Get(), c.names[i]) << c.why;
  }
  EXPECT_STREQ(Node({0, 0, 0})->Sort_Get(), "0002 (no date)  ");
}

TEST_F(Levels, Icons) {
  struct Case {
    Edit edit;
    const char* study;
    const char* series;  // NULL: decided by the frames below, which this chain has none of
  } cases[] = {
      {nullptr, "modality ct.tga", nullptr},
      {[](Kest_Image* r) { r->modality = 0x5058; }, "modality rx.tga", nullptr},  // PX
      {[](Kest_Image* r) { r->modality = 0x5354; }, "modality nm.tga", nullptr},  // ST
      {[](Kest_Image* r) { r->modality = 0x4D47; }, "icon folder.tga", nullptr},  // MG
      {[](Kest_Image* r) { r->g1.flip = 0x4 | 0x8; }, "modality ct.tga", "icon sphere.tga"},
      {[](Kest_Image* r) { r->g1.flip = 0x4; }, "modality ct.tga", "icon cylinder.tga"},
  };
  for (const Case& c : cases) {
    root_->Child_Delete();
    ASSERT_EQ(Open({Levels_Record(c.edit)}), 1);
    EXPECT_STREQ(Node({0})->Icon_Name(), c.study);
    if (c.series != nullptr) {
      EXPECT_STREQ(Node({0, 0})->Icon_Name(), c.series);
    }
    EXPECT_STREQ(Node({0, 0, 0})->Icon_Name(), "icon folder.tga");
  }
}

TEST_F(Levels, InstanceNumberAndChainEnd) {
  // The same level twice: its second use carries instance number 1.
  Chain({"class series", "class series"});
  Vars.ids[1] = 1;
  ASSERT_EQ(Open({Levels_Record()}), 1);
  EXPECT_EQ(Node({0})->Class_B_Get(), 0);
  EXPECT_EQ(Node({0, 0})->Class_B_Get(), 1);
  // A table that ends at a level (no frame level below) places nothing.
  root_->Child_Delete();
  Table().nb = 1;
  EXPECT_EQ(Open({Levels_Record()}), 0);
  EXPECT_EQ(root_->Child_Get_Nb(), 0);
}

TEST_F(Levels, MissingRecordIsRefused) {
  ASSERT_EQ(Open({Levels_Record()}), 1);
  Vorlan_2D_File* file = files_.back();
  root_->Child_Delete();
  Module_Functions* study = Module("class study");
  EXPECT_EQ(study->Class_2D_Insert(root_, file, 0, 1, 0), 0);
  EXPECT_EQ(study->Class_2D_Insert(root_, file, 0, -1, 0), 0);
  EXPECT_EQ(root_->Child_Get_Nb(), 0);
  EXPECT_TRUE(Said(Level_Warning, "has no image 1"));
}

TEST_F(Levels, ClassStatus) {
  ASSERT_EQ(Win_Init("headless"), 1);
  Win_Class cls;
  cls.name = "LEVEL_STATUS";
  cls.proc = Win_Default_Proc;
  ASSERT_EQ(Win_Register_Class(cls), 1);
  Win_Handle window = Win_Create_Window("LEVEL_STATUS", "status", WS_POPUP | WS_VISIBLE, 0, 0, 0, 400, 300,
                                        nullptr, 0, nullptr);
  ASSERT_NE(window, nullptr);
  {
    Texts texts;
    texts.X = 10;
    texts.Y = 10;
    texts.W = 380;
    texts.H = 280;
    texts.Init(window);
    auto line = [&](int i) { return std::string(texts.Lines[i] != nullptr ? texts.Lines[i] : "<none>"); };

    EXPECT_EQ(Module("class study")->Class_Status(nullptr, 0), 1);
    EXPECT_EQ(Module("class series")->Class_Status(&texts, 1), -1);
    EXPECT_EQ(line(1), "\xF1\x05" "WARNING:" "\x02" " To many instances");
    EXPECT_EQ(line(0), "\xF1\t Max = 1");

    texts.Cleanup();
    EXPECT_EQ(Module("class study")->Class_Status(&texts, 0), 1);
    const char* fields[] = {"ima->modality", "ima->g1.study_ID", "ima->g1.study_date", "ima->g3.patient_ID",
                            "ima->g3.patient_name"};
    EXPECT_EQ(line(5), "Discriminate on:");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(line(4 - i), std::string("->  \x01") + fields[i]);

    texts.Cleanup();
    EXPECT_EQ(Module("class acquisition")->Class_Status(&texts, 0), 1);
    EXPECT_EQ(line(0), "->  \x01" "ima->g1.acquisition_num");
  }
  Win_Shutdown();
}

}  // namespace

#include <climits>
#include <cstdio>

#include "plugins/class2d/common/level_texts.h"

namespace {

// A key written piece by piece is the text the formatted print gave, cut
// the same way.
TEST(Level_Key_Text, WritesWhatTheFormattedPrintWrote) {
  const struct {
    long long number;
    const char* text;
    std::size_t size;
  } cases[] = {
      {7, "abc", 64},          {12345, "x", 64},     {-5, "", 64},       {-12345, "y", 64},
      {INT_MIN, "min", 64},    {INT_MAX, "max", 64}, {0, "zero", 64},    {42, "cut here", 8},
      {123456, "z", 3},        {1, "one", 1},        {-1, "neg", 4},
  };
  for (const auto& c : cases) {
    char expected[64];
    std::snprintf(expected, c.size, "%04lld (%s) %c", c.number, c.text, 'E');
    char got[64];
    std::memset(got, '#', sizeof got);
    level_texts::Key_Text(got, c.size).Number(c.number, 4).Text(" (").Text(c.text).Text(") ").Char('E');
    EXPECT_STREQ(got, expected) << c.number << " " << c.text << " " << c.size;
  }
}

}  // namespace
