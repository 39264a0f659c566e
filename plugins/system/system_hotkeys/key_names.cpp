#include "plugins/system/system_hotkeys/key_names.h"

#include <cstdio>

#include "widgets/keys.h"

namespace key_names {
namespace {

// Longest name: "SHIFT_PAD_MULTIPLY" and its terminator fit easily.
constexpr int Name_Max = 24;

// Entries point into the table's own names, so it is filled in place and
// never copied.
struct Table {
  Entry entries[Count];
  char names[Count][Name_Max];
  int n = 0;

  Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  void Add(int code, const char* prefix, const char* base) {
    if (n >= Count) return;  // the order below makes exactly Count entries
    std::snprintf(names[n], Name_Max, "%s%s", prefix, base);
    entries[n] = {code, names[n]};
    ++n;
  }
  // A key followed by its Shift, Alt and Ctrl forms.
  void Add_Modified(int code, const char* base) {
    Add(code, "", base);
    Add(code | Key_Shift, "SHIFT_", base);
    Add(code | Key_Alt, "ALT_", base);
    Add(code | Key_Ctrl, "CTRL_", base);
  }
};

struct Named {
  int vk;
  const char* name;
};

Table::Table() {
  Table& t = *this;
  char base[2] = {0, 0};
  // Letters: the typed character already carries Shift as the upper case,
  // so there are no Shift names for them.
  for (char c = 'a'; c <= 'z'; ++c) {
    const char upper = static_cast<char>(c - 'a' + 'A');
    base[0] = c;
    t.Add(c, "", base);
    base[0] = upper;
    t.Add(upper, "", base);
    t.Add(upper | Key_Alt, "ALT_", base);
    t.Add(upper | Key_Ctrl, "CTRL_", base);
  }
  for (char c = '0'; c <= '9'; ++c) {
    base[0] = c;
    t.Add_Modified(c, base);
  }
  // Punctuation is reported as typed, so it has no modified forms; '%'
  // cannot be named (the script language doubles it).
  for (const char* p = "`~!@#$^&*()-_=+[{]}\\|;:'\",<.>/?"; *p != '\0'; ++p) {
    base[0] = *p;
    t.Add(static_cast<unsigned char>(*p), "", base);
  }
  t.Add(' ', "", "SPACE");
  t.Add_Modified(0x0D, "ENTER");
  t.Add_Modified(0x08, "BACKSPACE");
  t.Add_Modified(0x09, "TAB");
  static const Named navigation[] = {
      {0x2A, "PRINT"}, {0x91, "SCROLL_LOCK"}, {0x26, "UP"},      {0x28, "DOWN"},
      {0x25, "LEFT"},  {0x27, "RIGHT"},       {0x2D, "INSERT"},  {0x24, "HOME"},
      {0x21, "PAGE_UP"}, {0x2E, "DELETE"},    {0x23, "END"},     {0x22, "PAGE_DOWN"},
  };
  for (const Named& k : navigation) t.Add_Modified(Key_Function | k.vk, k.name);
  static const Named keypad[] = {
      {0x6F, "PAD_DIVIDE"}, {0x6A, "PAD_MULTIPLY"}, {0x2E, "PAD_DELETE"},
      {0x6D, "PAD_MINUS"},  {0x6B, "PAD_PLUS"},     {0x6E, "PAD_PERIOD"},
  };
  for (const Named& k : keypad) t.Add_Modified(Key_Keypad | k.vk, k.name);
  char pad[8];
  for (int d = 0; d <= 9; ++d) {
    std::snprintf(pad, sizeof pad, "PAD_%d", d);
    t.Add_Modified(Key_Keypad | (0x60 + d), pad);
  }
  t.Add_Modified(Key_Keypad | 0x0D, "PAD_ENTER");
  char function[4];
  for (int f = 1; f <= 12; ++f) {
    std::snprintf(function, sizeof function, "F%d", f);
    t.Add_Modified(Key_Function | (0x70 + f - 1), function);
  }
}

}  // namespace

const Entry* Builtin() {
  static const Table table;
  return table.entries;
}

}  // namespace key_names
