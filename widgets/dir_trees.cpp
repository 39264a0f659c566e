// DirTrees: the tree model (file systems, lazy scans, the refresh merge) and
// the widget that lays it out in rows of 18 units.
#include "widgets/dir_trees.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "support/utilcore/dir_scan.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "widgets/icons.h"

namespace {

// Serves as row height, as indent per tree level and as slider step, so drawing and click
// positions share one grid.
constexpr int Row = Dir_Trees_Row_H;

// File systems that hold no user folders.
constexpr const char* Pseudo_Types[] = {
    "proc",       "sysfs",     "devtmpfs", "devpts",   "tmpfs",       "cgroup",   "cgroup2",
    "securityfs", "debugfs",   "tracefs",  "pstore",   "bpf",         "mqueue",   "hugetlbfs",
    "configfs",   "fusectl",   "autofs",   "nsfs",     "binfmt_misc", "efivarfs", "rpc_pipefs",
    "ramfs",      "selinuxfs", "rootfs",   "overlay",  "squashfs",    "none"};
constexpr const char* Remote_Types[] = {"nfs", "nfs4", "cifs", "smbfs", "smb3", "9p", "fuse.sshfs", "afs", "ceph"};
constexpr const char* Optical_Types[] = {"iso9660", "udf"};

template <size_t N>
bool In_List(const char* const (&list)[N], const char* word) {
  for (const char* w : list) {
    if (std::strcmp(w, word) == 0) return true;
  }
  return false;
}

// The mount table escapes blanks and backslashes as \ooo.
void Unescape(char* text) {
  // Decoding in place works because the output never grows past the input: four characters become
  // one, others are copied one to one.
  char* out = text;
  for (const char* in = text; *in != '\0';) {
    if (in[0] == '\\' && in[1] >= '0' && in[1] <= '7' && in[2] >= '0' && in[2] <= '7' && in[3] >= '0' &&
        in[3] <= '7') {
      // Three octal digits make one byte: \040 gives 0 * 64 + 4 * 8 + 0 = 32, a blank. A zero byte
      // would end the string early, so it becomes '?'.
      const int v = (in[1] - '0') * 64 + (in[2] - '0') * 8 + (in[3] - '0');
      *out++ = static_cast<char>(v == 0 ? '?' : v);
      in += 4;
    } else {
      *out++ = *in++;
    }
  }
  *out = '\0';
}

// A mount point ready for the tree; kind is a Dir_Tree flag that Dir_Tree_Start merges into the
// node's flags.
struct Mount {
  char path[Dir_Trees_Path_Max];
  std::int16_t kind;
};

bool Starts_With(const char* text, const char* head) { return std::strncmp(text, head, std::strlen(head)) == 0; }

// "/" first, then the mount points of real file systems, each once, as
// folder paths ending with '/'.
std::vector<Mount> Read_Mounts(const char* file) {
  std::vector<Mount> mounts;
  Mount root{};
  std::strcpy(root.path, "/");
  root.kind = Dir_Tree_Fixed;
  // The root goes in before the table is opened, so the result holds "/" even when the file cannot
  // be read.
  mounts.push_back(root);
  std::FILE* f = std::fopen(file != nullptr ? file : "/proc/mounts", "r");
  if (f == nullptr) return mounts;
  char line[4096];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    const size_t len = std::strlen(line);
    // A last line without a newline has reached the end of the file and is still parsed.
    if (len > 0 && line[len - 1] != '\n' && !std::feof(f)) {
      // Overlong line: skip its rest; a cut path would name another folder.
      int c;
      while ((c = std::fgetc(f)) != EOF && c != '\n') {
      }
      continue;
    }
    char* save = nullptr;
    const char* device = strtok_r(line, " \t\n", &save);
    char* where = strtok_r(nullptr, " \t\n", &save);
    const char* type = strtok_r(nullptr, " \t\n", &save);
    if (device == nullptr || where == nullptr || type == nullptr) continue;
    if (In_List(Pseudo_Types, type)) continue;
    // Decoding has to follow the split, or a blank inside a mount point would cut it into two
    // fields.
    Unescape(where);
    if (where[0] != '/' || std::strcmp(where, "/") == 0) continue;
    Mount m{};
    const int n = std::snprintf(m.path, sizeof m.path, "%s/", where);
    // A path that does not fit is dropped rather than kept truncated.
    if (n < 0 || n >= static_cast<int>(sizeof m.path)) continue;
    // The type is tested before the location, so an iso9660 disc mounted below /media/ counts as
    // CDROM and not as Removable.
    if (In_List(Optical_Types, type)) {
      m.kind = Dir_Tree_CDROM;
    } else if (In_List(Remote_Types, type) || Starts_With(type, "fuse.ssh")) {
      m.kind = Dir_Tree_Remote;
    } else if (Starts_With(where, "/media/") || Starts_With(where, "/run/media/")) {
      m.kind = Dir_Tree_Removable;
    } else {
      m.kind = Dir_Tree_Fixed;
    }
    bool seen = false;
    for (const Mount& old : mounts) seen = seen || std::strcmp(old.path, m.path) == 0;
    // For a path listed twice the first entry decides the kind. The limit keeps the list within
    // the child array that Dir_Tree_Start allocates, which has one more slot for the terminator.
    if (!seen && static_cast<int>(mounts.size()) < Dir_Trees_Drives_Max) mounts.push_back(m);
  }
  std::fclose(f);
  return mounts;
}

