// Icons: a process-wide cache of small pictures read from the installation's
// "Icons/" folder, drawn into a box, and the few glyphs the tree views draw
// themselves (folders, expander boxes, lead lines, the no-entry sign).
//
// The drawing functions do not open a bracket: the caller has opened one on
// the box's window and closes it afterwards; they draw into Z_DC. Points are
// logical (y up), as everywhere in the kit.
//
// The cache is locked, so any thread may read icons and draw; an entry, once
// made, stays where it is until Icon_Cleanup, so the pointer Icon_Read
// returns stays valid until then.
#pragma once

#include <cstdint>

class Boxs;

// One cached picture. The core reads Width, Height and Pixels_RGBA in this
// order, so the field order is fixed.
struct Icon_Entry {
  char* File = nullptr;                  // the name as asked for (owned copy); the cache key
  short Width = 0;
  short Height = 0;
  std::uint32_t* Pixels = nullptr;       // Width x Height, top row first, bytes B, G, R, A (255 opaque)
  std::uint32_t* Pixels_RGBA = nullptr;  // the same pixels with bytes R, G, B, A, for OpenGL
};

// Number of entries of the cache; the next distinct name finds it full.
inline constexpr int Icon_Cache_Size = 255;

// [any thread] The cached picture `file` (read from the icon folder on first
// use: names containing ".tga" as 24-bit TGA, others as IGB with 4 bytes a
// pixel). NULL when the file failed (now or earlier: it is not tried again),
// the cache is full or file is NULL. The cache owns the entry. When this
// thread has a bracket open and box is not NULL, the bracket is closed while
// the file is read and reopened on box's window clipped to the box.
Icon_Entry* Icon_Read(Boxs* box, const char* file);

// [any thread] The folder icons are read from (the installation folder +
// "Icons/", ending with '/'), for callers that read a picture themselves.
const char* Icon_Folder_Path();

// [bracket's thread] Draws the picture with its lower-left corner at (x, y),
// blended over the box's colour (as it is when that is black); nothing when
// it lies wholly outside the box. `label` only names the call in the trace.
void Icon_Draw_Image(Boxs* box, short x, short y, const char* label, const char* file);
// [bracket's thread] A one-pixel frame around where the picture would be
// drawn: black below and right, white above and left.
void Icon_Draw_Border(Boxs* box, short x, short y, const char* label, const char* file);

// [bracket's thread] A 15 x 13 folder glyph, lower-left corner at (x, y);
// red-tinted when selected is non-zero.
void Icon_Dir_Close(Boxs* box, short x, short y, char selected);
void Icon_Dir_Open(Boxs* box, short x, short y, char selected);

// [bracket's thread] Tree leads of a row: x0 the row's left, x1 where the
// horizontal lead ends, y0 the bottom of the expander box, y1 the top end of
// the vertical lead. Collapse shows a plus (the node can be opened), Expand a
// minus; Leaf continues the vertical lead down when `more` is non-zero;
// No_Access draws a red no-entry sign.
void Icon_Lead_Collapse(Boxs* box, char unused, short x0, short x1, short y0, short y1);
void Icon_Lead_Expand(Boxs* box, char unused, short x0, short x1, short y0, short y1);
void Icon_Lead_Leaf(Boxs* box, char more, short x0, short x1, short y0, short y1);
void Icon_Lead_No_Access(Boxs* box, char unused, short x0, short x1, short y0, short y1);

// [any thread, when no other thread uses icons] Frees every entry; the cache
// is empty afterwards and earlier entry pointers are invalid.
void Icon_Cleanup();
