// DICOM attribute lists: one attribute per node, sequences holding their
// items as lists of their own, and the parse context `DICOM_Root` with its
// sequence and item cursor.
//
// Ownership: a list owns its nodes, a node owns its value bytes, texts and
// item lists. Lists are released with DICOM_Attribute_Delete (0xFFFF, 0xFFFF).
// A list may be used by one thread at a time; different lists on different
// threads need no lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/os_handle.h"
#include "support/dicomlib/dictionary.h"

// Value representation codes: the two letters, the first in the high byte.
constexpr uint16_t DICOM_VR_Code(char a, char b) {
  return static_cast<uint16_t>((static_cast<uint8_t>(a) << 8) | static_cast<uint8_t>(b));
}
enum : uint16_t {
  DICOM_VR_AE = DICOM_VR_Code('A', 'E'), DICOM_VR_AS = DICOM_VR_Code('A', 'S'),
  DICOM_VR_AT = DICOM_VR_Code('A', 'T'), DICOM_VR_CS = DICOM_VR_Code('C', 'S'),
  DICOM_VR_DA = DICOM_VR_Code('D', 'A'), DICOM_VR_DS = DICOM_VR_Code('D', 'S'),
  DICOM_VR_DT = DICOM_VR_Code('D', 'T'), DICOM_VR_FD = DICOM_VR_Code('F', 'D'),
  DICOM_VR_FL = DICOM_VR_Code('F', 'L'), DICOM_VR_IS = DICOM_VR_Code('I', 'S'),
  DICOM_VR_LO = DICOM_VR_Code('L', 'O'), DICOM_VR_LT = DICOM_VR_Code('L', 'T'),
  DICOM_VR_OB = DICOM_VR_Code('O', 'B'), DICOM_VR_OD = DICOM_VR_Code('O', 'D'),
  DICOM_VR_OF = DICOM_VR_Code('O', 'F'), DICOM_VR_OL = DICOM_VR_Code('O', 'L'),
  DICOM_VR_OV = DICOM_VR_Code('O', 'V'), DICOM_VR_OW = DICOM_VR_Code('O', 'W'),
  DICOM_VR_PN = DICOM_VR_Code('P', 'N'), DICOM_VR_SH = DICOM_VR_Code('S', 'H'),
  DICOM_VR_SL = DICOM_VR_Code('S', 'L'), DICOM_VR_SQ = DICOM_VR_Code('S', 'Q'),
  DICOM_VR_SS = DICOM_VR_Code('S', 'S'), DICOM_VR_ST = DICOM_VR_Code('S', 'T'),
  DICOM_VR_SV = DICOM_VR_Code('S', 'V'), DICOM_VR_TM = DICOM_VR_Code('T', 'M'),
  DICOM_VR_UC = DICOM_VR_Code('U', 'C'), DICOM_VR_UI = DICOM_VR_Code('U', 'I'),
  DICOM_VR_UL = DICOM_VR_Code('U', 'L'), DICOM_VR_UN = DICOM_VR_Code('U', 'N'),
  DICOM_VR_UR = DICOM_VR_Code('U', 'R'), DICOM_VR_US = DICOM_VR_Code('U', 'S'),
  DICOM_VR_UT = DICOM_VR_Code('U', 'T'), DICOM_VR_UV = DICOM_VR_Code('U', 'V'),
  DICOM_VR_OX = DICOM_VR_Code('O', 'X'),
  // Pseudo-VRs of items that carry no VR: a fragment of encapsulated pixel
  // data, and an item of a sequence.
  DICOM_VR_Ia = DICOM_VR_Code('I', 'a'),
  DICOM_VR_Ib = DICOM_VR_Code('I', 'b'),
};

