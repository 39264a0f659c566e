// The 2D tree object: children and pruning, sorting, sort keys, user
// buffers, lock and mutex, visibility, conversions, voxel access, trace dump.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/model/broadcast.h"
#include "core/model/critical_region.h"
#include "core/model/data_buffer.h"
#include "core/model/tree_common.h"
#include "core/view/frame_draw.h"
#include "tests/testkit/capture_sink.h"
#include "tree_fixture.h"

using coretest::Model_Env;
using coretest::Node;
using coretest::Tree;

namespace {

class Tree_2D : public ::testing::Test {
 protected:
  // Built anew for each test and destroyed after the test body, so it outlives the nodes the body
  // holds on its stack.
  Model_Env env;
};

TEST_F(Tree_2D, NewObjectDefaults) {
  // The counter is preset so that the next object must take 42: the constructor raises it first
  // and then uses the new value, which leaves object and counter equal.
  env.Index() = 41;
  Node n(CLASS_2D_STUDY, "n");
  EXPECT_EQ(n.Class_Magic_Get(), MAGIC_2D);
  EXPECT_EQ(n.Index_Get(), 42u);
  EXPECT_EQ(env.Index(), 42u);
  for (int w = 0; w < 3; ++w) {
    // The mask lets every bit through, so equality proves that a new node has FLAG_EXPAND_ALL set
    // and no other flag.
    EXPECT_EQ(n.Flag_Get_Bit(FLAG_MODE_SELF, env.Window(w), ~0ull), FLAG_EXPAND_ALL);
    EXPECT_EQ(n.Loop_Speed_Get(env.Window(w)), 15);
    EXPECT_EQ(n.Loop_Timer_Get(env.Window(w)), 0u);
  }
  EXPECT_EQ(n.Parent_Get_Pt(), nullptr);
  EXPECT_EQ(n.Child_Get_Nb(), 0);
  EXPECT_EQ(n.Lock_Get(), 0);
  EXPECT_STREQ(n.Icon_Name(), "icon folder.tga");
  EXPECT_EQ(n.Draw_Base[0], &Class_Class_Draw_Base);
  EXPECT_EQ(n.GLI_Set_Fct, nullptr);
  // Class A fills the upper 16 bits and class B the lower ones, which are zero for a new node.
  EXPECT_EQ(n.Class_AB_Get(), (std::uint32_t(CLASS_2D_STUDY) << 16));
}

TEST_F(Tree_2D, ChildGetPtWrapsAround) {
  Node p(CLASS_2D_SERIES, "p");
  Node* c[3];
  for (auto*& x : c) {
    x = new Node(CLASS_2D_FRAME, "c");
    ASSERT_EQ(p.Child_Add(x), 1);
  }
  EXPECT_EQ(p.Child_Get_Pt(-1), c[2]);
  EXPECT_EQ(p.Child_Get_Pt(3), c[0]);
  EXPECT_EQ(p.Child_Get_Pt(-4), c[2]);
  // Indices wrap both ways: with three children 7 gives 7 - 6 = 1, and -4 gives -4 + 6 = 2.
  EXPECT_EQ(p.Child_Get_Pt(7), c[1]);
  Node empty(CLASS_2D_SERIES, "e");
  // With no children there is no index to wrap to, so the answer is null even for index 0.
  EXPECT_EQ(empty.Child_Get_Pt(0), nullptr);
  EXPECT_EQ(p.Child_Get_Id(c[1]), 1);
  EXPECT_EQ(empty.Child_Get_Id(c[1]), -1);
}

TEST_F(Tree_2D, InsertAndDelete) {
  Node p(CLASS_2D_SERIES, "p");
  auto* a = new Node(CLASS_2D_FRAME, "a");
  auto* b = new Node(CLASS_2D_FRAME, "b");
  auto* c = new Node(CLASS_2D_FRAME, "c");
  ASSERT_EQ(p.Child_Add(a), 1);
  ASSERT_EQ(p.Child_Add(c), 1);
  // The insertion moves c from place 1 to place 2 and sets the parent of b, just as Child_Add
  // would.
  ASSERT_EQ(p.Child_Insert(1, b), 1);
  EXPECT_EQ(p.Child_At(1), b);
  EXPECT_EQ(b->Parent_Get_Pt(), &p);
  Node stranger(CLASS_2D_FRAME, "s");
  // Deleting a stranger also answers 1, so the result does not tell whether a child went; the
  // count does. The stranger is on the stack and must not be deleted by the call.
  EXPECT_EQ(p.Child_Delete(&stranger), 1);
  EXPECT_EQ(p.Child_Get_Nb(), 3);
  EXPECT_EQ(p.Child_Delete(b), 1);
  EXPECT_EQ(p.Child_Get_Nb(), 2);
  EXPECT_EQ(p.Child_At(1), c);
  // Child_Delete does not prune: the node stays, childless.
  EXPECT_EQ(p.Child_Delete(), 1);
  EXPECT_EQ(p.Child_Get_Nb(), 0);
}

// Children added one at a time, inserted among them and deleted between
// them keep their places whatever room the array has grown to.
TEST_F(Tree_2D, ManyChildrenAddedOneAtATimeKeepTheirPlaces) {
  Node p(CLASS_2D_SERIES, "p");
  std::vector<Vorlan_2D*> expected;
  for (int i = 0; i < 300; ++i) {
    auto* c = new Node(CLASS_2D_FRAME, "f");
    ASSERT_EQ(p.Child_Add(c), 1);
    expected.push_back(c);
    // Insertions at the front come at i = 3, 10, 17 and so on, deletions from the middle at i = 5,
    // 16, 27. Over 300 rounds that makes 43 insertions and 27 deletions, leaving 316 children.
    if (i % 7 == 3) {
      auto* front = new Node(CLASS_2D_FRAME, "g");
      ASSERT_EQ(p.Child_Insert(0, front), 1);
      expected.insert(expected.begin(), front);
    }
    if (i % 11 == 5) {
      // The call destroys the child, while the vector still holds its pointer. The erase below
      // drops that pointer by the same index, which is valid because the size has not changed in
      // between.
      ASSERT_EQ(p.Child_Delete(expected[expected.size() / 2]), 1);
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(expected.size() / 2));
    }
  }
  ASSERT_EQ(p.Child_Get_Nb(), static_cast<int>(expected.size()));
  for (int i = 0; i < p.Child_Get_Nb(); ++i) EXPECT_EQ(p.Child_At(i), expected[static_cast<std::size_t>(i)]) << i;
}

