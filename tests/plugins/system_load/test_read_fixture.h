// What the read module's tests share: the plug-ins started the host's way,
// direct calls of the module's entry points, the open 2D files, and a small
// multi-frame DICOM file made from a readable description.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/model/file_2d.h"
#include "core/model/module_tables.h"
#include "core/model/tree_2d.h"
#include "plugin_api/plugin_contract.h"
#include "tests/plugins/plugin_harness.h"
#include "tests/testkit/byte_writer.h"

namespace read_test {

inline const char* const Sample_Package = "python3-pydicom";

// Load() has to run before Parse(), Update_Journal() or any look at the files; a derived fixture
// calls it in its SetUp or a test calls it first.
class Read_Test : public plugin_test::Plugin_Test {
 protected:
  // The read module, the 2D database and the grouping levels when built.
  void Load() {
    Add(Category_System, "system_load");
    Add(Category_System, "system_planar");
    // Grouping levels are optional: one is added if its .so is there, and the path is built
    // without a separator, so VORLAN_PLUGIN_BIN must end in '/'. Frames() counts leaves, so its
    // result is the same with or without these levels.
    for (const char* level : {"class_studygroup", "class_seriesgroup", "class_acqgroup"})
      if (std::filesystem::exists(std::string(VORLAN_PLUGIN_BIN) + "Pomu_Class_2D/" + level + ".so"))
        Add(Category_Class_2D, level);
    Start();
  }

  // Compares the name each module's Register(0) returns and takes the first match, passing over
  // empty slots and modules without Register. The result is null when nothing matches, and Parse()
  // and Update_Journal() use it unchecked, so "read" must be loaded.
  Module_Functions* Module(const char* name) {
    for (int c = 0; c < Module_Category_Nb; ++c)
      for (int i = 0; i < Module_Vorlan_Nb[c]; ++i)
        if (Module_Functions* m = Module_Vorlan_Pt[c][i]; m && m->Register && std::strcmp(m->Register(0), name) == 0)
          return m;
    return nullptr;
  }

  // Script_Parse of the read module with these arguments (the sub-command
  // first, as the script engine hands them over).
  int Parse(const std::vector<std::string>& words) {
    // Script_Parse takes writable char pointers, so it gets copies and the caller's words stay as
    // they were. The pointers lead into these strings, which must not be resized or destroyed
    // before the call returns.
    std::vector<std::string> copies = words;
    std::vector<char*> args;
    for (std::string& w : copies) args.push_back(w.data());
    // This is the module's own result, not that of Line(): an image line gives the number of
    // images added plus 1, so a file of 15 frames gives 16 and a refused one gives 1.
    return Module("read")->Script_Parse(int(args.size()), args.data());
  }

  std::uint32_t File_Nb() {
    auto* nb = Var<std::uint32_t>("$DB_2D_FILE_NB");
    return nb != nullptr ? *nb : 0;
  }
  Vorlan_2D_File* File(std::uint32_t i) { return (*Var<Vorlan_2D_File**>("$DB_2D_FILE_PT"))[i]; }

  // The variable owns malloc'ed text, hence free and strdup. An empty value is stored as null,
  // which Text() reads back as "".
  void Set_Text(const char* name, const std::string& value) {
    char** slot = Var<char*>(name);
    ASSERT_NE(slot, nullptr) << name;
    std::free(*slot);
    *slot = value.empty() ? nullptr : strdup(value.c_str());
  }
  std::string Text(const char* name) {
    char** slot = Var<char*>(name);
    return slot != nullptr && *slot != nullptr ? *slot : "";
  }

  // Frames of the 2D tree: the leaves under the root.
  int Frames() {
    Vorlan_2D** root = Var<Vorlan_2D*>("$DB_2D_ROOT_PT");
    // Leaves() counts a childless root as one leaf, so the comparison takes that 1 off again: an
    // empty tree gives 1 - 1 = 0, one with 15 frames 15 - 0.
    return root != nullptr && *root != nullptr ? Leaves(*root) - ((*root)->Child_Get_Nb() == 0) : 0;
  }
  static int Leaves(const Vorlan_2D* node) {
    if (node->Child_Get_Nb() == 0) return 1;
    int n = 0;
    for (int i = 0; i < node->Child_Get_Nb(); ++i) n += Leaves(node->Child_At(i));
    return n;
  }

