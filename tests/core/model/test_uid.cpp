// The first model objects of a process get UIDs 1, 2, 3 whatever their class.
// Alone in its program: any object made earlier would take UID 1.
#include <gtest/gtest.h>

#include "core/model/data_buffer.h"
#include "core/model/vorlan_base.h"

namespace {

// A family member that sets its own identity after the base, as the model
// classes do.
class Window_Like : public Vorlan {
 public:
  Window_Like() {
    Class_Magic = MAGIC_WINDOW;
    Class_A = WINDOW_MODE_ONE;
  }
};

TEST(Uid, FirstObjectsCountFromOneAcrossClasses) {
  Vorlan base;
  Vorlan_Buffer buffer(13);
  Window_Like window;
  EXPECT_EQ(base.UID_Get(), 1u);
  EXPECT_EQ(buffer.UID_Get(), 2u);
  EXPECT_EQ(window.UID_Get(), 3u);
  EXPECT_EQ(buffer.Class_Magic_Get(), MAGIC_BUFFER);
  EXPECT_EQ(window.Class_Magic_Get(), MAGIC_WINDOW);

  // A copy carries the source's UID; the counter does not move for it.
  Vorlan copy(buffer);
  EXPECT_EQ(copy.UID_Get(), 2u);
  Vorlan next;
  EXPECT_EQ(next.UID_Get(), 4u);
}

}  // namespace
