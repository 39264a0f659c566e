// The 2D tree's sort as children come and go: after every change and sort
// the children stand exactly where the exchange sort puts the same array,
// whatever the sort took over from its last run; and a child added to an
// ordered run costs a binary search, not a pass over the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/model/frame_2d.h"
#include "core/model/tree_common.h"
#include "core/model/tree_sort.h"
#include "model_world.h"
#include "support/dicomlib/values.h"
#include "tests/testkit/capture_sink.h"
#include "tree_fixture.h"

namespace {

using coretest::Make_Record;
using coretest::Model_World;
using coretest::Node;

// A fixed-seed generator: the same draws on every run.
struct Draw {
  std::uint32_t seed;
  int operator()(int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) % std::uint32_t(n));
  }
};

// Keys compare as unsigned bytes, a prefix before what extends it, and the
// answer is exactly -1, 0 or 1.
TEST(Tree_Sort, KeysCompareAsUnsignedBytes) {
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"", "", 0},
      {"0001 (x)", "0001 (x)", 0},
      {"0001", "0002", -1},
      {"0010", "0002", 1},
      {"abc", "abcd", -1},
      {"abcd", "abc", 1},
      {"\xE9t\xE9", "zzz", 1},   // above every ASCII byte
      {"-- 1", "CT 1", -1},      // the stand-in of an empty modality byte
      {"CT 2001", "CT 2001\x01", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Tree_Key_Compare(c.a, c.b), c.order) << c.a << " / " << c.b;
    EXPECT_EQ(Tree_Key_Compare(c.b, c.a), -c.order) << c.b << " / " << c.a;
  }
}

TEST(Tree_Sort, ChildAddedToAnOrderedRunCostsABinarySearch) {
  struct Item {
    std::uint32_t key;
    int Compare(Item* other) const { return key < other->key ? -1 : key > other->key ? 1 : 0; }
  };
  for (const int n : {16, 256, 4096}) {
    std::vector<Item> items(static_cast<std::size_t>(n));
    std::vector<Item*> array;
    int known = 0;
    long worst = 0;
    for (int i = 0; i < n; ++i) {
      items[std::size_t(i)].key = std::uint32_t(i) * 2654435761u;  // all different, in no order
      array.push_back(&items[std::size_t(i)]);
      long asked = 0;
      known = Tree_Sort(array.data(), int(array.size()), known, [&](Item* a, Item* b) {
        ++asked;
        return a->key < b->key;
      });
      if (asked > worst) worst = asked;
    }
    EXPECT_EQ(known, n);
    for (int i = 1; i < n; ++i) EXPECT_LE(array[std::size_t(i - 1)]->key, array[std::size_t(i)]->key);
    int log2 = 0;
    while ((1 << log2) < n) ++log2;
    EXPECT_LE(worst, log2 + 4) << n << " children";
  }
}

// What a scenario's children are and how they differ.
enum class Kind { Keys, Names, Frames, Mixed };

// One scenario: its children, how many distinct values their keys take
// (few: many ties, and the exchange sort decides), whether every child
// differs from the others (the binary search places each), and the draws.
struct Scenario {
  const char* label;
  Kind kind;
  int values;
  bool apart;
  std::uint32_t seed;
};

enum Step { Add, Add_Several, Insert, Remove, Delete, Key, Name, Move_Child, Flip_Parent, Steps };

class Sorted_Node_Fixture {
 public:
  // `from_root`: the series is a plain node two plain levels below the
  // root, and the whole tree is sorted from the root, which reaches the
  // series only through what each change marked on the way up.
  Sorted_Node_Fixture(const Scenario& s, Model_World& world, bool from_root = false) : s_(s), draw_{s.seed} {
    // Frames ask their place of the records: depth (well apart or close),
    // slice and time numbers, image time; and of their slice in the record.
    Kest_Image** list = static_cast<Kest_Image**>(std::calloc(kRecords + 1, sizeof(Kest_Image*)));
    for (int i = 0; i < kRecords; ++i) {
      Kest_Image* r = Make_Record(2, 2, kSlices);
      const float depth = s.apart ? float(draw_(60000)) * 4.0f : float(draw_(s.values)) * (draw_(2) == 0 ? 1.0f : 0.005f);
      r->g1.matrix[3][2] = depth;
      r->g1.matrix_inv[3][2] = -depth;
      r->g1.image_num = !s.apart && draw_(3) == 0 ? draw_(s.values) : -1;
      r->g1.temporal_pos = !s.apart && draw_(5) == 0 ? draw_(3) : -1;
      EXPECT_EQ(Make_Kest_Time(&r->g1.image_time, draw_(4), 0, 0), 1);
      list[i] = r;
    }
    file_ = world.Open("/data/sorted.dcm", list);
    world.root = new Vorlan_2D_Root();
    if (from_root) {
      auto* study = new Vorlan_2D();
      EXPECT_EQ(world.root->Child_Add(study), 1);
      parent_ = new Vorlan_2D();
      EXPECT_EQ(study->Child_Add(parent_), 1);
      sorted_from_ = world.root;
    } else {
      parent_ = new Node(CLASS_2D_SERIES, "series");
      EXPECT_EQ(world.root->Child_Add(parent_), 1);
      sorted_from_ = parent_;
    }
  }