// Destruction seen through the virtual destructor.
struct Counted : Node {
  // Shared by all tests that use Counted. They compare it with absolute numbers, so each test must
  // bring it back to 0.
  static int alive;
  explicit Counted(std::uint16_t a) : Node(a, "counted") { ++alive; }
  ~Counted() override { --alive; }
};
int Counted::alive = 0;

TEST_F(Tree_2D, ChildRemovePrunesEmptyBranchesUpToTheRoot) {
  Node root(CLASS_2D_ROOT, "root");
  auto* study = new Counted(CLASS_2D_STUDY);
  auto* series = new Counted(CLASS_2D_SERIES);
  auto* other = new Counted(CLASS_2D_STUDY);
  auto* frame = new Node(CLASS_2D_FRAME, "f");
  ASSERT_EQ(root.Child_Add(study), 1);
  ASSERT_EQ(root.Child_Add(other), 1);
  ASSERT_EQ(study->Child_Add(series), 1);
  ASSERT_EQ(series->Child_Add(frame), 1);
  ASSERT_EQ(Counted::alive, 3);

  // Removing the frame empties the series, which is deleted; that empties the study, which is
  // deleted as well. The count falls from 3 to 1, and the pointers study and series must not be
  // used any more.
  Vorlan_2D* removed = series->Child_Remove(0);
  EXPECT_EQ(removed, frame);
  EXPECT_EQ(frame->Parent_Get_Pt(), nullptr);
  EXPECT_EQ(Counted::alive, 1);  // series and study went, the other study stays
  EXPECT_EQ(root.Child_Get_Nb(), 1);
  EXPECT_EQ(root.Child_At(0), other);
  delete frame;

  // The root itself is never pruned.
  auto* last = other->Child_Remove(0);
  // Nothing was removed, so nothing is pruned either: the childless study survives this call and
  // is still valid below.
  EXPECT_EQ(last, nullptr);
  // The root is now empty but stays. It lives on the stack, so pruning it would delete memory that
  // never came from new.
  EXPECT_EQ(root.Child_Remove(other), other);
  EXPECT_EQ(root.Child_Get_Nb(), 0);
  delete other;
  EXPECT_EQ(Counted::alive, 0);
}

