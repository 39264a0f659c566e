// The one place the core's areas are joined: the view, the GPU copies and the
// 3D side attach themselves to the model (model_attach.h, the undo ring's
// appliers). The host calls Core_Attach at start-up, before any file is
// read, and installs the change sink and the Model_Ui itself.
#pragma once

// [gui thread, start-up] The view's part alone: the drawing of nodes and
// frames as they register, their layout and input, the cine loops, and the
// database view's reaction to a new tree.
void View_Attach();

// [gui thread, start-up] Every area's part (view, GPU copies, 3D side).
void Core_Attach();
// [gui thread] Removes every part again (nodes and frames made afterwards
// get no drawing).
void Core_Detach();
