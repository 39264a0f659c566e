// The change words: every bit that Fct_Update and Fct_Redraw carry, named
// once, with what it means. The host's passes, the model, the view and the
// plug-ins all take their names from here; nobody defines a mask of their own.
//
// Two types keep the two words apart: an Update_Word says something must be
// recomputed, a Redraw_Word that something must be drawn again. The same bit
// means different things in the two words (bit 10 is "the tree changed" in an
// update and a frame draw phase in a redraw), so a word of one kind does not
// convert into the other, and neither is made from a bare number by accident:
// `Fct_Update(0x402, ...)` does not compile, `Fct_Update(UPDATE_TREE |
// UPDATE_2D, ...)` does. A word reads as its 64-bit value wherever a plain
// word is stored or tested (the per-window words, the plug-ins' entry points,
// $FLAG_UPDATE), so the C entry points keep their 64-bit arguments.
//
// To add a bit: add one row to the table of its word, with the bit number and
// what a listener should do on it. The build refuses two rows on one bit.
// Bits without a row have no meaning yet.
#pragma once

#include <cstdint>

template <class Kind>
struct Change_Word {
  std::uint64_t bits = 0;

  constexpr Change_Word() = default;
  // [any thread] A word from a raw value: for values read back from a stored
  // word and for tests of the broadcasting itself; callers name their bits.
  explicit constexpr Change_Word(std::uint64_t value) : bits(value) {}
  constexpr operator std::uint64_t() const { return bits; }

  friend constexpr Change_Word operator|(Change_Word a, Change_Word b) { return Change_Word(a.bits | b.bits); }
  friend constexpr Change_Word operator&(Change_Word a, Change_Word b) { return Change_Word(a.bits & b.bits); }
  friend constexpr Change_Word operator~(Change_Word a) { return Change_Word(~a.bits); }
  constexpr Change_Word& operator|=(Change_Word b) {
    bits |= b.bits;
    return *this;
  }
  constexpr Change_Word& operator&=(Change_Word b) {
    bits &= b.bits;
    return *this;
  }
  // [any thread] True when the word has any bit of `b`.
  constexpr bool Meets(Change_Word b) const { return (bits & b.bits) != 0; }
  // [any thread] The `i`-th set bit of this word, counted from the lowest (a
  // phase inside a group); an empty word when there are fewer.
  constexpr Change_Word Nth(int i) const {
    for (int k = 0; k < 64; ++k)
      if ((bits >> k) & 1u) {
        if (i == 0) return Change_Word(1ull << k);
        --i;
      }
    return Change_Word();
  }
};

using Update_Word = Change_Word<struct Update_Word_Kind>;
using Redraw_Word = Change_Word<struct Redraw_Word_Kind>;

