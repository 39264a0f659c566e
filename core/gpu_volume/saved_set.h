// The names of a GPU group's saved data set: one rule for everything that
// writes it (the save of the group's data, the crash save) and for the load
// stage that offers it back. The base is the input name of the group's first
// image record, followed by ".%03d.%03d" with the record's series and
// acquisition numbers when the group's parent holds several groups; the set
// is the state script <base>.scp and the volumes <base>.gli and <base>.tag.
//
// A set is replaced as a whole. The new files are written complete under
// staging names (<base>.new.scp, .new.gli, .new.tag: each written aside,
// flushed and renamed by its writer); only then does the marker
// <base>.commit appear, after which the staged files are renamed over the
// set and the marker removed. A run killed before the marker leaves the old
// set untouched; one killed after it is finished by Saved_Set_Settle, which
// every writer and the load stage call first. So a reader never meets a mix
// of two saves. What killed saves leave (staged files without their marker,
// temporaries of any of these files) is removed by the next save of the set,
// and by the load stage when it next meets the set's names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "support/datawriter/data_writer.h"

struct Kest_Image;
struct Os_Library;
class Vorlan_2D;
class Vorlan_2D_Frame;

struct Saved_Set_Names {
  std::string base;
  std::string script;  // base + ".scp"
  std::string gli;     // base + ".gli"
  std::string tag;     // base + ".tag"
};

// The command words the state script of a saved data set may use (lower
// case, NULL-ended): those of the modules whose settings a state script
// restores, and "read" (which runs it). The script lies beside the images,
// where anyone may have put it, so it runs under a Script_Word_Filter of
// these words: it cannot write documents, bind keys or define macros.
// Replaceable (tests).
extern const char* const* Saved_Set_Script_Words;

// [any thread] Whether a line of a state script runs under the filter of
// Saved_Set_Script_Words: comments, blank lines, variable assignments and
// the commands of those words do; macro definitions and other commands
// do not.
bool Saved_Set_Line_Runs(const std::string& line);

// [any thread] Takes the lines that would not run (Saved_Set_Line_Runs) out
// of the state script at `path`, rewriting it aside when any goes: a saved
// set holds only what its load restores, and its load warns of nothing it
// wrote itself. 1 done; 0 when the file cannot be read or written.
int Saved_Set_Keep_State_Lines(const char* path);

// [any thread] The names for `record` (the first record of a group whose
// parent has `siblings` children). False, `out` untouched, when the record
// has no input name.
bool Saved_Set_Names_Of(const Kest_Image* record, int siblings, Saved_Set_Names* out);

// [thread holding "Critical_Region"] The group's first child frame, NULL
// when it has none.
Vorlan_2D_Frame* Saved_Set_First_Frame(Vorlan_2D* group);
// [thread holding "Critical_Region"] The names for `group` (through its
// first frame's record and its parent's child count). False when the group
// has no frame or its record no file name (a record read from a stream).
bool Saved_Set_Names_Of_Group(Vorlan_2D* group, Saved_Set_Names* out);

// [any thread] The names of the set whose base is `base`.
Saved_Set_Names Saved_Set_Names_At(std::string base);
// [any thread] The names with ".<tail>" added to the base: the staging set
// ("new") and the recovery copy the autosave writes ("autosave").
Saved_Set_Names Saved_Set_Names_With(const Saved_Set_Names& names, const char* tail);
// The marker that says the staged files are complete: base + ".commit".
std::string Saved_Set_Marker(const Saved_Set_Names& names);
// [any thread] Whether anything of the set `names` is on disk: any of its
// three files, or the marker of a replacement still to be finished.
bool Saved_Set_On_Disk(const Saved_Set_Names& names);

// [any thread, one save of these names at a time] Finishes a replacement
// that was interrupted after its marker appeared. 1 when the set is whole
// (nothing was pending, or the pending renames were done), 0 after a report
// when a rename failed (the marker is kept for the next try).
int Saved_Set_Settle(const Saved_Set_Names& names);

