// Private to gpu_dispatch: the entry points of the stage modules built here.
#pragma once

#include <cstdint>

#include "core/model/pipeline_words.h"

float Cuda_Update_Load(Dispatch_Word* word);
int Cuda_Free_Load();
float Cuda_Update_Reslice(Dispatch_Word* word);
int Cuda_Free_Reslice();
float Cuda_Update_Threshold(Dispatch_Word* word);
int Cuda_Free_Threshold();
float Cuda_Update_ROI(Dispatch_Word* word);
int Cuda_Free_ROI();
// The work voxels [lo, hi] the last clip run wrote, when it wrote only
// those (partial mode); false after a whole run. Read once: a second call
// answers false until the next run.
bool Cuda_ROI_Written_Box(int lo[3], int hi[3]);
float Cuda_Update_Filter(Dispatch_Word* word);
int Cuda_Free_Filter();
float Cuda_Update_DB(Dispatch_Word* word);
float Cuda_Update_Gradient(Dispatch_Word* word);
int Cuda_Free_Gradient();
float Cuda_Update_Volume(Dispatch_Word* word);
int Cuda_Cleanup_Voxel();
float Cuda_Update_Volume_Color(Dispatch_Word* word);
float Cuda_Update_Shell(Dispatch_Word* word);
int Cuda_Cleanup_Shell();
float Cuda_Update_Preview(Dispatch_Word* word);
int Cuda_Cleanup_Preview();
float Cuda_Compute_Mask(int index);
float Cuda_Update_Light(Dispatch_Word* word);
int Cuda_Cleanup_Light();
float Cuda_Update_Holes(Dispatch_Word* word);
float Cuda_Update_Optimize(Dispatch_Word* word);
float Cuda_Update_Cleanup_Set(Dispatch_Word* word);
// Called by the search once it has numbered the surfaces: 1 when done, 0
// without triangles.
int Cuda_Update_Cleanup_Wrk();
float Cuda_Update_Cleanup_Del(Dispatch_Word* word);
float Cuda_Update_Cleanup_Col(Dispatch_Word* word);
int Cuda_Free_Cleanup();
float Cuda_Update_Center(Dispatch_Word* word);
