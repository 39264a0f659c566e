/*
 * Builds the row lists of the two database panels and carries the selection between those rows and
 * the selection flags of the model in the current window. The object panel picks a template
 * instance by Database(): Create walks the tree depth first, Select_From copies flags into rows,
 * and Select_To writes rows back and broadcasts the change. The file panel lists folder, file and
 * image rows, and pairs image rows with frames through Walk_Frames. Rows keep bare pointers into
 * the model, so both selection passes need a list whose objects still exist.
 */
#include "panels/toolbox/tool_db_class.h"

#include <algorithm>
#include <cstring>

#include "core/geometry/database_3d.h"
#include "core/model/class_ids.h"
#include "core/model/database_store.h"
#include "core/model/file_2d.h"
#include "core/model/flag_words.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/model/model_variables.h"
#include "core/model/window_record.h"
#include "core/view/window_changes.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/kest_image.h"
#include "panels/toolbox/db_tree_access.h"
#include "panels/toolbox/toolbox_texts.h"
#include "plugin_api/names/system_curve_names.h"
#include "plugin_api/names/system_scene_names.h"
#include "support/utilcore/generic_name.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char SOURCE_CLASS[] = "tool_db_class";
constexpr char SOURCE_FILE[] = "tool_db_file";
// Both panels leave this title out: Create drops the object with its whole subtree, and
// Walk_Frames passes over frames whose parent carries it.
constexpr char CUDA_VOLUME_TITLE[] = "Cuda_Volume";
// A frame newly selected redraws its image; one deselected clears the window
// and redraws its frames.
constexpr Redraw_Word REDRAW_FRAME_SELECTED = DRAW_DB_OPENGL.Nth(1);
constexpr Redraw_Word REDRAW_FRAME_DESELECTED = DRAW_CLEAR | REDRAW_2D_FRAMES;

// The window argument of the flag calls here; the frame walk and the child change take
// Window_List_Current() instead.
Vorlan_Window* Current_Window() { return Window_Code(WINDOW_CODE_CURRENT); }

// The model answers "no title" and "no name" for missing texts; the list
// keeps NULL for them.
const char* Own_Text(const char* text, const char* none) { return std::strcmp(text, none) == 0 ? nullptr : text; }

// Where a walk starts when no object is given. Callers test for null, which the 1D branch returns
// when the variable has no address or holds no list.
template <int B>
typename DB_Tree<B>::Node* Root() {
  if constexpr (B == 2) {
    return Model_2D_Store().root;
  } else if constexpr (B == 3) {
    return Model_3D_Store().root;
  } else {
    // The 1D list belongs to its module; it has no store in the model.
    auto** root = static_cast<typename DB_Tree<B>::Node**>(Model_Variable_Address(var_names::DB_1D_ROOT_PT, true));
    return root != nullptr ? *root : nullptr;
  }
}

// Only a leaf with an object and without the no-access bit takes part in selection, so both
// selection passes skip folder rows. The 2D case also checks the object's magic number before its
// flags are used.
template <int B>
bool Selectable(const DB_List& item) {
  if ((item.state & DB_STATE_LEAF) == 0 || (item.state & DB_STATE_NO_ACCESS) != 0 || item.object == nullptr)
    return false;
  // Through the node type: the Vorlan base does not start the object.
  if constexpr (B == 2) {
    return static_cast<const Vorlan_2D*>(item.object)->Class_Magic_Get() == MAGIC_2D;
  }
  return true;
}

