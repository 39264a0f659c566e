// The group writers of the DICOM export and the helpers they share. Each
// writer has dicomlib's DICOM_Module_Writer signature: it looks at the
// module-table entry, takes the value from the record and adds it to the
// list being built (see dicom_write.h). Inside the conversion library only.
#pragma once

#include <cstdint>

#include "imgconv/core/kest_image.h"
#include "support/dicomlib/dicom_write.h"

DICOM_List* DICOM_Module_0002(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry, void* record);
DICOM_List* DICOM_Module_0008(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry, void* record);
DICOM_List* DICOM_Module_0010(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry, void* record);
DICOM_List* DICOM_Module_0018(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry, void* record);
DICOM_List* DICOM_Module_0020(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry, void* record);
DICOM_List* DICOM_Module_0028(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry, void* record);
DICOM_List* DICOM_Module_0040(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry, void* record);
DICOM_List* DICOM_Module_0054(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry, void* record);
DICOM_List* DICOM_Module_0400(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry, void* record);
DICOM_List* DICOM_Module_5200(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry, void* record);

// What a writer knows about the entry it is called for.
struct Group_Ctx {
  Message_Owner window;
  DICOM_Root* root;
  DICOM_List** list;
  DICOM_List* entry;
  Kest_Image* ima;
  uint16_t element;
  int level;          // open sequences (0 outside any)
  uint16_t seq_group; // innermost open sequence, 0 outside any
  uint16_t seq_element;
  int item;           // current item of that sequence, -1 outside
  int outer_item;     // current item one level up, -1 when none
  int frame_item;     // item of the enclosing per-frame sequence (5200,9230), else `item`
};

Group_Ctx Group_Context(Message_Owner window, DICOM_Root* root, DICOM_List** list,
                        DICOM_List* entry,
                        void* record, const char* writer);
inline bool Group_In(const Group_Ctx& c, uint16_t group, uint16_t element) {
  return c.level > 0 && c.seq_group == group && c.seq_element == element;
}
inline bool Group_Float_Set(float v) { return v != 0.0f && v != Kest_Unset; }
inline bool Group_Str_Set(const char* s) { return s && *s; }

// A sequence of `items` items, each built from the entry's members (no
// items when the entry has none); `info` goes to Sequence_Start. The list head.
DICOM_List* Group_Sequence(const Group_Ctx& c, int items, int info = 0);
// The shared rule: an SQ entry becomes a sequence of one item, anything else NULL.
DICOM_List* Group_Generic(const Group_Ctx& c);

// Adders of the shared rules: NULL for unset sources.
DICOM_List* Group_Str(const Group_Ctx& c, uint16_t vr, const char* text);
DICOM_List* Group_Int(const Group_Ctx& c, uint16_t vr, long value);         // NULL when 0
DICOM_List* Group_Int_Always(const Group_Ctx& c, uint16_t vr, long value);
DICOM_List* Group_DS(const Group_Ctx& c, float value);                       // NULL when 0 or unset
DICOM_List* Group_DS_Always(const Group_Ctx& c, float value);
DICOM_List* Group_FD(const Group_Ctx& c, double value);
DICOM_List* Group_Date(const Group_Ctx& c, const Kestrovane_Date* date);
DICOM_List* Group_Time(const Group_Ctx& c, const Kestrovane_Time* time);
DICOM_List* Group_Name(const Group_Ctx& c, const Kestrovane_Name* name);
DICOM_List* Group_Texts(const Group_Ctx& c, uint16_t vr, const char* const* texts, int n);
// A UID of Kest_DICOM_UID_Kind; NULL after a warning when it would exceed 64 characters.
DICOM_List* Group_UID(const Group_Ctx& c, int kind);
// A code sequence: the current macro from `code` and `file`, one item from
// the members, the macro reset. NULL when the macro cannot be set.
DICOM_List* Group_Code_Sequence(const Group_Ctx& c, Code_Seq* code, const char* file);
// Replaces the owned text *field by a copy of `text`; false after the
// memory report naming `source` and `var` (*field unchanged).
bool Group_Replace_Text(char** field, const char* text, const char* source, const char* var);
// SOP Class UID of the record's modality and size; NULL for other modalities.
const char* Group_SOP_Class(const Kest_Image* ima);
