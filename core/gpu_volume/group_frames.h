// What a group of the 2D tree is made of, frame by frame: the file (by its
// UID, which no later file gets again), record and slice of each frame, and
// that record's offset ("read: offset" moves its frames, and so the
// volume). A rebuild of the tree makes every node again; a group made again
// of the same frames is the same series, and the device's volume built from
// it stays that group's.
#pragma once

#include <cstdint>
#include <vector>

class Vorlan_2D;

struct Group_Frame {
  std::uint32_t file = 0;
  std::int32_t record = 0, slice = 0;
  float shift = 0.0f;
  bool operator==(const Group_Frame&) const = default;
};

// [thread keeping the 2D tree stable] The frames of `group` (a node the
// caller holds, or NULL: none), in child order.
std::vector<Group_Frame> Group_Frames_Of(const Vorlan_2D* group);