// [any thread, one save of these names at a time, after a Saved_Set_Settle
// that answered 1] Removes what saves of the set killed before their end
// left: the temporaries of every file of the set, of its staging and of its
// marker, and staged files whose marker never came. Only names this
// program's writers make are touched.
void Saved_Set_Remove_Leftovers(const Saved_Set_Names& names);

// [thread holding "Critical_Region", one save of these names at a time]
// Replaces the set `names` as a whole: the state script through `script`
// (the engine's Script_Save_File in the program), the two volumes through
// `volumes`, which writes "<staged base>.gli" and "<staged base>.tag" and
// answers how many files it wrote. The set is replaced only when the script
// was written and `volumes` answered 2. 1 when the new set is in place; 0
// after a report, the set as it was before and none of this save's staged
// files left (or, when only the final renames failed, finished by the next
// Saved_Set_Settle).
int Saved_Set_Write_Volumes(const Saved_Set_Names& names, int (*script)(const char* path),
                      const std::function<int(const char* staged_base)>& volumes);

// The bits of a GPU label byte that mark a moment and not a label: the
// preview and selection mark (the brush sphere under the pointer, a
// projection preview). A saved set never holds them.
inline constexpr std::uint8_t Saved_Set_Transient_Marks = 0x80;

// [any thread] `n` label bytes of `from` into `to` without the transient
// marks (`from` == `to` clears them in place).
void Saved_Set_Labels_Only(const std::uint8_t* from, std::uint8_t* to, std::uint64_t n);
// Whether any of the `n` labels holds one of the transient marks.
bool Saved_Set_Has_Transient_Marks(const std::uint8_t* labels, std::uint64_t n);

// [any thread] The load's rule for the shape of a saved set: `res` the
// sizes along x, y, z and the frame count as the files state them, `org`
// and `inc` the place. NULL when the load takes it, else why it refuses it
// (each size a whole number from 1 to 65535, one frame, a place
// Volume_Place_Fault takes). The load and every save hold to this one rule,
// so that no save replaces a set with one its load refuses.
const char* Saved_Set_Shape_Fault(const double res[4], const float org[3], const float inc[3]);
// The same for a volume to save (res[3] 0 counts as one frame, as the
// writer counts it).
const char* Saved_Set_Volume_Fault(const Data_Volume& volume);

// Saved_Set_Write_Volumes with the volumes of `volume` written by `write` (the
// writer's Data_Write_Volume; both `volume->grey` and `volume->tag` are
// needed). The labels are written without their transient marks, from a
// copy: `volume` is not changed. A volume the load would refuse
// (Saved_Set_Volume_Fault) is not written: 0, said at level 2, the set as it
// was.
int Saved_Set_Write(const Saved_Set_Names& names, const Data_Volume& volume, Data_Write_Volume_Fn write,
                    int (*script)(const char* path));
// Saved_Set_Write without the load's rule: for a set under names of its
// own, beside the user's (the crash save's last resort), never over it.
int Saved_Set_Write_Unchecked(const Saved_Set_Names& names, const Data_Volume& volume, Data_Write_Volume_Fn write,
                              int (*script)(const char* path));

// [thread holding "Critical_Region"] The group's host copies of the GPU
// volume as a volume to save (labels from the parent when they are shared
// there): sizes of buffer 80, origin and spacing of buffer 81, labels of
// buffer 82, grey levels of buffer 83, row and column directions of the
// first record. False when a copy is missing or smaller than its size says.
bool Saved_Set_Volume_Of(Vorlan_2D* group, std::uint32_t flag, Data_Volume* out);
// [thread holding "Critical_Region"] The row and column directions of the
// group's first record into out->dir_h and out->dir_v; the x and y axes
// where it states none.
void Saved_Set_Directions(Vorlan_2D* group, Data_Volume* out);

// [any thread] The writer of saved data (`name`, default Data_Writer_Library)
// opened beside the program first, then on the library path; NULL when it
// cannot be (Os_Library_Error says why). The caller closes it.
Os_Library* Saved_Set_Open_Writer(const char* name = Data_Writer_Library);
