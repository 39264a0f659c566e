// The instruction panels' picture: both controller pictures one above the
// other, with the names of the actions bound to each control written on
// them and a leader line from each name to its button.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_draw.h"
#include "platform/canvas/canvas_text.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_keys.h"
#include "vr/modes/common/vr_room.h"
#include "vr/modes/common/vr_room_internal.h"
#include "vr/modes/common/vr_room_texts.h"
#include "vr/modes/common/vr_vars.h"
#include "widgets/tools.h"

namespace {

namespace inst_texts = vr_room_texts;

// The labels' font, made on the first composition and kept.
Canvas_Font* label_font = nullptr;
// Set at the first attempt, whether or not it succeeds, so a font that cannot be made is not asked
// for again at every composition.
bool label_font_tried = false;

// One picture, its missing file reported once for the process.
bool Read_One(const char* folder, const char* name, std::uint8_t flag, Vr_Picture* out) {
  if (Vr_Picture_Read(folder, name, out)) return true;
  vr_room::State& s = vr_room::Room_State_Mutable();
  if ((s.reported & flag) == 0) {
    // Each caller passes its own bit, so one picture's report does not silence the other's.
    s.reported |= flag;
    Vr_Picture_Report_Missing(name);
  }
  return false;
}

// The caller hands in its own __LINE__, so the trace points at the step that failed and not at
// this helper.
void Trace_Line(int line) { Error_Fct(hwnd, Level_Trace, inst_texts::Trace_File_Line, inst_texts::Unit, line); }

// Texture bytes R, G, B, A to the canvas's 0x00RRGGBB words and back. The
// alpha of the result is its red, the pictures' own rule, which also leaves
// the names and leaders with the alpha 0 they always had.
void To_Words(const std::vector<std::uint8_t>& rgba, std::vector<std::uint32_t>* words) {
  // Bytes 10, 20, 30, FF (hexadecimal) become 0x00102030; the alpha is dropped. The count comes
  // from `words`, so `rgba` must hold at least four bytes for each word.
  for (std::size_t i = 0; i < words->size(); ++i)
    (*words)[i] = std::uint32_t(rgba[4 * i]) << 16 | std::uint32_t(rgba[4 * i + 1]) << 8 | rgba[4 * i + 2];
}
void To_Bytes(const std::vector<std::uint32_t>& words, std::vector<std::uint8_t>* rgba) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    // A pure blue word, 0x000000FF, becomes the bytes 0, 0, 255, 0.
    const std::uint8_t r = std::uint8_t(words[i] >> 16);
    (*rgba)[4 * i] = r;
    (*rgba)[4 * i + 1] = std::uint8_t(words[i] >> 8);
    (*rgba)[4 * i + 2] = std::uint8_t(words[i]);
    (*rgba)[4 * i + 3] = r;
  }
}

}  // namespace

// Stacks the left picture over the right one in a single picture of double height. The output is
// emptied before anything can fail, so an early return never leaves an older picture behind.
bool VR_Inst_Read(const char* left, const char* right, Vr_Picture* out) {
  out->rgba.clear();
  out->w = out->h = 0;
  char** folder_slot = vr_room::Var_Icon_Path.As<char*>();
  if (folder_slot == nullptr || *folder_slot == nullptr) return false;
  const char* folder = *folder_slot;
  Vr_Picture l, r;
  // Both files are tried before either result is tested, so two missing pictures are both reported
  // in the same call.
  const bool have_left = Read_One(folder, left, vr_room::Reported_Left, &l);
  const bool have_right = Read_One(folder, right, vr_room::Reported_Right, &r);
  if (!have_left || !have_right) return false;
  // The texture holds two pictures of the left one's size: a right picture
  // of another size would be read past or written past its half.
  if (r.w != l.w || r.h != l.h) {
    vr_room::State& s = vr_room::Room_State_Mutable();
    if ((s.reported & vr_room::Reported_Right_Size) == 0) {
      s.reported |= vr_room::Reported_Right_Size;
      Error_Fct(hwnd, Level_Warning, inst_texts::Wrong_Size);
      Error_Fct(hwnd, Level_Warning, inst_texts::Wrong_Size_Dir, folder);
      Error_Fct(hwnd, Level_Warning, inst_texts::Wrong_Size_File, right, r.w, r.h, l.w, l.h);
    }
    return false;
  }
  try {
    out->rgba.reserve(l.rgba.size() + r.rgba.size());
  } catch (const std::bad_alloc&) {
    Error_Fct(hwnd, Level_Error, inst_texts::Memory, __LINE__, inst_texts::Unit, "texture", l.w, 2 * l.h);
    return false;
  }
  // Rows are stored one after another at the same width, so appending the right picture's bytes
  // puts it below the left one. Two pictures of 512 x 512 make one of 512 x 1024, with the right
  // one starting at row 512.
  out->rgba = std::move(l.rgba);
  out->rgba.insert(out->rgba.end(), r.rgba.begin(), r.rgba.end());
  out->w = l.w;
  out->h = 2 * l.h;
  return true;
}

