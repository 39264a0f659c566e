#include "core/model/model_attach.h"

namespace {

// Written only at start-up, before workers run; a record is copied whole.
Model_View_Hooks g_view;
Model_Gpu_Hooks g_gpu;
Model_Geometry_Hooks g_geometry;

}  // namespace

void Model_View_Attach(const Model_View_Hooks& hooks) { g_view = hooks; }
void Model_Gpu_Attach(const Model_Gpu_Hooks& hooks) { g_gpu = hooks; }
void Model_Geometry_Attach(const Model_Geometry_Hooks& hooks) { g_geometry = hooks; }

const Model_View_Hooks& Model_View() { return g_view; }
const Model_Gpu_Hooks& Model_Gpu() { return g_gpu; }
const Model_Geometry_Hooks& Model_Geometry() { return g_geometry; }
