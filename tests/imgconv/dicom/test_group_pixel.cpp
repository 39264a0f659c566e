// Groups 0028, 0054 and 5200: pixel description, palettes, NM vectors and
// items, and the per-frame functional groups of enhanced multi-frame files.
#include <cstring>
#include <limits>
#include <thread>

#include "tests/imgconv/dicom/group_fixture.h"

namespace {

using Group_0028 = Group_Test;

// Checks that the counts, tables and per-image arrays of a record agree when attributes come
// singly, in an awkward order or with the wrong size. Single attributes go through Run; nested
// ones are built first and walked by Parse_All, after which R(i) reads the record of frame i where
// the frames were split. Several tests end with Copy_First, since a copy goes by the counts in the
// record and needs arrays that are as long as those say. Frame and acquisition counters belong to
// a read, not to a record, and the last tests check that they start afresh per file and stay apart
// between threads.
TEST_F(Group_0028, PixelSpacingPairs) {
  struct Case {
    std::vector<float> values;
    float horizontal;
    uint16_t mark;
  } cases[] = {{{0.5f, 0.7f}, 0.7f, DICOM_Flag_Taken},
               {{0.5f}, 0.5f, DICOM_Flag_Unknown},
               {{0.5f, 0.0f}, 0.5f, DICOM_Flag_Unknown}};
  for (const Case& c : cases) {
    DICOM_List* e = Floats(0x0028, 0x0030, c.values);
    Run(NEMA_Parse_0028, e);
    EXPECT_FLOAT_EQ(R()->g1.dim.y, 0.5f);
    EXPECT_FLOAT_EQ(R()->g1.dim.x, c.horizontal);
    EXPECT_EQ(e->flag & (DICOM_Flag_Taken | DICOM_Flag_Unknown), c.mark);
  }
}

TEST_F(Group_0028, NumberOfFramesGoesToSlicesOrFrames) {
  // With no time information read so far, the frames count as slices.
  Run(NEMA_Parse_0028, Ints(0x0028, 0x0008, DICOM_VR_IS, {40}));
  EXPECT_EQ(R()->res_z, 40);
  EXPECT_EQ(R()->res_t, 1);
  Run(NEMA_Parse_0028, Ints(0x0028, 0x0008, DICOM_VR_IS, {40}));  // already 40: nothing
  EXPECT_EQ(R()->res_z, 40);

  // Back to one slice, so that the next count has to choose its direction again.
  R()->res_z = 1;
  // A time step read beforehand makes the same 40 frames time points instead of slices, so the
  // order of these two calls matters.
  Run(NEMA_Parse_0020, Floats(0x0020, 0x0110, {0.04f}));
  Run(NEMA_Parse_0028, Ints(0x0028, 0x0008, DICOM_VR_IS, {40}));
  EXPECT_EQ(R()->res_z, 1);
  EXPECT_EQ(R()->res_t, 40);

  // Zero frames is refused: the earlier 40 stays and the attribute is not marked as taken.
  DICOM_List* bad = Ints(0x0028, 0x0008, DICOM_VR_IS, {0});
  Run(NEMA_Parse_0028, bad);
  EXPECT_EQ(R()->res_t, 40);
  EXPECT_FALSE(bad->flag & DICOM_Flag_Taken);
}

TEST_F(Group_0028, FramesGrowTheArraysPerImage) {
  // A frame time vector comes before the number of frames in tag order.
  Floats(0x0018, 0x1065, {0, 40, 40});
  // More frames than the three times given above, so the array made for those has to grow to five
  // entries.
  Ints(0x0028, 0x0008, DICOM_VR_IS, {5});
  Parse_All();
  ASSERT_EQ(R()->res_z, 5);
  ASSERT_NE(R()->g1.org_vect, nullptr);
  // Times are added up and turned from milliseconds into seconds: 0 + 40 + 40 = 80 gives 0.08.
  EXPECT_FLOAT_EQ(R()->g1.org_vect[2].w, 0.08f);
  // Frames beyond the given times read as 0, not as leftover memory.
  EXPECT_FLOAT_EQ(R()->g1.org_vect[4].w, 0.0f);
  const Record copy = Copy_First();
  ASSERT_NE(copy, nullptr);
  EXPECT_FLOAT_EQ(copy->g1.org_vect[2].w, 0.08f);
}

TEST_F(Group_0028, PhotometricCompressionAndRescale) {
  Run(NEMA_Parse_0028, Text(0x0028, 0x0004, DICOM_VR_CS, "YBR_FULL_422"));
  EXPECT_STREQ(R()->g2.pix_photometric, "YBR_FULL_422");
  // Checked before the next value provokes a warning, because the sink keeps its messages.
  EXPECT_TRUE(sink_.messages().empty());
  Run(NEMA_Parse_0028, Text(0x0028, 0x0004, DICOM_VR_CS, "XYZ"));
  EXPECT_TRUE(sink_.contains(Flag_Error_Warning, "Unrecognized Photometric Interpretation (0028,0004): \x01XYZ"));

  // NONE leaves the compression at 0, and the attribute gets both bits of 0xA0.
  DICOM_List* none = Text(0x0028, 0x0060, DICOM_VR_CS, "NONE");
  Run(NEMA_Parse_0028, none);
  EXPECT_EQ(none->flag & 0xA0, 0xA0);
  EXPECT_EQ(R()->g2.compression, 0);
  // DEF changes the format of the record as well as its compression field.
  Run(NEMA_Parse_0028, Text(0x0028, 0x0060, DICOM_VR_CS, "DEF"));
  EXPECT_EQ(R()->format, Image_Format_Id::Nema_Compressed);
  EXPECT_EQ(R()->g2.compression, 1);
  // The literal is split after \x01 because a hex escape swallows all the hex digits that follow
  // it; unsplit, 0028 would become part of the escape.
  EXPECT_TRUE(sink_.contains(Flag_Error_Warning, "\t\xF1\x05\t WARNING:\x02 (\x01" "0028\x02,\x01" "0060\x02) -> \"Defined\" NEMA compression"));

  // A slope of 0 would flatten all pixels to one value, so 1 is stored in its place.
  Run(NEMA_Parse_0028, Floats(0x0028, 0x1053, {0}));
  EXPECT_FLOAT_EQ(R()->g2.rescale_slope, 1.0f);
  // The fraction is dropped, not rounded: 40.9 gives 40.
  Run(NEMA_Parse_0028, Floats(0x0028, 0x1050, {40.9f}));
  EXPECT_EQ(R()->g2.window_center, 40);
  // Has to be set before the parse, since it decides whether the bits 0xFFFF mean 65535 or -1.
  R()->g2.pix_signed = 1;
  Run(NEMA_Parse_0028, Ints(0x0028, 0x0106, DICOM_VR_US, {0xFFFF}));
  EXPECT_EQ(R()->g2.pix_smallest, -1);  // read as SS for signed pixels
}

// Window centre and width are decimal strings: one beyond 32 bits, infinite
// or not a number is held to the record's integers, not converted out of
// range.
TEST_F(Group_0028, WindowBeyondTheIntegersIsHeld) {
  // C++ leaves the conversion of a float outside the integer range undefined, so the limits must
  // be applied first. 3e9 is above 2147483647 and ends there, -40.9 is cut toward zero to -40, and
  // a value that is not a number becomes 0.
  struct Window_Case {
    const char* why;
    float value;
    int32_t held;
  } cases[] = {{"plain", -40.9f, -40},
               {"above", 3e9f, INT32_MAX},
               {"below", -1e30f, INT32_MIN},
               {"infinite", std::numeric_limits<float>::infinity(), INT32_MAX},
               {"not a number", std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Window_Case& c : cases) {
    SCOPED_TRACE(c.why);
    Run(NEMA_Parse_0028, Floats(0x0028, 0x1050, {c.value}));
    EXPECT_EQ(R()->g2.window_center, c.held);
    // The width follows the same rule as the centre, down to accepting a negative value.
    Run(NEMA_Parse_0028, Floats(0x0028, 0x1051, {c.value}));
    EXPECT_EQ(R()->g2.window_width, c.held);
  }
}

TEST_F(Group_0028, PaletteDescriptorsAndTables) {
  R()->g2.pix_store = 8;
  // The descriptor holds the number of entries, the first value mapped and the bits per entry.
  Run(NEMA_Parse_0028, Ints(0x0028, 0x1101, DICOM_VR_US, {4096, 0, 16}));
  EXPECT_EQ(R()->g2.palette_red_nb, 4096);
  EXPECT_EQ(R()->g2.palette_red_bits, 16);
  EXPECT_EQ(R()->g2.pix_type, 0xB2);
  // A count that differs from red's is stored as given; the disagreement is only reported.
  Run(NEMA_Parse_0028, Ints(0x0028, 0x1102, DICOM_VR_US, {256, 0, 16}));
  EXPECT_EQ(R()->g2.palette_grn_nb, 256);
  EXPECT_TRUE(sink_.contains(Flag_Error_Warning, "equal in all 3 colors \x01" "256\x02 /vs/ \x01" "4096\x02"));

  // Descriptor 0 means 65536 entries; 32768 words of 65536 bytes are packed 8-bit entries.
  Run(NEMA_Parse_0028, Ints(0x0028, 0x1103, DICOM_VR_US, {0, 0, 8}));
  std::vector<int> words(32768);
  // Two entries per word, the lower one in the low byte: word 0 is 0x0100 and holds entries 0 and
  // 1. Entry n is therefore n & 0xFF, which makes the last one, 65535, equal to 255.
  for (int k = 0; k < 32768; ++k) words[k] = ((2 * k + 1) & 0xFF) << 8 | ((2 * k) & 0xFF);
  Run(NEMA_Parse_0028, Ints(0x0028, 0x1203, DICOM_VR_OW, words));
  ASSERT_NE(R()->g2.palette_blu, nullptr);
  EXPECT_EQ(R()->g2.palette_blu[0], 0);
  EXPECT_EQ(R()->g2.palette_blu[1], 1);
  EXPECT_EQ(R()->g2.palette_blu[65535], 255);

  // Green was described with 256 entries. Three words cannot fill them, so the table stays null
  // and the attribute is not taken.
  DICOM_List* wrong = Ints(0x0028, 0x1202, DICOM_VR_OW, {1, 2, 3});
  Run(NEMA_Parse_0028, wrong);
  EXPECT_EQ(R()->g2.palette_grn, nullptr);
  EXPECT_FALSE(wrong->flag & DICOM_Flag_Taken);
  EXPECT_TRUE(sink_.contains(Flag_Error_Warning, "Palette Table Data, expecting \x01" "256\x02 element but got \x01" "3"));
}

// Three 8-bit entries end in the middle of a word, so unpacking two per word must stop at the
// entry count and not write a fourth.
TEST_F(Group_0028, OddPackedPaletteStaysInsideItsTable) {
  Run(NEMA_Parse_0028, Ints(0x0028, 0x1101, DICOM_VR_US, {3, 0, 8}));
  DICOM_List* data = Ints(0x0028, 0x1201, DICOM_VR_OW, {0x0201});
  // Set by hand: the node holds a single word, while the length claims three bytes.
  data->length = 3;  // three 8-bit entries in one and a half words
  Run(NEMA_Parse_0028, data);
  ASSERT_NE(R()->g2.palette_red, nullptr);
  EXPECT_EQ(R()->g2.palette_red[0], 1);
  EXPECT_EQ(R()->g2.palette_red[1], 2);
  // The word 0x0201 supplies entries 0 and 1; nothing was given for the third, which reads as 0.
  EXPECT_EQ(R()->g2.palette_red[2], 0);
  // A later descriptor with more entries keeps the table as long as it says.
  Run(NEMA_Parse_0028, Ints(0x0028, 0x1101, DICOM_VR_US, {300, 0, 8}));
  // The copy takes the 300 entries the descriptor now states, so the three-entry table must have
  // grown by then.
  const Record copy = Copy_First();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->g2.palette_red[299], 0);
}

using Group_0054 = Group_Test;

// Two phases are announced but three items follow. The values of the announced phases are kept,
// and the surplus item shows up as a mismatch message.
TEST_F(Group_0054, PhaseItemsAndMismatch) {
  Ints(0x0054, 0x0031, DICOM_VR_US, {2});
  Sequence(0x0054, 0x0032, 3, [&](int i) {
    Ints(0x0054, 0x0033, DICOM_VR_US, {10 + i});
    // Belongs to group 0018 but sits in a phase item, so its value is stored per phase: 100, 200,
    // 300.
    Ints(0x0018, 0x1242, DICOM_VR_IS, {100 * (i + 1)});
  });
  Parse_All();
  ASSERT_NE(R()->g4.nm.nb_frame_in_phases, nullptr);
  EXPECT_EQ(R()->g4.nm.nb_frame_in_phases[1], 11);
  ASSERT_NE(R()->g4.nm.frame_duration, nullptr);
  EXPECT_EQ(R()->g4.nm.frame_duration[1], 200);
  EXPECT_TRUE(sink_.contains(Flag_Error_Warning, "(\x01" "0054\x02,\x01" "0033\x02) Mismatch with (0054,0031)"));
}

// Four slots are announced and two items given, so the times are 1.5 and 3.0 and the remaining
// slots stay 0.
TEST_F(Group_0054, TimeSlotTimesAndVectors) {
  Ints(0x0054, 0x0071, DICOM_VR_US, {4});
  Sequence(0x0054, 0x0072, 2, [&](int i) { Floats(0x0054, 0x0073, {1.5f * (i + 1)}); });
  // 70000 does not fit the 16-bit vector and is stored modulo 65536, as 4464.
  Ints(0x0054, 0x0100, DICOM_VR_US, {1, 2, 3, 70000});
  Parse_All();
  ASSERT_NE(R()->g4.nm.time_slot_time, nullptr);
  EXPECT_FLOAT_EQ(R()->g4.nm.time_slot_time[1], 3.0f);
  EXPECT_FLOAT_EQ(R()->g4.nm.time_slot_time[3], 0.0f);
  ASSERT_NE(R()->g4.nm.time_slice_vector, nullptr);
  EXPECT_EQ(R()->g4.nm.time_slice_vector[3], static_cast<uint16_t>(70000));
}

// The energy limits sit two sequences deep, and no attribute states the number of windows: it has
// to grow from the items themselves.
TEST_F(Group_0054, EnergyWindowItemsGrowTheWindowCount) {
  DICOM_List* info = Sequence(0x0054, 0x0012, 2, [&](int i) {
    Sequence(0x0054, 0x0013, 1, [&](int) {
      Floats(0x0054, 0x0014, {100.0f + i});
      Floats(0x0054, 0x0015, {200.0f + i});
    });
    Text(0x0054, 0x0018, DICOM_VR_SH, "PEAK");
  });
  Parse_All();  // (0054,0012) is not walked by its group
  EXPECT_EQ(R()->g4.nm.energy_window_lower_limit, nullptr);
  DICOM_Root walk;
  DICOM_Attribute_Sequence_Reset(nullptr, &walk);
  // Walks the same nodes again, this time entering the items. The returned list replaces the old
  // pointer.
  list_ = NEMA_Parse_Items(nullptr, &walk, info, list_);
  ASSERT_NE(list_, nullptr);
  EXPECT_EQ(R()->g4.nm.nb_energy_windows, 2);
  EXPECT_FLOAT_EQ(R()->g4.nm.energy_window_upper_limit[1], 201.0f);
  // The limit arrays are copied by the window count, so both must have grown to 2.
  const Record copy = Copy_First();
  ASSERT_NE(copy, nullptr);
  EXPECT_FLOAT_EQ(copy->g4.nm.energy_window_lower_limit[0], 100.0f);
}

using Group_5200 = Group_Test;

TEST_F(Group_5200, PerFrameGroupsMakeOneRecordPerFrame) {
  constexpr int N = 120;
  Ints(0x0028, 0x0008, DICOM_VR_IS, {N});
  // Shared by all frames: the orientation is given once and expected in each of the 120 records.
  Sequence(0x5200, 0x9229, 1, [&](int) {
    Sequence(0x0020, 0x9116, 1, [&](int) { Floats(0x0020, 0x0037, {1, 0, 0, 0, 1, 0}); });
  });
  Sequence(0x5200, 0x9230, N, [&](int i) {
    Sequence(0x0020, 0x9113, 1, [&](int) { Floats(0x0020, 0x0032, {0, 0, 1.25f * i}); });
    Sequence(0x0020, 0x9111, 1, [&](int) {
      // The time offset changes once, between index 59 and index 60, which is what separates the
      // two acquisitions.
      Floats(0x0020, 0x930D, {i < 60 ? 0.0f : 5.0f});
      // A date on one frame alone, to show that it does not reach the records checked beside it.
      if (i == 5) Text(0x0018, 0x9074, DICOM_VR_DT, "20200102030405");
    });
  });
  Parse_All(true);
  ASSERT_EQ(Records(), N);
  // Each frame record holds the first record's attributes, not every frame's items.
  const DICOM_List* own = DICOM_Attribute_Get(&build_, R(0)->DICOM_list, 0x5200, 0x9230, 0);
  const DICOM_List* copied = DICOM_Attribute_Get(&build_, R(7)->DICOM_list, 0x5200, 0x9230, 0);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(own->nb_items, static_cast<uint32_t>(N));
  // With the items copied too, 120 records would hold 120 × 120 = 14400 of them, so the copies
  // keep the sequence without its items.
  EXPECT_EQ(copied->nb_items, 0u);
  for (int i = 0; i < N; ++i) {
    EXPECT_FLOAT_EQ(R(i)->g1.org.z, 1.25f * i) << i;
    EXPECT_FLOAT_EQ(R(i)->g1.orient_h.x, 1.0f) << i;
    // A record now stands for one frame, although the number of frames read earlier was 120.
    EXPECT_EQ(R(i)->res_z, 1) << i;
  }
  EXPECT_EQ(R(0)->g1.image_num, 1);
  EXPECT_EQ(R(59)->g1.image_num, 60);
  EXPECT_EQ(R(59)->g1.acquisition_num, 1);
  // Frame 61 changes its time offset: a new acquisition, numbered from 0.
  EXPECT_EQ(R(60)->g1.acquisition_num, 2);
  EXPECT_EQ(R(60)->g1.image_num, 0);
  // Counting goes on from the 0 of the frame before, so in this acquisition the number is the
  // index less 60.
  EXPECT_EQ(R(61)->g1.image_num, 1);
  EXPECT_EQ(R(61)->g1.acquisition_num, 2);
  EXPECT_EQ(Get_Kest_Date(&R(5)->g1.image_date), 20200102);
  EXPECT_EQ(Get_Kest_Date(&R(4)->g1.image_date), 0);
  EXPECT_EQ(Get_Kest_Date(&R(0)->g1.image_date), 0);
}

TEST_F(Group_5200, CountersStartAgainForEveryFile) {
  for (int file = 0; file < 2; ++file) {
    // Lives until the end of the loop body, so the second round gets a new one.
    Nema_Parse_Scope read;  // what the reader installs per file
    // The nodes and records of the round before go first; otherwise the second file would be
    // parsed on top of them.
    DICOM_Attribute_Delete(&build_, &nodes_, 0xFFFF, 0xFFFF);
    Kest_Image_Header_Free_List(nullptr, list_);
    // Two zeroed slots: one for the record, one for the null that ends the list.
    list_ = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
    list_[0] = Kest_Image_Header_New(nullptr);
    Ints(0x0028, 0x0008, DICOM_VR_IS, {2});
    Sequence(0x5200, 0x9230, 2, [&](int) {});
    Parse_All();
    ASSERT_EQ(Records(), 2);
    // Had the counters run on, the second file would begin at 3.
    EXPECT_EQ(R(0)->g1.image_num, 1) << file;
    EXPECT_EQ(R(1)->g1.image_num, 2) << file;
  }
}

// A per-frame read of `frames` frames on the calling thread, with its own
// registrations and parse state; answers how many records carried the
// expected frame number and position.
int Per_Frame_Read_On_This_Thread(int frames, float step) {
  DICOM_Root build;
  DICOM_Attribute_Sequence_Reset(nullptr, &build);
  DICOM_List* nodes = nullptr;
  const int n_frames = frames;
  DICOM_Attribute_Add(nullptr, &build, &nodes, 0x0028, 0x0008, DICOM_VR_IS, 1, n_frames);
  DICOM_Attribute_Add(nullptr, &build, &nodes, 0x5200, 0x9230, DICOM_VR_SQ, 0);
  // Starts and stops nest: the inner item and sequence are closed before the outer item, and the
  // outer sequence after the last frame.
  DICOM_Attribute_Sequence_Start(&build, 0x5200, 0x9230, 0, 0);
  for (int i = 0; i < frames; ++i) {
    DICOM_Attribute_Item_Start(&build, 0);
    DICOM_Attribute_Add(nullptr, &build, &nodes, 0x0020, 0x9113, DICOM_VR_SQ, 0);
    DICOM_Attribute_Sequence_Start(&build, 0x0020, 0x9113, 0, 0);
    DICOM_Attribute_Item_Start(&build, 0);
    const float position[3] = {0, 0, step * static_cast<float>(i)};
    // The count of -3 goes with a pointer to three values, where the 1 used for the number of
    // frames goes with the value itself.
    DICOM_Attribute_Add(nullptr, &build, &nodes, 0x0020, 0x0032, DICOM_VR_DS, -3, position);
    DICOM_Attribute_Item_Stop(&build);
    DICOM_Attribute_Sequence_Stop(&build, 0);
    DICOM_Attribute_Item_Stop(&build);
  }
  DICOM_Attribute_Sequence_Stop(&build, 0);

  DICOM_Attribute_List_Group_Grow(0x0020, NEMA_Parse_0020);
  DICOM_Attribute_List_Group_Grow(0x0028, NEMA_Parse_0028);
  DICOM_Attribute_List_Group_Grow(0x5200, NEMA_Parse_5200);
  // Has to exist before the parse below and outlive it, as it holds the counters of this read.
  Nema_Parse_Scope read;
  auto** list = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
  list[0] = Kest_Image_Header_New(nullptr);
  DICOM_Root walk;
  DICOM_Attribute_Sequence_Reset(nullptr, &walk);
  // One record goes in and one per frame comes out, so the returned list must be used from here
  // on.
  list = DICOM_Attribute_Parse(nullptr, &walk, nodes, list);
  int good = 0;
  // A null list from a failed parse gives 0 good records instead of a crash.
  for (int i = 0; list != nullptr && list[i] != nullptr; ++i)
    if (list[i]->g1.image_num == i + 1 && list[i]->g1.org.z == step * static_cast<float>(i)) ++good;
  DICOM_Attribute_List_Cleanup();
  Kest_Image_Header_Free_List(nullptr, list);
  DICOM_Attribute_Delete(&build, &nodes, 0xFFFF, 0xFFFF);
  return good;
}

// Frame counts and steps differ per thread, for example 43 frames at a step of 4 on the last one,
// so counters or positions mixed between threads lower the number of good records.
TEST(Group_5200_Threads, ReadsOnSeveralThreadsKeepTheirOwnCounters) {
  testkit::Capture_Sink sink;
  int good[4] = {};
  std::thread threads[4];
  for (int t = 0; t < 4; ++t)
    threads[t] = std::thread([&good, t] { good[t] = Per_Frame_Read_On_This_Thread(40 + t, 1.0f + t); });
  // The results are read after the joins; until then each thread writes just its own element, so
  // no lock is needed.
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(good[t], 40 + t) << t;
}

}  // namespace
