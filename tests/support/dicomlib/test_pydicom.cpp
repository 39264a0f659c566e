// Every DICOM file of Debian's pydicom test data is read without a fault,
// and the top-level elements agree with what pydicom itself reads.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/list_internal.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/source_path.h"

namespace {

// Collects the sample files an installed Debian package lists, reads them with the library and
// checks the result against pydicom. Pydicom runs once as a child process, and its line-based
// output is parsed into a map from path to elements. Values from both sides are compared as hex
// text, so binary data passes through the pipe unharmed. A second test needs no reference: it cuts
// the same files short and checks the outcome of each read.
const char* Package = "python3-pydicom";

// Every regular file the package installs with its test data.
std::vector<std::string> Sample_Files() {
  std::vector<std::string> out;
  std::ifstream list(std::string("/var/lib/dpkg/info/") + Package + ".list");
  std::string line;
  while (std::getline(list, line)) {
    if (line.find("/pydicom/data/test_files/") == std::string::npos) continue;
    std::error_code ec;
    // The package list names directories too. With the error code, a path that cannot be examined
    // is left out instead of throwing.
    if (std::filesystem::is_regular_file(line, ec)) out.push_back(line);
  }
  return out;
}

// Judges by extension alone, so a file without one is kept.
bool Looks_Dicom(const std::string& path) {
  const std::string ext = std::filesystem::path(path).extension().string();
  return ext != ".txt" && ext != ".json" && ext != ".dump" && ext != ".gz";
}

std::string Hex(const uint8_t* d, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    // High half of the byte first: 0xFE becomes "fe".
    s.push_back(digits[d[i] >> 4]);
    s.push_back(digits[d[i] & 15]);
  }
  return s;
}

// Raw bytes of a value as pydicom keeps them: encapsulated pixel data with its item headers.
std::string Raw_Hex(const DICOM_List* n) {
  // A negative length marks a value held as items rather than as one block; a plain value without
  // data gives an empty string.
  if (n->length >= 0) return n->data ? Hex(n->data, static_cast<std::size_t>(n->length)) : std::string();
  std::string s;
  for (uint32_t i = 0; i < n->nb_items; ++i) {
    const DICOM_List* f = n->items[i];
    if (f == nullptr) continue;
    // Rebuilds the item header, tag and length both little-endian: a fragment of 258 bytes gives
    // feff00e002010000.
    const uint8_t head[8] = {0xFE, 0xFF, 0x00, 0xE0,
                             static_cast<uint8_t>(f->length), static_cast<uint8_t>(f->length >> 8),
                             static_cast<uint8_t>(f->length >> 16), static_cast<uint8_t>(f->length >> 24)};
    s += Hex(head, 8);
    if (f->data && f->length > 0) s += Hex(f->data, static_cast<std::size_t>(f->length));
  }
  return s;
}

// Filled from up to two output lines for one tag: E brings VR, kind and raw value, V brings the
// text form and sets has_text.
struct Py_Element {
  std::string vr;
  char kind = 0;  // 'B' bytes, 'Q' items
  std::string value;
  std::string text_vr;
  std::string text;
  bool has_text = false;
};

struct Py_File {
  bool read = false;
  bool deflated = false;
  // Keyed by group in the upper 16 bits and element in the lower, so (0010,0010) is 0x00100010.
  std::map<uint32_t, Py_Element> elements;
};

std::map<std::string, Py_File> Pydicom_View(const std::vector<std::string>& files) {
  const std::string script = testkit::Source_Sibling(__FILE__, "pydicom_dump.py");
  // All files go to one Python process; the quotes keep paths with blanks whole.
  std::string cmd = "/usr/bin/python3 '" + script + "'";
  for (const std::string& f : files) cmd += " '" + f + "'";
  std::map<std::string, Py_File> out;
  FILE* p = popen(cmd.c_str(), "r");
  // An empty map makes the caller's size check fail, so a missing dump cannot pass for agreement.
  if (p == nullptr) return out;
  std::string line, current;
  char buf[65536];
  while (std::fgets(buf, sizeof buf, p)) {
    line += buf;
    // A line longer than the buffer arrives in pieces. They are gathered until the newline, so
    // long values are parsed whole.
    if (line.empty() || line.back() != '\n') continue;
    line.pop_back();
    std::istringstream in(line);
    std::string what;
    in >> what;
    if (what == "F") {
      // Taken from the line instead of the stream, because >> would cut the path at a blank. The
      // lines that follow belong to this file.
      current = line.substr(2);
      out[current].read = true;
    } else if (what == "X") {
      // The entry stays in the map, so a file pydicom could not read still counts towards the
      // total.
      out[current].read = false;
    } else if (what == "T") {
      int d = 0;
      in >> d;
      out[current].deflated = d != 0;
    } else if (what == "E" || what == "V") {
      std::string tag_hex;
      in >> tag_hex;
      const uint32_t tag = static_cast<uint32_t>(std::stoul(tag_hex, nullptr, 16));
      Py_Element& e = out[current].elements[tag];
      if (what == "E") {
        std::string kind;
        in >> e.vr >> kind >> e.value;
        e.kind = kind.empty() ? 0 : kind[0];
      } else {
        in >> e.text_vr >> e.text;
        e.has_text = true;
      }
    }
    line.clear();
  }
  pclose(p);
  return out;
}

