// The GPU pipeline's words: every bit of the dispatch word that
// Fct_Cuda_Dispatch takes and every bit of `$CUDA_FLAG`, named once, with
// what it means. The pipeline, the GPU copies, the modes, the tools and the
// host take their names from here; nobody defines a mask of their own.
//
// Two types keep the two words apart, as Change_Word keeps the update and
// redraw words apart: a Dispatch_Word asks the pipeline for stages, a
// Cuda_Flag_Word is the state the pipeline and its users share through
// `$CUDA_FLAG`. Neither is made from a bare number by accident:
// `Fct_Cuda_Dispatch(0xA0000140)` does not compile,
// `Fct_Cuda_Dispatch(CUDA_UPDATE_REGION | CUDA_UPDATE_NOTIFY | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP_TAG)`
// does. A word reads as its 32-bit value wherever a plain word is stored or
// tested (the storage of `$CUDA_FLAG`, the undo ring's hook, scripts), and
// the numbers are those stored scripts and saved states use.
//
// To add a bit: add one row to the table of its word. The build refuses two
// rows on one bit.
#pragma once

#include <cstdint>

template <class Kind>
struct Pipeline_Word {
  std::uint32_t bits = 0;

  constexpr Pipeline_Word() = default;
  // [any thread] A word from a raw value: for values read back from a stored
  // word (`$CUDA_FLAG`, a script's argument); callers name their bits.
  explicit constexpr Pipeline_Word(std::uint32_t value) : bits(value) {}
  constexpr operator std::uint32_t() const { return bits; }

  friend constexpr Pipeline_Word operator|(Pipeline_Word a, Pipeline_Word b) { return Pipeline_Word(a.bits | b.bits); }
  friend constexpr Pipeline_Word operator&(Pipeline_Word a, Pipeline_Word b) { return Pipeline_Word(a.bits & b.bits); }
  friend constexpr Pipeline_Word operator~(Pipeline_Word a) { return Pipeline_Word(~a.bits); }
  friend constexpr bool operator==(Pipeline_Word a, Pipeline_Word b) { return a.bits == b.bits; }
  constexpr Pipeline_Word& operator|=(Pipeline_Word b) {
    bits |= b.bits;
    return *this;
  }
  constexpr Pipeline_Word& operator&=(Pipeline_Word b) {
    bits &= b.bits;
    return *this;
  }
  // [any thread] True when the word has any bit of `b`.
  constexpr bool Meets(Pipeline_Word b) const { return (bits & b.bits) != 0; }
};

using Dispatch_Word = Pipeline_Word<struct Dispatch_Word_Kind>;
using Cuda_Flag_Word = Pipeline_Word<struct Cuda_Flag_Word_Kind>;

// Stage bits of the dispatch word: X(name, bit, stage, meaning). `stage` is
// the entry of the pipeline's stage table (Cuda_Stage) the bit runs; the
// dispatcher runs the stages in that table's order, whatever the order of
// the bits.
#define VORLAN_DISPATCH_STAGE_BITS(X)                                                                         \
  X(CUDA_UPDATE_LOAD, 0, Load, "load the current group into the original data (or restore a host copy)")     \
  X(CUDA_UPDATE_RESLICE, 1, Reslice, "reslice the original data into the regular volume")                    \
  X(CUDA_UPDATE_FILTER, 2, Filter, "filter the regular grey levels")                                         \
  X(CUDA_UPDATE_THRESHOLD, 3, Threshold, "threshold the filtered grey levels into the labels")               \
  X(CUDA_UPDATE_HOLES, 4, Holes, "fill the holes of the labels")                                             \
  X(CUDA_UPDATE_OPTIMIZE, 5, Optimize, "hollow the labelled object")                                         \
  X(CUDA_UPDATE_CLIP_TAG, 6, ROI, "clip and sample the labels into the work volume")                         \
  X(CUDA_UPDATE_CLIP_GLI, 7, ROI, "clip and sample the grey levels and labels into the work volume")         \
  X(CUDA_UPDATE_SHELL, 8, Shell, "the shown masks' surfaces, then the surface of the work labels")           \
  X(CUDA_UPDATE_VOXEL, 9, Volume, "the voxel list of the work volume")                                       \
  X(CUDA_UPDATE_LIGHT, 10, Light, "the light map of the voxel list (while CUDA_FLAG_LIGHT_MAP is set)")     \
  X(CUDA_UPDATE_GRADIENT, 11, Gradient, "gradient amplitude and direction of the work volume")               \
  X(CUDA_UPDATE_CENTER, 12, Center, "centre window 0's 3D view on the regular volume")                       \
  X(CUDA_UPDATE_CLEANUP_SET, 13, Cleanup_Set, "surface cleanup: find the connected surfaces")                \
  X(CUDA_UPDATE_CLEANUP_COL, 14, Cleanup_Col, "surface cleanup: colour the selected surfaces")               \
  X(CUDA_UPDATE_CLEANUP_DEL, 15, Cleanup_Del, "surface cleanup: delete the unselected surfaces")             \
  X(CUDA_UPDATE_COLOR, 16, Preview, "the polygon colours of the surface")                                    \
  X(CUDA_UPDATE_DB, 17, DB, "the three slice frames of the regular volume (not while CUDA_FLAG_VR is set)")  \
  X(CUDA_UPDATE_SHADING, 18, Shading, "the voxel colours (while CUDA_FLAG_LIGHT_MAP is clear)")

