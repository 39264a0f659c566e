// The projection page's two whole-volume steps on the GPU volume: burn the
// projection mark (0x08) into the grey levels up to the threshold, and
// clear chosen state bits from every label. The caller records the undo
// around a step and asks the pipeline to refresh afterwards.
//
// Threads: [a page worker, holding neither the GPU lock nor the mode's
// region]. Each step holds the GPU lock for its whole launch, so the edit
// and refresh workers and the pipeline never see the volume half done and
// the volume cannot be replaced under the launch. One launch covers the
// whole volume: the steps are short beside a stroke (see bench_vr_project).
// A launch that cannot be configured is reported and skipped; a failed
// device wait takes the fatal path.
#pragma once

#include <cstdint>

// Every voxel whose label has 0x08 and whose grey level is below
// `$THRESHOLD_VALUE` gets the threshold; no grey level is lowered and a
// grey level that is no number stays. Marks the grey levels changed
// (unsaved, host copy due). Nothing for an empty volume or without the
// threshold variable.
void Cuda_Project_Burn();

// Every label of the GPU volume loses `bits`. Marks the labels changed.
// Nothing for an empty volume or no bits.
void Cuda_Car_TAG_Clear(std::uint8_t bits);