TEST_F(Tree_2D, ChildRemoveOfAStrangerChangesNothing) {
  Tree t(1, 1, 2);
  Node stranger(CLASS_2D_FRAME, "s");
  EXPECT_EQ(t.series[0]->Child_Remove(&stranger), nullptr);
  // Child_Remove does not wrap its index as Child_Get_Pt does: with two children, 5 would
  // otherwise take away child 1.
  EXPECT_EQ(t.series[0]->Child_Remove(5), nullptr);
  EXPECT_EQ(t.series[0]->Child_Remove(-1), nullptr);
  EXPECT_EQ(t.series[0]->Child_Get_Nb(), 2);
}

TEST_F(Tree_2D, ChildGetCur) {
  Tree t(1, 1, 3);
  Vorlan_Window* w = env.Window(1);
  // Without a current child the answer is 0, the same as when the first child is current, so
  // callers cannot tell the two apart.
  EXPECT_EQ(t.series[0]->Child_Get_Cur(w), 0);
  t.frames[2]->Flag_Set_On(FLAG_MODE_SELF, w, FLAG_CURRENT);
  EXPECT_EQ(t.series[0]->Child_Get_Cur(w), 2);
  // The current flag belongs to one window; the one set for window 1 does not show in window 0.
  EXPECT_EQ(t.series[0]->Child_Get_Cur(env.Window(0)), 0);
}

TEST_F(Tree_2D, SortIsTheUnstableExchangeSort) {
  Node p(CLASS_2D_SERIES, "p");
  auto* x = new Node(CLASS_2D_FRAME, "X");
  auto* y = new Node(CLASS_2D_FRAME, "Y");
  auto* z = new Node(CLASS_2D_FRAME, "Z");
  x->Sort_Set("b");
  y->Sort_Set("b");
  z->Sort_Set("a");
  for (auto* n : {x, y, z}) ASSERT_EQ(p.Child_Add(n), 1);
  EXPECT_EQ(p.Sort(0), 1);
  EXPECT_EQ(p.Child_At(0), z);
  // X and Y have equal keys, yet Y comes out first: Z changed places with X and so sent X to the
  // end. Code that relies on this order would break with a stable sort.
  EXPECT_EQ(p.Child_At(1), y);
  EXPECT_EQ(p.Child_At(2), x);
}

TEST_F(Tree_2D, SortAfterEachAddKeepsTheExchangeSortOrder) {
  // Keys drawn from a few letters tie often (the exchange sort decides);
  // keys drawn from many mostly differ (the binary search places them).
  for (const int letters : {2, 3, 26}) {
    for (int round = 0; round < 20; ++round) {
      Node p(CLASS_2D_SERIES, "p");
      std::vector<Vorlan_2D*> expected;
      // The seed depends on the letter count and the round alone, so a failure named by these two
      // can be repeated exactly.
      unsigned seed = static_cast<unsigned>(letters * 1000 + round);
      for (int i = 0; i < 12; ++i) {
        auto* c = new Node(CLASS_2D_ACQUISITION, "c");
        // The third byte stays zero and ends the string. Two letters allow just 4 different keys
        // for 12 children, so ties are certain; 26 letters allow 676.
        char key[3] = {};
        for (int k = 0; k < 2; ++k) {
          seed = seed * 1103515245u + 12345u;
          // The upper bits are used because the low bits of such a generator repeat after a short
          // period.
          key[k] = static_cast<char>('a' + (seed >> 16) % letters);
        }
        ASSERT_EQ(c->Sort_Set("%s", key), 1);
        ASSERT_EQ(p.Child_Add(c), 1);
        expected.push_back(c);
        // The order of ties depends on the order before the sort. The copy is therefore sorted
        // after each addition too, so that both arrays start every sort from the same arrangement.
        Tree_Exchange_Sort(expected.data(), static_cast<int>(expected.size()));
        ASSERT_EQ(p.Sort(0), 1);
        for (std::size_t k = 0; k < expected.size(); ++k)
          ASSERT_EQ(p.Child_At(static_cast<int>(k)), expected[k]) << letters << " letters, round " << round;
      }
    }
  }
}