  // A new child of the scenario's kind, not yet in the tree.
  Vorlan_2D* Make() {
    const bool frame = s_.kind == Kind::Frames || (s_.kind == Kind::Mixed && draw_(2) == 0);
    if (frame && s_.apart) {
      const int made = made_frames_++ % (kRecords * kSlices);
      return new Vorlan_2D_Frame(parent_, file_, made / kSlices, made % kSlices);
    }
    if (frame) return new Vorlan_2D_Frame(parent_, file_, draw_(kRecords), draw_(kSlices));
    auto* node = new Node(CLASS_2D_ACQUISITION, Text());
    if (s_.kind != Kind::Names) {
      EXPECT_EQ(node->Sort_Set("%s", Text()), 1);
    }
    return node;
  }

  // Changes the tree as the step says, the same on the mirror.
  void Apply(Step step) {
    const int n = int(mirror_.size());
    switch (step) {
      case Add:
      case Add_Several:
        for (int k = step == Add ? 1 : 1 + draw_(4); k > 0; --k) {
          Vorlan_2D* child = Make();
          ASSERT_EQ(parent_->Child_Add(child), 1);
          mirror_.push_back(child);
        }
        break;
      case Insert: {
        const int pos = draw_(n + 1);
        Vorlan_2D* child = Make();
        ASSERT_EQ(parent_->Child_Insert(pos, child), 1);
        mirror_.insert(mirror_.begin() + pos, child);
        break;
      }
      case Remove:
      case Delete: {
        if (n < 2) return;  // the last child would take the series with it
        const int pos = draw_(n);
        Vorlan_2D* child = mirror_[std::size_t(pos)];
        mirror_.erase(mirror_.begin() + pos);
        if (step == Remove) {
          ASSERT_EQ(parent_->Child_Remove(pos), child);
          delete child;
        } else {
          ASSERT_EQ(parent_->Child_Delete(child), 1);
        }
        break;
      }
      case Key:
        if (n > 0) {
          ASSERT_EQ(mirror_[std::size_t(draw_(n))]->Sort_Set("%s", Text()), 1);
        }
        break;
      case Name:
        if (n > 0) {
          ASSERT_EQ(mirror_[std::size_t(draw_(n))]->Name_Set("%s", Text()), 1);
        }
        break;
      case Move_Child:
        if (n > 0) {
          Matrix_4x4 shift;
          shift.init();
          shift[3][2] = float(draw_(s_.values)) - float(s_.values) / 2;
          ASSERT_EQ(mirror_[std::size_t(draw_(n))]->Matrix_Org_Set(&shift), 1);
        }
        break;
      case Flip_Parent: {
        // The frames' slices within their records now count the other way.
        flipped_ = !flipped_;
        Matrix_4x4 flip;
        flip.init();
        flip[2][2] = -1.0f;
        ASSERT_EQ(parent_->Matrix_Org_Set(flipped_ ? &flip : nullptr), 1);
        break;
      }
      case Steps:
        break;
    }
  }

  // Sorts both and tells where they part.
  void Sort_And_Check(int round, Step step) {
    Tree_Exchange_Sort(mirror_.data(), int(mirror_.size()));
    ASSERT_EQ(sorted_from_->Sort(1), 1);
    ASSERT_EQ(parent_->Child_Get_Nb(), int(mirror_.size()));
    for (std::size_t k = 0; k < mirror_.size(); ++k)
      ASSERT_EQ(parent_->Child_At(int(k)), mirror_[k]) << s_.label << ": round " << round << ", step " << step << ", place " << k;
  }

  Step Next_Step() { return draw_(3) != 0 ? Add : Step(draw_(Steps)); }