  int Update_Journal() { return Module("read")->Update_A(0x200); }
};

// A quoted script argument.
inline std::string Q(const std::string& s) { return "\"" + s + "\""; }

inline std::string Read_All(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One element of explicit VR little endian.
inline void Element(testkit::Byte_Writer& w, std::uint16_t group, std::uint16_t element, const char* vr,
                    const std::string& value) {
  std::string v = value;
  // DICOM values have even length. UI and OB are filled up with a zero byte, the others with a
  // space: "MONOCHROME2" has 11 characters and is written as 12.
  if (v.size() % 2 != 0) v += (std::strcmp(vr, "UI") == 0 || std::strcmp(vr, "OB") == 0) ? '\0' : ' ';
  w.u16(group).u16(element).text(vr);
  // These two have two reserved bytes and a 32-bit length. The others written here have a 16-bit
  // length, so their values must stay below 65536 bytes.
  if (std::strcmp(vr, "OB") == 0 || std::strcmp(vr, "OW") == 0)
    w.u16(0).u32(std::uint32_t(v.size()));
  else
    w.u16(std::uint16_t(v.size()));
  w.text(v);
}

// Low byte first, as the file is little endian: 512 gives the bytes 0x00, 0x02.
inline std::string U16(std::uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

// A secondary-capture file of `frames` frames of 2 × 2 grey bytes.
inline void Write_Multi_Frame(const std::filesystem::path& path, int frames) {
  const std::string sop_class = "1.2.840.10008.5.1.4.1.1.7";
  // The meta group is built apart because its size, padding included, has to be written ahead of
  // it.
  testkit::Byte_Writer meta;
  // The length is given because the literal starts with a zero byte and would otherwise make an
  // empty string.
  Element(meta, 0x0002, 0x0001, "OB", std::string("\0\1", 2));
  Element(meta, 0x0002, 0x0002, "UI", sop_class);
  Element(meta, 0x0002, 0x0003, "UI", "1.2.826.0.1.3680043.99.1");
  // Names explicit VR little endian, the encoding Element() writes; the two must change together.
  Element(meta, 0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
  testkit::Byte_Writer w;
  w.fill(128).text("DICM");
  w.u16(0x0002).u16(0x0000).text("UL").u16(4).u32(std::uint32_t(meta.size()));
  w.raw(meta.bytes().data(), meta.size());
  Element(w, 0x0008, 0x0016, "UI", sop_class);
  Element(w, 0x0008, 0x0018, "UI", "1.2.826.0.1.3680043.99.1");
  Element(w, 0x0008, 0x0060, "CS", "OT");
  Element(w, 0x0010, 0x0010, "PN", "Test^Multi");
  Element(w, 0x0020, 0x000D, "UI", "1.2.826.0.1.3680043.99.2");
  Element(w, 0x0020, 0x000E, "UI", "1.2.826.0.1.3680043.99.3");
  Element(w, 0x0028, 0x0002, "US", U16(1));
  Element(w, 0x0028, 0x0004, "CS", "MONOCHROME2");
  Element(w, 0x0028, 0x0008, "IS", std::to_string(frames));
  Element(w, 0x0028, 0x0010, "US", U16(2));
  Element(w, 0x0028, 0x0011, "US", U16(2));
  Element(w, 0x0028, 0x0100, "US", U16(8));
  Element(w, 0x0028, 0x0101, "US", U16(8));
  Element(w, 0x0028, 0x0102, "US", U16(7));
  Element(w, 0x0028, 0x0103, "US", U16(0));
  std::string pixels;
  // Values run on across frames, so frame 1 holds 4, 5, 6, 7 and a frame can be told by its
  // pixels. Beyond 64 frames the byte wraps round and values repeat.
  for (int i = 0; i < 4 * frames; ++i) pixels += char(i);
  Element(w, 0x7FE0, 0x0010, "OB", pixels);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(w.bytes().data()), std::streamsize(w.size()));
}

}  // namespace read_test