TEST_F(Tree_2D, SortKeysAndCompare) {
  Node a(CLASS_2D_FRAME, "name_b"), b(CLASS_2D_FRAME, "name_a");
  EXPECT_STREQ(a.Sort_Get(), "name_b");  // no key: the name
  EXPECT_EQ(a.Compare(&b), 1);
  EXPECT_EQ(b.Compare(&a), -1);
  ASSERT_EQ(a.Sort_Set("%s%03d", "k", 7), 1);
  EXPECT_STREQ(a.Sort_Get(), "k007");
  // Bytes compare unsigned: 0xE9 sorts after 'z'.
  ASSERT_EQ(b.Sort_Set("\xE9"), 1);
  ASSERT_EQ(a.Sort_Set("z"), 1);
  // The byte of 'z' is 0x7A, below 0xE9. Compared as signed characters, 0xE9 would be -23 and the
  // result would turn round.
  EXPECT_EQ(a.Compare(&b), -1);
  ASSERT_EQ(b.Sort_Set("z"), 1);
  EXPECT_EQ(a.Compare(&b), 0);
  // Over-long keys are cut to 1,023 characters.
  std::string longer(3000, 'q');
  ASSERT_EQ(a.Sort_Set("%s", longer.c_str()), 1);
  EXPECT_EQ(std::strlen(a.Sort_Get()), 1023u);
}

TEST_F(Tree_2D, SortRecurses) {
  Node root(CLASS_2D_ROOT, "r");
  auto* s = new Node(CLASS_2D_SERIES, "s");
  ASSERT_EQ(root.Child_Add(s), 1);
  for (const char* k : {"c", "a", "b"}) {
    auto* f = new Node(CLASS_2D_FRAME, k);
    ASSERT_EQ(s->Child_Add(f), 1);
  }
  // The frames are grandchildren of the root, so they are put in order only because the argument
  // asks for recursion. They have no keys and sort by name.
  root.Sort(1);
  EXPECT_STREQ(s->Child_At(0)->Name_Get(), "a");
  EXPECT_STREQ(s->Child_At(2)->Name_Get(), "c");
}

Vorlan_Buffer* Buffer(std::uint16_t priority, std::uint32_t bytes, bool locked = false) {
  auto* b = new Vorlan_Buffer(priority);
  // EXPECT is needed here: a failing ASSERT returns without a value, which does not compile in a
  // function that returns a pointer.
  EXPECT_NE(b->Data_New(bytes), nullptr);
  if (locked) b->Lock();
  return b;
}

TEST_F(Tree_2D, UserSetTwiceKeepsOneEntry) {
  Node n(CLASS_2D_FRAME, "n");
  Vorlan_Buffer* first = Buffer(1, 10);
  Vorlan_Buffer* second = Buffer(1, 20);
  ASSERT_EQ(n.User_Set(7, first), 1);
  // The same id replaces the entry instead of adding one. The node lets go of the first buffer
  // without freeing it, so whoever stored it must still delete it.
  ASSERT_EQ(n.User_Set(7, second), 1);
  EXPECT_EQ(n.User_Get_Nb(), 1);
  EXPECT_EQ(n.User_Get(7), second);
  EXPECT_EQ(n.User_Get(8), nullptr);
  delete first;  // replaced buffers are not freed by the node
  // Only the buffer in place counts: 20 bytes, not 10 + 20.
  EXPECT_EQ(n.User_Memory(), 20u);
  EXPECT_EQ(n.User_Delete(8), 0);
  EXPECT_EQ(n.User_Delete(7), 1);
  EXPECT_EQ(n.User_Get_Nb(), 0);
}