// Update bits: X(name, bit, meaning).
//
// Bits 0-3 say which thing a group bit raised with them is about: the 1D, 2D
// or 3D database with UPDATE_SELECTION, UPDATE_FILES or UPDATE_TREE; the File,
// Undo, Tools or Modes menu with UPDATE_MENUS; the current point, the list
// or a moved point with UPDATE_POINTS; a view transform with UPDATE_VIEW_MATRIX.
// Alone they rebuild nothing.
//
// Bits 31 and 37 have listeners (the histogram panels; the 2D colour
// scheme) and no sender in this tree, and no meaning beyond "refresh".
// They stay listened to: plug-ins of the user categories, built outside
// this tree against the same broadcasting, may raise them, and a listener
// dropped here would silently miss their refresh.
#define VORLAN_UPDATE_BITS(X)                                                                          \
  X(UPDATE_1D, 0, "the 1D database; the File menu; the current point")                                \
  X(UPDATE_2D, 1, "the 2D database; the Undo menu; the point list")                                   \
  X(UPDATE_3D, 2, "the 3D database; the Tools menu (its panels placed again); a point moved")         \
  X(UPDATE_MODES, 3, "the Modes menu")                                                                 \
  X(UPDATE_SELECTION, 8, "the selection of a database changed (which: bits 0-2); window words too")   \
  X(UPDATE_FILES, 9, "the file list of a database changed (which: bits 0-2)")                        \
  X(UPDATE_TREE, 10, "the tree of a database changed (which: bits 0-2)")                             \
  X(UPDATE_OVERLAY_STATE, 11, "an overlay word changed (which: bit 1 the 2D, bit 2 the 3D overlays)")     \
  X(UPDATE_MENUS, 12, "rebuild the host menus named by bits 0-3")                                      \
  X(UPDATE_POINTS, 13, "the user points changed (what: bits 0-2)")                                     \
  X(UPDATE_VIEW_MATRIX, 14, "with bit 0 and a window: the window's view transform changed")           \
  X(UPDATE_LAYOUT, 16, "the windows' layout changed; window words too")                               \
  X(UPDATE_REFRESH, 17, "a window's view moved (zoom, pan, slice); window words too")                 \
  X(UPDATE_FRAME_OVER, 18, "the frame under the pointer or the current frame changed")                \
  X(UPDATE_DISPATCH_DONE, 19, "a dispatch of frame jobs has finished")                                 \
  X(UPDATE_WINDOW_CUR, 20, "the current window changed")                                               \
  X(UPDATE_CHILD_CUR, 21, "the current child (frame) of a window changed; window words too")          \
  X(UPDATE_TAG_CUR, 22, "the current label or marker changed")                                         \
  X(UPDATE_BRUSH, 23, "the brush changed")                                                             \
  X(UPDATE_DATA_GLI, 24, "a frame's grey levels must be read again")                                   \
  X(UPDATE_DATA_TAG, 25, "a frame's labels must be read again")                                        \
  X(UPDATE_DISPLAY_GLI, 26, "a frame's grey image must be shown again")                                \
  X(UPDATE_DISPLAY_TAG, 27, "a frame's label image must be shown again")                               \
  X(UPDATE_UNDO_RING, 28, "the undo ring changed (panel, buttons)")                                    \
  X(UPDATE_TAG_EDITED, 29, "labels were edited by hand")                                               \
  X(UPDATE_MEMORY, 30, "memory use changed (buffers, undo, device memory)")                            \
  X(UPDATE_UNSENT_31, 31, "refresh the histogram panels; sent by no module of this tree (see above)")  \
  X(UPDATE_CONTENT, 32, "a window's content changed; window words too")                               \
  X(UPDATE_FLOATING, 33, "move the floating windows to their position variables")                     \
  X(UPDATE_HANDEDNESS, 34, "the headset modes' dominant hand changed (their panels' hand buttons)")  \
  X(UPDATE_PALETTE, 36, "the colour scheme changed")                                                   \
  X(UPDATE_UNSENT_37, 37, "refresh the 2D colour scheme; sent by no module of this tree (see above)")   \
  X(UPDATE_TAG_COLOURS, 38, "label or marker colours changed")                                         \
  X(UPDATE_GREY_SETTINGS, 39, "grey-level settings changed")                                           \
  X(UPDATE_CURRENT_PATH, 41, "a window's current path in the 2D tree changed")                        \
  X(UPDATE_GEOMETRY, 42, "the 3D database must run its update pass")                                   \
  X(UPDATE_TAG_LOCK, 44, "label locks changed")                                                        \
  X(UPDATE_TAG_ENABLE, 45, "labels or markers were enabled or disabled")                               \
  X(UPDATE_TAG_SELECT, 46, "label selection changed")                                                  \
  X(UPDATE_TAG_NAMES, 47, "label names changed")                                                       \
  X(UPDATE_PIPELINE_DONE, 48, "a run of the GPU pipeline has finished")                                \
  X(UPDATE_PANELS, 60, "every module lays its panel out again")                                        \
  X(UPDATE_MODULE_OWN, 61, "a module's request to its own Ctrl_Update; the low bits are the module's")  \
  X(UPDATE_DELAY, 62, "hold broadcasting (nested)")                                                    \
  X(UPDATE_RELEASE, 63, "end of a hold")

