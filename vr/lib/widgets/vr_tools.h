// The base of the headset widgets: relief bodies in GL buffer objects with
// their names drawn as alpha textures, laid out in panel units and hit at a
// panel point.
//
// Panel units: x to the right, y upward, z out of the panel towards the
// viewer. A widget covers X..X+W by Y..Y+H; bodies are built at absolute
// panel coordinates and rise from the panel plane z = 0. The owner of a
// panel draws its widgets with the panel transform current and tests them
// with the point (u, v) where the controller ray meets the panel.
//
// These are the headset twins of the desktop widgets (widgets/tools.h) and
// keep their protocol: plain objects owned by their callers, public fields
// filled by the caller, `Init` with a window, then `Draw`, `Select`,
// `Deselect`, `Read`, `Scroll` and `Adjust` as a class offers them; the
// State bits 0x01 (Init called), 0x02 (use before Init reported) and 0x04
// (Name owned); the once-per-widget usage warning; Set_Name and the three
// Set_Color. The hierarchy is their own: no regions, no canvases.
//
// Threads: the widgets have no threads and no locks. Every call runs on the
// thread that owns the caller's GL context with that context current
// [drawing thread]; calls that touch no GL say so. The window is used only
// to reach fonts: any window of the window layer (a headless one in tests)
// serves.
//
// Ownership: the arrays (Vertices, Normals, Vertex_Colors, Text_Quad,
// Text_Coords, Text_Bitmap, Image) are C-allocator blocks the widget frees;
// an owned Name is a new[] array; GL buffers and textures are the widget's
// and are deleted by its destructor, which therefore also needs the context
// current when the widget made any. Copies are member-wise and share all of
// that: at most one of a widget and its copies may be destroyed.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/canvas/canvas_font.h"
#include "platform/os/os_handle.h"
#include "widgets/colors.h"

// Style bits of the headset widgets (other bits have no effect on them).
enum : std::int32_t {
  TOOL_HIDDEN = 0x1,            // Draw draws nothing (labels ignore it)
  TOOL_INERT = 0x2,             // no hover, no hit, Read gives 0 or -1
  TOOL_NO_CURSOR = 0x4,         // a slider without its cursor
  TOOL_NO_FACE = 0x10,          // the face quad is left out of the lit pass
  TOOL_FLAT = 0x20,             // the bevel ring and the text in the flat colour only
  TOOL_FACE_UNLIT = 0x40,       // a box draws its face again without lighting
  TOOL_HLS = 0x80,              // colour pickers in hue, lightness and saturation
  TOOL_TEXT_VCENTER = 0x100,
  TOOL_TEXT_BOTTOM = 0x400,     // wins over TOOL_TEXT_VCENTER
  TOOL_TEXT_HCENTER = 0x1000,
  TOOL_TEXT_RIGHT = 0x4000,     // wins over TOOL_TEXT_HCENTER
  TOOL_LIGHT = 0x100000,        // a button with a check light
  TOOL_WRAP = 0x200000,         // slider scrolling wraps from one end to the other
  TOOL_LOG10 = 0x1000000,       // slider scale in decimal logarithms
  TOOL_LOG = 0x2000000,         // slider scale in natural logarithms (TOOL_LOG10 wins)
};

