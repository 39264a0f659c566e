// The model's kept variable addresses: what is kept, and when the host's
// registry is asked again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/model/model_variables.h"
#include "core/model/module_variables.h"
#include "tests/testkit/capture_sink.h"

namespace {

// A host registry that counts its asks: $SHOWN is registered, $FROZEN is
// registered read-only, $LATE only once `late_registered` is set.
struct Counting_Host {
  static inline int asks = 0;
  static inline bool late_registered = false;
  static inline std::int32_t shown = 3, frozen = 4, late = 5;

  static void* Lookup(const char* name, int* count, Var_Type* flags, Var_Callback* callback) {
    ++asks;
    if (count != nullptr) *count = 1;
    if (callback != nullptr) *callback = nullptr;
    if (flags != nullptr) *flags = Var_Int;
    if (std::strcmp(name, "$SHOWN") == 0) return &shown;
    if (std::strcmp(name, "$FROZEN") == 0) {
      if (flags != nullptr) *flags = Var_Int | Var_Read_Only;
      return &frozen;
    }
    if (std::strcmp(name, "$LATE") == 0 && late_registered) return &late;
    return nullptr;
  }
  // The same registry behind another lookup function.
  static void* Other_Lookup(const char* name, int* count, Var_Type* flags, Var_Callback* callback) {
    return Lookup(name, count, flags, callback);
  }
};

class Model_Vars : public ::testing::Test {
 protected:
  void SetUp() override {
    Counting_Host::asks = 0;
    Counting_Host::late_registered = false;
    Fct_Main_Var_Get = &Counting_Host::Lookup;
    Model_Variables_Forget();
  }
  void TearDown() override {
    Fct_Main_Var_Get = nullptr;
    Model_Variables_Forget();
  }
};

TEST_F(Model_Vars, AnAddressIsAskedOnceAndKept) {
  Model_Variable shown("$SHOWN");
  EXPECT_EQ(shown.Get(), &Counting_Host::shown);
  EXPECT_EQ(shown.Get(), &Counting_Host::shown);
  EXPECT_EQ(Counting_Host::asks, 1);
}

// A name the registry does not know is not searched for at every use; the
// registry built again, or another host lookup, finds it when it came.
TEST_F(Model_Vars, AnUnknownNameIsAskedAgainOnlyOnceTheRegistryChanged) {
  Model_Variable late("$LATE");
  EXPECT_EQ(late.Get(), nullptr);
  EXPECT_EQ(late.Get(), nullptr);
  EXPECT_EQ(late.As<std::int32_t>(), nullptr);
  EXPECT_EQ(Counting_Host::asks, 1);

  Counting_Host::late_registered = true;
  Fct_Main_Var_Get = &Counting_Host::Other_Lookup;  // installed without a Forget
  EXPECT_EQ(late.Get(), &Counting_Host::late);
  EXPECT_EQ(Counting_Host::asks, 2);

  Counting_Host::late_registered = false;
  Model_Variables_Forget();
  EXPECT_EQ(late.Get(), nullptr);
  Counting_Host::late_registered = true;
  EXPECT_EQ(late.Get(), nullptr);  // still the answer of this registry
  Model_Variables_Forget();
  EXPECT_EQ(late.Get(), &Counting_Host::late);
  EXPECT_EQ(Counting_Host::asks, 4);
}

TEST_F(Model_Vars, WithoutAHostLookupNothingIsFoundUntilOneIsInstalled) {
  Fct_Main_Var_Get = nullptr;
  Model_Variable shown("$SHOWN");
  EXPECT_EQ(shown.Get(), nullptr);
  Fct_Main_Var_Get = &Counting_Host::Lookup;
  EXPECT_EQ(shown.Get(), &Counting_Host::shown);
}

// A read-only variable asked for writing is refused and reported at every
// use, as before any address was kept.
TEST_F(Model_Vars, ARefusedReadOnlyVariableIsReportedAtEveryUse) {
  testkit::Capture_Sink sink;
  Model_Variable writer("$FROZEN");
  Model_Variable reader("$FROZEN", Model_Variable::Read_Only{});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(writer.Get(), nullptr);
  EXPECT_EQ(Counting_Host::asks, 3);
  int reports = 0;
  for (const testkit::Message& m : sink.messages())
    if (m.level == Level_Thread && m.text.find("is read only!") != std::string::npos) ++reports;
  EXPECT_EQ(reports, 3);
  EXPECT_EQ(reader.Get(), &Counting_Host::frozen);
}

}  // namespace