// Bits of the dispatch word that run no stage of their own: X(name, bit, meaning).
#define VORLAN_DISPATCH_MODE_BITS(X)                                                                          \
  X(CUDA_UPDATE_CARRIED, 24, "carried in the words the modes build; no stage reads it")                      \
  X(CUDA_UPDATE_FULL, 25, "a whole-volume request between callers (they drop CUDA_UPDATE_REGION with it)")   \
  X(CUDA_UPDATE_FREE, 27, "free mode: only the free functions of the chosen stages run")                     \
  X(CUDA_UPDATE_NOTIFY, 29, "at the end, Fct_Update with UPDATE_PIPELINE_DONE")                              \
  X(CUDA_UPDATE_REDRAW, 30, "at the end, Fct_Redraw with REDRAW_3D_WINDOWS")                                 \
  X(CUDA_UPDATE_REGION, 31, "partial mode: stages that can, work inside `$CUDA_REFRESH_CAR` only")

// Bits of `$CUDA_FLAG`: X(name, bit, meaning). Writers change the word with
// one read-modify-write (core/model/shared_word.h), under the GPU lock where
// the pipeline's state goes with the bit.
#define VORLAN_CUDA_FLAG_BITS(X)                                                                              \
  X(CUDA_FLAG_UNSAVED_GLI, 0, "grey levels changed since the last save")                                     \
  X(CUDA_FLAG_UNSAVED_TAG, 1, "labels changed since the last save")                                          \
  X(CUDA_FLAG_SHARE_TAG, 3, "the label host copy lives on the group's parent")                               \
  X(CUDA_FLAG_HOST_GLI, 4, "grey levels changed on the device: host copy due")                               \
  X(CUDA_FLAG_HOST_TAG, 5, "labels changed on the device: host copy due")                                    \
  X(CUDA_FLAG_PAINT, 6, "paint merge of the labels on upload")                                               \
  X(CUDA_FLAG_HOST_SAV, 7, "save copy of the grey levels due")                                               \
  X(CUDA_FLAG_VBO_VERTEX, 8, "the surface's vertex buffer is to refresh")                                    \
  X(CUDA_FLAG_VBO_NORMAL, 9, "the surface's normal buffer is to refresh")                                    \
  X(CUDA_FLAG_VBO_COLOR, 10, "the surface's colour buffer is to refresh")                                    \
  X(CUDA_FLAG_VR_REFRESH_HOLD, 12, "set by no module; the headset volume mode's refresh worker waits on it") \
  X(CUDA_FLAG_VBO_MASK, 13, "the mask surfaces' buffers are to refresh")                                     \
  X(CUDA_FLAG_EDIT_PENDING, 16, "an edit waits for its refresh dispatch")                                    \
  X(CUDA_FLAG_DISPATCH, 17, "a dispatch runs")                                                               \
  X(CUDA_FLAG_LOADING, 18, "the load stage read the group; a rebuild is under way")                          \
  X(CUDA_FLAG_FILTER_RUN, 19, "a whole-volume filter or threshold runs")                                     \
  X(CUDA_FLAG_LISTS_BUSY, 22, "a stage rewrites the lists the drawers read")                                 \
  X(CUDA_FLAG_VR, 24, "a headset mode is open")                                                              \
  X(CUDA_FLAG_SHELL_BUSY, 25, "a surface stage runs")                                                        \
  X(CUDA_FLAG_VR_EDIT, 26, "a headset edit kernel runs")                                                     \
  X(CUDA_FLAG_NEW_VOXELS, 27, "the voxel list is being rebuilt")                                             \
  X(CUDA_FLAG_VR_MEASURE, 28, "the headset ray is on a panel or a measure: brush hidden, edits paused")      \
  X(CUDA_FLAG_SELECT_COLOR, 29, "the surface drawer shows the cleanup's selection colours")                  \
  X(CUDA_FLAG_STATE_COLORS, 30, "the surface drawer shows the headset sculpting's state colours")            \
  X(CUDA_FLAG_LIGHT_MAP, 31, "light map in place of voxel colours")