TEST_F(Tree_2D, UserCleanupTakesOnlyUnlockedBuffersOfTheLevel) {
  Node n(CLASS_2D_FRAME, "n");
  struct Case {
    std::uint32_t id;
    std::uint16_t priority;
    std::uint32_t bytes;
    bool locked;
    bool survives;
  } cases[] = {
      {1, 1, 100, false, true},  {2, 2, 200, false, false}, {3, 3, 300, false, true},
      {4, 2, 400, true, true},   {5, 2, 500, false, false},
  };
  for (const Case& c : cases) ASSERT_EQ(n.User_Set(c.id, Buffer(c.priority, c.bytes, c.locked)), 1);
  // Buffers 2 and 5 match the level and are unlocked: 200 + 500 = 700 bytes. Buffer 4 matches but
  // is locked, and 1 and 3 show that neither lower nor higher priorities are taken.
  EXPECT_EQ(n.User_Cleanup(2), 700u);
  for (const Case& c : cases) EXPECT_EQ(n.User_Get(c.id) != nullptr, c.survives) << "id " << c.id;
  EXPECT_EQ(n.User_Get_Nb(), 3);
}

// A derived class learns of the buffers that went.
struct Forgetful : Node {
  std::vector<std::uint32_t> forgotten;
  Forgetful() : Node(CLASS_2D_FRAME, "forgetful") {
    // The lambda captures nothing and finds its object through the node argument. The cast is
    // valid because a Forgetful installs the function on itself alone.
    User_Forget_Fct = [](Vorlan_2D* node, std::uint32_t id) {
      static_cast<Forgetful*>(node)->forgotten.push_back(id);
    };
  }
};

TEST_F(Tree_2D, DerivedClassIsToldOfDroppedBuffers) {
  Forgetful f;
  ASSERT_EQ(f.User_Set(USER_GLI_DISPLAY, Buffer(4, 8)), 1);
  ASSERT_EQ(f.User_Set(USER_TAG_ROWS, Buffer(7, 8)), 1);
  ASSERT_EQ(f.User_Delete(USER_GLI_DISPLAY), 1);
  // The first buffer went by its id, this one goes by its priority. Both ways must call the
  // function, once for each buffer and in the order they went.
  EXPECT_EQ(f.User_Cleanup(7), 8u);
  EXPECT_EQ(f.forgotten, (std::vector<std::uint32_t>{USER_GLI_DISPLAY, USER_TAG_ROWS}));
}

TEST_F(Tree_2D, UserSetRaisesItsUpdateAfterReleasingTheMutex) {
  Access_Create();
  Broadcast_Reset();
  Node n(CLASS_2D_FRAME, "n");
  // Another thread holds "Critical_Region" and then wants the object mutex
  // (a contour worker's order). User_Set must not hold the mutex while it
  // waits for the region, or the two would wait for each other.
  std::atomic<int> phase{0};
  std::thread worker([&] {
    Access_Guard region("worker");
    ASSERT_TRUE(region.owns());
    // Worker holds the region.
    phase = 1;
    while (phase.load() < 2) std::this_thread::yield();
    Mutex_2D_Guard mutex(&n, "worker");
    EXPECT_TRUE(bool(mutex));
  });
  while (phase.load() < 1) std::this_thread::yield();
  std::thread setter([&] {
    // Phase 2 releases the worker, which then asks for the object mutex while still holding the
    // region. It is set before the call, because User_Set may have to wait until the worker lets
    // the region go.
    phase = 2;
    EXPECT_EQ(n.User_Set(3, Buffer(1, 4)), 1);
  });
  setter.join();
  worker.join();
  EXPECT_NE(n.User_Get(3), nullptr);
  Access_Cleanup();
}

TEST_F(Tree_2D, LockAndMutex) {
  Node n(CLASS_2D_FRAME, "n");
  EXPECT_EQ(n.Lock_Open("t"), 0);
  EXPECT_EQ(n.Lock_Lock("t"), 1);
  // The lock is a flag and not a counter: locking twice fails the second time, and a single
  // Lock_Open frees it. The mutex below does count.
  EXPECT_EQ(n.Lock_Lock("t"), 0);
  EXPECT_EQ(n.Lock_Get(), 1);
  EXPECT_EQ(n.Lock_Open("t"), 1);
  EXPECT_EQ(n.Lock_Get(), 0);

  testkit::Capture_Sink sink;
  EXPECT_EQ(n.Mutex_Close("nobody"), 0);  // never releases what it does not hold
  ASSERT_EQ(n.Mutex_Open("me"), 1);
  ASSERT_EQ(n.Mutex_Open("me"), 1);  // recursive for its holder
  // With no waiting time the other thread's attempt fails at once instead of delaying the test.
  env.Set_Timeout(0);
  // A second thread is needed, since the holder could open the recursive mutex again and would
  // never see a timeout.
  std::thread other([&] {
    EXPECT_EQ(n.Mutex_Open("other"), 0);  // times out and fails
    EXPECT_EQ(n.Mutex_Close("other"), 0);
  });
  other.join();
  EXPECT_TRUE(sink.contains(Level_Error, "Class 2D Mutex Deadlock (other, class:n)"));
  EXPECT_EQ(n.User_Get(1), nullptr);  // still ours: reads go on
  // Two opens need two closes; the third close finds nothing held and answers 0.
  EXPECT_EQ(n.Mutex_Close("me"), 1);
  EXPECT_EQ(n.Mutex_Close("me"), 1);
  EXPECT_EQ(n.Mutex_Close("me"), 0);
}

