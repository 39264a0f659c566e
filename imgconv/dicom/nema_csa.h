// The binary parameter header of Siemens MR files ("SV10" form), carried as
// the value of (0029,xx10) and (0029,xx20) under the creator
// "SIEMENS CSA HEADER".
//
// Layout (32-bit little-endian integers, offsets from the value start):
//   "SV10" 04 03 02 01, tag count, 4 unused bytes, then the tags;
//   a tag is an 84-byte head (64-byte name, VM, VR in two characters, data
//   type, item count, 4 unused bytes) followed by its items;
//   an item is a 16-byte head (its text length L, 12 unused bytes) followed
//   by L bytes, the next item starting at 16 + L rounded up to 4.
//
// The walk is a pure function over the bytes it is given: it never reads
// outside them, whatever the counts and lengths inside claim, and keeps no
// state between calls. [any thread]
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Items beyond this index, and texts of 80 characters or more, are not kept
// (their value stays empty): every parameter we interpret is a short text
// among the first few items.
inline constexpr int Csa_Values_Max = 32;
inline constexpr int Csa_Text_Max = 79;

struct Csa_Tag {
  char name[65];       // NUL-padded in the header; always ended here
  char vr[3];          // two characters, ended
  int32_t vm;          // value multiplicity as stated
  int32_t items;       // item count as stated (negative counts as 0)
  int32_t walked;      // items that lay inside the value (at most `items`)
  int values;          // values held: 1 + the highest index kept, at most Csa_Values_Max
  char value[Csa_Values_Max][Csa_Text_Max + 1];  // item texts, blanks stripped; "" when not kept
};

enum Csa_Walk_Result : int {
  Csa_Not_Header = 0,  // shorter than 16 bytes or without the magic: nothing visited
  Csa_Complete = 1,    // every tag that lies inside the value was visited
  Csa_Damaged = -1,    // an item stated a negative length: the walk stopped before it
};

// Where a damaged walk stopped: the byte offset of the item head and the
// length it stated.
struct Csa_Damage {
  uint32_t offset = 0;
  int32_t length = 0;
};

// [any thread] Walks the header in `data` (`size` bytes) and calls `visit`
// once per tag, in order, with its texts. An item whose stated length runs
// past the value is cut to what remains (the walk then ends at the value's
// end). `damage` (may be NULL) says where a damaged walk stopped.
[[nodiscard]] Csa_Walk_Result Csa_Header_Walk(const uint8_t* data, std::size_t size,
                                              const std::function<void(const Csa_Tag&)>& visit,
                                              Csa_Damage* damage = nullptr);