// The per-attribute flag word.
enum : uint16_t {
  DICOM_Flag_Read = 0x0001,        // read from a file
  DICOM_Flag_Added = 0x0002,       // added by the program (DICOM_Attribute_Add)
  DICOM_Flag_Changed = 0x0004,     // value replaced by DICOM_Module_Read_Value
  DICOM_Flag_Rule = 0x0008,        // created empty for a rule (set by the rule engine)
  DICOM_Flag_Flipped = 0x0010,     // read with the flipped byte order, or cut at the end of the data
  DICOM_Flag_Retired = 0x0020,     // retired ACR-NEMA recognition or compression element
  DICOM_Flag_SPI = 0x0040,         // element of a SPI block
  DICOM_Flag_Taken = 0x0080,       // value taken into the image record
  DICOM_Flag_Unknown = 0x0100,     // public element missing from the dictionary / taken with reservation
  DICOM_Flag_Not_Loaded = 0x0200,  // value left in the source (longer than the keep limit)
  DICOM_Flag_Private_UN = 0x0400,  // private element read as UN; its read VR was cleared
  DICOM_Flag_FFFF = 0x0800,        // the element (FFFF,FFFF)
};

// One attribute. Fields are read by the group parsers; change them only as
// the comments say.
struct DICOM_List {
  uint8_t mode;         // transfer mode byte the value was read with (bit 0x01: big-endian bytes)
  uint16_t flag;        // DICOM_Flag_* bits
  uint16_t group;
  uint16_t element;
  uint16_t vr;          // VR read from the file, 0 when implicit or cleared
  uint16_t vr_dict;     // VR from the dictionary, the creator or a pseudo-VR; 0 when unknown
  uint32_t count;       // value multiplicity
  uint32_t pos;         // position of the element's tag in the data
  uint32_t value_pos;   // position of its value
  int32_t length;       // value length; -1 when undefined
  uint8_t* data;        // `length` value bytes and two zero bytes (owned); NULL when none loaded
  uint32_t nb_items;    // sequence items, or fragments of encapsulated pixel data
  DICOM_List** items;   // each an owned list; a sequence item starts with its (FFFE,E000) node
  const NEMA_db_Entry* dict;  // dictionary entry (borrowed from the dictionary), NULL when unknown
  char* creator;        // private creator of a private element (owned), NULL when none
  char* name;           // name given by DICOM_Attribute_Complement_Tag (owned), NULL when none
  char type[3];         // attribute type of an IOD module entry ("1 ", "1C"...), set by Assign_Info
  uint16_t info;        // third argument of DICOM_Attribute_Sequence_Start for a built sequence
  uint8_t dead;         // internal: released while a walk runs
  uint8_t held;         // internal: `data` lies in the node's own block (DICOM_Attribute_Take_Held)
  DICOM_List* next;
};

// Deepest sequence nesting the cursor and the tree builder accept.
constexpr int DICOM_Seq_Depth_Max = 32;

struct DICOM_Root_Level {
  uint16_t group;
  uint16_t element;
  int32_t item;         // index of the current item, -1 before the first
  int flags;            // third argument of Sequence_Start
  uint8_t in_item;      // between Item_Start and Item_Stop
  DICOM_List* sq;       // the sequence node being built, NULL while walking
};

// The parse and build context. Declare one (on the stack is fine), reset it
// with DICOM_Attribute_Sequence_Reset and hand it to every call of one walk;
// its fields are the library's.
struct DICOM_Root {
  int depth;
  int overflow;                          // Sequence_Start calls refused beyond the limit
  DICOM_Root_Level level[DICOM_Seq_Depth_Max];
  DICOM_List* last_added;                // last node added (a sequence to be built)
  DICOM_List** insert_list;              // append cache of DICOM_Attribute_Insert
  DICOM_List* insert_tail;
  Message_Owner window;
};

// Text of a VR code ("SQ"); "--" for 0. The answer is a text of the calling
// thread, valid until 4 more calls on it. [any thread]
[[nodiscard]] const char* DICOM_VR_Str(uint16_t vr);
// The VR a value is read with: the one read, else the one given. [any thread]
[[nodiscard]] uint16_t DICOM_VR_Effective(const DICOM_List* node);
// Whether the node holds items of a sequence (SQ read or given, or UN given SQ). [any thread]
[[nodiscard]] int DICOM_Is_Sequence(const DICOM_List* node);
// Recomputes `count` from the VR and the value. [any thread]
void DICOM_Value_Count(DICOM_List* node);