TEST_F(Tree_2D, InsideOperations) {
  Node n(CLASS_2D_FRAME, "n");
  Vorlan_Window* w = env.Window(2);
  // The corners come in any order: (10, 30) and (0, 20) are stored as x from 0 to 10 and y from 20
  // to 30.
  n.Inside_Set(w, 10, 30, 0, 20);
  Region_2D r = n.Inside_Get(w);
  EXPECT_EQ(r.tag, SPACE_PLANE);
  EXPECT_EQ(r.x_min, 0.0f);
  EXPECT_EQ(r.y_min, 20.0f);
  EXPECT_EQ(r.x_max, 10.0f);
  EXPECT_EQ(r.y_max, 30.0f);
  // The point lies on both minimum edges, which belong to the area; the maximum edges do not.
  EXPECT_EQ(n.Inside_Pt(w, Point_2D(SPACE_PLANE, 0, 20)), 1);
  EXPECT_EQ(n.Inside_Pt(w, Point_2D(SPACE_PLANE, 10, 25)), 0);  // half open
  EXPECT_EQ(n.Inside_Range(w, Region_2D(SPACE_PLANE, 9, 0, 40, 20)), 1);  // meets the bottom edge
  EXPECT_EQ(n.Inside_Range(w, Region_2D(SPACE_PLANE, 10, 0, 40, 20)), 0);  // x maximum is open
  EXPECT_EQ(n.Inside_Range(w, Region_2D(SPACE_PLANE, -5, 30, -1, 40)), 0);
  // The area grows to enclose both: x_min becomes min(0, -5) = -5 and y_max becomes max(30, 50) =
  // 50.
  n.Inside_Add(w, Region_2D(SPACE_PLANE, -5, 25, 3, 50));
  r = n.Inside_Get(w);
  EXPECT_EQ(r.x_min, -5.0f);
  EXPECT_EQ(r.y_max, 50.0f);
  // A cleared area is not a zero one: its minimum takes the empty marker, while the tag stays. A
  // window that was never set holds zeros instead, as the last check shows.
  n.Inside_Clear(w);
  r = n.Inside_Get(w);
  EXPECT_EQ(r.x_min, REGION_EMPTY_MIN);
  EXPECT_EQ(r.tag, SPACE_PLANE);
  // Other windows were not touched.
  EXPECT_EQ(n.Inside_Get(env.Window(0)).x_max, 0.0f);
}

