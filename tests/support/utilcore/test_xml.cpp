/*
 * Checks name-based lookups in XML text, on one sample document and on broken fragments.
 * Xml_Get_Element returns a whole element, Xml_Get_Val the raw value, and Xml_Get_String the
 * trimmed and decoded one. The tests also check that a result survives calls to another function
 * or from another thread, and that a failed lookup gives null.
 */
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/utilcore/strings.h"
#include "support/utilcore/xml.h"
#include "tests/testkit/capture_sink.h"

namespace {

// Holds traps for a plain text search: an IMAGE tag in a comment, a longer name that starts with
// IMAGE, a > inside an attribute value, and an IMAGE nested in another.
const char* const Volume =
    "<?xml version=\"1.0\"?>\n"
    "<!-- <IMAGE kv=\"1\"> inside a comment does not count -->\n"
    "<Volume>\n"
    "  <IMAGEINFO kv=\"0\"/>\n"
    "  <IMAGE takedate=\"2019-03-04\" kv=\"9000\" note=\"a > b\">\n"
    "    <IMAGE kv=\"1\">nested</IMAGE>\n"
    "  </IMAGE>\n"
    "  <VolSizeX> 512 </VolSizeX>\n"
    "  <Name>Doe &amp; Roe</Name>\n"
    "  <Scan VoxelSizeZ=\"0.125\" ScanID='S 7'/>\n"
    "</Volume>\n";

TEST(Xml, ElementIsWholeWithAttributesAndNestedSameNames) {
  const char* e = Xml_Get_Element(Volume, "IMAGE");
  ASSERT_NE(e, nullptr);
  // The first </IMAGE> closes the nested element, so the search has to count depth to end at the
  // second.
  EXPECT_STREQ(e,
               "<IMAGE takedate=\"2019-03-04\" kv=\"9000\" note=\"a > b\">\n"
               "    <IMAGE kv=\"1\">nested</IMAGE>\n"
               "  </IMAGE>");
  EXPECT_STREQ(Xml_Get_Element(Volume, "IMAGEINFO"), "<IMAGEINFO kv=\"0\"/>");
  EXPECT_EQ(Xml_Get_Element(Volume, "IMAG"), nullptr);  // a prefix is another name
  EXPECT_EQ(Xml_Get_Element(Volume, "image"), nullptr);  // names keep their case
}

TEST(Xml, StringComesFromElementContentOrAttribute) {
  EXPECT_STREQ(Xml_Get_String(Volume, "VolSizeX"), "512");
  EXPECT_STREQ(Xml_Get_String(Volume, "Name"), "Doe & Roe");
  EXPECT_STREQ(Xml_Get_String(Volume, "VoxelSizeZ"), "0.125");
  // Single quotes delimit a value as well as double ones.
  EXPECT_STREQ(Xml_Get_String(Volume, "ScanID"), "S 7");
  EXPECT_STREQ(Xml_Get_String(Volume, "takedate"), "2019-03-04");
  EXPECT_EQ(Xml_Get_String(Volume, "CenterZ"), nullptr);
}

TEST(Xml, RawValueKeepsQuotesForStripQuotes) {
  char* v = Xml_Get_Val(Volume, "VoxelSizeZ");
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v, "\"0.125\"");
  EXPECT_STREQ(Str_Strip_Quotes(v), "0.125");  // the caller may edit it in place
  EXPECT_STREQ(Xml_Get_Val(Volume, "VolSizeX"), " 512 ");
}

TEST(Xml, ResultsOfDifferentFunctionsDoNotOverwriteEachOther) {
  const char* e = Xml_Get_Element(Volume, "IMAGEINFO");
  const char* s = Xml_Get_String(Volume, "VolSizeX");
  EXPECT_STREQ(e, "<IMAGEINFO kv=\"0\"/>");
  EXPECT_STREQ(s, "512");
  std::string from_thread;
  // The text is copied inside the worker, so nothing relies on its pointer once the thread has
  // ended.
  std::thread t([&] { from_thread = Xml_Get_String(Volume, "Name"); });
  t.join();
  EXPECT_EQ(from_thread, "Doe & Roe");
  EXPECT_STREQ(s, "512");  // untouched by the other thread
}

TEST(Xml, MalformedTextNeverCrashes) {
  testkit::Capture_Sink sink;
  EXPECT_EQ(Xml_Get_Element("<a><b>text", "b"), nullptr);
  EXPECT_TRUE(sink.contains(2, "<b> has no end"));
  EXPECT_EQ(Xml_Get_Element("<b attr=\"never closed", "b"), nullptr);
  EXPECT_EQ(Xml_Get_Element("<b", "b"), nullptr);
  EXPECT_EQ(Xml_Get_Element("<!-- open comment <b>x</b>", "b"), nullptr);
  EXPECT_EQ(Xml_Get_String("x name=\"unclosed", "name"), nullptr);
  EXPECT_EQ(Xml_Get_String("<name>no end", "name"), nullptr);
  EXPECT_EQ(Xml_Get_String("", "name"), nullptr);
  EXPECT_EQ(Xml_Get_String(nullptr, "name"), nullptr);
  EXPECT_EQ(Xml_Get_Element(Volume, nullptr), nullptr);
  EXPECT_EQ(Xml_Get_Element(Volume, ""), nullptr);
  // A name with a space cannot match any XML name.
  EXPECT_EQ(Xml_Get_Val(Volume, "bad name"), nullptr);
}

}  // namespace
