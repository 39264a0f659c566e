// The texts of vorlan_toolbox, in one place: each is exact data.
#pragma once

// Takes the version and then the revision, both as strings. With the two texts below it becomes
// "vorlan_toolbox.dll 6.0 (rev-3d)", 31 characters, in the 64-byte buffer of
// Get_Version_Vorlan_Tools, which cuts off a longer result.
inline constexpr char TOOLBOX_BANNER[] = "vorlan_toolbox.dll %s (rev-%s)";
// Get_Version_Vorlan_Tools compares this whole text with the caller's, so "6" or "6.0.0" does not
// match. Changing it also changes which callers get NULL.
inline constexpr char TOOLBOX_VERSION[] = "6.0";
// Shown in the banner only; it takes no part in the version comparison.
inline constexpr char TOOLBOX_REVISION[] = "3d";

inline constexpr char TOOLBOX_TEXT_SELECT_ALL[] = "Select All";
inline constexpr char TOOLBOX_TEXT_SELECT_NONE[] = "Select None";
// The leading space is part of the text, as in the other texts here that start with one.
inline constexpr char TOOLBOX_TEXT_WARNING[] = " Warning!";
inline constexpr char TOOLBOX_TEXT_MESSAGE_A[] = "Please make sure you know what you are doing!";
// The escaped quotes appear on screen, so the button name reads "Update DB" in quotes.
inline constexpr char TOOLBOX_TEXT_MESSAGE_B[] = "Pressing: \"Update DB\" will reset all changes made here.";

inline constexpr char TOOLBOX_TEXT_RENAME_TITLE[] = "Class Rename";
inline constexpr char TOOLBOX_TEXT_RENAME_MESSAGE[] = " Enter the new name for this instance.";
inline constexpr char TOOLBOX_TEXT_RENAME_SAVE[] = "Save";
inline constexpr char TOOLBOX_TEXT_RENAME_CANCEL[] = "Cancel";

inline constexpr char TOOLBOX_ICON_FOLDER[] = "icon folder.tga";
inline constexpr char TOOLBOX_ICON_SCOUT[] = "icon scout.tga";
inline constexpr char TOOLBOX_ICON_IMAGE[] = "icon image.tga";
inline constexpr char TOOLBOX_ICON_VOLUME[] = "icon volume.tga";
inline constexpr char TOOLBOX_ICON_CINE[] = "icon cine.tga";
inline constexpr char TOOLBOX_ICON_ANCHOR[] = "icon anchor.tga";
inline constexpr char TOOLBOX_ICON_CHECK_PART[] = "icon check yellow.tga";
inline constexpr char TOOLBOX_ICON_CHECK_FULL[] = "icon check green.tga";
// The face of a graph node, named after its class title.
inline constexpr char TOOLBOX_ICON_CLASS[] = "class %s.tga";

// Needs four int values in this order: 0, 7, 64, 32 gives "0 to 7 (64x32)".
inline constexpr char TOOLBOX_FRAME_SLICES[] = "%d to %d (%dx%d)";
inline constexpr char TOOLBOX_FRAME_FRAMES[] = "%d to %d";
// Needs three int values: 5, 64, 32 gives "5 (64x32)".
inline constexpr char TOOLBOX_FRAME_ONE[] = "%d (%dx%d)";

// The propagation panel.
inline constexpr char TOOLBOX_TEXT_PROPAGATE[] = "Propagate";
inline constexpr char TOOLBOX_TEXT_FRAME[] = " Frame: ";
inline constexpr char TOOLBOX_TEXT_UP[] = "Up";
inline constexpr char TOOLBOX_TEXT_DOWN[] = "Down";
inline constexpr char TOOLBOX_TEXT_NO_PROPAGATE[] = " No function associated with propagate";

// Trace lines at level 15.
inline constexpr char TOOLBOX_TRACE_CLICK[] = "in Tool_DB_List::Click(up_down=0x%08x)";
inline constexpr char TOOLBOX_TRACE_DRAW[] = "in Tool_DB_List::Draw()";
inline constexpr char TOOLBOX_TRACE_HEIGHT[] = "in Tool_DB_List::Height()";
// The value must be an unsigned int; it is padded to eight hex digits, so 0x1b is written as
// 0x0000001b.
inline constexpr char TOOLBOX_TRACE_KEYBOARD[] = "in Tool_DB_List::Keyboard(key=0x%08x)";
inline constexpr char TOOLBOX_TRACE_VIEW_CLICK[] = "in DB_2D_Class_List_Click(up_down=0x%08x)";
inline constexpr char TOOLBOX_TRACE_EDIT_CLICK[] = "in DB_Edit_Click_DB(up_down=0x%08x)";
inline constexpr char TOOLBOX_TRACE_EDIT_KEY[] = "in DB_Edit_Key_DB(key=0x%08x)";
inline constexpr char TOOLBOX_TRACE_EDIT_MOTION[] = "in DB_Edit_Motion_DB(up_down=0x%08x)";

// Trace lines of the brush panel (16; Init, Set_Color, Set_Border at 17).
inline constexpr char TOOLBOX_TRACE_BRUSH_CLICK[] = "in Tool_Brush::Click(up_down=0x%08x)";
inline constexpr char TOOLBOX_TRACE_BRUSH_DRAW[] = "in Tool_Brush::Draw()";
inline constexpr char TOOLBOX_TRACE_BRUSH_HEIGHT[] = "in Tool_Brush::Height()";
// Takes two int values, unlike the other brush lines, which take one value or none.
inline constexpr char TOOLBOX_TRACE_BRUSH_RESIZE[] = "in Tool_Brush::Resize(dim=%dx%d)";
inline constexpr char TOOLBOX_TRACE_BRUSH_UPDATE[] = "in Tool_Brush::Update()";
inline constexpr char TOOLBOX_TRACE_BRUSH_INIT[] = "in Tool_Brush::Init()";
inline constexpr char TOOLBOX_TRACE_BRUSH_COLOR[] = "in Tool_Brush::Set_Color()";
inline constexpr char TOOLBOX_TRACE_BRUSH_BORDER[] = "in Tool_Brush::Set_Border()";

// Our own refusals of what would break the list or the data model.
inline constexpr char TOOLBOX_TEXT_LIST_FULL[] = "%s: the list can not hold more than %d items; the rest is not listed.";
// Takes one string, which appears between the escaped quotes.
inline constexpr char TOOLBOX_TEXT_MOVE_CYCLE[] =
    "\"%s\" can not be moved under itself or one of its own children; nothing was moved.";
inline constexpr char TOOLBOX_TEXT_MOVE_OTHER_TREE[] =
    "\"%s\" belongs to another database; nothing was moved.";
// Takes two int values, first the number asked for and then the limit: 300 and 256 give "(300, at
// most 256)".
inline constexpr char TOOLBOX_TEXT_TOO_MANY_SOURCES[] =
    "Too many objects to move at once (%d, at most %d); nothing was moved.";
