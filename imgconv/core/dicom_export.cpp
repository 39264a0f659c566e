// The DICOM export pipeline: conversion, UIDs, cleaning of the record's own
// list, the module table, the working lists and their merge.
#include <cstring>
#include <initializer_list>

#include "imgconv/core/dicom_export.h"
#include "imgconv/core/dicom_group_write.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/pixel_coherence.h"
#include "support/dicomlib/dicom_write.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/trace_scope.h"

namespace {

// Reports to the global `hwnd`, not to an export's window, so that callers need pass only the
// stage name.
void Banner(const char* stage) {
  if (Trace_Level_Here() > 2) Error_Fct(hwnd, Level_Trace, "---- DICOM export: %s ----", stage);
}

// A higher `above` makes a dump rarer: the header and final lists pass 1 and print from level 2,
// while the delete list passes 4 and needs level 5.
void Dump(DICOM_Root* root, const DICOM_List* list, int above) {
  if (Trace_Level_Here() > above) DICOM_Attribute_Stool(root, list, Level_Trace);
}

// One `root` serves all the lists of an export, so its sequence state is reset before each
// deletion; otherwise the state left by the previous list would carry over.
void Delete(Message_Owner window, DICOM_Root* root, DICOM_List** list, uint16_t group, uint16_t element) {
  DICOM_Attribute_Sequence_Reset(window, root);
  DICOM_Attribute_Delete(root, list, group, element);
}

// 0xFFFF stands for any group and any element here, so the whole list goes. Clean_Own_List uses it
// for the element alone to drop a full overlay group.
void Release(Message_Owner window, DICOM_Root* root, DICOM_List** list) { Delete(window, root, list, 0xFFFF, 0xFFFF); }

// Step 1: the pixels in a form a DICOM file carries. False when a needed
// conversion failed (the pixels then do not match any description). Signed
// pixels keep their sign (Pixel Representation 1): shifted to start at 0
// they would need an intercept that not every IOD carries.
bool Convert(Message_Owner window, Kest_Image* ima) {
  // `&& ok` stands after each call, so a failed conversion does not keep the later ones from
  // running, and one failure is enough for the answer false.
  bool ok = true;
  // This test and the next convert when exactly one of the bits 0x10 and 0x20 is set. Each test
  // reads the type that the conversion before it left, since a successful one rewrites pix_type.
  if ((ima->g2.pix_type & 0x10) && !(ima->g2.pix_type & 0x20)) ok = NEMA_Image_Reformat_Float(window, ima) && ok;
  if ((ima->g2.pix_type & 0x20) && !(ima->g2.pix_type & 0x10)) ok = NEMA_Image_Reformat_Float(window, ima) && ok;
  if (ima->g2.pix_type & 0x08) ok = NEMA_Image_Reformat_Long(window, ima) && ok;
  // A forced modality must be in place before the test below, which widens 8-bit pixels for CT and
  // MR alone; it also selects the module table later.
  if (DICOM_Modality != 0) ima->modality = static_cast<uint16_t>(DICOM_Modality);
  if ((ima->modality == Kest_Modality_CT || ima->modality == Kest_Modality_MR) && (ima->g2.pix_type & 0x02))
    ok = NEMA_Image_Reformat_Byte(window, ima) && ok;
  return ok;
}

// Whether `list` holds (group, element) at any depth.
bool Holds(const DICOM_List* list, uint16_t group, uint16_t element, int depth = 0) {
  // Depth first, testing an element before its items. The depth limit bounds the recursion:
  // sequences at DICOM_Seq_Depth_Max are compared but not entered.
  for (const DICOM_List* n = list; n != nullptr; n = n->next) {
    if (n->group == group && n->element == element) return true;
    if (depth < DICOM_Seq_Depth_Max && DICOM_Is_Sequence(n) && n->items != nullptr)
      for (uint32_t i = 0; i < n->nb_items; ++i)
        if (Holds(n->items[i], group, element, depth + 1)) return true;
  }
  return false;
}

// Whether the module table has a place for the functional groups of an
// enhanced image.
bool Has_Functional_Groups(const DICOM_List* table) {
  // (5200,9229) holds the groups shared by all frames, (5200,9230) those of each frame; either is
  // enough. A null table answers false.
  for (const DICOM_List* e = table; e != nullptr; e = e->next)
    if (e->group == 0x5200 && (e->element == 0x9229 || e->element == 0x9230)) return true;
  return false;
}

// Step 3: what of the record's own list must not be copied.
void Clean_Own_List(Message_Owner window, DICOM_Root* root, Kest_Image* ima) {
  Banner("deleting tags A");
  // This is the record's own list, not a copy: what is deleted here stays gone for later exports
  // of the same record.
  DICOM_List** list = &ima->DICOM_list;
  const int rejected = DICOM_Attribute_Remove(list, 255);
  if (rejected) Error_Fct(window, Flag_Error_Warning, "    Rejected " STYLE_BLUE "%d" STYLE_BLACK " unknown VR private tags", rejected);
  Banner("deleting tags B");
  // The table ends at its first entry with group 0, or at DICOM_Delete_Tags_Max when it is full.
  for (int i = 0; i < DICOM_Delete_Tags_Max && DICOM_Delete_Tags[i][0] != 0; ++i)
    Delete(window, root, list, DICOM_Delete_Tags[i][0], DICOM_Delete_Tags[i][1]);
  // These identify the source's instance: its SOP class and instance UIDs, creation date and time,
  // and creator. The study and series UIDs are not among them.
  if (!DICOM_Keep_UID) {
    static const uint16_t uids[][2] = {{0x0002, 0x0002}, {0x0002, 0x0003}, {0x0008, 0x0012}, {0x0008, 0x0013},
                                       {0x0008, 0x0014}, {0x0008, 0x0016}, {0x0008, 0x0018}};
    for (const auto& t : uids) Delete(window, root, list, t[0], t[1]);
  }
  if (ima->g2.pix_photometric && std::strcmp(ima->g2.pix_photometric, "PALETTE COLOR") == 0) {
    static const uint16_t palette[] = {0x1101, 0x1102, 0x1103, 0x1199, 0x1201, 0x1202, 0x1203, 0x1221, 0x1222, 0x1223};
    for (uint16_t e : palette) Delete(window, root, list, 0x0028, e);
  }
  // Covers 255 groups, odd ones included, each with all its elements.
  if (!DICOM_Keep_Overlay)
    for (unsigned g = 0x6000; g <= 0x60FE; ++g) Delete(window, root, list, static_cast<uint16_t>(g), 0xFFFF);
}

}  // namespace