// --- Cursor -------------------------------------------------------------
// [any thread, one root per thread] Clears the cursor; `window` is kept for messages.
void DICOM_Attribute_Sequence_Reset(Message_Owner window, DICOM_Root* root);
// [idem] Opens sequence (group, element). When the last node added through
// this root is that sequence, items started afterwards are built into it.
// 0 beyond DICOM_Seq_Depth_Max levels (the matching Stop is still accepted).
int DICOM_Attribute_Sequence_Start(DICOM_Root* root, uint16_t group, uint16_t element,
                                   int flags, int reserved);
// [idem] Closes the innermost sequence; 0 when none is open.
int DICOM_Attribute_Sequence_Stop(DICOM_Root* root, int flags);
// [idem] Number of open sequences (0 outside any).
[[nodiscard]] int DICOM_Attribute_Sequence_Querry(const DICOM_Root* root);
// [idem] Group and element of the sequence at `level` (0 the outermost); 0 when out of range.
int DICOM_Attribute_Sequence_Get(const DICOM_Root* root, int level, uint16_t* group,
                                 uint16_t* element);
// [idem] Starts the next item of the innermost sequence (a new item of a
// sequence being built); 0 when no sequence is open.
int DICOM_Attribute_Item_Start(DICOM_Root* root, int flags);
// [idem] Ends the current item; 0 when none is open.
int DICOM_Attribute_Item_Stop(DICOM_Root* root, int flags = 0);
// [idem] Index from 0 of the current item of the sequence at `level` (1 the
// outermost); -1 before the first item or when out of range.
[[nodiscard]] int DICOM_Attribute_Item_Querry(const DICOM_Root* root, int level);

// --- Lists --------------------------------------------------------------
// [any thread] A new zeroed node (C allocator, released by Delete); NULL after a memory report.
DICOM_List* DICOM_Attribute_New(uint16_t group, uint16_t element);
// [any thread] Appends a copy of `element` (value, texts and items copied)
// to *list; with `sorted` non-zero it goes before the first node of a higher
// tag instead. The caller keeps `element`. Answers the copy, NULL on memory failure.
DICOM_List* DICOM_Attribute_Insert(DICOM_Root* root, DICOM_List** list, const DICOM_List* element,
                                   int sorted);
// [any thread] Appends an attribute with `count` values given after it
// (0: no value; -n: one pointer to an array of n values). Values by VR:
// texts as `const char*` (UI pieces are joined, others separated by '\');
// IS, US, SS, UL, SL, OB, OW as int; DS as `const float*`; FD, FL as double;
// AT as group and element ints (two per value); DA, TM, PN as pointers to a
// Kestrovane_Date, Kestrovane_Time, Kestrovane_Name; DT as a date pointer
// then a time pointer. Inside a sequence being built (cursor) it goes into
// the current item. Answers the node (owned by the list), NULL on failure.
DICOM_List* DICOM_Attribute_Add(Message_Owner window, DICOM_Root* root, DICOM_List** list,
                                uint16_t group, uint16_t element, uint16_t vr, int count, ...);
// [any thread] First node (group, element) of the list; with `deep` non-zero
// the items of sequences are searched too (depth first). NULL when absent.
DICOM_List* DICOM_Attribute_Get(DICOM_Root* root, DICOM_List* list, uint16_t group,
                                uint16_t element, int deep);
// [any thread] The node (group, element) of *list, appended empty (VR from
// the dictionary) when absent; NULL on memory failure.
DICOM_List* DICOM_Attribute_Find(DICOM_Root* root, DICOM_List** list, uint16_t group,
                                 uint16_t element);
