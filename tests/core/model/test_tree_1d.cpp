// The 1D tree: children and pruning, sorting, flag words, 1D files built
// from spectroscopy records, closing files through their data objects, and
// the 1D database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/model/change_words.h"
#include "core/model/critical_region.h"
#include "core/model/database.h"
#include "core/model/tree_1d.h"
#include "core/view/vorlan_window.h"
#include "fake_variables.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"
#include "tests/testkit/capture_sink.h"

namespace {

// The text goes through a "%s" format, so a percent sign in it would not be read as a conversion.
// Without a key the node has only its name, which Sort_Get then answers with.
Vorlan_1D* Named(const char* name, const char* key = nullptr) {
  auto* node = new Vorlan_1D();
  node->Name_Set("%s", name);
  if (key != nullptr) node->Sort_Set("%s", key);
  return node;
}

// Allocates with malloc, so that like the calloc and strdup blocks of Spectro_Record these arrays
// belong to the C heap and must be released with free, not delete[].
float* Floats(std::initializer_list<float> values) {
  auto* out = static_cast<float*>(std::malloc(values.size() * sizeof(float)));
  std::size_t i = 0;
  for (float v : values) out[i++] = v;
  return out;
}

// A record with two curves: the first with z values, the second without.
Kest_Image* Spectro_Record() {
  Kest_Image* r = Kest_Image_Header_New(nullptr);
  Kest_Image_Spectro& s = r->g4.spectro;
  s.nb_data = 2;
  // calloc leaves each field that is not set below null or zero; the second curve relies on this
  // for its missing z values (i).
  s.data = static_cast<Spectro_Data*>(std::calloc(2, sizeof(Spectro_Data)));
  s.data[0].nb_points = 3;
  s.data[0].x = Floats({1, 2, 3});
  // The smallest value stands in the middle, so neither the first nor the last point alone gives
  // the right lower bound.
  s.data[0].y = Floats({5, -1, 4});
  s.data[0].i = Floats({0.5f, 0.25f, 2});
  s.data[0].title_x = strdup("ppm");
  s.data[0].title_i = strdup("imag");
  s.data[0].units_i = strdup("a.u.");
  s.data[1].nb_points = 2;
  s.data[1].x = Floats({0, 1});
  s.data[1].y = Floats({7, 8});
  s.data[1].title_i = strdup("dropped without z");
  s.voi_pos[0] = 10.0f;
  s.voi_pos[1] = 20.0f;
  s.voi_pos[2] = 30.0f;
  s.spacing[0] = 4.0f;
  s.spacing[1] = 6.0f;
  s.thickness = 2.0f;
  s.name = strdup("PRESS");
  return r;
}

// Frees the record when the test ends, also when an ASSERT returns early. Declared before the
// files built from the record, it is destroyed after them.
struct Tree_1d_Record_Holder {
  explicit Tree_1d_Record_Holder(Kest_Image* r) : record(r) {}
  ~Tree_1d_Record_Holder() { Kest_Image_Header_Free(nullptr, record); }
  Kest_Image* record;
};

TEST(Tree1D, WrapAroundAndMissingChildren) {
  Vorlan_1D_Root root;
  EXPECT_EQ(root.Child_Get_Pt(0), nullptr);
  Vorlan_1D *a = Named("a"), *b = Named("b"), *c = Named("c");
  root.Child_Add(a);
  root.Child_Add(b);
  root.Child_Add(c);
  EXPECT_EQ(root.Child_Get_Pt(-1), c);
  EXPECT_EQ(root.Child_Get_Pt(3), a);
  // With three children, -4 wraps to index 2: the C++ remainder of -4 by 3 is -1, which needs
  // another 3 to become a valid index.
  EXPECT_EQ(root.Child_Get_Pt(-4), c);
  EXPECT_EQ(root.Child_Get_Id(b), 1);
  Vorlan_1D stranger;
  EXPECT_EQ(root.Child_Get_Id(&stranger), -1);
  // Removing a node that is not a child answers null and leaves the count at 3.
  EXPECT_EQ(root.Child_Remove(&stranger), nullptr);
  EXPECT_EQ(root.Child_Get_Nb(), 3);
  EXPECT_STREQ(root.Name_Get(), "Root 1D");
  EXPECT_EQ(root.Class_A_Get(), CLASS_1D_ROOT);
}

TEST(Tree1D, RemovingTheLastChildPrunesUpToTheRoot) {
  Vorlan_1D_Root root;
  Vorlan_1D* group = Named("group");
  Vorlan_1D* sub = Named("sub");
  Vorlan_1D* leaf = Named("leaf");
  // This child keeps the root from running empty, so the final count of 1 shows that the pruning
  // took just the one branch.
  root.Child_Add(Named("other"));
  root.Child_Add(group);
  group->Child_Add(sub);
  sub->Child_Add(leaf);
  // Taking the leaf empties sub, which is deleted; that empties group, which is deleted too. From
  // here on both pointers dangle, and only root and leaf may be used.
  Vorlan_1D* removed = sub->Child_Remove(leaf);
  ASSERT_EQ(removed, leaf);
  EXPECT_EQ(leaf->Parent_Get_Pt(), nullptr);
  EXPECT_EQ(root.Child_Get_Nb(), 1);  // sub and group are gone
  // The removed node no longer has a parent, so the caller owns it and must delete it.
  delete leaf;
}

TEST(Tree1D, ExchangeSortIsNotStable) {
  Vorlan_1D_Root root;
  Vorlan_1D *x = Named("X", "b"), *y = Named("Y", "b"), *z = Named("Z", "a");
  root.Child_Add(x);
  root.Child_Add(y);
  root.Child_Add(z);
  // The first place is compared with each later one: X and Y tie and stay, then Z is smaller than
  // X and swaps with it, giving Z, Y, X. A stable sort would give Z, X, Y.
  EXPECT_EQ(root.Sort(1), 1);
  EXPECT_EQ(root.Child_Get_Pt(0), z);
  EXPECT_EQ(root.Child_Get_Pt(1), y);
  EXPECT_EQ(root.Child_Get_Pt(2), x);
  Vorlan_1D plain;
  plain.Name_Set("plain");
  EXPECT_STREQ(plain.Sort_Get(), "plain");
}

TEST(Tree1D, FlagWordsReachSubtreeAndParents) {
  coretest::Fake_Variables vars;
  Vorlan_Window w0, w1;
  w1.Class_B_Set(1);
  Vorlan_Window* windows[10] = {&w0, &w1};
  std::int32_t window_nb = 2;
  vars.Add("$WINDOW_PT", windows);
  vars.Add("$WINDOW_NB", &window_nb);
  Vorlan_1D_Root root;
  Vorlan_1D* child = Named("child");
  root.Child_Add(child);
  // With no window given, the bit lands in the flag words of both windows, and mode 0x30 carries
  // it down to the child.
  root.Flag_Set_On(0x30, nullptr, 0x200);
  EXPECT_EQ(child->Flag_Word(0), 0x200u);
  EXPECT_EQ(child->Flag_Word(1), 0x200u);
  // Mode 0x50 carries the bit up to the root, but just in the word of w1; the root's word 0 stays
  // without it.
  child->Flag_Set_On(0x50, &w1, 0x100);
  EXPECT_EQ(root.Flag_Word(1) & 0x100, 0x100u);
  EXPECT_EQ(root.Flag_Word(0) & 0x100, 0u);
  // Two toggles of the same bits cancel out: 0x200 becomes 0x203 and then 0x200 again.
  child->Flag_Toggle(0x10, &w0, 0x3);
  child->Flag_Toggle(0x10, &w0, 0x3);
  EXPECT_EQ(child->Flag_Word(0), 0x200u);
  EXPECT_EQ(root.Flag_Get_Bit(0x30, &w1, 0x100), 0x100u);
  EXPECT_EQ(root.Flag_Get_Bit(0x30, &w1, 0), 0u);
}

TEST(Tree1D, FileCopiesTheCurves) {
  Tree_1d_Record_Holder h(Spectro_Record());
  // The files take their Class_B number from a shared counter. The reset makes the first file here
  // 0 and the second 1, whatever tests ran before.
  Vorlan_1D_File_Counter_Reset();
  Vorlan_1D_File file("/data/spectra/press.rda", h.record);
  EXPECT_EQ(file.Class_Magic_Get(), MAGIC_FILE_1D);
  EXPECT_EQ(file.Class_A_Get(), CLASS_1D_DATA);
  EXPECT_EQ(file.Class_B_Get(), 0);
  EXPECT_STREQ(file.Name_Get(), "press");
  EXPECT_EQ(file.Type, 1);
  EXPECT_STREQ(file.Text, "PRESS");
  ASSERT_EQ(file.Curve_Nb, 2);
  const Curve_1D& c0 = file.Curves[0];
  ASSERT_EQ(c0.nb_points, 3u);
  // Points are stored as x, y, z triples, so the z value of point 2 is at index 3 * 2 + 2 = 8,
  // which is the last value of i.
  EXPECT_EQ(c0.points[3 * 2 + 2], 2.0f);
  EXPECT_STREQ(c0.texts[0], "ppm");
  EXPECT_STREQ(c0.texts[2], "imag");
  EXPECT_STREQ(c0.texts[5], "a.u.");
  // The three minima come first, then the three maxima, each in the order x, y, z.
  const float bounds[6] = {1, -1, 0.25f, 3, 5, 2};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(c0.bounds[k], bounds[k]) << k;
  const Curve_1D& c1 = file.Curves[1];
  EXPECT_EQ(c1.texts[2], nullptr);  // no z values: texts 6 and 9 stay empty
  EXPECT_EQ(c1.texts[5], nullptr);
  EXPECT_EQ(c1.points[2], 0.0f);
  EXPECT_EQ(file.Bounds.tag, SPACE_PATIENT);
  // Each bound is the centre of the volume less or plus half its size: x 10 - 4 / 2 = 8, y 20 + 6
  // / 2 = 23, z 30 - 2 / 2 = 29.
  EXPECT_EQ(file.Bounds.x_min, 8.0f);
  EXPECT_EQ(file.Bounds.y_max, 23.0f);
  EXPECT_EQ(file.Bounds.z_min, 29.0f);
  EXPECT_EQ(file.Bounds.t_max, 1.0f);
  EXPECT_EQ(file.Match("/data/spectra/press.rda"), 0);
  // A file without a record is still valid: it takes a number, but has type 0, no curves and no
  // text.
  Vorlan_1D_File plain("/data/plain.dcm", nullptr);
  EXPECT_EQ(plain.Class_B_Get(), 1);
  EXPECT_EQ(plain.Type, 0);
  EXPECT_EQ(plain.Curve_Nb, 0);
  EXPECT_EQ(plain.Text, nullptr);
}

TEST(Tree1D, DeletingADataObjectClosesOnlyItsFile) {
  coretest::Fake_Variables vars;
  Tree_1d_Record_Holder h(Spectro_Record());
  Vorlan_1D_File first("/data/a.rda", h.record), second("/data/b.rda", h.record);
  Vorlan_1D_File* files[2] = {&first, &second};
  Vorlan_1D_File** file_pt = files;
  std::int32_t file_nb = 2;
  vars.Add("$DB_1D_FILE_PT", &file_pt);
  vars.Add("$DB_1D_FILE_NB", &file_nb);
  Vorlan_1D_Root root;
  ASSERT_EQ(Class_1D_Data_Insert(&root, &first, 0, 0), 1);
  // The last argument picks the curve: this object stands for the second curve of the second file,
  // as the Entry check below confirms.
  ASSERT_EQ(Class_1D_Data_Insert(&root, &second, 0, 1), 1);
  auto* data = static_cast<Vorlan_1D_Data*>(root.Child_Get_Pt(1));
  EXPECT_STREQ(data->Icon_Name(), "icon spectro.tga");
  EXPECT_STREQ(data->Title_Get(), "data");
  EXPECT_EQ(data->Entry, &second.Curves[1]);
  // Deleting the data object marks its whole file as closed, though the object stood for one
  // curve. The file itself lives on the stack and stays usable.
  root.Child_Delete(data);
  EXPECT_EQ(second.State & FILE_1D_CLOSED, FILE_1D_CLOSED);
  EXPECT_EQ(first.State & FILE_1D_CLOSED, 0);

  Vorlan_1D_File plain("/data/c.dcm", nullptr);
  Vorlan_1D_Data other(nullptr, &plain, 0);
  EXPECT_STREQ(other.Icon_Name(), "icon folder.tga");
  EXPECT_EQ(other.Entry, nullptr);
}

TEST(Tree1D, DatabaseRebuildSkipsClosedFilesAndKeepsOthersOpen) {
  coretest::Fake_Variables vars;
  Tree_1d_Record_Holder h(Spectro_Record());
  Vorlan_1D_File first("/data/a.rda", h.record), second("/data/b.rda", h.record);
  Vorlan_1D_File* files[2] = {&first, &second};
  Vorlan_1D_File** file_pt = files;
  std::int32_t file_nb = 2;
  Vorlan_1D* root = nullptr;
  Class_1D_Insert_Fct builders[1] = {Class_1D_Data_Insert};
  Class_1D_Insert_Fct* tree = builders;
  vars.Add("$DB_1D_FILE_PT", &file_pt);
  vars.Add("$DB_1D_FILE_NB", &file_nb);
  vars.Add("$DB_1D_ROOT_PT", &root);
  vars.Add("$DB_1D_TREE_PT", &tree);
  std::uint64_t flag_update = 0;
  vars.Add("$FLAG_UPDATE", &flag_update);
  Access_Create();
  ASSERT_EQ(Database_1D_Tree_Generate(), 1);
  ASSERT_NE(root, nullptr);
  // One child for each curve: two files with two curves each.
  EXPECT_EQ(root->Child_Get_Nb(), 4);
  // The rebuild selects the 1D tree and says so; the 2D selection is untouched.
  const Update_Word raised{flag_update};
  EXPECT_EQ(raised & (UPDATE_SELECTION_1D | UPDATE_TREE_1D | UPDATE_FILES_1D),
            UPDATE_SELECTION_1D | UPDATE_TREE_1D | UPDATE_FILES_1D);
  EXPECT_FALSE(raised.Meets(UPDATE_2D));
  root->Child_Delete(root->Child_Get_Pt(3));  // closes the second file
  // This closes a single curve, not the file. The rebuild then skips both curves of the closed
  // second file and the first curve of this one: 4 - 2 - 1 = 1.
  first.Curve_State[0] = FILE_1D_CLOSED;
  ASSERT_EQ(Database_1D_Tree_Generate(), 1);
  EXPECT_EQ(root->Child_Get_Nb(), 1);  // the first file's second curve
  EXPECT_EQ(first.State & FILE_1D_CLOSED, 0) << "wiping the tree closes no file";
  EXPECT_EQ(Database_1D_File_Add(&second), 0);
  testkit::Capture_Sink sink;
  Database_1D_Free();
  // Database_1D_Free also nulls the registered root pointer, so nothing is left pointing at the
  // deleted tree.
  EXPECT_EQ(root, nullptr);
  Database_1D_Stool(4);
  EXPECT_TRUE(sink.contains(4, "Database 1D is empty"));
  Access_Cleanup();
}

}  // namespace