// Appends the object as one row and then its children by recursion, so a subtree lies directly
// behind its parent. The result is the number of rows counted for the subtree: a leaf gives 1, a
// node with two leaves gives 3. 0 stands for a missing or skipped object, a refused append or a
// failed text copy.
template <int B>
std::uint16_t Create(int* nb, DB_List** pt, int level, int parent, void* given) {
  using Node = typename DB_Tree<B>::Node;
  auto* object = given != nullptr ? static_cast<Node*>(given) : Root<B>();
  if (object == nullptr) return 0;
  if constexpr (B == 2) {
    if (std::strcmp(object->Title_Get(), CUDA_VOLUME_TITLE) == 0) {
      Error_Fct(nullptr, Level_Trace, "%s", object->Title_Get());
      return 0;
    }
  }
  // The row's index, taken before the append raises *nb; the children receive it as their parent.
  const int n = *nb;
  DB_List* item = DB_List_Append(nb, pt, SOURCE_CLASS);
  if (item == nullptr) return 0;
  item->level = std::uint16_t(std::min(level, 0xFFFF));
  item->parent = std::uint16_t(parent);
  item->state = DB_STATE_EXPANDED;
  const char* icon = object->Icon_Name();
  item->icon = icon != nullptr && icon[0] != '\0' ? icon : TOOLBOX_ICON_FOLDER;
  const int children = object->Child_Get_Nb();
  // Assigning the leaf state replaces the expanded bit. A childless object that is not of the data
  // class is an empty container, so it also gets the no-access bit and Selectable refuses it.
  // Leaves start with the selection they have in the current window.
  if (children == 0) {
    item->state = DB_STATE_LEAF;
    if (object->Class_A_Get() != DB_Tree<B>::data_class) item->state |= DB_STATE_NO_ACCESS;
    if (object->Flag_Get_Bit(FLAG_MODE_SELF, Current_Window(), FLAG_SELECTED) != 0) item->select = DB_SELECT_FULL;
  }
  item->object = object;
  // Own_Text turns the placeholders into null before the copy. A failed copy gives the object up
  // before its children are visited.
  if (DB_List_Copy_Text(&item->title, Own_Text(object->Title_Get(), "no title"), SOURCE_CLASS,
                        "(*list_pt)[nb].title") == 0 ||
      DB_List_Copy_Text(&item->name, Own_Text(object->Name_Get(), "no name"), SOURCE_CLASS,
                        "(*list_pt)[nb].name") == 0)
    return 0;
  if constexpr (B == 2) {
    // Clearing the whole state makes such a row start closed; a childless one also loses its leaf
    // bit and so can't be selected.
    if (item->title != nullptr && std::strncmp(item->title, "Acquis", 6) == 0) item->state = 0;
    // A volume ends the descent: its row reports no children and counts as one, however many
    // objects it holds.
    if (object->Class_A_Get() == CLASS_2D_VOLUME) {
      item->nb_child = 0;
      return 1;
    }
  }
  // Clamped because the field has 16 bits: 70000 children are stored as 65535, where a bare cast
  // would leave 4464.
  item->nb_child = std::uint16_t(std::min(children, 0xFFFF));
  for (int c = 0; c < children; ++c) {
    const std::uint16_t added = Create<B>(nb, pt, level + 1, n, object->Child_At(c));
    // The array may have moved: the item is reached by its index.
    (*pt)[n].nb_total = std::uint16_t((*pt)[n].nb_total + added);
    // A 0 from a skipped child must not end the loop, so it stops only when the list is also full
    // and no further row could be added.
    if (added == 0 && *nb >= DB_LIST_MAX) break;
  }
  // nb_total counts the descendants alone; the added one is the row itself, for the parent's sum.
  return std::uint16_t((*pt)[n].nb_total + 1);
}

// A selected object replaces the row's whole select word, while an unselected one loses just the
// full bit and keeps the others. Folder rows are left as they are; the list panel calls
// DB_List_State_Update afterwards.
template <int B>
void Select_From(int nb, DB_List* pt) {
  using Node = typename DB_Tree<B>::Node;
  for (int i = 0; i < nb; ++i) {
    if (!Selectable<B>(pt[i])) continue;
    auto* object = static_cast<Node*>(pt[i].object);
    if (object->Flag_Get_Bit(FLAG_MODE_SELF, Current_Window(), FLAG_SELECTED) != 0) {
      pt[i].select = DB_SELECT_FULL;
    } else {
      pt[i].select &= ~DB_SELECT_FULL;
    }
  }
}

