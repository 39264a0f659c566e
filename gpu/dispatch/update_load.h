// The load stage's saved data set, open to tests: names and reader.
#pragma once

#include <functional>
#include <string>

#include "core/geometry/geom_3d.h"
#include "core/gpu_volume/saved_set.h"

class Vorlan_2D;
struct Kest_Image;

// [gui thread] Makes sure the 3D database holds the GPU surface's geometry
// file (entry 0 of the store's surfaces made from labels, $DB_3D_TAG_PT,
// made on first use with one geometry and no meshes), ties it to `group` and
// its first image record, and makes the first geometry without a mesh
// $CUDA_GEOM with the current label's colour. 1; 0 when the list cannot
// grow or no 3D database module hands out $DB_3D_ROOT_PT. The load stage calls it when it loads a group; a
// load on a worker thread leaves it to the next load stage run on the GUI
// thread (or to Cuda_Load_Geom_Settle), since the 3D tree is the GUI
// thread's.
int Load_Cuda_Geom(Vorlan_2D* group);

// The drawer Load_Cuda_Geom puts in draw slot 0 of the GPU geometry:
// Class_Geom_Draw_Cuda. Set to NULL (tests) the slot stays empty, with a
// level-11 trace saying so.
extern Class_3D_Draw_Fct Cuda_Geom_Drawer;

// The question about a saved data set beside the images: the index of the
// pressed button ("Go ahead" 0), -1 when closed. The default asks
// PopUp_Querry; tests replace it. Called on the GUI thread with no lock of
// the pipeline held.
using Cuda_Load_Ask_Fct = int (*)(const char* title, const char* caption, const char* text,
                                  const char* const* choices, short width, short height);
extern Cuda_Load_Ask_Fct Cuda_Load_Ask;

// How a worker thread hands work to the GUI thread and waits for it: runs
// `call` there and stores its result in *result; false when it could not be
// run (the window layer is closed).
using Cuda_Load_Carrier_Fct = bool (*)(const std::function<int()>& call, int* result);
// [worker] Lets the load stage on the calling thread carry what only the
// GUI thread may do (the questions about saved files and the saved
// script, both with the dispatch mutex given up) through `carrier` instead
// of leaving it for the next load on the GUI thread; NULL takes that back. Only for a worker
// whose owner keeps serving the GUI thread's calls while it waits for it
// (the load module's build); other workers never wait on the GUI thread.
void Cuda_Load_Carrier_Set(Cuda_Load_Carrier_Fct carrier);
// Whether the calling thread has a carrier.
bool Cuda_Load_Carries();
// [worker] Runs `call` on the GUI thread through the calling thread's
// carrier: true with its result in *result, false when the thread has none
// or it could not be run. The caller gives the dispatch mutex up around it.
bool Cuda_Load_Carry(const std::function<int()>& call, int* result);
// [gui thread] Ties the geometry a load on a worker left pending to its
// group when that is still the current group, and the GPU surface's file to
// a group that took the device volume over there (a rebuild of the 2D tree
// made it again of the same frames); nothing otherwise. The worker carries
// it to the GUI thread once its run is over.
void Cuda_Load_Geom_Settle();
// [gui thread] Makes the slice frames that a run on a worker which may not
// wait for the GUI thread (a mode's refresh) left to it, for the volume
// size of that run; nothing otherwise. The load module calls it at every
// update pass.
void Cuda_Update_DB_Settle();


// Fills user buffers 80 to 83 of `group` from the .gli and .tag files of
// `base` and uploads them. 0 on any failure, after a message (the load
// stage then reads the frames from memory): a pair whose dimensions, origin
// or spacing disagree, headers whose CRC-32 is not the one they hold or
// whose numbers the load cannot use (sizes outside 1 to 65535 or past what
// a host copy holds, an origin or spacing that is not a finite float, a
// spacing not above 0), files of any size but header and voxels, and voxels
// whose CRC-32 is not the one their header holds are refused. A refusal
// leaves no buffer it made, and no size, origin or spacing of the refused
// set; voxels read into kept buffers before it are dropped.
int Saved_Set_Read(Vorlan_2D* group, const char* base);