// Releases what a node owns but not the node itself, because children live by value in one array
// per parent. That array ends at the first entry with a null name. The root is an allocation of
// its own, so callers free it separately.
void Free_Node(Dir_Tree* node) {
  if (node->child != nullptr) {
    for (Dir_Tree* c = node->child; c->name != nullptr; ++c) Free_Node(c);
    std::free(node->child);
  }
  std::free(node->name);
  std::free(node->path);
  node->child = nullptr;
  node->name = nullptr;
  node->path = nullptr;
}

// The leading dot test drops hidden folders and also "." and "..".
bool Visible(const Dir_Obin& e) { return e.name != nullptr && e.name[0] != '.'; }

// node path + entry name + '/', when it fits the folder path limit.
bool Child_Path(char (&out)[Dir_Trees_Path_Max], const char* parent, const char* name) {
  // The parent already ends with '/', so "/usr/" and "lib" give "/usr/lib/". Scan and Refresh also
  // use the result as a filter, and their counting and filling loops must apply the same test to
  // agree on the number of children.
  const int n = std::snprintf(out, sizeof out, "%s%s/", parent, name);
  return n > 0 && n < static_cast<int>(sizeof out);
}

// Searches depth first and returns the first node with the flag, looking into collapsed folders
// too, since they keep their children.
Dir_Tree* Find_Flag(Dir_Tree* node, int flag) {
  if (node == nullptr) return nullptr;
  if ((node->flags & flag) != 0) return node;
  if (node->child == nullptr) return nullptr;
  for (Dir_Tree* c = node->child; c->name != nullptr; ++c) {
    if (Dir_Tree* hit = Find_Flag(c, flag)) return hit;
  }
  return nullptr;
}

// Lists a node before its children, in screen order, and enters only expanded folders. The depth
// limit also keeps the index into the last array of Dir_Tree_Draw2 in range.
void Collect_Rows(Dir_Tree* node, int depth, std::vector<Dir_Tree_Row>& rows) {
  if (depth >= Dir_Trees_Depth_Max) return;
  rows.push_back(Dir_Tree_Row{static_cast<short>(depth), node});
  if ((node->flags & Dir_Tree_Expanded) == 0 || node->child == nullptr) return;
  for (Dir_Tree* c = node->child; c->name != nullptr; ++c) Collect_Rows(c, depth + 1, rows);
}

// Flags of a listed sub-folder: linked folders are not followed.
std::int16_t Entry_Flags(const Dir_Obin& e, const char* path) {
  // A flagged entry is marked without being probed. For the others Is_Tree decides whether the row
  // gets an expand sign.
  if (e.flag != 0) return Dir_Tree_No_Access;
  return Is_Tree(path) != 0 ? Dir_Tree_Collapsed : Dir_Tree_Leaf;
}

}  // namespace

// ---------------------------------------------------------------------------
// The model.

DirTrees::~DirTrees() {
  if (Tree != nullptr) {
    Free_Node(Tree);
    std::free(Tree);
  }
  std::free(List);
  Z_Delete_Font(Window, Font);
  Font = nullptr;
}

// Reads one folder level into node->child, then follows target downwards if one is given.
// node->child must be null on entry, because it is overwritten without being freed. An empty
// folder counts as success; 0 means the folder could not be read or memory ran out.
int DirTrees::Scan(Dir_Tree* node, const char* target) {
  Dir_Obin* list = Scan_Dir(node->path);
  if (list == nullptr) {
    Error_Fct(Window, Level_Trace, "Scan_Dir(%s) -> NULL", node->path != nullptr ? node->path : "");
    node->flags = static_cast<std::int16_t>(node->flags | Dir_Tree_No_Access);
    return 0;
  }
  char path[Dir_Trees_Path_Max];
  int count = 0;
  // The first pass only counts, so that the children can be allocated as one array; an entry with
  // word 0 ends the listing.
  for (const Dir_Obin* e = list; e->word != 0; ++e) {
    if (Visible(*e) && Child_Path(path, node->path, e->name)) ++count;
  }
  // Without visible sub-folders the node becomes a leaf and loses both state bits, so it can no
  // longer be toggled.
  if (count == 0) {
    node->flags = static_cast<std::int16_t>((node->flags & ~(Dir_Tree_Expanded | Dir_Tree_Collapsed)) | Dir_Tree_Leaf);
    Scan_Free(list);
    return 1;
  }
  // The extra zeroed entry is the terminator: its null name stops the loops over children.
  Dir_Tree* child = static_cast<Dir_Tree*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(Dir_Tree)));
  if (child == nullptr) {
    MEMORY_ERROR_CALLOC("tree->child", count + 1, sizeof(Dir_Tree));
    Scan_Free(list);
    return 0;
  }
  node->flags = static_cast<std::int16_t>((node->flags & ~Dir_Tree_Collapsed) | Dir_Tree_Expanded);
  node->child = child;
  int j = 0;
  int ok = 1;
  for (const Dir_Obin* e = list; e->word != 0 && j < count; ++e) {
    if (!Visible(*e) || !Child_Path(path, node->path, e->name)) continue;
    child[j].path = strdup(path);
    if (child[j].path == nullptr) {
      MEMORY_ERROR_STRDUP("tree->child[j].path");
      ok = 0;
      break;
    }
    child[j].name = strdup(e->name);
    if (child[j].name == nullptr) {
      MEMORY_ERROR_STRDUP("tree->child[j].name");
      // The name is still null, so this slot now ends the list and Free_Node will not reach it;
      // its path has to be released here.
      std::free(child[j].path);
      child[j].path = nullptr;
      ok = 0;
      break;
    }
    child[j].flags = Entry_Flags(*e, path);
    ++j;
  }
  Scan_Free(list);
  // Set after the loop so that a list cut short by a failed allocation also has a marked last
  // child.
  if (j > 0) child[j - 1].flags = static_cast<std::int16_t>(child[j - 1].flags | Dir_Tree_Last);
  if (!ok) return 0;
  if (target == nullptr || target[0] == '\0') return 1;
  for (Dir_Tree* c = node->child; c->name != nullptr; ++c) {
    // Follows each child whose path is a prefix of target. For "/usr/lib/" that is "/usr/" and
    // then "/usr/lib/" itself, so the target ends up scanned as well. The closing '/' keeps a
    // folder "/us/" from matching.
    if ((c->flags & Dir_Tree_No_Access) == 0 && std::strncmp(c->path, target, std::strlen(c->path)) == 0) {
      (void)Scan(c, target);
    }
  }
  return 1;
}