#define VORLAN_DISPATCH_STAGE_CONSTANT(name, bit, stage, meaning) inline constexpr Dispatch_Word name{1u << (bit)};
#define VORLAN_DISPATCH_MODE_CONSTANT(name, bit, meaning) inline constexpr Dispatch_Word name{1u << (bit)};
#define VORLAN_CUDA_FLAG_CONSTANT(name, bit, meaning) inline constexpr Cuda_Flag_Word name{1u << (bit)};
VORLAN_DISPATCH_STAGE_BITS(VORLAN_DISPATCH_STAGE_CONSTANT)
VORLAN_DISPATCH_MODE_BITS(VORLAN_DISPATCH_MODE_CONSTANT)
VORLAN_CUDA_FLAG_BITS(VORLAN_CUDA_FLAG_CONSTANT)
#undef VORLAN_DISPATCH_STAGE_CONSTANT
#undef VORLAN_DISPATCH_MODE_CONSTANT
#undef VORLAN_CUDA_FLAG_CONSTANT

// One row per bit: the OR of the rows has as many bits as the rows together.
namespace pipeline_words_detail {
constexpr int Count(std::uint32_t v) { return __builtin_popcount(v); }
#define VORLAN_STAGE_OR(name, bit, stage, meaning) | name.bits
#define VORLAN_STAGE_SUM(name, bit, stage, meaning) +1
#define VORLAN_ROW_OR(name, bit, meaning) | name.bits
#define VORLAN_ROW_SUM(name, bit, meaning) +1
static_assert(Count(0 VORLAN_DISPATCH_STAGE_BITS(VORLAN_STAGE_OR) VORLAN_DISPATCH_MODE_BITS(VORLAN_ROW_OR)) ==
                  0 VORLAN_DISPATCH_STAGE_BITS(VORLAN_STAGE_SUM) VORLAN_DISPATCH_MODE_BITS(VORLAN_ROW_SUM),
              "two dispatch rows share a bit");
static_assert(Count(0 VORLAN_CUDA_FLAG_BITS(VORLAN_ROW_OR)) == 0 VORLAN_CUDA_FLAG_BITS(VORLAN_ROW_SUM),
              "two flag rows share a bit");
#undef VORLAN_STAGE_OR
#undef VORLAN_STAGE_SUM
#undef VORLAN_ROW_OR
#undef VORLAN_ROW_SUM
}  // namespace pipeline_words_detail

// ---- Words made of several bits ----------------------------------------

// What a run without a current group frees (the light map goes with the
// voxel list).
inline constexpr Dispatch_Word CUDA_UPDATE_FREE_ALL =
    CUDA_UPDATE_FREE | CUDA_UPDATE_LOAD | CUDA_UPDATE_RESLICE | CUDA_UPDATE_FILTER | CUDA_UPDATE_THRESHOLD |
    CUDA_UPDATE_HOLES | CUDA_UPDATE_OPTIMIZE | CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_CLIP_GLI | CUDA_UPDATE_SHELL |
    CUDA_UPDATE_VOXEL | CUDA_UPDATE_GRADIENT;
