// Where a volume's voxels are: the origin, spacing and counts that a saved
// data set carries. Every length the program measures and every mesh it
// exports is a count of voxels times the spacing from the origin, so the
// set's writer and its load hold the place to the same rule: a set the load
// would refuse is not written in place of one it takes.
#pragma once

// [any thread] Why a place cannot be held, or nullptr when it can: each
// origin a finite float, each spacing a positive normal float (one below a
// float's normal range divides into infinity), and the last voxel along each
// axis within a float's range.
[[nodiscard]] const char* Volume_Place_Fault(const float org[3], const float inc[3], const unsigned res[3]);