// Builds the root and one child per mount point. The root has no path, which sets it apart from
// the folder nodes. A failure after the root exists returns 0 but leaves a shorter, properly
// terminated tree, which Set goes on to use.
int DirTrees::Dir_Tree_Start(const char* path) {
  Tree = static_cast<Dir_Tree*>(std::calloc(1, sizeof(Dir_Tree)));
  if (Tree == nullptr) {
    MEMORY_ERROR_CALLOC("Tree", 1, sizeof(Dir_Tree));
    return 0;
  }
  Tree->flags = Dir_Tree_Computer | Dir_Tree_Expanded;
  Tree->name = strdup("My Computer");
  if (Tree->name == nullptr) {
    MEMORY_ERROR_STRDUP("Tree->name");
    std::free(Tree);
    Tree = nullptr;
    return 0;
  }
  Tree->child = static_cast<Dir_Tree*>(std::calloc(Dir_Trees_Drives_Max + 1, sizeof(Dir_Tree)));
  if (Tree->child == nullptr) {
    MEMORY_ERROR_CALLOC("Tree->child", Dir_Trees_Drives_Max + 1, sizeof(Dir_Tree));
    return 0;
  }
  const std::vector<Mount> mounts = Read_Mounts(Mounts);
  int j = 0;
  for (const Mount& m : mounts) {
    Dir_Tree& d = Tree->child[j];
    d.path = strdup(m.path);
    if (d.path == nullptr) {
      MEMORY_ERROR_STRDUP("Tree->child[j].path");
      return 0;
    }
    // The row shows the mount point as the user types it: without the '/'
    // that ends every folder path, except for the root itself.
    const size_t len = std::strlen(m.path);
    d.name = len > 1 ? strndup(m.path, len - 1) : strdup(m.path);
    if (d.name == nullptr) {
      MEMORY_ERROR_STRDUP("Tree->child[j].name");
      std::free(d.path);
      d.path = nullptr;
      return 0;
    }
    // The flags must be in place before Scan, which replaces Collapsed with Expanded or Leaf.
    d.flags = static_cast<std::int16_t>(Dir_Tree_Collapsed | m.kind);
    ++j;
    // An absolute path starts with "/", so the root mount is scanned for it too. With a mount at
    // "/mnt/", the path "/mnt/data/" is followed below both entries.
    if (path != nullptr && std::strncmp(path, d.path, len) == 0) (void)Scan(&d, path);
  }
  if (j > 0) Tree->child[j - 1].flags = static_cast<std::int16_t>(Tree->child[j - 1].flags | Dir_Tree_Last);
  return 1;
}

// Paths are compared as whole strings, so path needs its closing '/'. A folder present below "/"
// and below its own mount is found at the first place in tree order, and Read_Mounts puts "/"
// first.
Dir_Tree* DirTrees::Dir_Tree_Current(Dir_Tree* node, const char* path) {
  if (node == nullptr) node = Tree;
  if (node == nullptr || path == nullptr) return nullptr;
  if (node->path != nullptr && std::strcmp(node->path, path) == 0) return node;
  if (node->child == nullptr) return nullptr;
  for (Dir_Tree* c = node->child; c->name != nullptr; ++c) {
    if (Dir_Tree* hit = Dir_Tree_Current(c, path)) return hit;
  }
  return nullptr;
}

// Rebuilds the whole tree, rereading the mounts, and opens it down to path. Current stays null if
// path is null, too long or not found in the tree; the return value is 1 in these cases too.
int DirTrees::Set(const char* path) {
  char buffer[Dir_Trees_Set_Max] = {};
  bool target = path != nullptr;
  if (path != nullptr) {
    const size_t len = std::strlen(path);
    // Leaves room for the '/' that may be appended as well as for the final zero.
    if (len + 1 >= sizeof buffer) {
      Error_Fct(Window, Level_Warning, "DirTrees::Set: the folder path is too long (%d characters)",
                static_cast<int>(len > 0x7FFFFFFF ? 0x7FFFFFFF : len));
      target = false;
    } else {
      // Copies no terminator; the zero-filled buffer supplies it.
      std::memcpy(buffer, path, len);
      (void)Path_To_Abs(buffer, sizeof buffer);
      // Node paths end with '/', so a folder named without it still matches.
      const size_t n = std::strlen(buffer);
      if (n > 0 && buffer[n - 1] != '/' && n + 1 < sizeof buffer) buffer[n] = '/';
    }
  }
  if (Tree != nullptr) {
    Free_Node(Tree);
    std::free(Tree);
    Tree = nullptr;
  }
  // The rows and Current point into the nodes just freed, so they must be dropped before the new
  // tree is built.
  std::free(List);
  List = nullptr;
  List_Nb = 0;
  Current = nullptr;
  (void)Dir_Tree_Start(target ? buffer : nullptr);
  if (target) {
    Current = Dir_Tree_Current(Tree, buffer);
    if (Current != nullptr) Current->flags = static_cast<std::int16_t>(Current->flags | Dir_Tree_Current_Bit);
  }
  return 1;
}