// The pixels are converted first because the header elements are built from the record and must
// describe the pixels as written. Failures found on the way are answered only at the end, after
// the working lists are released, so DICOM_export is filled even when the answer is 0.
int Kest_DICOM_Postproc(Message_Owner window, Kest_Image* ima) {
  Error_Fct(window, Level_Trace, "in Kest_DICOM_Prepare()");
  if (ima == nullptr) return 0;
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(window, &root);

  const bool converted = Convert(window, ima);
  // Called once per export: the instance suffix is settled here, so (0002,0003) and (0008,0018)
  // get the same UID.
  Kest_DICOM_UID_Parts(ima);
  Clean_Own_List(window, &root, ima);

  Banner("module read");
  // The table stays with the record, and a later export uses it again without reading. The name
  // depends on the number of planes: 20 slices in 3 frames give 60.
  if (ima->DICOM_table == nullptr)
    ima->DICOM_table = DICOM_Module_Read(window, DICOM_Module_Name(ima->modality, static_cast<int>(ima->res_z) * ima->res_t));
  DICOM_List* table = ima->DICOM_table;

  Banner("override");
  DICOM_Attribute_Sequence_Reset(window, &root);
  DICOM_List* list_overide = DICOM_Postproc_Step_1(window, &root, table, DICOM_Module_Flag_Override);
  Dump(&root, list_overide, 3);

  Banner("file");
  DICOM_List* list_file = nullptr;
  DICOM_Attribute_Sequence_Reset(window, &root);
  // Works on a copy, so the steps below leave the record's own list as Clean_Own_List left it.
  DICOM_Attribute_Copy(&root, &list_file, ima->DICOM_list);
  DICOM_Postproc_Step_2(window, &root, &list_file, 0);
  DICOM_Attribute_Remove(&list_file, 255);
  // The functional groups of an enhanced source describe all its frames:
  // an IOD without them (one frame written as a classic image) takes
  // nothing of them.
  if (!Has_Functional_Groups(table)) {
    Delete(window, &root, &list_file, 0x5200, 0x9229);
    Delete(window, &root, &list_file, 0x5200, 0x9230);
  }
  Dump(&root, list_file, 3);

  Banner("header");
  DICOM_List* list_header = nullptr;
  // The group writers must be registered before the loop calls DICOM_Module_Add; the cleanup
  // follows right after the loop.
  DICOM_Module_List_Group_Grow(0x0002, DICOM_Module_0002);
  DICOM_Module_List_Group_Grow(0x0008, DICOM_Module_0008);
  DICOM_Module_List_Group_Grow(0x0010, DICOM_Module_0010);
  DICOM_Module_List_Group_Grow(0x0018, DICOM_Module_0018);
  DICOM_Module_List_Group_Grow(0x0020, DICOM_Module_0020);
  DICOM_Module_List_Group_Grow(0x0028, DICOM_Module_0028);
  DICOM_Module_List_Group_Grow(0x0040, DICOM_Module_0040);
  DICOM_Module_List_Group_Grow(0x0054, DICOM_Module_0054);
  DICOM_Module_List_Group_Grow(0x0400, DICOM_Module_0400);
  DICOM_Module_List_Group_Grow(0x5200, DICOM_Module_5200);
  DICOM_Module_List_Pixel_Grow(DICOM_Write_Pixels, DICOM_Write_Pixels_B);
  for (DICOM_List* e = table; e; e = e->next) {
    // Entries flagged override, default or append are not left out here, so they pass through
    // DICOM_Module_Add as well.
    if (e->flag & (DICOM_Module_Flag_Skip | DICOM_Module_Flag_Delete | DICOM_Module_Flag_Private)) continue;
    DICOM_Attribute_Sequence_Reset(window, &root);
    DICOM_Module_Add(window, &root, &list_header, e, ima);
  }
  DICOM_Module_List_Cleanup();
  DICOM_Attribute_Assign_Info(&root, table, list_header);
  DICOM_Postproc_Step_2(window, &root, &list_header, 0);
  DICOM_Attribute_Remove(&list_header, 255);
  Dump(&root, list_header, 1);

  Banner("default");
  DICOM_List* list_default = DICOM_Postproc_Step_1(window, &root, table, DICOM_Module_Flag_Default);
  Banner("append");
  DICOM_List* list_append = DICOM_Postproc_Step_1(window, &root, table, DICOM_Module_Flag_Append);

  Banner("merge");
  // Drops the result of an earlier export, which the copies below would otherwise be added to.
  Release(window, &root, &ima->DICOM_export);
  // The array holds the addresses of the local pointers, so Release empties the working lists
  // themselves once they are copied.
  for (DICOM_List** l : {&list_overide, &list_file, &list_header, &list_default, &list_append}) {
    DICOM_Attribute_Sequence_Reset(window, &root);
    DICOM_Attribute_Copy(&root, &ima->DICOM_export, *l);
    if (Trace_Level_Here() > 2) DICOM_Attribute_Stool(&root, *l, Level_Trace_1);
    Release(window, &root, l);
  }
  // A DICOM data set carries its elements in ascending tag order, which five lists copied one
  // after another do not give.
  DICOM_Attribute_Sort(&ima->DICOM_export);

  Banner("delete");
  // Applied after the merge, so that a deletion reaches an element whichever of the five lists
  // brought it.
  DICOM_List* list_delete = DICOM_Postproc_Step_1(window, &root, table, DICOM_Module_Flag_Delete);
  Dump(&root, list_delete, 4);
  DICOM_Postproc_Step_4(window, &root, &ima->DICOM_export, list_delete);
  Release(window, &root, &list_delete);

  Banner("final merge");
  DICOM_Lib_File_Name = ima->input;
  DICOM_Lib_File_Source = ima->source;
  DICOM_Postproc_Step_5(window, &root, &ima->DICOM_export);
  Dump(&root, ima->DICOM_export, 1);

  if (!converted) {
    Error_Fct(window, Flag_Error_Error, STYLE_BOLD STYLE_RED "ERROR:" STYLE_NORMAL " the pixels could not be converted for the DICOM export");
    return 0;
  }
  if (table == nullptr) return 0;
  // Stored values that stand for others (floats, 32-bit values, a source's
  // own rescale) are written only with the rescale that maps them back.
  const bool rescaled = ima->g2.rescale_slope != 1.0f || ima->g2.rescale_intercept != 0.0f;
  // (0028,1053) is the Rescale Slope; an enhanced image keeps it inside its functional groups,
  // hence the search at any depth. Example: 32-bit values from 0 to 128000 with a ceiling of 64000
  // give the factor 0.5 and the slope 2, so 1000 is stored as 500 and needs that slope to read as
  // 1000 again.
  if (rescaled && !Holds(ima->DICOM_export, 0x0028, 0x1053)) {
    Error_Fct(window, Flag_Error_Error,
              STYLE_BOLD STYLE_RED "ERROR:" STYLE_NORMAL " the DICOM export of this " STYLE_BLUE "%s" STYLE_BLACK
                                   " image has no place for its rescale (slope %g, intercept %g): its values would be lost",
              Kest_Image_To_Modality_Str(ima->modality), static_cast<double>(ima->g2.rescale_slope),
              static_cast<double>(ima->g2.rescale_intercept));
    return 0;
  }
  return 1;
}

int Kest_DICOM_Write_File(Message_Owner window, Kest_Image* ima, const char* path) {
  if (ima == nullptr || path == nullptr) return 0;
  if (!Kest_DICOM_Postproc(window, ima)) return 0;
  // `ima` goes along as the untyped record that the pixel writers cast back to Kest_Image. Frames
  // come before slices, as in DICOM_Write_Pixels_B.
  return DICOM_Write_File(window, ima->DICOM_export, path, ima, ima->res_t, ima->res_z);
}