template <int B>
void Select_To(int nb, DB_List* pt) {
  using Node = typename DB_Tree<B>::Node;
  Node* root = Root<B>();
  if (root == nullptr) return;
  // Clearing from the root first also removes the flags that an earlier selection left on parents.
  // The loop then flags just the ancestors of leaves that are selected now.
  root->Flag_Set_Off(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, Current_Window(), FLAG_SELECTED);
  // Backwards, so that the window's current child ends as the first
  // selected frame of the list.
  for (int i = nb - 1; i >= 0; --i) {
    if (!Selectable<B>(pt[i])) continue;
    auto* object = static_cast<Node*>(pt[i].object);
    if ((pt[i].select & DB_SELECT_FULL) != 0) {
      object->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, Current_Window(), FLAG_SELECTED);
      if constexpr (B == 2) {
        // Each selected frame becomes the current child in turn and the last call wins: with rows
        // 4 and 9 selected, 9 is set first and 4 stays current.
        Fct_Change_Child(Window_List_Current(), object, nullptr);
        Fct_Update(UPDATE_CHILD_CUR, Broadcast_Target::All(), Broadcast_Target::All(), nullptr);
      }
    } else {
      object->Flag_Set_Off(FLAG_MODE_SELF, Current_Window(), FLAG_SELECTED);
    }
  }
  // Sent after the loop, when all flags are final, so receivers don't read a half-written
  // selection.
  Fct_Update(UPDATE_SELECTION | DB_Tree<B>::which, Broadcast_Target::Current(), Broadcast_Target::All(), nullptr);
  Fct_Redraw(REDRAW_2D_PHASES, Broadcast_Target::All(), Broadcast_Target::All(), nullptr);
}

}  // namespace

// The object is cast to the node type of the current database, so it must come from that database;
// null starts at the root.
std::uint16_t Tool_DB_Class::List_Create_From_DB(int* nb, DB_List** pt, int level, int parent, void* object) {
  switch (Database()) {
    case 1: return Create<1>(nb, pt, level, parent, object);
    case 2: return Create<2>(nb, pt, level, parent, object);
    case 3: return Create<3>(nb, pt, level, parent, object);
    default:
      // No such database: one empty item.
      return DB_List_Append(nb, pt, SOURCE_CLASS) != nullptr ? 1 : 0;
  }
}

// The rows' objects are cast by the database number, which must therefore be the one the list was
// built with.
void Tool_DB_Class::List_Select_From_DB(int nb, DB_List* pt) {
  switch (Database()) {
    case 1: return Select_From<1>(nb, pt);
    case 2: return Select_From<2>(nb, pt);
    case 3: return Select_From<3>(nb, pt);
    default: return;
  }
}

// With any other database number no flag changes and nothing is broadcast.
void Tool_DB_Class::List_Select_To_DB(int nb, DB_List* pt) {
  switch (Database()) {
    case 1: return Select_To<1>(nb, pt);
    case 2: return Select_To<2>(nb, pt);
    case 3: return Select_To<3>(nb, pt);
    default: return;
  }
}

// ---- files ------------------------------------------------------------------