// Rereads the expanded folders from the bottom up and merges each new listing into the old
// children. Folders still present move over with their whole subtree, so open branches stay open;
// vanished ones are freed and new ones added. If the current folder disappears, its parent takes
// over the mark.
Dir_Tree* DirTrees::Refresh(Dir_Tree* node) {
  Dir_Tree* remembered = nullptr;
  if (node->child != nullptr) {
    for (Dir_Tree* c = node->child; c->name != nullptr; ++c) {
      // Collapsed children are not reread in depth; the merge below only probes whether they still
      // have sub-folders.
      if ((c->flags & Dir_Tree_Expanded) == 0) continue;
      if (Dir_Tree* r = Refresh(c)) remembered = r;
    }
  }
  // The root has no path to scan. Its mount points stay as they are here; Set is what reads them
  // again.
  if ((node->flags & Dir_Tree_Computer) != 0) return remembered;
  int old_count = 0;
  bool had_current = false;
  for (Dir_Tree* c = node->child; c != nullptr && c->name != nullptr; ++c) {
    // Noted before the merge, because a vanished child takes its mark with it.
    had_current = had_current || (c->flags & Dir_Tree_Current_Bit) != 0;
    ++old_count;
  }
  Dir_Obin* list = Scan_Dir(node->path);
  // Nothing has been freed yet, so the node keeps its old children when the folder cannot be read.
  if (list == nullptr) {
    Error_Fct(Window, Level_Trace, "Scan_Dir(%s) -> NULL", node->path != nullptr ? node->path : "");
    node->flags = static_cast<std::int16_t>(node->flags | Dir_Tree_No_Access);
    return nullptr;
  }
  char path[Dir_Trees_Path_Max];
  int count = 0;
  for (const Dir_Obin* e = list; e->word != 0; ++e) {
    if (Visible(*e) && Child_Path(path, node->path, e->name)) ++count;
  }
  Dir_Tree* merged = static_cast<Dir_Tree*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(Dir_Tree)));
  if (merged == nullptr) {
    MEMORY_ERROR_CALLOC("tree->child", count + 1, sizeof(Dir_Tree));
    Scan_Free(list);
    return nullptr;
  }
  Dir_Tree* old = node->child;
  // The merge walks both lists forward and relies on Scan_Dir keeping its order. With old a, b, c
  // and new a, c, the a is moved and pos becomes 1; c is found at 2, so b is freed and pos becomes
  // 3.
  int pos = 0;  // first old child not yet kept or removed
  int i = 0;
  for (const Dir_Obin* e = list; e->word != 0 && i < count; ++e) {
    if (!Visible(*e) || !Child_Path(path, node->path, e->name)) continue;
    int found = -1;
    for (int k = pos; k < old_count; ++k) {
      if (std::strcmp(old[k].path, path) == 0) {
        found = k;
        break;
      }
    }
    Dir_Tree& c = merged[i];
    if (found >= 0) {
      for (int k = pos; k < found; ++k) Free_Node(&old[k]);
      c = old[found];
      // The strings and children now belong to the merged entry; clearing the old slot leaves them
      // a single owner.
      old[found] = Dir_Tree{};
      pos = found + 1;
    } else {
      c.path = strdup(path);
      c.name = strdup(e->name);
      if (c.path == nullptr || c.name == nullptr) {
        MEMORY_ERROR_STRDUP(c.path == nullptr ? "tree->child[j].path" : "tree->child[j].name");
        std::free(c.path);
        std::free(c.name);
        // A zeroed entry ends the merged list here. The old children from pos onwards are still
        // freed after the loop.
        c = Dir_Tree{};
        break;
      }
    }
    if (e->flag != 0) {
      // Assigned rather than added, so the state bits and the current mark go too; a lost mark
      // passes to the parent at the end.
      c.flags = Dir_Tree_No_Access;
    } else {
      // Looks one level into each child to correct its expand sign, even when the child is
      // collapsed.
      Dir_Obin* sub = Scan_Dir(c.path);
      if (sub == nullptr) {
        c.flags = Dir_Tree_No_Access;
      } else {
        bool any = false;
        char sub_path[Dir_Trees_Path_Max];
        for (const Dir_Obin* s = sub; s->word != 0; ++s) any = any || (Visible(*s) && Child_Path(sub_path, c.path, s->name));
        Scan_Free(sub);
        if (!any) {
          c.flags = static_cast<std::int16_t>((c.flags & ~(Dir_Tree_Collapsed | Dir_Tree_Expanded)) | Dir_Tree_Leaf);
        } else if ((c.flags & (Dir_Tree_Collapsed | Dir_Tree_Expanded)) == 0) {
          c.flags = static_cast<std::int16_t>((c.flags & ~Dir_Tree_Leaf) | Dir_Tree_Collapsed);
        }
      }
    }
    // A kept child may have been the last one before; the mark is set anew once the final order is
    // known.
    c.flags = static_cast<std::int16_t>(c.flags & ~Dir_Tree_Last);
    ++i;
  }
  Scan_Free(list);
  for (int k = pos; k < old_count; ++k) Free_Node(&old[k]);
  std::free(old);
  if (i > 0) merged[i - 1].flags = static_cast<std::int16_t>(merged[i - 1].flags | Dir_Tree_Last);
  // A null child means no children, and it also makes Dir_Tree_Expand scan the folder the next
  // time it is opened.
  if (i == 0) {
    std::free(merged);
    merged = nullptr;
  }
  node->child = merged;
  Dir_Tree* last_current = nullptr;
  for (int k = 0; k < i; ++k) {
    if ((merged[k].flags & Dir_Tree_Current_Bit) != 0) last_current = &merged[k];
  }
  if (last_current != nullptr) return last_current;
  // The marked child is gone or has become inaccessible, so this folder becomes the current one:
  // when "/usr/lib/" vanishes, "/usr/" is marked.
  if (had_current) {
    node->flags = static_cast<std::int16_t>(node->flags | Dir_Tree_Current_Bit);
    return node;
  }
  return remembered;
}