// Joins the values with a backslash, the DICOM separator, before encoding: "A" and "B" become
// 415c42. The VR must have two characters.
std::string Our_Text(const DICOM_List* n, const std::string& vr) {
  uint32_t count = 0;
  char** texts = NEMA_Value_Str(n, DICOM_VR_Code(vr[0], vr[1]), &count);
  std::string joined;
  for (uint32_t i = 0; texts && i < count; ++i) {
    if (i) joined += '\\';
    joined += texts[i];
  }
  return Hex(reinterpret_cast<const uint8_t*>(joined.data()), joined.size());
}

class Pydicom_Files : public ::testing::Test {
 protected:
  void SetUp() override {
    VORLAN_SAMPLE(ct, Package, "test_files/CT_small.dcm");
    for (const std::string& f : Sample_Files())
      if (Looks_Dicom(f)) files_.push_back(f);
    // Guards against a nearly empty package list, with which the loops would prove little.
    ASSERT_GT(files_.size(), 50u);
    // The dictionary the build copies beside the libraries.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    const std::string tables = (exe.parent_path().parent_path() / "bin" / "DICOM Tables").string();
    ASSERT_NE(DICOM_Module_Setup(nullptr, tables.c_str()), nullptr);
    // Looks up the patient name tag to confirm that the tables were really loaded.
    ASSERT_NE(NEMA_db_Locate(0x0010, 0x0010), nullptr);
  }
  std::vector<std::string> files_;
};

TEST_F(Pydicom_Files, TopLevelElementsAgreeWithPydicom) {
  testkit::Capture_Sink quiet;
  const std::map<std::string, Py_File> view = Pydicom_View(files_);
  ASSERT_EQ(view.size(), files_.size()) << "the pydicom dump did not run for every file";
  int compared = 0;
  for (const std::string& path : files_) {
    SCOPED_TRACE(path);
    const Py_File& py = view.at(path);
    DICOM_Root root;
    DICOM_Attribute_Sequence_Reset(nullptr, &root);
    int complete = 0;
    DICOM_List* tree = DICOM_Attribute_Read_File(nullptr, &root, path.c_str(), 0, &complete);
    // Without a reference there is nothing to compare; such a file only has to be read without a
    // fault.
    if (!py.read) {
      Dicom_List_Free(tree);
      continue;
    }
    ASSERT_NE(tree, nullptr);
    std::map<uint32_t, const DICOM_List*> ours;
    // emplace keeps the first element if a tag occurs twice.
    for (const DICOM_List* n = tree; n; n = n->next)
      ours.emplace((static_cast<uint32_t>(n->group) << 16) | n->element, n);
    ++compared;
    for (const auto& [tag, e] : py.elements) {
      // In a deflated file only the file meta group 0002 is compared, as the data set after it is
      // compressed.
      if (py.deflated && (tag >> 16) != 0x0002) continue;
      SCOPED_TRACE(testing::Message() << std::hex << "tag " << tag);
      auto it = ours.find(tag);
      ASSERT_NE(it, ours.end()) << "missing element";
      const DICOM_List* n = it->second;
      if (e.kind == 'Q') {
        EXPECT_TRUE(DICOM_Is_Sequence(n));
        EXPECT_EQ(n->nb_items, std::stoul(e.value));
      } else if (e.kind == 'B') {
        // The dump writes "--" where there is no VR to compare; the value is still checked.
        if (e.vr != "--") {
          EXPECT_EQ(DICOM_VR_Str(n->vr), e.vr);
        }
        const std::string mine = Raw_Hex(n);
        // Whole values, however long: palettes and vectors are compared in full.
        EXPECT_TRUE(mine == e.value) << "value differs: " << mine.size() / 2 << " bytes here, "
                                     << e.value.size() / 2 << " in pydicom";
      }
      if (e.has_text && !DICOM_Is_Sequence(n)) {
        EXPECT_EQ(Our_Text(n, e.text_vr), e.text);
      }
    }
    // The reverse check, which finds elements that only our reader produced.
    if (!py.deflated) {
      for (const auto& [tag, n] : ours)
        EXPECT_TRUE(py.elements.count(tag)) << std::hex << "element " << tag << " unknown to pydicom";
    }
    Dicom_List_Free(tree);
  }
  // Unreadable files are skipped above, so this makes sure that enough were really compared.
  EXPECT_GT(compared, 40);
  NEMA_Value_Cleanup();
}

// Every prefix of every file is a truncated file: it must give a clean
// result (a shorter list and the truncation outcome), never a fault.
TEST_F(Pydicom_Files, TruncatedCopiesReadCleanly) {
  testkit::Capture_Sink quiet;
  for (const std::string& path : files_) {
    SCOPED_TRACE(path);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t cuts = 48;
    for (std::size_t k = 1; k <= cuts; ++k) {
      // Cuts fall at 1/49 to 48/49 of the file, so the whole file is never among them: 4900 bytes
      // give 100, 200 and so on up to 4800.
      const std::size_t size = bytes.size() * k / (cuts + 1);
      // A copy of exactly `size` bytes, so that any read past it is a fault the sanitizer sees.
      std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
      DICOM_Root root;
      DICOM_Attribute_Sequence_Reset(nullptr, &root);
      int complete = -1;
      DICOM_List* tree = DICOM_Attribute_Read_Image(nullptr, &root, part.data(), part.size(), 0, &complete);
      EXPECT_TRUE(complete == DICOM_Read_Complete || complete == DICOM_Read_Truncated);
      char text[256];
      // Formatting each element makes use of the partial list, so a bad node or value would show
      // here and not only during the read.
      for (DICOM_List* n = tree; n; n = n->next) (void)DICOM_Attribute_Stool_Data(n, text, sizeof text);
      Dicom_List_Free(tree);
    }
  }
}

}  // namespace