// Redraw bits: X(name, first bit, bit count, meaning). A group of three is
// three ordered phases; NAME is the group, NAME.Nth(i) its i-th phase.
// Bits 0-29 are phases of the 2D draw pass, bits 32-61 of the 3D pass.
#define VORLAN_REDRAW_BITS(X)                                                                          \
  X(DRAW_GENERAL, 0, 3, "modules, once per pass, with no window")                                      \
  X(DRAW_WINDOW, 3, 3, "modules, per window")                                                          \
  X(DRAW_CLEAR, 7, 1, "host: clear a window whose own redraw word has the bit too")                    \
  X(DRAW_DB_OPENGL, 9, 3, "2D database: the frames' images (host only)")                              \
  X(DRAW_DLL_OPENGL, 12, 3, "modules: drawing over the images")                                        \
  X(DRAW_DB_STENCIL, 15, 3, "2D database: the label stencil (host only)")                             \
  X(DRAW_DLL_STENCIL, 18, 3, "modules: drawing through the stencil")                                   \
  X(DRAW_HIGHLIGHT, 21, 3, "2D database: frame highlights")                                            \
  X(DRAW_XOR_CLEAR, 24, 1, "modules erase their XOR drawings")                                         \
  X(DRAW_XOR_DRAW, 25, 1, "modules draw their XOR drawings")                                           \
  X(DRAW_FINAL, 26, 1, "modules, last 2D phase")                                                       \
  X(DRAW_OVERLAY, 27, 1, "host: cursor and drag overlays")                                             \
  X(DRAW_BACK_COLOR, 28, 1, "2D database: window background colour")                                  \
  X(DRAW_BACK_STENCIL, 29, 1, "2D database: window background stencil")                               \
  X(REDRAW_IMMEDIATE, 31, 1, "run the host's pump at the end of the call")                             \
  X(DRAW_3D_SETUP, 32, 3, "3D modules before the clear (projection and view)")                        \
  X(DRAW_3D_EARLY, 35, 3, "3D modules, first group after the clear")                                   \
  X(DRAW_3D_MIDDLE, 38, 3, "3D modules, second group")                                                 \
  X(DRAW_3D_LATE, 41, 3, "3D modules, third group")                                                    \
  X(DRAW_3D_BACKGROUND, 44, 3, "3D modules, first pass of a series only (backgrounds)")               \
  X(DRAW_3D_GEOM, 47, 6, "3D geometry objects; the first three host only")                             \
  X(DRAW_3D_AFTER_GEOM, 53, 3, "3D modules after the geometry")                                        \
  X(DRAW_3D_LAST_PASS, 56, 1, "3D modules, last pass of a series")                                     \
  X(DRAW_3D_EVERY_PASS, 57, 1, "3D modules, every pass")                                               \
  X(DRAW_3D_HEADSET, 58, 1, "headset frame, first window; stays pending")                              \
  X(DRAW_3D_HEADSET_END, 59, 1, "end of the headset loop")                                             \
  X(DRAW_3D_SERIES, 60, 1, "start a series of passes (clear, back buffer)")                            \
  X(DRAW_3D_PLAIN, 61, 1, "3D windows, no module group")                                               \
  X(REDRAW_DELAY, 62, 1, "hold broadcasting (nested)")                                                 \
  X(REDRAW_RELEASE, 63, 1, "end of a hold")

#define VORLAN_UPDATE_CONSTANT(name, bit, meaning) inline constexpr Update_Word name{1ull << (bit)};
#define VORLAN_REDRAW_CONSTANT(name, first, count, meaning) \
  inline constexpr Redraw_Word name{((count) == 64 ? ~0ull : ((1ull << (count)) - 1)) << (first)};
VORLAN_UPDATE_BITS(VORLAN_UPDATE_CONSTANT)
VORLAN_REDRAW_BITS(VORLAN_REDRAW_CONSTANT)
#undef VORLAN_UPDATE_CONSTANT
#undef VORLAN_REDRAW_CONSTANT

// One row per bit: the OR of the rows has as many bits as the rows together.
namespace change_words_detail {
constexpr int Count(std::uint64_t v) { return __builtin_popcountll(v); }
#define VORLAN_UPDATE_OR(name, bit, meaning) | name.bits
#define VORLAN_UPDATE_SUM(name, bit, meaning) +Count(name.bits)
#define VORLAN_REDRAW_OR(name, first, count, meaning) | name.bits
#define VORLAN_REDRAW_SUM(name, first, count, meaning) +Count(name.bits)
static_assert(Count(0 VORLAN_UPDATE_BITS(VORLAN_UPDATE_OR)) == 0 VORLAN_UPDATE_BITS(VORLAN_UPDATE_SUM),
              "two update rows share a bit");
static_assert(Count(0 VORLAN_REDRAW_BITS(VORLAN_REDRAW_OR)) == 0 VORLAN_REDRAW_BITS(VORLAN_REDRAW_SUM),
              "two redraw rows share a bit");
#undef VORLAN_UPDATE_OR
#undef VORLAN_UPDATE_SUM
#undef VORLAN_REDRAW_OR
#undef VORLAN_REDRAW_SUM
}  // namespace change_words_detail

// ---- Words made of several bits ----------------------------------------

