// The model's questions and progress shown by the workstation's widgets:
// PopUp_Querry, the "Undo Overflow" dialog, the progress strip and the
// progress windows of dispatched jobs. The host injects it at start-up.
#pragma once

#include "core/model/model_ui.h"

// [any thread] The one instance (lives as long as the program).
Model_Ui* Dialog_Model_Ui();
