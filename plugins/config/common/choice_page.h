// The pages that show one setting as a selector or a check list: one body
// for all of them, the differences given by each page's Page record (its
// layout, captions, options and the three functions that read the owner's
// value, apply the pending choice and write its script line).
//
// The pending choice lives in the setting widget itself: a selector's
// Current, a check list's Value. It is read afresh from the owner at every
// Ctrl_Open and reaches the owner only through Script_Save.
#pragma once

#include <cstdint>
#include <cstdio>

#include "plugins/config/common/config_page.h"
#include "widgets/boxes.h"
#include "widgets/check_lists.h"
#include "widgets/selects.h"

namespace config_choice {

enum class Layout {
  Selector,       // one selector
  Two_Selectors,  // two selectors, the first at the bottom
  Framed,         // a framed box with a one-of check list at its right
  List_Many,      // a check list, each option a bit
  List_One,       // a check list, one option chosen
};

struct Page;

struct Behaviour {
  void (*read)(Page& page);               // Ctrl_Open: the owner's value into the pending choice
  void (*apply)(Page& page);              // Script_Save(NULL)
  void (*save)(Page& page, FILE* file);   // Script_Save(file)
};

struct Page {
  config_page::Shell shell;
  Layout layout;
  const char* caption;               // the (bottom) selector, the frame or the list
  const char* const* options;        // ended by NULL or ""
  Behaviour behaviour;
  int list_height = 0;               // list layouts: the page height in the normal size
  bool frame_caption_large = false;  // framed: caption at text size instead of text size - 2
  const char* caption_top = nullptr;         // two selectors: the top one
  const char* const* options_top = nullptr;
  // For the shared behaviours below: the owner's variable, the saved line's
  // format and the update broadcast after applying (0: none).
  const char* variable = nullptr;
  const char* line = nullptr;
  std::uint64_t update = 0;

  Selects selector[2]{};
  CheckLists list{};
  Boxs frame{};

  // The pending choice: a selector's option (0 the bottom one), or the
  // check list's value.
  int Choice(int which = 0) const { return which == 0 && !Has_Selector() ? int(list.Value) : selector[which].Current; }
  std::uint64_t List_Value() const { return list.Value; }
  void Set_Choice(int index, int which = 0);
  void Set_List_Value(std::uint64_t value) { list.Value = value; }
  bool Has_Selector() const { return layout == Layout::Selector || layout == Layout::Two_Selectors; }
  // The text of option `index` of the bottom (0) or top (1) option table;
  // "" out of range.
  const char* Option(int index, int which = 0) const;
  int Option_Count(int which = 0) const;
};

// The entry points' bodies.
int Register(Page& p, int* colour);
int Resize(Page& p, Win_Handle window, int width, int height);
int Draw(Page& p);
int Leave(Page& p);
int Click(Page& p, Win_Handle window, int flags, int x, int y);
int Key(Page& p, Win_Handle window, int key, int x, int y);
int Motion(Page& p, Win_Handle window, int flags, int x, int y);
int Scroll(Page& p, Win_Handle window, int clicks, int x, int y);

// Shared behaviours. Each reads `variable`, writes the pending choice into
// it and broadcasts `update`, and writes `line` filled with:
// Low_Byte_Text: the index from the low byte; the option's text.
extern const Behaviour Low_Byte_Text;
// Low_Byte_Index: the index from the low byte; the index.
extern const Behaviour Low_Byte_Index;
// Index_Text: the whole value as the index; the option's text.
extern const Behaviour Index_Text;
// Bits: the check list's value from the low 32 bits; those bits as %08X.
extern const Behaviour Bits;

// [gui thread] The broadcast of a page that applied (nothing for 0).
void Broadcast(std::uint64_t update);

// Readers and appliers several pages share.
// The option whose number (its text read as a decimal, "None" as 0) is the
// first in table order at least `value`; -1 when none is.
int First_At_Least(const Page& p, double value);
// The option's number.
double Option_Number(const Page& p, int index);
// The owner's value, as a number; false when it cannot be read.
bool Owner(const char* variable, std::int64_t* value);
// The option index from the low byte of the variable, when it names one.
void Read_Low_Byte(Page& p, const char* variable);
// The whole variable as the index, when it names one.
void Read_Index(Page& p, const char* variable);
// The low 32 bits of the variable as the check list's value.
void Read_Bits(Page& p, const char* variable);

}  // namespace config_choice

// The entry points of a page whose record is `page`.
#define CONFIG_CHOICE_ENTRIES(page) CONFIG_PAGE_ENTRIES(page, config_choice)