// ---------------------------------------------------------------------------
// The widget.

void DirTrees::Row_Font() {
  // Created on first use and kept until the destructor. Measuring and drawing both call this, as
  // either may come first.
  if (Font == nullptr) Font = Z_Create_Font(Box_Tree.Window, "Arial", "regular", nullptr, 10);
}

// Y grows upwards: the horizontal slider lies at the bottom of the panel, the rows above it and
// the refresh button on top. Each part is placed from the ones set before it, so the order of the
// blocks matters.
void DirTrees::Init(Win_Handle window) {
  State = static_cast<std::uint8_t>(State | 1u);
  if (window != nullptr) Window = window;
  const int S = SPACE;
  const int B = BUT_DIM;
  const int C = CURSEUR;
  const int b = BORDER;

  Box_Title.Flags = 0x442;
  Box_Title.X = static_cast<short>(X + 1);
  Box_Title.Y = static_cast<short>(Y + 1);
  Box_Title.W = static_cast<short>(W - 2);
  Box_Title.H = static_cast<short>(H - 2);
  Box_Title.Border = Border;
  Box_Title.Color = Color;
  Box_Title.Font_Name = "Arial";
  Box_Title.Font_Weight = "bold";
  Box_Title.Font_Size = 14;
  Box_Title.Init(Window);

  Box_Panel.Flags = Tools_Flat;
  Box_Panel.X = static_cast<short>(Box_Title.X + S);
  Box_Panel.Y = static_cast<short>(Box_Title.Y + B + S);
  Box_Panel.W = static_cast<short>(W - 2 * S);
  Box_Panel.H = static_cast<short>(Box_Title.H - 2 * S - B);
  Box_Panel.Border = Border;
  Box_Panel.Color = Box_Title.Color;
  Box_Panel.Init(Window);
  Box_Panel.Flags = Tools_Transparent;

  Slider_V.Flags = 0xC000027;
  Slider_V.Border = 1;
  Slider_V.X = static_cast<short>(Box_Panel.X + Box_Panel.W - C - S);
  Slider_V.Y = static_cast<short>(Box_Panel.Y + 2 * S + C);
  Slider_V.W = static_cast<short>(C);
  Slider_V.H = static_cast<short>(Box_Panel.H - 3 * S - b - C - B);
  // The vertical range starts high and ends at 0, the value of an unscrolled list.
  // Dir_Tree_Update2 later adjusts only the start.
  Slider_V.Range_Start = 100;
  Slider_V.Range_End = 0;
  Slider_V.Step = Row;
  Slider_V.Color = Box_Panel.Color;
  Slider_V.Init(Window);

  Slider_H.Flags = 0x8000023;
  Slider_H.Border = 1;
  Slider_H.X = static_cast<short>(Box_Panel.X + S);
  Slider_H.Y = static_cast<short>(Box_Panel.Y + S);
  Slider_H.W = static_cast<short>(Box_Panel.W - 3 * S - C);
  Slider_H.H = static_cast<short>(C);
  Slider_H.Range_Start = 0;
  Slider_H.Range_End = 0;
  Slider_H.Step = Row;
  Slider_H.Color = Box_Panel.Color;
  Slider_H.Init(Window);

  Box_Tree.Flags = Tools_Transparent;
  Box_Tree.X = static_cast<short>(Box_Panel.X + 2 + b);
  Box_Tree.Y = static_cast<short>(Box_Panel.Y + b + C + S);
  Box_Tree.W = static_cast<short>(Box_Panel.W - 2 * (b + 1) - C - S);
  Box_Tree.H = static_cast<short>(Box_Panel.H - 3 * b - C - B - S - 2);
  Box_Tree.Color = Box_Panel.Color;
  Box_Tree.Init(Window);

  Button_Refresh.Name = "Refresh";
  Button_Refresh.X = static_cast<short>(Box_Panel.X + S);
  Button_Refresh.Y = static_cast<short>(Box_Tree.Y + Box_Tree.H + b);
  Button_Refresh.W = static_cast<short>(Box_Panel.W - 2 * S);
  Button_Refresh.H = static_cast<short>(B - 3);
  Button_Refresh.Border = Border;
  Button_Refresh.Color = Box_Panel.Color;
  Button_Refresh.Init(Window);
  (void)Make_Region();
}