// Colours of the headset widgets, packed 0x00BBGGRR.
inline constexpr std::uint32_t Vr_Rgb(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
inline constexpr std::uint32_t Vr_Color_Default = Vr_Rgb(216, 216, 216);  // a widget left uncoloured
inline constexpr std::uint32_t Vr_Color_Side = Vr_Rgb(110, 110, 110);     // bevel ring and outer walls
inline constexpr std::uint32_t Vr_Color_Hover = Vr_Rgb(230, 100, 100);
inline constexpr std::uint32_t Vr_Color_Pressed = Vr_Rgb(255, 255, 0);    // also grooves, lights, stripes
inline constexpr std::uint32_t Vr_Color_Flat = Vr_Rgb(64, 64, 230);

class VR_Tools {
 public:
  Win_Handle Window = nullptr;       // reaches the fonts; Init sets it from a non-NULL argument
  std::int32_t Style = 0;            // TOOL_* bits
  const char* Name = nullptr;        // owned only while State has 0x04
  std::int16_t X = 0, Y = 0, Z = 0, W = 0, H = 0;  // panel units, Y the bottom edge; only boxes lift by Z
  std::int16_t Bevel = 0;            // ring width and unit of relief; Init makes 0 into 1
  const char* Font_Face = nullptr;   // NULL: "Arial"
  const char* Font_Weight = nullptr;  // "bold": a bold font
  const char* Font_Style = nullptr;  // only handed on to child widgets
  std::int16_t Font_Size = 0;        // points; below 1 the font maker takes 12
  Colors Color;
  std::uint32_t* Image = nullptr;    // optional W x H RGBA background (red lowest), first row at the bottom
  std::int16_t Quad_Count = 0;
  std::int16_t* Vertices = nullptr;  // 4 corners (x, y, z) a quad
  std::int16_t* Normals = nullptr;   // one a corner: unit normal x 100, truncated
  std::uint32_t* Vertex_Colors = nullptr;  // one RGBA8 a corner, red lowest, alpha 255
  std::int16_t* Text_Quad = nullptr;       // 12 values: the name's quad
  float* Text_Coords = nullptr;            // 8 values: its texture coordinates
  std::uint32_t Buffer_Vertices = 0, Buffer_Normals = 0, Buffer_Colors = 0;
  std::uint32_t Buffer_Text_Quad = 0, Buffer_Text_Coords = 0;
  std::uint8_t* Text_Bitmap = nullptr;  // the name's alpha texels as last uploaded
  std::uint32_t Text_Texture = 0;
  std::uint32_t Image_Texture = 0;
  Canvas_Font* Font = nullptr;          // made on first use, kept until the destructor
  std::uint8_t State = 0;               // 0x01 Init called, 0x02 misuse reported, 0x04 Name owned

  // [any thread] All zero.
  VR_Tools() = default;
  // [drawing thread] Frees what the widget owns (see the file's head).
  ~VR_Tools();
  VR_Tools(const VR_Tools&) = default;
  VR_Tools& operator=(const VR_Tools&) = default;

  // [any thread, no GL] Formats the name (bounded: at most 1,023 characters
  // are kept, a longer text is cut) and keeps an owned copy; 1 when a name
  // was stored. A NULL format on a widget whose State is 0 changes nothing;
  // otherwise it drops the name. Either way the answer is then 0. Nothing
  // is rebuilt: call Init again to show the new name.
  int Set_Name(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int Set_Name_V(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
  // [any thread, no GL] Color = (red, green, blue, 0).
  void Set_Color(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  // [any thread, no GL] Red, green, blue from bits 0-7, 8-15, 16-23; alpha kept.
  void Set_Color(std::uint32_t packed);
  // [any thread, no GL] Red, green and blue of c; alpha kept.
  void Set_Color(const Colors& c);
  // [any thread, no GL] delete[] of a new[] char array (NULL ignored); NULL.
  void* Free(void* array);

  // [drawing thread] Renders the text with the widget's font (made from
  // Window, face, weight and size when the widget has none yet) into
  // *bitmap (resized with the C allocator; allocated when NULL) as alpha
  // texels, and uploads them into the GL_TEXTURE_2D bound now. The texture
  // width is the smallest of 16, 32 ... 1024 not below text width + 2
  // (1024 for wider text), its height the smallest of 16 ... 128 not below
  // the character height + 2 (128 for taller fonts); the text lies in the
  // top-left corner, texel row 0 its top row. text_w and text_h may be NULL.
  // 1 when a texture was uploaded; 0 for NULL or empty text (every size 0)
  // and after a failure (reported; the sizes written before it stand).
  int Text(const char* text, std::uint8_t** bitmap, const char* face, const char* weight, std::int16_t size,
           int* tex_w, int* tex_h, int* text_w, int* text_h);
};

// [any thread] With NULL or exactly "1.0": the banner "vrkit.dll 1.0 (rev-a)"
// in a static buffer (never freed); any other text, "1.01" and "1" among
// them: NULL.
const char* Get_Version_VR_Tools(const char* version);
// [any thread] The library keeps nothing process-wide, so there is nothing
// to release; kept because the modes call it at their end as they call the
// desktop kit's.
void VR_Tools_Lib_Cleanup();