namespace {

// The modality packs two letters, high byte first: 0x4354 is C then T and gives the CT icon. A
// value that matches no pair, such as the 0 of a file without images, falls through to the last
// icon.
const char* Modality_Icon(std::uint16_t modality) {
  const char a = char(modality >> 8), b = char(modality & 0xFF);
  const auto is = [&](const char* two) { return a == two[0] && b == two[1]; };
  if (is("CR") || is("PX") || is("RG")) return "modality rx.tga";
  if (is("CT")) return "modality ct.tga";
  if (is("MR")) return "modality mr.tga";
  if (is("NM") || is("PT") || is("ST")) return "modality nm.tga";
  if (is("PH") || is("SC")) return "modality ph.tga";
  if (is("US")) return "modality us.tga";
  if (is("XA")) return "modality xa.tga";
  return "modality ot.tga";
}

// The scout bit wins over the dimensions. 20 slices with 1 frame give the volume icon, 1 slice
// with 30 frames the cine icon, and more than one of both the image icon; 0 slices with 1 frame
// end at the folder icon.
const char* Frame_Icon(const Kest_Image* record) {
  if ((record->image_type & Image_Type_Scout) != 0) return TOOLBOX_ICON_SCOUT;
  const int s = record->res_z, f = record->res_t;
  if ((s == 1 && f == 1) || (s > 1 && f > 1)) return TOOLBOX_ICON_IMAGE;
  if (s > 1) return TOOLBOX_ICON_VOLUME;
  if (f > 1) return TOOLBOX_ICON_CINE;
  return TOOLBOX_ICON_FOLDER;
}

// Numbers shown start at 1. A record at index 2 with 20 slices is labelled from 3 to 22, and
// slices take precedence when there are several frames too. The arguments must match the format
// texts in number and type.
void Frame_Name(char* out, std::size_t size, const Kest_Image* record, int i) {
  const int k = i + 1, s = record->res_z, f = record->res_t;
  if (s > 1) {
    std::snprintf(out, size, TOOLBOX_FRAME_SLICES, k, i + s, int(record->res_x), int(record->res_y));
  } else if (f > 1) {
    std::snprintf(out, size, TOOLBOX_FRAME_FRAMES, k, i + f);
  } else {
    std::snprintf(out, size, TOOLBOX_FRAME_ONE, k, int(record->res_x), int(record->res_y));
  }
}

// Calls visit(item, frame) for every frame of the current window and every
// frame item of its image record.
template <class Visit>
void Walk_Frames(const char* name, int nb, DB_List* pt, Visit visit) {
  if (Window_List_Current() == nullptr || pt == nullptr) return;
  // Once a slot is held, the function must reach Iterator_End, so the loop below uses continue and
  // never returns.
  const std::uint16_t slot = Iterator_Init(name, nullptr);
  if (slot == 0) return;
  while (Vorlan_2D* object = Iterator_Class_2D(slot, CLASS_2D_FRAME, Window_List_Current(), 0)) {
    const Vorlan_2D* parent = object->Parent_Get_Pt();
    if (parent != nullptr && std::strcmp(parent->Title_Get(), CUDA_VOLUME_TITLE) == 0) continue;
    auto* frame = dynamic_cast<Vorlan_2D_Frame*>(object);
    if (frame == nullptr || frame->Image == nullptr) continue;
    // A row matches when the record at its index is the very image the frame shows. The index is
    // checked against the file's present record count first. A row is visited once for each frame
    // that shows its image.
    for (int i = 0; i < nb; ++i) {
      if (pt[i].level != 2 || pt[i].object == nullptr) continue;
      auto* file = static_cast<Vorlan_2D_File*>(pt[i].object);
      if (pt[i].index < file->Record_Nb && file->Records[pt[i].index] == frame->Image) visit(pt[i], frame);
    }
  }
  Iterator_End(slot);
}

}  // namespace