void DirTrees::Title_Caption(const char* folder) {
  if (Name != nullptr) {
    (void)Box_Title.Set_Name("%s %s", Name, folder);
  } else {
    (void)Box_Title.Set_Name("%s", folder);
  }
}

// Rebuilds the row list from the tree and fits the sliders to it. It must run after a change to
// the nodes or their expanded state, since drawing and click handling read List and not the tree.
int DirTrees::Dir_Tree_Update2(Boxs* box, Sliders* vertical, Sliders* horizontal) {
  Row_Font();
  if (Tree == nullptr) {
    std::free(List);
    List = nullptr;
    List_Nb = 0;
    return 0;
  }
  std::vector<Dir_Tree_Row> rows;
  Collect_Rows(Tree, 0, rows);
  // The root is always collected, so the size is not zero and a null result means failure.
  Dir_Tree_Row* list = static_cast<Dir_Tree_Row*>(std::malloc(rows.size() * sizeof(Dir_Tree_Row)));
  if (list == nullptr) {
    MEMORY_ERROR_MALLOC("List", rows.size(), sizeof(Dir_Tree_Row));
    // The old rows may no longer match the tree, so an empty list replaces them.
    std::free(List);
    List = nullptr;
    List_Nb = 0;
    return 0;
  }
  std::memcpy(list, rows.data(), rows.size() * sizeof(Dir_Tree_Row));
  std::free(List);
  List = list;
  List_Nb = static_cast<int>(rows.size());

  const int S = SPACE;
  const int b = BORDER;
  int widest = 0;
  for (int r = 0; r < List_Nb; ++r) {
    // Right edge of the row: indent, one cell for the icon, then the name. At depth 2 the indent
    // and icon take 36 + 18 = 54 units.
    const int w = box->X + 2 * S + List[r].depth * Row + Row + Z_Text_Width(Font, List[r].node->name);
    if (w > widest) widest = w;
  }
  if (horizontal->W < widest) {
    horizontal->Flags = 0x8000000;
    horizontal->Range_End = static_cast<float>(widest + 4 * b - horizontal->W);
    horizontal->Larg_Adjust(horizontal->W, static_cast<float>(widest));
    Z_Bracket bracket(box->Window);
    if (bracket.ok()) {
      (void)Z_Fill_Color(box->X, box->Y - 1, box->X + box->W + 1, box->Y + CURSEUR + 2 * S,
                         box->Color.get() & 0x00FFFFFFu);
    }
  } else {
    horizontal->Flags = 0x8000023;
    // When all names fit, the value returns to 0 so that the rows do not stay shifted sideways.
    horizontal->Value = 0;
  }
  const int tall = List_Nb * Row;
  if (vertical->H < tall) {
    vertical->Flags = 0xC000004;
    // The range is the part that does not fit, plus a margin of four borders. Forty rows are 720
    // units tall, so a slider of height 300 gets 420 plus that margin.
    vertical->Range_Start = static_cast<float>(tall + 4 * b - vertical->H);
    vertical->Larg_Adjust(vertical->H, static_cast<float>(tall));
  } else {
    vertical->Flags = 0xC000027;
    vertical->Value = 0;
  }
  vertical->Init(nullptr);
  horizontal->Init(nullptr);
  if ((vertical->Flags & Tools_No_Frame) != 0 || (horizontal->Flags & Tools_No_Frame) != 0) {
    vertical->Tools::Clear();
    horizontal->Tools::Clear();
  }
  vertical->Draw();
  horizontal->Draw();
  return List_Nb;
}