// Which database a selection, file or tree change is about.
inline constexpr Update_Word UPDATE_SELECTION_1D = UPDATE_SELECTION | UPDATE_1D;
inline constexpr Update_Word UPDATE_SELECTION_2D = UPDATE_SELECTION | UPDATE_2D;
inline constexpr Update_Word UPDATE_SELECTION_3D = UPDATE_SELECTION | UPDATE_3D;
inline constexpr Update_Word UPDATE_FILES_1D = UPDATE_FILES | UPDATE_1D;
inline constexpr Update_Word UPDATE_FILES_2D = UPDATE_FILES | UPDATE_2D;
inline constexpr Update_Word UPDATE_FILES_3D = UPDATE_FILES | UPDATE_3D;
inline constexpr Update_Word UPDATE_TREE_1D = UPDATE_TREE | UPDATE_1D;
inline constexpr Update_Word UPDATE_TREE_2D = UPDATE_TREE | UPDATE_2D;
inline constexpr Update_Word UPDATE_TREE_3D = UPDATE_TREE | UPDATE_3D;
// Which host menu to rebuild.
inline constexpr Update_Word UPDATE_MENU_WHICH = UPDATE_1D | UPDATE_2D | UPDATE_3D | UPDATE_MODES;
inline constexpr Update_Word UPDATE_MENU_UNDO = UPDATE_MENUS | UPDATE_2D;
inline constexpr Update_Word UPDATE_MENU_TOOLS = UPDATE_MENUS | UPDATE_3D;
inline constexpr Update_Word UPDATE_MENU_MODES = UPDATE_MENUS | UPDATE_MODES;
// What changed among the user points.
inline constexpr Update_Word UPDATE_POINT_CURRENT = UPDATE_POINTS | UPDATE_1D;
inline constexpr Update_Word UPDATE_POINT_LIST = UPDATE_POINTS | UPDATE_2D;
inline constexpr Update_Word UPDATE_POINT_MOVED = UPDATE_POINTS | UPDATE_3D;
// A window's view transform changed.
inline constexpr Update_Word UPDATE_VIEW_CHANGED = UPDATE_VIEW_MATRIX | UPDATE_1D;
// The four frame caches of the 2D tree.
inline constexpr Update_Word UPDATE_FRAMES = UPDATE_DATA_GLI | UPDATE_DATA_TAG | UPDATE_DISPLAY_GLI | UPDATE_DISPLAY_TAG;
// A frame's grey levels, or its labels, read and shown again.
inline constexpr Update_Word UPDATE_FRAME_GREY = UPDATE_DATA_GLI | UPDATE_DISPLAY_GLI;
inline constexpr Update_Word UPDATE_FRAME_TAGS = UPDATE_DATA_TAG | UPDATE_DISPLAY_TAG;
// Bits 0-47 and 60: everything the 2D tree's words hold. Raised whole, it
// lays every general window out anew.
inline constexpr Update_Word UPDATE_ALL{0x0000FFFFFFFFFFFFull | UPDATE_PANELS.bits};

// Control: the bits that reach any word after the hold and release step.
inline constexpr Update_Word UPDATE_KEEP{0x1FFFFFFFFFFFFFFFull};  // bits 0-60
inline constexpr Redraw_Word REDRAW_KEEP{0x3FFFFFFF3FFFFFFFull};  // bits 0-29, 32-61

// Routing of the broadcasts' second stage: which bits reach the windows'
// words and which the 2D objects' words and the frames' regions.
inline constexpr Update_Word ROUTE_UPDATE_WINDOW = UPDATE_SELECTION | UPDATE_LAYOUT | UPDATE_REFRESH | UPDATE_CHILD_CUR | UPDATE_CONTENT;
inline constexpr Update_Word ROUTE_UPDATE_OBJECT = UPDATE_FRAMES | UPDATE_CURRENT_PATH;
inline constexpr Redraw_Word ROUTE_REDRAW_WINDOW{0xE07000001F8ull};    // bits 3-8, 32-34, 41-43
inline constexpr Redraw_Word ROUTE_REDRAW_OBJECT{0x3800030E38E00ull};  // bits 9-11, 15-17, 21-23, 28, 29, 47-49

// Redraw words.
inline constexpr Redraw_Word REDRAW_2D_HALF{0x3FFFFFFFull};            // bits 0-29: the 2D pass
inline constexpr Redraw_Word REDRAW_3D_HALF{0x3FFFFFFF00000000ull};    // bits 32-61: the 3D pass
inline constexpr Redraw_Word REDRAW_2D_PHASES{0x0FFFFFFFull};          // bits 0-27: every 2D phase but the backgrounds
inline constexpr Redraw_Word REDRAW_2D_WINDOWS{0x0FFFFFF8ull};         // bits 3-27: every per-window 2D phase
inline constexpr Redraw_Word REDRAW_2D_FRAMES{0x0FFFFE00ull};          // bits 9-27: the frames and what lies over them
inline constexpr Redraw_Word REDRAW_3D_WINDOWS{0x33FFFFFF00000000ull};  // bits 32-57, 60, 61: every 3D window phase
inline constexpr Redraw_Word REDRAW_ALL = REDRAW_3D_WINDOWS | REDRAW_2D_HALF;
// The frames' images drawn again (the middle phase of their group).
inline constexpr Redraw_Word REDRAW_FRAME_IMAGES = DRAW_DB_OPENGL.Nth(1);
// Drawn by the host's own data-structure callbacks; modules may not register them.
inline constexpr Redraw_Word REDRAW_HOST_ONLY = DRAW_DB_OPENGL | DRAW_DB_STENCIL | DRAW_3D_GEOM.Nth(0) |
                                                DRAW_3D_GEOM.Nth(1) | DRAW_3D_GEOM.Nth(2);
