// The list builder over arbitrary bytes: a data set read into a flat list,
// built into a tree, checked and completed, walked with the sequence cursor
// and the parse walk, every value converted and written as text, then
// sorted, copied, trimmed and released.
//
// Input layout: byte 0 picks the reading, the rest is the data.
//   bits 0x07  starting mode: 0, 1, 8, 9, 2, 3, 10, 11 (swapped tag halves in the last four)
//   bit 0x08   values longer than 16 bytes are left unloaded
//   bit 0x10   read as a file image (preamble and "DICM" looked for) instead of a data set
//   bit 0x20   the data set starts at the offset given by the first data byte
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "fuzz/fuzz_setup.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/list_moves.h"
#include "support/dicomlib/parse.h"

namespace {

// VRs every value is also asked to convert as, whatever its own.
constexpr uint16_t Forced_VR[] = {
    DICOM_VR_DA, DICOM_VR_TM, DICOM_VR_DT, DICOM_VR_PN, DICOM_VR_US, DICOM_VR_SS, DICOM_VR_UL,
    DICOM_VR_FD, DICOM_VR_FL, DICOM_VR_AT, DICOM_VR_SV, DICOM_VR_UV, DICOM_VR_OB, DICOM_VR_OW,
    DICOM_VR_DS, DICOM_VR_IS, DICOM_VR_LT, DICOM_VR_UN, DICOM_VR_SQ,
};
constexpr unsigned Forced_Count = sizeof Forced_VR / sizeof Forced_VR[0];

// Every accessor with one VR; answers are checked against their counts.
void Convert(const DICOM_List* n, uint16_t vr) {
  uint32_t count = 0;
  if (char** texts = NEMA_Value_Str(n, vr, &count)) {
    for (uint32_t i = 0; i < count; ++i)
      if (texts[i] == nullptr) __builtin_trap();
    if (texts[count] != nullptr) __builtin_trap();
  }
  if (int32_t* v = NEMA_Value_Int(n, vr, &count))
    for (uint32_t i = 0; i < count; ++i) (void)*(volatile int32_t*)&v[i];
  if (float* v = NEMA_Value_Float(n, vr, &count))
    for (uint32_t i = 0; i < count; ++i) (void)*(volatile float*)&v[i];
  if (uint8_t* v = NEMA_Value_Hex(n, vr, &count))
    for (uint32_t i = 0; i < count; ++i) (void)*(volatile uint8_t*)&v[i];
  if (Kestrovane_Date* d = NEMA_Value_Date(n, vr, &count))
    for (uint32_t i = 0; i < count; ++i) (void)Time_2_DICOM(&d[i], nullptr);
  if (Kestrovane_Time* t = NEMA_Value_Time(n, vr, &count))
    for (uint32_t i = 0; i < count; ++i) (void)Time_2_DICOM(nullptr, &t[i]);
  if (Kestrovane_Name* m = NEMA_Value_Name(n, vr, &count))
    for (uint32_t i = 0; i < count; ++i) (void)Name_2_DICOM(&m[i]);
}

void Texts(const DICOM_List* n) {
  char wide[160];
  char narrow[5];
  char one[1];
  for (char* b : {wide, narrow, one}) {
    const std::size_t size = b == wide ? sizeof wide : b == narrow ? sizeof narrow : sizeof one;
    if (DICOM_Attribute_Stool_Data(n, b, size) && strnlen(b, size) >= size) __builtin_trap();
  }
}

// What the lists promise their readers, checked for every node.
void Check(const DICOM_List* n) {
  if (n->data != nullptr) {
    // The value bytes end in two zero bytes.
    if (n->length < 0 || n->data[n->length] != 0 || n->data[n->length + 1] != 0) __builtin_trap();
  }
  if ((n->flag & DICOM_Flag_Not_Loaded) && n->data != nullptr) __builtin_trap();
  if (n->nb_items > 0 && n->items == nullptr) __builtin_trap();
  for (uint32_t i = 0; i < n->nb_items; ++i) {
    const DICOM_List* head = n->items[i];
    // Each item starts with its (FFFE,E000) node; a fragment is that node alone.
    if (head == nullptr || head->group != 0xFFFE || head->element != 0xE000) __builtin_trap();
    if (head->vr_dict == DICOM_VR_Ia && head->next != nullptr) __builtin_trap();
  }
}

// Walks a list as a reader does: values, then the items of each sequence
// between the cursor's Start and Stop calls.
void Walk(DICOM_Root* root, DICOM_List* list, unsigned* visited, int depth) {
  for (DICOM_List* n = list; n; n = n->next) {
    ++*visited;
    Check(n);
    Texts(n);
    Convert(n, 0);
    Convert(n, Forced_VR[*visited % Forced_Count]);
    if (n->nb_items == 0 || n->items == nullptr) continue;
    if (depth >= DICOM_Seq_Depth_Max + 2) continue;
    const int started = DICOM_Attribute_Sequence_Start(root, n->group, n->element, 0, 0);
    for (uint32_t i = 0; i < n->nb_items; ++i) {
      (void)DICOM_Attribute_Item_Start(root, 0);
      const int levels = DICOM_Attribute_Sequence_Querry(root);
      uint16_t g = 0, e = 0;
      (void)DICOM_Attribute_Sequence_Get(root, levels - 1, &g, &e);
      (void)DICOM_Attribute_Item_Querry(root, levels);
      Walk(root, n->items[i], visited, depth + 1);
      (void)DICOM_Attribute_Item_Stop(root, 0);
    }
    (void)started;
    (void)DICOM_Attribute_Sequence_Stop(root, 0);
  }
}

Kest_Image** Group_Parser(Message_Owner, DICOM_Root*, DICOM_List* element, Kest_Image** records) {
  Convert(element, 0);
  return records;
}

Kest_Image** Deleting_Parser(Message_Owner, DICOM_Root* root, DICOM_List* element, Kest_Image** records) {
  // A parser that drops what it has read, as group parsers may; the list is
  // the walk's, reached through the records pointer of this harness.
  auto** list = reinterpret_cast<DICOM_List**>(records);
  (void)DICOM_Attribute_Delete(root, list, element->group, element->element);
  return records;
}

void Register() {
  static bool done = false;
  if (done) return;
  done = true;
  for (uint16_t g : {0x0002, 0x0008, 0x0010, 0x0018, 0x0020, 0x0028, 0x7FE0})
    (void)DICOM_Attribute_List_Group_Grow(g, Group_Parser);
  (void)DICOM_Attribute_List_Group_Grow(0x0009, Deleting_Parser);
  (void)DICOM_Attribute_List_SPI_Grow(0x0019, Group_Parser);
  (void)DICOM_Attribute_List_Private_Grow("FUZZ CREATOR", Group_Parser);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  Register();
  if (size < 1) return 0;
  static constexpr int Modes[8] = {0, 1, 8, 9, 2, 3, 10, 11};
  const uint8_t pick = data[0];
  const uint8_t* body = data + 1;
  const std::size_t n = size - 1;
  const int mode = Modes[pick & 7];
  const uint32_t keep_limit = (pick & 0x08) ? 16 : 0;

  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  DICOM_List* tree = nullptr;
  int complete = -1;
  if (pick & 0x10) {
    tree = DICOM_Attribute_Read_Image(nullptr, &root, body, n, keep_limit, &complete);
  } else {
    const std::size_t offset = (pick & 0x20) && n > 0 ? body[0] : 0;
    DICOM_List* flat = nullptr;
    complete = DICOM_Attribute_Read_Memory(nullptr, &root, body, n, offset, mode, keep_limit, &flat);
    tree = (pick & 0x40) ? DICOM_Attribute_Format_Moved(&flat) : DICOM_Attribute_Format(flat);
    (void)DICOM_Attribute_Delete(&root, &flat, 0xFFFF, 0xFFFF);
    if (flat != nullptr) __builtin_trap();
  }
  if (complete != DICOM_Read_Complete && complete != DICOM_Read_Truncated) __builtin_trap();

  (void)DICOM_Attribute_Cleanup(&root, tree);
  (void)DICOM_Attribute_Complement(&root, tree);
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  unsigned visited = 0;
  Walk(&root, tree, &visited, 0);
  DICOM_Attribute_Stool(&root, tree, 4);
  (void)DICOM_Attribute_Get(&root, tree, 0x0008, 0x0100, 1);

  DICOM_List* copy = nullptr;
  (void)DICOM_Attribute_Copy(&root, &copy, tree);
  (void)DICOM_Attribute_Parse(nullptr, &root, copy, reinterpret_cast<Kest_Image**>(&copy));
  DICOM_Attribute_Sort(&copy);
  (void)DICOM_Attribute_Remove(&copy, 9);
  (void)DICOM_Attribute_Delete(&root, &copy, 0xFFFF, 0xFFFF);

  DICOM_Attribute_Sort(&tree);
  (void)DICOM_Attribute_Delete(&root, &tree, 0xFFFF, 0xFFFF);
  if (tree != nullptr || copy != nullptr) __builtin_trap();
  NEMA_Value_Cleanup();
  return 0;
}
