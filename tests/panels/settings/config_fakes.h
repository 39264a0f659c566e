// Fake configuration pages in the core's "Config" module table: each has a
// sort key, a height and a script line, and records every entry point the
// configuration window calls, in order.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/model/module_tables.h"
#include "plugin_api/plugin_contract.h"

namespace configtest {

// Pages() must hold no more than this when Install runs, since it fills fixed arrays by page
// index.
constexpr int Max_Pages = 8;

// What a test sets for one page. The key and height are read from Pages() at every call, so later
// changes take effect at once; with_register is read only during Install.
struct Fake_Page {
  const char* key = nullptr;
  int height = 0;
  bool with_register = true;
};

inline std::vector<Fake_Page>& Pages() {
  static std::vector<Fake_Page> pages;
  return pages;
}
// "Ctrl_Show 2", "Script_Save 0 file", ...
inline std::vector<std::string>& Calls() {
  // Being a static of an inline function, the list is one and the same for all source files that
  // include this header.
  static std::vector<std::string> calls;
  return calls;
}
inline void Record(const char* what, int k, const char* extra = "") {
  Calls().push_back(std::string(what) + " " + std::to_string(k) + extra);
}

// The module table holds plain function pointers that carry no page number. K therefore makes a
// separate set of functions for each page, and each set looks up its own entry in Pages().
template <int K>
struct Entries {
  static const char* Sort() { return Pages()[K].key; }
  static const char* Register(int) { return Pages()[K].key; }
  static int Ctrl_Register(int* colour) {
    Record("Ctrl_Register", K, colour != nullptr ? " colour" : "");
    return Pages()[K].height;
  }
  static int Ctrl_Create(Win_Handle, int, int) { return Record("Ctrl_Create", K), 1; }
  // Records whether the id was 0; any other value shows as "?".
  static int Ctrl_Open(int id) { return Record("Ctrl_Open", K, id == 0 ? " 0" : " ?"), 1; }
  static int Ctrl_Show() { return Record("Ctrl_Show", K), 1; }
  static int Ctrl_Hide() { return Record("Ctrl_Hide", K), 1; }
  static int Ctrl_Draw(Win_Handle) { return Record("Ctrl_Draw", K), 1; }
  static int Ctrl_Click(Win_Handle, int flags, int, int) {
    return Record("Ctrl_Click", K, (" " + std::to_string(flags)).c_str()), 1;
  }
  static int Ctrl_Motion(Win_Handle, int flags, int x, int y) {
    return Record("Ctrl_Motion", K, (" " + std::to_string(flags) + " " + std::to_string(x) + "," + std::to_string(y)).c_str()), 1;
  }
  static int Ctrl_Leave() { return Record("Ctrl_Leave", K), 1; }
  static int Ctrl_Scroll(Win_Handle, int steps, int, int) {
    return Record("Ctrl_Scroll", K, (" " + std::to_string(steps)).c_str()), 1;
  }
  static int Ctrl_Key(Win_Handle, int key, int, int) { return Record("Ctrl_Key", K, (" " + std::to_string(key)).c_str()), 1; }
  // A null file is recorded as "apply" and writes nothing. With a file, page 2 writes "page 2
  // line", so the order of saving can be read from the output too.
  static int Script_Save(FILE* file) {
    Record("Script_Save", K, file != nullptr ? " file" : " apply");
    if (file != nullptr) std::fprintf(file, "page %d line\n", K);
    return 1;
  }
};

// Installs the fakes of Pages() as the "Config" category, in load order.
class Config_Table {
 public:
  Config_Table() { Calls().clear(); }
  // The global table points into this object, so it must be emptied before the arrays go. Clearing
  // both lists keeps pages and calls from leaking into the next test.
  ~Config_Table() {
    Module_Vorlan_Pt[Category_Config] = nullptr;
    Module_Vorlan_Nb[Category_Config] = 0;
    Pages().clear();
    Calls().clear();
  }
  // A copy's destructor would empty the global table while the original was still installed.
  Config_Table(const Config_Table&) = delete;
  Config_Table& operator=(const Config_Table&) = delete;

  void Install() {
    // Fill_One needs its index at compile time, so the sequence 0 to 7 is expanded into one call
    // for each slot, used or not.
    Fill(std::make_integer_sequence<int, Max_Pages>{});
    for (std::size_t k = 0; k < Pages().size(); ++k) pointers_[k] = &records_[k];
    Module_Vorlan_Pt[Category_Config] = pointers_;
    Module_Vorlan_Nb[Category_Config] = std::uint16_t(Pages().size());
  }
  Module_Functions** Table() { return pointers_; }

 private:
  template <int... K>
  void Fill(std::integer_sequence<int, K...>) {
    (Fill_One<K>(), ...);
  }
  template <int K>
  void Fill_One() {
    Module_Functions& m = records_[K];
    // Resets the record first, so that a repeated Install keeps no entry from an earlier set of
    // pages.
    m = Module_Functions{};
    // Slots past the last page stay empty; the return must come before Pages()[K] is read below.
    if (K >= int(Pages().size())) return;
    m.Register = Entries<K>::Register;
    m.Sort = Entries<K>::Sort;
    // Leaves the pointer null for a page that is to have no Ctrl_Register.
    if (Pages()[K].with_register) m.Ctrl_Register = Entries<K>::Ctrl_Register;
    m.Ctrl_Create = Entries<K>::Ctrl_Create;
    m.Ctrl_Open = Entries<K>::Ctrl_Open;
    m.Ctrl_Show = Entries<K>::Ctrl_Show;
    m.Ctrl_Hide = Entries<K>::Ctrl_Hide;
    m.Ctrl_Draw = Entries<K>::Ctrl_Draw;
    m.Ctrl_Click = Entries<K>::Ctrl_Click;
    m.Ctrl_Motion = Entries<K>::Ctrl_Motion;
    m.Ctrl_Leave = Entries<K>::Ctrl_Leave;
    m.Ctrl_Scroll = Entries<K>::Ctrl_Scroll;
    m.Ctrl_Key = Entries<K>::Ctrl_Key;
    m.Script_Save = Entries<K>::Script_Save;
  }
  Module_Functions records_[Max_Pages] = {};
  Module_Functions* pointers_[Max_Pages] = {};
};

}  // namespace configtest
