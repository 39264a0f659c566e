// Private to gpu_dispatch: the entry points of the stage modules built here.
#pragma once

#include <cstdint>

float Cuda_Update_Load(std::uint32_t* word);
int Cuda_Free_Load();
float Cuda_Update_Reslice(std::uint32_t* word);
int Cuda_Free_Reslice();
float Cuda_Update_Threshold(std::uint32_t* word);
int Cuda_Free_Threshold();
float Cuda_Update_ROI(std::uint32_t* word);
int Cuda_Free_ROI();
float Cuda_Update_Filter(std::uint32_t* word);
int Cuda_Free_Filter();
float Cuda_Update_DB(std::uint32_t* word);
float Cuda_Update_Gradient(std::uint32_t* word);
int Cuda_Free_Gradient();
float Cuda_Update_Volume(std::uint32_t* word);
int Cuda_Cleanup_Voxel();
float Cuda_Update_Volume_Color(std::uint32_t* word);
float Cuda_Update_Shell(std::uint32_t* word);
int Cuda_Cleanup_Shell();
float Cuda_Update_Preview(std::uint32_t* word);
int Cuda_Cleanup_Preview();
float Cuda_Compute_Mask(int index);
float Cuda_Update_Light(std::uint32_t* word);
int Cuda_Cleanup_Light();
float Cuda_Update_Holes(std::uint32_t* word);
float Cuda_Update_Optimize(std::uint32_t* word);
float Cuda_Update_Cleanup_Set(std::uint32_t* word);
// Called by the search once it has numbered the surfaces: 1 when done, 0
// without triangles.
int Cuda_Update_Cleanup_Wrk();
float Cuda_Update_Cleanup_Del(std::uint32_t* word);
float Cuda_Update_Cleanup_Col(std::uint32_t* word);
int Cuda_Free_Cleanup();
float Cuda_Update_Center(std::uint32_t* word);