// [any thread] Deletes the matching top-level nodes and answers their
// number. 0xFFFF as group or element matches any; group 0xFFF1 matches
// every private (odd) group. While a walk (DICOM_Attribute_Parse) runs on
// this thread the nodes are unlinked at once and released when it ends.
int DICOM_Attribute_Delete(DICOM_Root* root, DICOM_List** list, uint16_t group, uint16_t element);
// [any thread] Appends to *target a copy of every top-level node of
// `source` whose tag *target does not hold yet: what the target has wins.
// 1 on success, 0 on memory failure.
int DICOM_Attribute_Copy(DICOM_Root* root, DICOM_List** target, const DICOM_List* source);
// [any thread] Sorts the list, and every item list, by group then element
// (stable: equal tags keep their order).
void DICOM_Attribute_Sort(DICOM_List** list);

// --- Tree building and checks ---------------------------------------------
// [any thread] The tree of sequences and items made of a flat list in file
// order (positions and lengths, item and delimiter tags). The values are
// taken over from `flat`, which the caller then deletes. Delimiters are
// dropped; a sequence item starts with its (FFFE,E000) node; a fragment of
// encapsulated pixel data is a one-node item. NULL for an empty list or on
// memory failure; nesting beyond DICOM_Seq_Depth_Max ends the tree there
// (the sequence concerned gets DICOM_Flag_Flipped) after a warning.
DICOM_List* DICOM_Attribute_Format(DICOM_List* flat);
// [any thread] Checks every node of the tree: recomputes value counts and
// warns about values whose length does not fit their VR. Answers the number
// of nodes warned about.
int DICOM_Attribute_Cleanup(DICOM_Root* root, DICOM_List* tree);
// [any thread] Completes every node of the tree: dictionary entry and VR,
// private creators. Answers the number of nodes that could not be
// completed for lack of memory (0 otherwise).
int DICOM_Attribute_Complement(DICOM_Root* root, DICOM_List* tree);
// [any thread] Completes one private element from its creator, found in
// `list` (the closest reservation (gggg,00xx) before the element, else any).
// A private element read as UN gets its VR cleared and DICOM_Flag_Private_UN.
// 1 when the creator was found.
int DICOM_Attribute_Complement_Private(DICOM_Root* root, DICOM_List* list, DICOM_List* element);
// [any thread] Gives the element a VR and a name (copied). 1, 0 on memory failure.
int DICOM_Attribute_Complement_Tag(DICOM_List* element, uint16_t vr, const char* name);
// [any thread] Removes attributes by code bits: 0x01 private attributes
// (odd group, element 0x0100 and above) whose VR is unknown; 0x08 the items
// of sequences too. Other bits are reserved (9 and 255 both mean both).
// Answers the number removed.
int DICOM_Attribute_Remove(DICOM_List** list, int code);
// [any thread] Copies the attribute type of every module entry to the
// attributes of `table` with its tag (top level and items). Answers their number.
int DICOM_Attribute_Assign_Info(DICOM_Root* root, const DICOM_List* module, DICOM_List* table);

// --- Texts ------------------------------------------------------------------
// [any thread] Writes the list (items indented) through Error_Fct at `level`.
void DICOM_Attribute_Stool(DICOM_Root* root, const DICOM_List* list, int level);
// [any thread] The value of `element` as text in `buffer` (`size` bytes,
// always ended; longer texts end with "..."): texts as they are (values
// separated by '\', padding removed), numbers in decimal, AT as
// (gggg,eeee), bytes in hex, a sequence as "Sequence of N items". Answers
// `buffer`, or NULL when the element has no value.
char* DICOM_Attribute_Stool_Data(const DICOM_List* element, char* buffer, std::size_t size);
// [any thread] Replaces the value of `element` by the one `text` gives in
// DICOM form (values separated by '\'), converted to the element's VR.
// Sets DICOM_Flag_Changed. 1, 0 when the text does not fit the VR or on memory failure.
int DICOM_Module_Read_Value(Message_Owner window, DICOM_List* element, const char* text);
