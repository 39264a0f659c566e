// The eye layer the headset modes submit, filled from the session's own
// description: the default fields of view, the eye offsets, and the two eye
// viewports side by side in one chain. Shared by the benchmarks that make a
// frame the way the modes do, so their peers and the modes' frames agree.
#pragma once

#include "platform/headset/headset.h"

// Fills layer.fov, layer.viewport and offsets; answers the chain's size
// (the eyes' widths summed, the taller height).
inline Headset_Size Bench_Eye_Layer(Headset_Session* session, Headset_Eye_Layer& layer,
                                    Headset_Vector3 offsets[2]) {
  const Headset_Desc desc = ovr_GetHmdDesc(session);
  Headset_Size size{0, 0};
  for (int e = 0; e < 2; ++e) {
    const Headset_Eye_Desc eye = ovr_GetRenderDesc(session, e, desc.default_fov[e]);
    offsets[e] = eye.eye_offset;
    layer.fov[e] = eye.fov;
    const Headset_Size s = ovr_GetFovTextureSize(session, e, desc.default_fov[e], 1.0f);
    layer.viewport[e] = {size.w, 0, s.w, s.h};
    size.w += s.w;
    size.h = s.h > size.h ? s.h : size.h;
  }
  return size;
}