TEST_F(Tree_2D, VisibilityOfAChildOfACollapsedNodeIsClearedDownTheSubtree) {
  Tree t(1, 1, 2);
  Vorlan_Window* w = env.Window(1);
  w->Class_A_Set(WINDOW_MODE_ALL);
  w->Image_W = 100;
  w->Image_H = 100;
  for (Vorlan_2D* n : {static_cast<Vorlan_2D*>(t.root), static_cast<Vorlan_2D*>(t.studies[0]),
                       static_cast<Vorlan_2D*>(t.series[0]), static_cast<Vorlan_2D*>(t.frames[0]),
                       static_cast<Vorlan_2D*>(t.frames[1])}) {
    // Visibility also depends on the area, so each node gets one inside the 100 by 100 window.
    // What changes below then comes from the expand flags alone.
    n->Inside_Set(w, 0, 0, 50, 50);
  }
  t.root->Visibility_Set(w, 1);
  for (auto* f : t.frames) EXPECT_NE(f->Flag_Get_Bit(FLAG_MODE_SELF, w, FLAG_VISIBLE), 0u);

  t.studies[0]->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_EXPAND_MASK);  // collapse the study
  t.root->Visibility_Set(w, 1);
  EXPECT_NE(t.studies[0]->Flag_Get_Bit(FLAG_MODE_SELF, w, FLAG_VISIBLE), 0u);
  // Asking for the node and its subtree together covers the series and both frames in one check.
  // The flags set by the first pass must have been cleared, not just left alone.
  EXPECT_EQ(t.series[0]->Flag_Get_Bit(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, w, FLAG_VISIBLE), 0u);

  // One child at a time: only the current one shows.
  t.studies[0]->Flag_Set_On(FLAG_MODE_SELF, w, FLAG_EXPAND_ALL);
  // The expand bits are cleared before the new mode is set, since Flag_Set_On adds bits and would
  // leave those of FLAG_EXPAND_ALL in place.
  t.series[0]->Flag_Set_Off(FLAG_MODE_SELF, w, FLAG_EXPAND_MASK);
  t.series[0]->Flag_Set_On(FLAG_MODE_SELF, w, FLAG_EXPAND_ONE);
  t.frames[1]->Flag_Set_On(FLAG_MODE_SELF, w, FLAG_CURRENT);
  t.root->Visibility_Set(w, 1);
  EXPECT_EQ(t.frames[0]->Flag_Get_Bit(FLAG_MODE_SELF, w, FLAG_VISIBLE), 0u);
  EXPECT_NE(t.frames[1]->Flag_Get_Bit(FLAG_MODE_SELF, w, FLAG_VISIBLE), 0u);

  // Outside the window's area: hidden.
  t.frames[1]->Inside_Set(w, 500, 500, 600, 600);
  t.root->Visibility_Set(w, 1);
  EXPECT_EQ(t.frames[1]->Flag_Get_Bit(FLAG_MODE_SELF, w, FLAG_VISIBLE), 0u);
}

// The root of a test tree: answers conversions and voxel reads itself.
struct Answering_Root : Node {
  Answering_Root() : Node(CLASS_2D_ROOT, "root") {
    // Packs both coordinates into one number, so a single result shows whether x and y arrived
    // converted.
    GLI_Get_Fct = [](Vorlan_2D*, Kest_Image*, Vector_4* p) { return p->x * 1000.0f + p->y; };
  }
  // Changes only the tag. The coordinates the test sees therefore come from the matrices below the
  // root, and the tag tells whether the root was reached.
  Point_4D Metrics_Get_Org(char, Vorlan_2D*, Kest_Image**, Point_4D p) override {
    p.tag = SPACE_PATIENT;
    return p;
  }
  Point_4D Metrics_Get_Frm(char, Vorlan_2D*, Kest_Image**, Point_4D p) override {
    p.tag = SPACE_FRAME;
    return p;
  }
};

