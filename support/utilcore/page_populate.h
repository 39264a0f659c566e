// Making the pages of a large buffer in one call before it is written.
// A buffer from the C allocator of 256 KiB or more is usually fresh memory
// whose every 4 KiB page would fault on first write; on a virtual machine a
// fault costs more than writing the page. A reader that is about to fill
// such a buffer makes its pages first, in one system call.
#pragma once

#include <cstddef>

// [any thread] Makes the pages wholly inside `bytes` from `at` writable and
// present when there are 256 KiB or more; no effect on smaller spans or on
// kernels without the call (the faults then come as before). Pages that are
// there already (memory the allocator gives out again) are only looked up.
// The contents are not changed.
void Page_Populate(void* at, std::size_t bytes);