// Draws the rows of List in two passes inside a clip: first the connecting lines and expand signs,
// then icons and names. It changes neither the list nor the slider ranges, so scrolling needs only
// this call.
void DirTrees::Dir_Tree_Draw2(Boxs* box, Sliders* vertical, Sliders* horizontal) {
  Row_Font();
  // last[k] tells whether the latest row at depth k + 1 was the last child of its parent; if so,
  // no line continues below it.
  char last[Dir_Trees_Depth_Max] = {};
  Z_Bracket bracket(box->Window);
  if (!bracket.ok()) return;
  (void)Z_Clip_Set(box->X, box->Y, box->W, box->H);
  (void)Z_Fill_Color(box->X - 1, box->Y - 1, box->X + box->W + 1, box->Y + box->H + 1, box->Color.get() & 0x00FFFFFFu);
  const int S = SPACE;
  const int v = static_cast<int>(vertical->Value);
  // The y of row 0, which rises with the scroll value. At value 36 the first visible row is 2, and
  // y0 - 36 puts it where row 0 stands unscrolled.
  const int y0 = v - S + box->H + box->Y - Row;
  const int first = v / Row > 0 ? v / Row : 0;
  // One row more than fits, for the one cut by the edge: height 300 at value 36 gives 1 + 336 / 18
  // = 19, then limited to the list.
  int end = 1 + static_cast<int>((box->H + vertical->Value) / Row);
  if (end > List_Nb) end = List_Nb;
  const int x0 = box->X + 2 * S - static_cast<int>(horizontal->Value);
  // Starts at row 0 even when scrolled, because last must know the ancestors above the visible
  // part.
  for (int r = 0; r < end; ++r) {
    const int d = List[r].depth;
    const std::int16_t f = List[r].node->flags;
    const int y = y0 - Row * r;
    const bool shown = r >= first - 1;
    if (shown) {
      Current_Color = Tools_Color_Light_Blue;
      // Lines of the outer ancestors only; the node's own connector comes with its lead icon. At
      // depth 3 these are columns 0 and 1.
      for (int j = 0; j <= d - 2; ++j) {
        if (last[j] == 0) (void)Z_Line(x0 + Row * j + 7, y, x0 + Row * j + 7, y + 19);
      }
    }
    // The root has no lead icon, and d - 1 would index before the array.
    if (d <= 0) continue;
    // Must be recorded before rows out of view are skipped.
    last[d - 1] = (f & Dir_Tree_Last) != 0 ? 1 : 0;
    if (!shown) continue;
    // The sign sits one cell left of the node's icon: for depth 2 it spans 18 to 36 units from x0.
    const short cx0 = static_cast<short>(x0 + Row * (d - 1));
    const short cx1 = static_cast<short>(x0 + Row * d);
    const short cy0 = static_cast<short>(y);
    const short cy1 = static_cast<short>(y + Row);
    const char more = (f & Dir_Tree_Last) == 0 ? 1 : 0;
    if ((f & Dir_Tree_Leaf) != 0) {
      Icon_Lead_Leaf(box, more, cx0, cx1, cy0, cy1);
    } else if ((f & Dir_Tree_No_Access) != 0) {
      Icon_Lead_No_Access(box, more, cx0, cx1, cy0, cy1);
    } else if ((f & Dir_Tree_Expanded) != 0) {
      Icon_Lead_Expand(box, more, cx0, cx1, cy0, cy1);
    } else if ((f & Dir_Tree_Collapsed) != 0) {
      Icon_Lead_Collapse(box, more, cx0, cx1, cy0, cy1);
    }
  }
  for (int r = first; r < end; ++r) {
    const Dir_Tree& node = *List[r].node;
    const int x = x0 + Row * List[r].depth;
    const int y = y0 - Row * r;
    const short ix = static_cast<short>(x);
    const short iy = static_cast<short>(y - 1);
    const std::int16_t f = node.flags;
    // The kind of drive is tested before the state, so a mount point keeps its drive icon whether
    // open, closed or current; only its text colour shows that it is current.
    if ((f & Dir_Tree_Computer) != 0) {
      Icon_Draw_Image(box, ix, iy, Prog_Name, "icon_mycomputer.rgb");
    } else if ((f & Dir_Tree_Removable) != 0) {
      Icon_Draw_Image(box, ix, iy, Prog_Name, "icon_floppy.rgb");
    } else if ((f & Dir_Tree_Fixed) != 0) {
      Icon_Draw_Image(box, ix, iy, Prog_Name, "icon_fixed.rgb");
    } else if ((f & Dir_Tree_CDROM) != 0) {
      Icon_Draw_Image(box, ix, iy, Prog_Name, "icon_cdrom.rgb");
    } else if ((f & Dir_Tree_Remote) != 0) {
      Icon_Draw_Image(box, ix, iy, Prog_Name, "icon_remote.rgb");
    } else if ((f & Dir_Tree_Current_Bit) != 0) {
      Icon_Dir_Open(box, ix, iy, 1);
    } else if ((f & Dir_Tree_Expanded) != 0) {
      Icon_Dir_Open(box, ix, iy, 0);
    } else {
      Icon_Dir_Close(box, ix, iy, 0);
    }
    // An inaccessible folder keeps its own colour even if it carries the current mark.
    if ((f & Dir_Tree_No_Access) != 0) {
      Current_Color = Tools_Color_Arrow_Face;
    } else if ((f & Dir_Tree_Current_Bit) != 0) {
      Current_Color = Tools_Color_Light_Blue;
    } else {
      Current_Color = Tools_Color_Black;
    }
    (void)Z_Text_Tabbed(Font, x + 28, y - 4, node.name);
  }
  (void)Z_Clip_Reset();
}

void DirTrees::Draw() {
  Check_Init("DirTrees::Draw");
  if (W <= 0 || H <= 0) return;
  if (Current != nullptr) Title_Caption(Current->name);
  Box_Title.Draw();
  // Disabled applies to the drawing only; Transparent is the state Init leaves and the one in
  // which Select tests clicks.
  Box_Panel.Flags = Tools_Disabled;
  Box_Panel.Draw();
  Box_Panel.Flags = Tools_Transparent;
  Slider_V.Draw();
  Slider_H.Draw();
  Button_Refresh.Draw();
  (void)Dir_Tree_Update2(&Box_Tree, &Slider_V, &Slider_H);
  Dir_Tree_Draw2(&Box_Tree, &Slider_V, &Slider_H);
}