// Writes one action's name and the line from it to (end_x, end_y). Positions count in the
// picture's rows, and each y goes through Canvas_Flip_Y before it reaches the canvas. Answers 0
// with nothing drawn for an action outside the name table or one whose name is empty.
int VR_Inst_Label(Canvas* canvas, const Canvas_Font* font, std::uint8_t action, int x, int y, bool right_aligned,
                  int end_x, int end_y) {
  if (action >= vr_keys::Action_Nb) return 0;
  const char* name = vr_keys::Action_Names[action];
  if (name[0] == '\0') return 0;
  int w = 0, h = 0;
  // If the text cannot be measured, its width counts as zero and a right-aligned name starts at x
  // instead of ending there.
  if (Canvas_Text_Extent(font, name, -1, &w, &h) == 0) w = 0;
  const int height = Canvas_Height(canvas);
  const int left = right_aligned ? x - w : x;
  // The leader starts 10 beyond the aligned edge of the name, on the side away from the text.
  // Right-aligned at x = 300 with a width of 120, the name covers 180 to 300 and the line starts
  // at 310; left-aligned it starts at 290.
  const int start_x = right_aligned ? x + 10 : x - 10, start_y = y + 22;
  (void)Canvas_Text_Out(canvas, font, left, Canvas_Flip_Y(height, y), name, -1, Canvas_Rgb(0, 0, 0));
  Canvas_Pen pen;
  pen.color = Canvas_Rgb(0, 0, 255);
  pen.width = 2;
  (void)Canvas_Line(canvas, start_x, Canvas_Flip_Y(height, start_y), end_x, Canvas_Flip_Y(height, end_y), pen);
  return 1;
}

// The pixels go from bytes to words, onto the canvas, under the labels, back into the same words
// and then into bytes again. A failure on the way empties the pixels and answers false, so a
// picture without its labels pass is never handed on as finished.
bool VR_Inst_Texture(Win_Handle window, Vr_Picture* out) {
  if (!VR_Inst_Read(vr_room::Picture_Left, vr_room::Picture_Right, out)) return false;
  const int w = out->w, h2 = out->h, h = h2 / 2;
  // These sizes serve the error messages alone; for a width of 512 and a height of 1024 a row is
  // 2,048 bytes and the whole 2,097,152.
  const int row_bytes = 4 * w, planes = 1, size = planes * h2 * row_bytes;
  Canvas* canvas = Canvas_Create(w, h2);
  if (canvas == nullptr) {
    Trace_Line(__LINE__);
    Error_Fct(hwnd, Level_Warning, inst_texts::No_Bitmap);
    out->rgba.clear();
    return false;
  }
  std::vector<std::uint32_t> words;
  try {
    words.resize(std::size_t(w) * std::size_t(h2));
  } catch (const std::bad_alloc&) {
    (void)Canvas_Destroy(canvas);
    Trace_Line(__LINE__);
    Error_Fct(hwnd, Level_Warning, inst_texts::No_Bitmap);
    out->rgba.clear();
    return false;
  }
  To_Words(out->rgba, &words);
  bool ok = true;
  {
    // The enclosing block ends the bracket before the pixels are read back and the canvas is
    // destroyed. At function scope it would outlive the canvas it was opened on.
    Canvas_Bracket bracket(canvas);
    Canvas_Bitmap bitmap;
    bitmap.pixels = words.data();
    bitmap.count = words.size();
    bitmap.width = w;
    bitmap.height = h2;
    if (!bracket || Canvas_Blit(canvas, 0, Canvas_Flip_Y(h2, 0), w, h2, bitmap, 0, 0, 0, h2) == 0) {
      Trace_Line(__LINE__);
      Error_Fct(hwnd, Level_Warning, inst_texts::Set_Bits);
      Error_Fct(hwnd, Level_Warning, inst_texts::Set_Bits_Sizes, 0, size, row_bytes, h2, planes);
      ok = false;
    } else {
      if (!label_font_tried) {
        label_font_tried = true;
        label_font = Z_Create_Font(window, "arial", nullptr, nullptr, 32);
      }
      const Canvas_Font* font = label_font != nullptr ? label_font : Canvas_Font_Stock();
      const std::uint8_t* hands[2] = {vr_vars::hand_left.Value(), vr_vars::hand_right.Value()};
      const vr_room::Label_Place* tables[2] = {vr_room::Label_Left, vr_room::Label_Right};
      for (int hand = 0; hand < 2; ++hand) {
        // A hand without a binding table keeps its picture and simply gets no names.
        if (hands[hand] == nullptr) continue;
        // The right hand's places are given within its own picture, so name and leader end both
        // move down by one picture height: with h = 512, y = 100 becomes 612.
        const int dy = hand == 0 ? 0 : h;
        // The same index picks the control's action and its place, so the binding arrays and the
        // place tables must keep the same order of controls.
        for (int i = 0; i < vr_keys::Control_Nb; ++i) {
          const vr_room::Label_Place& p = tables[hand][i];
          (void)VR_Inst_Label(canvas, font, hands[hand][i], p.x, p.y + dy, p.right_aligned, p.end_x, p.end_y + dy);
        }
      }
    }
  }
  if (ok && Canvas_Read_Pixels(canvas, words.data(), words.size()) == 0) {
    Trace_Line(__LINE__);
    Error_Fct(hwnd, Level_Warning, inst_texts::Get_Bits);
    Error_Fct(hwnd, Level_Warning, inst_texts::Get_Bits_Sizes, 0, size, row_bytes, h2, planes);
    ok = false;
  }
  (void)Canvas_Destroy(canvas);
  if (!ok) {
    out->rgba.clear();
    return false;
  }
  // The byte array still has the size it was read with, four bytes to a word, so it is overwritten
  // in place.
  To_Bytes(words, &out->rgba);
  return true;
}