// Both clips: the work volume made again from the regular one.
inline constexpr Dispatch_Word CUDA_UPDATE_CLIP = CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_CLIP_GLI;
// The stages that write the labels of the regular volume (the load through
// a host copy or a saved set): a run with any of them changed what the
// slice frames show.
inline constexpr Dispatch_Word CUDA_UPDATE_LABEL_STAGES = CUDA_UPDATE_LOAD | CUDA_UPDATE_RESLICE |
                                                          CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_HOLES |
                                                          CUDA_UPDATE_OPTIMIZE | CUDA_UPDATE_CLEANUP_DEL;

// Words several callers send.
// New data in the current group (after Fct_Cuda_Group): load, filter,
// threshold, both clips, surfaces and colours, then a redraw.
inline constexpr Dispatch_Word DISPATCH_NEW_DATA = CUDA_UPDATE_REDRAW | CUDA_UPDATE_CARRIED | CUDA_UPDATE_COLOR |
                                                   CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP | CUDA_UPDATE_THRESHOLD |
                                                   CUDA_UPDATE_FILTER | CUDA_UPDATE_LOAD;
// The catch-up after an undo or a redo of labels, of grey levels.
inline constexpr Dispatch_Word DISPATCH_UNDO_LABELS =
    CUDA_UPDATE_REDRAW | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP_TAG;
inline constexpr Dispatch_Word DISPATCH_UNDO_GREY = CUDA_UPDATE_REDRAW | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL |
                                                    CUDA_UPDATE_CLIP_GLI | CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_FILTER;
// A sculpting mode's refresh after its edits: partial, notifying.
inline constexpr Dispatch_Word DISPATCH_EDIT_LABELS =
    CUDA_UPDATE_REGION | CUDA_UPDATE_NOTIFY | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP_TAG;
inline constexpr Dispatch_Word DISPATCH_EDIT_GREY = CUDA_UPDATE_REGION | CUDA_UPDATE_NOTIFY | CUDA_UPDATE_SHELL |
                                                    CUDA_UPDATE_CLIP_GLI | CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_FILTER;
inline constexpr Dispatch_Word DISPATCH_EDIT_COLOURS = CUDA_UPDATE_NOTIFY | CUDA_UPDATE_COLOR;
// New data while a sculpting mode is open, added to its refresh worker's
// next word: the whole rebuild, never partial.
inline constexpr Dispatch_Word DISPATCH_EDIT_NEW_DATA = CUDA_UPDATE_FULL | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL |
                                                        CUDA_UPDATE_CLIP | CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_FILTER |
                                                        CUDA_UPDATE_LOAD;

// Both unsaved bits: data changed since the last save.
inline constexpr Cuda_Flag_Word CUDA_FLAG_UNSAVED = CUDA_FLAG_UNSAVED_GLI | CUDA_FLAG_UNSAVED_TAG;
// The surface's GL buffers still to refresh: the editing workers wait on them.
inline constexpr Cuda_Flag_Word CUDA_FLAG_VBO_SURFACE = CUDA_FLAG_VBO_VERTEX | CUDA_FLAG_VBO_NORMAL | CUDA_FLAG_VBO_COLOR;

// The numbers stored scripts and the modes' callers use.
static_assert(DISPATCH_NEW_DATA == Dispatch_Word(0x410101CDu));
static_assert(DISPATCH_UNDO_LABELS == Dispatch_Word(0x40010140u) && DISPATCH_UNDO_GREY == Dispatch_Word(0x4001018Cu));
static_assert(DISPATCH_EDIT_LABELS == Dispatch_Word(0xA0000140u) && DISPATCH_EDIT_GREY == Dispatch_Word(0xA000018Cu));
static_assert(DISPATCH_EDIT_COLOURS == Dispatch_Word(0x20010000u) && DISPATCH_EDIT_NEW_DATA == Dispatch_Word(0x20101CDu));
static_assert(CUDA_UPDATE_FREE_ALL == Dispatch_Word(0x8000BFFu));
static_assert(CUDA_FLAG_UNSAVED == Cuda_Flag_Word(0x3u) && CUDA_FLAG_VBO_SURFACE == Cuda_Flag_Word(0x700u));
