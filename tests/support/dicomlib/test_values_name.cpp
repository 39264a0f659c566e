// Person names: parsing, texts, comparison and ownership.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/dicomlib/values.h"
#include "tests/testkit/capture_sink.h"

namespace {

// Exercises person names and coded entries: parsing text into parts, building from parts, printing
// in three forms, comparing, copying and swapping. A name holds its separate parts next to a
// joined text and a set flag, and the tests check that these agree after each operation. The parts
// are heap texts owned by the value, so a rebuild or copy must release what was there, and a test
// frees what it still holds. Missing parts are null and not empty, which is why texts pass through
// a helper that makes null visible.
std::string Values_Name_Or_Null(const char* text) { return text ? text : "<null>"; }

// One parsing row. A nullptr part means that the field must be null; an empty text would fail the
// row.
struct Name_Case {
  const char* text;
  // Decides how a comma is read: DOE, JOHN A is split into three parts with 0 but stays whole in
  // the family field with 1.
  int mode;
  int set;
  const char* family;
  const char* given;
  const char* middle;
  const char* prefix;
  const char* suffix;
  const char* ideographic;
  const char* phonetic;
};

// Carets split the first group and equals signs split the groups; the last place of each takes the
// rest. So the sixth component of A^B^C^D^E^F ends up in the suffix as E^F, and a=b=c=d leaves c=d
// as the phonetic text. A text without carets or a comma, such as JOHN DOE, is not split. Texts of
// separators or blanks only give an unset name.
const Name_Case Name_Cases[] = {
    {"DOE^JOHN^A^DR^JR", 0, 1, "DOE", "JOHN", "A", "DR", "JR", nullptr, nullptr},
    {"DOE^JOHN", 0, 1, "DOE", "JOHN", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"DOE^^A", 0, 1, "DOE", nullptr, "A", nullptr, nullptr, nullptr, nullptr},
    {"DOE^JOHN^^^", 0, 1, "DOE", "JOHN", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"  DOE ^ JOHN  ", 0, 1, "DOE", "JOHN", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"A^B^C^D^E^F", 0, 1, "A", "B", "C", "D", "E^F", nullptr, nullptr},
    {"Yamada^Tarou=\xE5\xB1\xB1\xE7\x94\xB0^\xE5\xA4\xAA\xE9\x83\x8E=yamada^tarou", 0, 1, "Yamada",
     "Tarou", nullptr, nullptr, nullptr, "\xE5\xB1\xB1\xE7\x94\xB0^\xE5\xA4\xAA\xE9\x83\x8E",
     "yamada^tarou"},
    {"=ideo^graphic", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, "ideo^graphic", nullptr},
    {"a=b=c=d", 0, 1, "a", nullptr, nullptr, nullptr, nullptr, "b", "c=d"},
    {"DOE, JOHN A", 0, 1, "DOE", "JOHN", "A", nullptr, nullptr, nullptr, nullptr},
    {"DOE, JOHN A", 1, 1, "DOE, JOHN A", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"JOHN DOE", 0, 1, "JOHN DOE", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"^^^^", 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"==", 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"   ", 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"", 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

TEST(Values_Name, ParsesComponentsAndGroups) {
  for (const Name_Case& c : Name_Cases) {
    SCOPED_TRACE(Values_Name_Or_Null(c.text) + " mode " + std::to_string(c.mode));
    Kestrovane_Name name{};
    EXPECT_EQ(Make_Kest_Name_From_Str(&name, c.text, c.mode), c.set);
    EXPECT_EQ(name.set, c.set);
    EXPECT_EQ(Values_Name_Or_Null(name.family), Values_Name_Or_Null(c.family));
    EXPECT_EQ(Values_Name_Or_Null(name.given), Values_Name_Or_Null(c.given));
    EXPECT_EQ(Values_Name_Or_Null(name.middle), Values_Name_Or_Null(c.middle));
    EXPECT_EQ(Values_Name_Or_Null(name.prefix), Values_Name_Or_Null(c.prefix));
    EXPECT_EQ(Values_Name_Or_Null(name.suffix), Values_Name_Or_Null(c.suffix));
    EXPECT_EQ(Values_Name_Or_Null(name.ideographic), Values_Name_Or_Null(c.ideographic));
    EXPECT_EQ(Values_Name_Or_Null(name.phonetic), Values_Name_Or_Null(c.phonetic));
    // A failed parse must not leave a joined text behind either.
    if (!c.set) {
      EXPECT_EQ(name.name, nullptr);
    }
    Name_Free(&name);
  }
}

// The first name fills all the parts and the second only the family, so a part that was not
// released would still be visible.
TEST(Values_Name, RebuildingReleasesThePreviousParts) {
  Kestrovane_Name name{};
  ASSERT_EQ(Make_Kest_Name_From_Str(&name, "FIRST^NAME^X^Y^Z=a=b", 0), 1);
  ASSERT_EQ(Make_Kest_Name_From_Str(&name, "SECOND", 0), 1);
  EXPECT_STREQ(name.family, "SECOND");
  EXPECT_EQ(name.given, nullptr);
  EXPECT_EQ(name.ideographic, nullptr);
  // Parsing the name's own text must not read what it releases.
  ASSERT_EQ(Make_Kest_Name_From_Str(&name, name.name, 0), 1);
  EXPECT_STREQ(name.family, "SECOND");
  // A failed build releases the old parts as well, so nothing is left to free at the end.
  EXPECT_EQ(Make_Kest_Name_From_Str(&name, "", 0), 0);
  EXPECT_EQ(name.set, 0);
  EXPECT_EQ(name.family, nullptr);
}

TEST(Values_Name, LengthBoundsTheReadOfAnUnterminatedArea) {
  std::vector<char> area(500, 'X');  // no terminator: an over-read trips the sanitizer
  // Splits the 500 bytes into 100 before the caret and 399 after it.
  area[100] = '^';
  Kestrovane_Name name{};
  ASSERT_EQ(Make_Kest_Name_From_Str_Len(&name, area.data(), area.size(), 0), 1);
  EXPECT_EQ(std::strlen(name.family), 100u);
  EXPECT_EQ(std::strlen(name.given), 399u);
  // The joined text keeps its full length; long names are not cut.
  EXPECT_EQ(std::strlen(Name_2_DICOM(&name)), 500u);

  // A zero byte inside the length ends the text.
  const char padded[8] = {'D', 'O', 'E', 0, 'J', 'U', 'N', 'K'};
  ASSERT_EQ(Make_Kest_Name_From_Str_Len(&name, padded, sizeof padded, 0), 1);
  EXPECT_STREQ(name.name, "DOE");
  Name_Free(&name);
}

TEST(Values_Name, FixedWidthAreaThroughItsFormat) {
  const char text[] = "DOE^JOHN                  MORE";  // 26-wide field, then other bytes
  // Copies exactly the 26-byte field, so MORE is not in the block and nothing terminates it.
  std::vector<char> area(text, text + 26);
  Kestrovane_Name name{};
  // The format supplies the length of the read, and the blanks that fill the field are trimmed
  // from the given name.
  ASSERT_EQ(Make_Kest_Name_From_Buf(&name, "%26.26s", area.data(), 0), 1);
  EXPECT_STREQ(name.family, "DOE");
  EXPECT_STREQ(name.given, "JOHN");
  // A left-align flag and a precision below the width are accepted too; three characters give DOE.
  ASSERT_EQ(Make_Kest_Name_From_Buf(&name, "%-4.3s", area.data(), 0), 1);
  EXPECT_STREQ(name.name, "DOE");

  testkit::Capture_Sink sink;
  // Only a format with a single string conversion is accepted. These have another type, two
  // conversions, or none at all.
  for (const char* bad : {"%d", "%26.26s%s", "DOE", "%26.26x", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Make_Kest_Name_From_Buf(&name, bad, area.data(), 0), 0);
    // The name still held DOE before the first bad format, so a refusal must also clear it.
    EXPECT_EQ(name.set, 0);
  }
  EXPECT_TRUE(sink.contains(1, "unsupported name format"));
  EXPECT_EQ(Make_Kest_Name_From_Buf(&name, nullptr, area.data(), 0), 0);
}

TEST(Values_Name, BuiltFromParts) {
  Kestrovane_Name name{};
  ASSERT_EQ(Make_Kest_Name(&name, " DOE ", nullptr, "A", nullptr, "JR"), 1);
  EXPECT_STREQ(name.family, "DOE");
  EXPECT_EQ(name.given, nullptr);
  // Absent parts between present ones keep their carets, so JR stays in fifth place.
  EXPECT_STREQ(name.name, "DOE^^A^^JR");
  // Null and empty parts count alike as missing, and a name with no parts is not set.
  EXPECT_EQ(Make_Kest_Name(&name, nullptr, "", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(name.set, 0);
  Name_Free(&name);
}

// One parsed text and its three printed forms. The readable form puts the prefix first and the
// suffix last. The old form leaves out the later groups when the first has content, so ==yamada
// appears only in the DICOM form.
struct Values_Name_Text_Case {
  const char* text;
  const char* readable;
  const char* old_form;
  const char* dicom;
};

TEST(Values_Name, Texts) {
  const Values_Name_Text_Case cases[] = {
      {"DOE^JOHN^A^DR^JR", "DR DOE, JOHN A, JR", "DOE^JOHN^A^DR^JR", "DOE^JOHN^A^DR^JR"},
      {"DOE^JOHN^^^", "DOE, JOHN", "DOE^JOHN", "DOE^JOHN"},
      {"^JOHN", "JOHN", "^JOHN", "^JOHN"},
      {"DOE", "DOE", "DOE", "DOE"},
      {"DOE^JOHN==yamada", "DOE, JOHN", "DOE^JOHN", "DOE^JOHN==yamada"},
      {"=ideo", "=ideo", "=ideo", "=ideo"},
  };
  for (const Values_Name_Text_Case& c : cases) {
    SCOPED_TRACE(c.text);
    Kestrovane_Name name{};
    ASSERT_EQ(Make_Kest_Name_From_Str(&name, c.text, 0), 1);
    EXPECT_EQ(Values_Name_Or_Null(Name_2_Str(&name)), c.readable);
    EXPECT_EQ(Values_Name_Or_Null(Name_2_Str_Old(&name)), c.old_form);
    EXPECT_EQ(Values_Name_Or_Null(Name_2_DICOM(&name)), c.dicom);
    Name_Free(&name);
  }
  // An unset or null name prints as null, not as an empty text.
  Kestrovane_Name empty{};
  EXPECT_EQ(Name_2_Str(&empty), nullptr);
  EXPECT_EQ(Name_2_Str_Old(nullptr), nullptr);
  EXPECT_EQ(Name_2_DICOM(&empty), nullptr);
}

// Editing a part directly leaves the set flag and the joined text behind until Name_Refresh brings
// them into line.
TEST(Values_Name, EditInPlaceIsSeenAfterRefresh) {
  // A rule may give a part its own text on a name never built.
  Kestrovane_Name name{};
  // Must be a heap text, because Name_Free releases it later.
  name.family = strdup("ANON");
  EXPECT_EQ(name.set, 0);
  // Answers from the parts and not from the flag, which is still 0 here.
  EXPECT_EQ(Name_Is_Set(&name), 1);
  EXPECT_STREQ(Name_2_Str(&name), "ANON");
  ASSERT_EQ(Name_Refresh(&name), 1);
  EXPECT_EQ(name.set, 1);
  EXPECT_STREQ(name.name, "ANON");
  Name_Free(&name);
  EXPECT_EQ(Name_Refresh(&name), 0);
  EXPECT_EQ(Name_Refresh(nullptr), 0);
}

// Case and trailing carets do not matter, an unset name comes first, and DOE sorts before
// DOE^JOHN.
TEST(Values_Name, ThreeWayComparison) {
  struct Cmp_Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Cmp_Case cases[] = {
      {nullptr, nullptr, 0},         {nullptr, "DOE", -1},         {"DOE", nullptr, 1},
      {"doe^john", "DOE^JOHN", 0},   {"ADAMS", "BAKER", -1},       {"DOE^JOHN", "DOE^ANNA", 1},
      {"DOE^JOHN^^^", "DOE^JOHN", 0}, {"DOE", "DOE^JOHN", -1},     {"=abc", "=abd", -1},
  };
  for (const Cmp_Case& c : cases) {
    SCOPED_TRACE(Values_Name_Or_Null(c.a) + " vs " + Values_Name_Or_Null(c.b));
    Kestrovane_Name a{};
    Kestrovane_Name b{};
    (void)Make_Kest_Name_From_Str(&a, c.a, 0);
    (void)Make_Kest_Name_From_Str(&b, c.b, 0);
    const int r = Kest_Name_Cmp(&a, &b);
    // Reduces the result to -1, 0 or 1, since only its sign is expected: a result of 7 would count
    // as 1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
    const int back = Kest_Name_Cmp(&b, &a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    Name_Free(&a);
    Name_Free(&b);
  }
  EXPECT_EQ(Kest_Name_Cmp(nullptr, nullptr), 0);
}

TEST(Values_Name, CopyIsDeepAndReplacesTheTarget) {
  Kestrovane_Name source{};
  Kestrovane_Name target{};
  ASSERT_EQ(Make_Kest_Name_From_Str(&source, "DOE^JOHN^A^DR^JR=x=y", 0), 1);
  // Gives the target texts of its own, so the copy has something to release.
  ASSERT_EQ(Make_Kest_Name_From_Str(&target, "OLD^NAME", 0), 1);
  ASSERT_NE(Name_Copy(&target, &source), 0);
  // Freed before the target is read, so any text shared between the two would show up here.
  Name_Free(&source);  // the copy owns its own texts
  EXPECT_EQ(target.set, 1);
  EXPECT_STREQ(target.name, "DOE^JOHN^A^DR^JR=x=y");
  EXPECT_STREQ(target.family, "DOE");
  EXPECT_STREQ(target.suffix, "JR");
  EXPECT_STREQ(target.ideographic, "x");
  EXPECT_STREQ(target.phonetic, "y");

  // Copying onto itself must not release the parts before they have been read.
  EXPECT_NE(Name_Copy(&target, &target), 0);
  EXPECT_STREQ(target.family, "DOE");

  Kestrovane_Name empty{};
  EXPECT_NE(Name_Copy(&target, &empty), 0);  // copying nothing empties the target
  EXPECT_EQ(target.set, 0);
  EXPECT_EQ(target.family, nullptr);
  EXPECT_EQ(Name_Copy(&target, nullptr), 0);
  EXPECT_EQ(Name_Copy(nullptr, &source), 0);
}

TEST(Values_Name, SwapExchangesOwnership) {
  Kestrovane_Name a{};
  Kestrovane_Name b{};
  ASSERT_EQ(Make_Kest_Name_From_Str(&a, "ALPHA", 0), 1);
  // Ownership moves with the parts: a becomes empty and b holds ALPHA, so freeing both at the end
  // releases the text once.
  Name_Swap(&a, &b);
  EXPECT_EQ(a.set, 0);
  EXPECT_EQ(a.family, nullptr);
  EXPECT_STREQ(b.family, "ALPHA");
  // Swapping with itself or with null must leave the name as it was.
  Name_Swap(&b, &b);
  Name_Swap(&b, nullptr);
  EXPECT_STREQ(b.family, "ALPHA");
  Name_Free(&a);
  Name_Free(&b);
  Name_Free(nullptr);
}

TEST(Values_Code_Seq, CopyAndFree) {
  Code_Seq source{strdup("110"), strdup("DCM"), nullptr, strdup("")};
  // Starts with old texts in fields that the source fills and in one it leaves null, so both
  // replacing and clearing are covered.
  Code_Seq target{strdup("old"), nullptr, strdup("old meaning"), nullptr};
  ASSERT_NE(Code_Seq_Copy(&target, &source), 0);
  EXPECT_STREQ(target.code_value, "110");
  // Different addresses show that the text was duplicated, which is what allows both values to be
  // freed below.
  EXPECT_NE(target.code_value, source.code_value);
  EXPECT_STREQ(target.coding_scheme, "DCM");
  EXPECT_EQ(target.code_meaning, nullptr);
  EXPECT_EQ(target.original_name, nullptr);  // an empty text is an absent one
  EXPECT_NE(Code_Seq_Copy(&target, &target), 0);
  EXPECT_EQ(Code_Seq_Copy(&target, nullptr), 0);
  Code_Seq_Free(&source);
  Code_Seq_Free(&target);
  // Freeing also resets the pointers, so the released value does not keep a stale text.
  EXPECT_EQ(target.code_value, nullptr);
  Code_Seq_Free(nullptr);
}

}  // namespace
