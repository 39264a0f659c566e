// One frame of one synthetic record below a root, with the module variables
// the caches read (colour map, label colours, histogram bins).
#pragma once

#include <cstdint>
#include <vector>

#include "core/model/broadcast.h"
#include "core/model/data_buffer.h"
#include "core/model/frame_2d.h"
#include "model_world.h"

namespace coretest {

struct Frame_World {
  // A record of x × y (× z slices) of `type`; one frame per slice, all below
  // the root, in slice order.
  explicit Frame_World(int x = 4, int y = 3, int z = 1, std::uint8_t type = 4)
      : Frame_World("/data/cache.dcm", Make_List({Make_Record(x, y, z, 1, type)})) {}
  // The frames of the first record of `records` (a list the world takes, as
  // a file read from `path` by the read module), one per slice.
  Frame_World(const char* path, Kest_Image** records) {
    record = records[0];
    file = world.Open(path, records);
    world.root = new Vorlan_2D_Root();
    for (int s = 0; s < record->res_z; ++s) {
      EXPECT_EQ(Class_Frame_Insert(world.root, file, 0, 0, s), 1);
      frames.push_back(static_cast<Vorlan_2D_Frame*>(world.root->Child_At(s)));
    }
    frame = frames.front();
    for (std::uint32_t i = 0; i < map.size(); ++i) map[i] = i;
    for (int i = 0; i < 256; ++i) {
      red[i] = std::uint16_t(i << 8);
      green[i] = std::uint16_t((255 - i) << 8);
      blue[i] = std::uint16_t((i / 2) << 8);
      alpha[i] = i == 0 ? 0.0f : 0.5f;
    }
    world.vars.Add("$COLORMAP_GLI_SIZE", &map_size);
    world.vars.Add("$COLORMAP_GLI_CUR", &map_cur);
    world.vars.Add("$COLORMAP_GLI_PT", &maps_pt);
    world.vars.Add("$OPENGL_FLAG", &opengl_flag);
    world.vars.Add("$TAG_MAX", &tag_max);
    world.vars.Add("$TAG_RED", &red_pt);
    world.vars.Add("$TAG_GRN", &green_pt);
    world.vars.Add("$TAG_BLU", &blue_pt);
    world.vars.Add("$TAG_ALPHA", &alpha_pt);
    world.vars.Add("$GLI_HISTO_BINS_MAX", &bins_max);
  }

  // The stored 16-bit value or label of pixel (x, y) of slice z.
  std::uint16_t& Pixel(int x, int y, int z = 0) {
    return static_cast<std::uint16_t*>(record->data)[(z * record->res_y + y) * record->res_x + x];
  }
  std::uint8_t& Label(int x, int y, int z = 0) {
    return record->data_TAG[(z * record->res_y + y) * record->res_x + x];
  }
  // Marks `bits` in the frame's window-independent update word, as a
  // broadcast would.
  void Raise(Vorlan_2D_Frame* f, std::uint64_t bits) {
    f->Update_A_Set_On(0x10, reinterpret_cast<Vorlan_Window*>(std::uintptr_t(8)), bits);
  }

  Model_World world;
  Kest_Image* record = nullptr;
  Vorlan_2D_File* file = nullptr;
  std::vector<Vorlan_2D_Frame*> frames;
  Vorlan_2D_Frame* frame = nullptr;
  std::vector<std::uint32_t> map = std::vector<std::uint32_t>(4096);
  std::uint32_t* maps[1] = {map.data()};
  std::uint32_t** maps_pt = maps;  // the variable holds the array pointer
  std::uint16_t map_size = 4096, map_cur = 0;
  std::uint32_t opengl_flag = 0;
  std::uint16_t tag_max = 256;
  std::uint16_t red[256], green[256], blue[256];
  float alpha[256];
  // The label variables hold their array pointers.
  std::uint16_t *red_pt = red, *green_pt = green, *blue_pt = blue;
  float* alpha_pt = alpha;
  std::uint16_t bins_max = 4096;
};

}  // namespace coretest