TEST_F(Tree_2D, ConversionsAndVoxelAccessRunUpTheTree) {
  Answering_Root root;
  auto* level = new Node(CLASS_2D_SERIES, "level");
  auto* frame = new Node(CLASS_2D_FRAME, "frame");
  ASSERT_EQ(root.Child_Add(level), 1);
  ASSERT_EQ(level->Child_Add(frame), 1);
  Matrix_4x4 shift;
  shift.translate(10.0, 20.0, 0.0, COMBINE_REPLACE);
  Matrix_4x4 back;
  // The exact inverse of shift, so a point taken up through one and back through the other must
  // return to where it began.
  back.translate(-10.0, -20.0, 0.0, COMBINE_REPLACE);
  ASSERT_EQ(level->Matrix_Org_Set(&shift), 1);
  ASSERT_EQ(level->Matrix_Frm_Set(&back), 1);

  // The frame has no matrix of its own and passes the point up. The level adds (10, 20), making
  // (11, 22), and the root sets the patient tag; t goes through unchanged.
  const Point_4D org = frame->Metrics_Get_Org(1, frame, nullptr, Point_4D(SPACE_FRAME, 1.0f, 2.0f, 3.0f, 4.0f));
  EXPECT_EQ(org.tag, SPACE_PATIENT);
  EXPECT_FLOAT_EQ(org.x, 11.0f);
  EXPECT_FLOAT_EQ(org.y, 22.0f);
  EXPECT_FLOAT_EQ(org.t, 4.0f);
  const Point_4D frm = frame->Metrics_Get_Frm(1, frame, nullptr, org);
  EXPECT_FLOAT_EQ(frm.x, 1.0f);
  EXPECT_FLOAT_EQ(frm.y, 2.0f);
  // Without ask_parent only the own matrix.
  const Point_4D own = level->Metrics_Get_Org(0, frame, nullptr, Point_4D(SPACE_FRAME, 0, 0, 0, 0));
  EXPECT_EQ(own.tag, SPACE_FRAME);
  EXPECT_FLOAT_EQ(own.x, 10.0f);
  const Point_2D res = frame->Metrics_Get_Res(0, frame, nullptr, Point_2D(SPACE_FRAME, 3, 4));
  EXPECT_FLOAT_EQ(res.x, 3.0f);

  Vector_4 p(1.0f, 2.0f, 0.0f, 0.0f);
  // The point (1, 2) reaches the root as (11, 22), which it answers as 11022. Unconverted it would
  // be 1002.
  EXPECT_FLOAT_EQ(frame->GLI_Get_Fct(frame, nullptr, &p), 11.0f * 1000.0f + 22.0f);
  // No root at the top: the missing value, no label.
  Node lone(CLASS_2D_FRAME, "lone");
  // The missing value is 2 to the power 31, which a float holds exactly, so it can be compared
  // with plain equality.
  EXPECT_EQ(lone.GLI_Get_Fct(&lone, nullptr, &p), 2147483648.0f);
  EXPECT_EQ(lone.TAG_Get_Fct(&lone, nullptr, &p), 0);
  EXPECT_EQ(lone.TAG_Set_Fct(&lone, nullptr, &p, 3), 0);
  // Setting null removes the matrix, and the getter then answers null.
  ASSERT_EQ(level->Matrix_Org_Set(nullptr), 1);
  EXPECT_EQ(level->Matrix_Org_Get(), nullptr);
}

TEST_F(Tree_2D, StoolDumpsTheSubtree) {
  Tree t(1, 1, 1);
  t.series[0]->Lock_Lock("t");
  ASSERT_EQ(t.frames[0]->User_Set(0x50, Buffer(2, 2048)), 1);
  t.frames[0]->User_Get(0x50)->Name_Set("contours");
  testkit::Capture_Sink sink;
  t.root->Stool(4, 0, 1);
  // The literal is split after \x01 because a hex escape takes in every hex digit that follows:
  // joined, the 0 would become part of the escape. The c of "contours" below needs the same split.
  EXPECT_TRUE(sink.contains(4, "         --> Class:\xF1no title\xF0 name:\xF1\x01st0.se0.f0\x02\xF0 (nb_child=\x01" "0"));
  EXPECT_TRUE(sink.contains(4, "****** structure is locked! (lock=1) ******"));
  EXPECT_TRUE(sink.contains(4, "not visible"));
  EXPECT_TRUE(sink.contains(4, "buffer [00000050] \"\x01" "contours\x02\" (priority=2)"));
  t.series[0]->Lock_Open("t");
}

TEST_F(Tree_2D, NodesAreNotCopyableAndDeleteThroughTheBase) {
  // These are checked at compile time: making either class copyable breaks the build, not just
  // this test.
  static_assert(!std::is_copy_constructible_v<Vorlan_2D>);
  static_assert(!std::is_copy_assignable_v<Vorlan_2D>);
  static_assert(!std::is_copy_constructible_v<Vorlan_Window>);
  static_assert(!std::is_copy_assignable_v<Vorlan_Window>);
  static_assert(std::has_virtual_destructor_v<Vorlan_2D>);
  Vorlan_2D* base = new Counted(CLASS_2D_SERIES);
  ASSERT_EQ(base->Child_Add(new Counted(CLASS_2D_FRAME)), 1);
  EXPECT_EQ(Counted::alive, 2);
  // Deleting the parent through the base pointer runs the derived destructor and deletes the child
  // as well, so the count drops from 2 to 0.
  delete base;
  EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