// Rows have fixed levels: folder 0, file 1, image 2. A folder with files of 3 and 1 images gets
// nb_child 2 and nb_total 6. The result is 1 even for an empty store, and 0 when an append or text
// copy fails, which leaves the rows made so far in the list.
std::uint16_t Tool_DB_File::List_Create_From_DB(int* nb, DB_List** pt, int, int, void*) {
  const Database_2D_Store& store = Model_2D_Store();
  char previous[Generic_Name_Max] = {};
  bool have_folder = false;
  int folder_item = 0;
  for (std::uint32_t f = 0; f < store.file_nb && store.file_pt != nullptr; ++f) {
    Vorlan_2D_File* file = store.file_pt[f];
    if (file == nullptr) continue;
    char folder[Generic_Name_Max], name[Generic_Name_Max], extension[Generic_Name_Max];
    if (Get_Generic_Name(file->Path != nullptr ? file->Path : "", folder, name, extension) == 0) continue;
    // Only neighbouring files share a folder row: folders A, A, B give two rows, but A, B, A give
    // three.
    if (!have_folder || std::strcmp(folder, previous) != 0) {
      folder_item = *nb;
      DB_List* item = DB_List_Append(nb, pt, SOURCE_FILE);
      if (item == nullptr) return 0;
      item->state = DB_STATE_EXPANDED;
      item->icon = TOOLBOX_ICON_FOLDER;
      item->color = 0xFFFFFF;
      if (DB_List_Copy_Text(&item->title, folder, SOURCE_FILE, "(*list_pt)[nb].title") == 0) return 0;
      std::memcpy(previous, folder, sizeof previous);
      have_folder = true;
    }
    // Limited to 65535 because the row's index and counts are 16-bit fields.
    const int images = std::min(file->Record_Nb, 0xFFFF);
    const int file_item = *nb;
    DB_List* item = DB_List_Append(nb, pt, SOURCE_FILE);
    if (item == nullptr) return 0;
    (*pt)[folder_item].nb_child++;
    (*pt)[folder_item].nb_total++;
    item->level = 1;
    item->parent = std::uint16_t(folder_item);
    item->object = file;
    item->nb_child = std::uint16_t(images);
    item->nb_total = std::uint16_t(images);
    // The first record speaks for the whole file; without one the modality is 0.
    item->modality = images > 0 && file->Records[0] != nullptr ? file->Records[0]->modality : 0;
    item->icon = Modality_Icon(item->modality);
    // Name and extension each fit a buffer of Generic_Name_Max, so twice that size holds both with
    // the terminator.
    char full[2 * Generic_Name_Max];
    std::snprintf(full, sizeof full, "%s%s", name, extension);
    if (DB_List_Copy_Text(&item->title, "File", SOURCE_FILE, "(*list_pt)[nb].title") == 0 ||
        DB_List_Copy_Text(&item->name, full, SOURCE_FILE, "(*list_pt)[nb].name") == 0)
      return 0;
    for (int i = 0; i < images; ++i) {
      const Kest_Image* record = file->Records[i];
      DB_List* frame = DB_List_Append(nb, pt, SOURCE_FILE);
      if (frame == nullptr) return 0;
      (*pt)[folder_item].nb_total++;
      frame->level = 2;
      frame->parent = std::uint16_t(file_item);
      frame->state = DB_STATE_LEAF;
      frame->select = file->Record_State != nullptr && (file->Record_State[i] & RECORD_CLOSED) != 0
                          ? DB_SELECT_MARKED
                          : 0;
      frame->index = std::uint16_t(i);
      // An image row points to its file, not its record; Walk_Frames finds the record again from
      // this pointer and the index.
      frame->object = file;
      // A null record still gets a row, with an empty name, so the counts already stored in the
      // file row stay true.
      frame->icon = record != nullptr ? Frame_Icon(record) : TOOLBOX_ICON_FOLDER;
      char label[96] = {};
      if (record != nullptr) Frame_Name(label, sizeof label, record, i);
      if (DB_List_Copy_Text(&frame->title, "Frame", SOURCE_FILE, "(*list_pt)[nb].title") == 0 ||
          DB_List_Copy_Text(&frame->name, label, SOURCE_FILE, "(*list_pt)[nb].name") == 0)
        return 0;
    }
  }
  return 1;
}

// Image rows without a frame in the current window keep the select value they had.
void Tool_DB_File::List_Select_From_DB(int nb, DB_List* pt) {
  Walk_Frames("Tool_DB_File::List_Select_From_DB", nb, pt, [](DB_List& item, Vorlan_2D_Frame* frame) {
    if (frame->Flag_Get_Bit(FLAG_MODE_SELF, Current_Window(), FLAG_SELECTED) != 0) {
      item.select = DB_SELECT_FULL;
    } else {
      item.select &= ~DB_SELECT_FULL;
    }
  });
}

// Unlike Select_To, this touches only frames whose flag differs from the row, so an unchanged
// selection causes no update or redraw.
void Tool_DB_File::List_Select_To_DB(int nb, DB_List* pt) {
  Walk_Frames("Tool_DB_File::List_Select_To_DB", nb, pt, [](DB_List& item, Vorlan_2D_Frame* frame) {
    const bool wanted = (item.select & DB_SELECT_FULL) != 0;
    const bool has = frame->Flag_Get_Bit(FLAG_MODE_SELF, Current_Window(), FLAG_SELECTED) != 0;
    // Not null here, since Walk_Frames returns early without a current window.
    Vorlan_Window* window = Window_List_Current();
    if (wanted && !has) {
      frame->Flag_Set_On(FLAG_MODE_SELF, Current_Window(), FLAG_SELECTED);
      Fct_Update(UPDATE_SELECTION_2D, window, frame, nullptr);
      Fct_Redraw(REDRAW_FRAME_SELECTED, window, frame, nullptr);
    } else if (!wanted && has) {
      frame->Flag_Set_Off(FLAG_MODE_SELF, Current_Window(), FLAG_SELECTED);
      Fct_Update(UPDATE_SELECTION_2D, window, Broadcast_Target::All(), nullptr);
      // Addressed to all frames, not just this one, because the clear wipes the others from the
      // window as well.
      Fct_Redraw(REDRAW_FRAME_DESELECTED, window, Broadcast_Target::All(), nullptr);
    }
  });
}
