// The list builders that take nodes over instead of copying them, for the
// file readers: a reader builds each element on the stack and drops its flat
// list as soon as the tree is made, so copying doubled its allocations.
// Apart from lists.h so that the many users of the lists do not depend on it.
#pragma once

#include "support/dicomlib/lists.h"

// [any thread] As DICOM_Attribute_Insert, but the new node takes `element`'s
// value, texts and items over instead of copying them; `element` is left
// without them. A reader that builds each node on the stack and drops it
// after the insert uses this: the copy was half of its allocations. NULL on
// memory failure, `element` then unchanged.
DICOM_List* DICOM_Attribute_Insert_Moved(DICOM_Root* root, DICOM_List** list, DICOM_List* element,
                                         int sorted);
// [any thread] The same tree made of the nodes of *flat themselves, which a
// reader that drops its flat list at once uses: no node is allocated again.
// *flat is left with the nodes the tree does not hold (delimiters, and what
// follows where the build stopped), which the caller then deletes.
DICOM_List* DICOM_Attribute_Format_Moved(DICOM_List** flat);