// Toggles a folder if the click hit its sign, and returns 0 otherwise so that Select can try a
// selection instead.
int DirTrees::Dir_Tree_Expand(short row, short column) {
  if (row < 0 || row >= List_Nb) return 0;
  // The sign of a row at depth d lies in column d - 1, so at depth 2 only column 1 counts.
  if (List[row].depth != column + 1) return 0;
  Dir_Tree* node = List[row].node;
  if ((node->flags & Dir_Tree_Collapsed) != 0) {
    node->flags = static_cast<std::int16_t>((node->flags & ~Dir_Tree_Collapsed) | Dir_Tree_Expanded);
    // Folders are read when first opened, one level only because the target is empty. Collapsing
    // keeps the children, so reopening shows the same open branches without a new scan.
    if (node->child == nullptr) (void)Scan(node, "");
  } else if ((node->flags & Dir_Tree_Expanded) != 0) {
    node->flags = static_cast<std::int16_t>((node->flags & ~Dir_Tree_Expanded) | Dir_Tree_Collapsed);
  } else {
    return 0;
  }
  (void)Dir_Tree_Update2(&Box_Tree, &Slider_V, &Slider_H);
  Dir_Tree_Draw2(&Box_Tree, &Slider_V, &Slider_H);
  return 1;
}

// Makes the clicked row the current folder. On a refusal it returns null and leaves the old mark
// in place.
Dir_Tree* DirTrees::Dir_Tree_Select(short row, short column, Dir_Tree* old) {
  if (row < 0 || row >= List_Nb) return nullptr;
  Dir_Tree* node = List[row].node;
  const int depth = List[row].depth;
  if ((node->flags & Dir_Tree_No_Access) != 0) return nullptr;
  // Accepts the icon cell and the five cells after it, whatever the length of the name: columns 2
  // to 7 at depth 2.
  if (column < depth || column > depth + 5) return nullptr;
  // Clearing comes before setting, so selecting the current folder again keeps its mark.
  if (old != nullptr) old->flags = static_cast<std::int16_t>(old->flags & ~Dir_Tree_Current_Bit);
  node->flags = static_cast<std::int16_t>(node->flags | Dir_Tree_Current_Bit);
  Current = node;
  (void)Box_Title.Set_Name("%s", node->name);
  Box_Title.Draw();
  Draw();
  return node;
}

// Returns 2 after a refresh or a new selection, when the caller may need to call Read again, 1 for
// other events and 0 if the widget has no size.
int DirTrees::Select(int event) {
  Check_Init("DirTrees::Select");
  if (W <= 0 || H <= 0) return 0;
  const int kind = event & Mouse_Event_Mask;
  if (kind == Mouse_Move) {
    (void)Button_Refresh.Select(0);
    (void)Slider_V.Select(0);
    (void)Slider_H.Select(0);
    return 1;
  }
  if (kind == Mouse_Hit_Test) return 1;
  // A drag across the button or the rows is not a click.
  if (kind == Mouse_Press && Button_Refresh.Select(event)) {
    // Shows the button pressed while the folders are read.
    Button_Refresh.Value = 1;
    Button_Refresh.Adjust();
    if (Tree != nullptr) {
      (void)Refresh(Tree);
      // Children are kept by value, so a merge may have moved the current
      // node: find it again by its mark.
      Current = Find_Flag(Tree, Dir_Tree_Current_Bit);
    } else {
      Current = nullptr;
    }
    // The rows still point to nodes that the merge moved or freed; Draw builds them again.
    std::free(List);
    List = nullptr;
    List_Nb = 0;
    Draw();
    Button_Refresh.Value = 0;
    Button_Refresh.Adjust();
    return 2;
  }
  // The sliders lie inside the panel, so they are tried before the click is taken as one on a row.
  for (Sliders* s : {&Slider_V, &Slider_H}) {
    if (s->Select(event)) {
      s->Value = s->Read();
      s->Adjust();
      Dir_Tree_Draw2(&Box_Tree, &Slider_V, &Slider_H);
      return 1;
    }
  }
  if (kind == Mouse_Press && Box_Panel.Select(event)) {
    int cx = 0;
    int cy = 0;
    (void)Box_Panel.Cursor(&cx, &cy);
    const int S = SPACE;
    // Reverses the row position of Dir_Tree_Draw2, with 4 units of shift as for the text.
    // Unscrolled, a click 40 units below the top of row 0 gives (40 - 4) / 18 = 2.
    const short row = static_cast<short>(
        (static_cast<int>(Slider_V.Value) + Box_Tree.H + Box_Tree.Y - S - 4 - cy) / Row);
    // Column 0 is the root's icon. Unscrolled, 40 units to the right of its left edge give 40 / 18
    // = 2: the icon of a depth 2 row or the sign of a depth 3 row.
    const short column =
        static_cast<short>(static_cast<int>(cx + Slider_H.Value - Box_Panel.X - 2 * S - 5) / Row);
    if (Dir_Tree_Expand(row, column)) return 1;
    if (Dir_Tree_Select(row, column, Current) != nullptr) return 2;
  }
  return 1;
}

void DirTrees::Scroll(int steps) {
  Check_Init("DirTrees::Scroll");
  if (W <= 0 || H <= 0) return;
  // The horizontal slider scrolls only with the pointer over it; otherwise the rows move
  // vertically.
  Sliders& s = Slider_H.Select(Mouse_Hit_Test) ? Slider_H : Slider_V;
  s.Value = s.Scroll(-steps);
  s.Adjust();
  Dir_Tree_Draw2(&Box_Tree, &Slider_V, &Slider_H);
}

// The string belongs to the node, so Set or a refresh may free it. It is null without a current
// folder and also when the root row is selected, as that has no path.
const char* DirTrees::Read() const { return Current != nullptr ? Current->path : nullptr; }