 private:
  static constexpr int kRecords = 128;
  static constexpr int kSlices = 3;

  const char* Text() {
    const int length = s_.apart ? 6 : 2;
    for (int k = 0; k < length; ++k) text_[k] = char('a' + draw_(s_.values < 26 ? s_.values : 26));
    text_[length] = 0;
    return text_;
  }

  const Scenario& s_;
  Draw draw_;
  Vorlan_2D_File* file_ = nullptr;
  Vorlan_2D* parent_ = nullptr;
  Vorlan_2D* sorted_from_ = nullptr;
  std::vector<Vorlan_2D*> mirror_;
  bool flipped_ = false;
  int made_frames_ = 0;
  char text_[7] = {};
};

// A leaf of its own kind, whose Sort must still be called.
class Counting_Leaf : public Vorlan_2D {
 public:
  int Sort(std::uint8_t recurse) override {
    ++calls;
    return Vorlan_2D::Sort(recurse);
  }
  int calls = 0;
};

TEST(Tree_Sort, EveryLeafWhoseSortDoesSomethingIsStillSorted) {
  // The sort of the whole tree passes childless frames by: not a leaf of
  // another kind, not one whose magic is wrong (its warning stays), and,
  // when traced, no leaf at all.
  struct Case {
    const char* what;
    int trace;
    bool bad_magic;
    int leaf_traces;  // trace lines of the plain leaves' Sort
  };
  const Case cases[] = {
      {"untraced", 1, false, 0},
      {"untraced, a leaf with a broken magic", 1, true, 0},
      {"traced", 7, false, 2},
  };
  for (const Case& c : cases) {
    Model_World world;
    Node root(CLASS_2D_ROOT, "root");
    auto* series = new Node(CLASS_2D_SERIES, "series");
    root.Child_Add(series);
    auto* plain = new Vorlan_2D();
    plain->Name_Set("plain leaf");
    series->Child_Add(plain);
    auto* counting = new Counting_Leaf();
    series->Child_Add(counting);
    Vorlan_2D_File* file = world.Open("/data/a.dcm", coretest::Make_List({Make_Record(2, 2)}));
    ASSERT_EQ(Class_Frame_Insert(series, file, 2, 0, 0), 1);
    Vorlan_2D* frame = series->Child_At(series->Child_Get_Nb() - 1);
    frame->Name_Set("frame leaf");
    if (c.bad_magic) plain->Class_Magic_Set(0x1234);
    const std::int8_t trace = Flag_Trace;
    Flag_Trace = std::int8_t(c.trace);
    testkit::Capture_Sink sink;
    root.Sort(1);
    Flag_Trace = trace;
    EXPECT_EQ(counting->calls, 1) << c.what;
    EXPECT_EQ(sink.contains(Level_Warning, "Invalid 2D class structure in Vorlan_2D::Sort"), c.bad_magic) << c.what;
    int leaf_traces = 0;
    for (const auto& m : sink.messages())
      leaf_traces += m.text.find("in Vorlan_2D::Sort(") != std::string::npos &&
                     m.text.find(" leaf)") != std::string::npos;
    EXPECT_EQ(leaf_traces, c.leaf_traces) << c.what;
    plain->Class_Magic_Set(MAGIC_2D);
    root.Child_Delete();
  }
}

TEST(Tree_Sort, EveryChangeEndsInTheExchangeSortOrder) {
  const Scenario scenarios[] = {
      {"keys from two letters", Kind::Keys, 2, false, 1},
      {"keys from 26 letters", Kind::Keys, 26, false, 2},
      {"keys all different", Kind::Keys, 26, true, 3},
      {"names without keys", Kind::Names, 5, false, 4},
      {"names all different", Kind::Names, 26, true, 5},
      {"frames close and apart", Kind::Frames, 1000, false, 6},
      {"frames at few places", Kind::Frames, 4, false, 7},
      {"frames all apart", Kind::Frames, 1000, true, 8},
      {"frames and nodes", Kind::Mixed, 26, false, 9},
  };
  for (const bool from_root : {false, true}) {
    for (const Scenario& s : scenarios) {
      SCOPED_TRACE(from_root ? "sorted from the root" : "sorted from the series");
      Model_World world;
      Sorted_Node_Fixture fixture(s, world, from_root);
      for (int round = 0; round < 300; ++round) {
        const Step step = fixture.Next_Step();
        fixture.Apply(step);
        fixture.Sort_And_Check(round, step);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
