// The controls of the "Volume" page and of the desktop configuration
// window's "Volume" tab, in one table both copies are built from: which
// variable each button group and slider stands for, its range, format and
// when it is active, and what a press or a new value writes and asks of the
// refresh worker. Neither copy keeps a setting of its own.
//
// Rejection modes (grey level, gradient, back face): 0 "Off", 1 "Auto",
// 2 "On"; in "On" the value is the saved manual value and the user sets
// both, in "Auto" the frame-time regulation moves it, in "Off" it is
// ignored (its slider shows 0).
//
// Threads: the caller's (the frame loop's or the dialog's). The answers
// that are stage bits are what the caller notes for the refresh worker.
#pragma once

#include <cstdint>

#include "core/model/pipeline_words.h"

namespace volume_page {

enum Slider : int { Threshold, Threshold_Opacity, Gradient_Opacity, Min_Gli, Min_Grd, Back_Face, Slider_Nb };
// The rejection modes, each with its slider (Min_Gli + mode).
enum Mode : int { Mode_Gli, Mode_Grd, Mode_Bck, Mode_Nb };
// The opacity switches, "Off" / "On".
enum View : int { View_Gli, View_Grd, View_Nb };

struct Slider_Row {
  const char* title;
  const char* format;
  bool log;           // a logarithmic scale
  std::uint8_t reject;  // the `$VOXEL_REJECT` bit a new value sets (0: none)
};
const Slider_Row& Row(Slider s);

// The button texts.
inline constexpr const char* Mode_Names[3] = {"Off", "Auto", "On"};
inline constexpr const char* View_Names[2] = {"Off", "On"};
inline constexpr const char* Edit_Names[3] = {"Disable", "Basic", "All"};
inline constexpr const char* Border_Names[2] = {"No", "Yes"};
inline constexpr int Size_Nb = 8;
inline constexpr const char* Size_Names[Size_Nb] = {"Off", "1", "2", "3", "4", "5", "6", "7"};
inline constexpr const char* Mode_Titles[Mode_Nb] = {"Minimum GLI", "Minimum Gradient", "Back Face Removal"};

// Stage bits the controls note.
inline constexpr std::uint32_t Stage_Voxel = CUDA_UPDATE_VOXEL.bits;
inline constexpr std::uint32_t Stage_Threshold = (CUDA_UPDATE_FULL | CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_CLIP_GLI).bits;
inline constexpr std::uint32_t Stage_Border = (CUDA_UPDATE_FULL | CUDA_UPDATE_GRADIENT | CUDA_UPDATE_VOXEL).bits;

// [caller's thread] The mode (0 to 2; 0 when the variable is missing) and
// the switch.
int Mode_Of(Mode m);
int View_Of(View v);
// [caller's thread] The slider the mode or switch governs.
inline Slider Slider_Of(Mode m) { return Slider(int(Min_Gli) + int(m)); }
// Whether a slider takes the pointer: its mode "On", its switch "On".
bool Active(Slider s);
// The slider's range (the threshold in display units: the rescale of the
// group's first frame).
void Range(Slider s, float* lo, float* hi);
// What the slider shows: its variable (the threshold in display units); a
// rejection slider in "Off" shows 0.
float Value(Slider s);
// A value from the slider: into its variable, and into the saved manual
// value in mode "On" (the threshold back in stored units, the work volume
// reset); sets the slider's `$VOXEL_REJECT` bit. Answers the stage bits to
// note (the voxel list; the threshold's stages for the threshold).
std::uint32_t Store(Slider s, float shown);

// A press on a mode button: "Off" -> "Auto" -> "On" (the value becomes the
// saved manual value) -> "Off"; the `$VOXEL_REJECT` bit set. Answers the
// stage bits to note.
std::uint32_t Mode_Press(Mode m);
// A press on a switch: toggled. Answers the stage bits to note.
std::uint32_t View_Press(View v);
// "Hide Borders" "No" (0) or "Yes" (1). Answers the stage bits to note.
std::uint32_t Border_Press(int i);
int Border();
// "Voxel Size" 0 to 7. The voxel list is redone only when the drawer
// changes between points and faces (old or new size 0), unless `always`.
std::uint32_t Size_Press(int i, bool always);
int Size();
// The edit level (0 to 2): stored; while editing is on (`$VR_EDIT`'s low
// four bits) the edit command runs with it; the desktop is told.
void Edit_Press(int level);
int Edit_Level();

// [caller's thread] The layout's start: a mode in "On" takes its saved
// manual value.
void Modes_Take_Saved();
// [caller's thread] A value changed elsewhere (the regulation, a script)
// while its mode is "On": the saved manual value follows.
void Saved_Follow(Slider s);

// The voxel counts of the label: the work volume's and the voxel list's,
// in thousands.
void Counts(long long* work_k, long long* list_k);

}  // namespace volume_page
