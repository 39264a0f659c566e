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
// [any thread] A new node with `element`'s fields, its texts taken over as
// DICOM_Attribute_Insert_Moved takes them, whose value room, `length` bytes
// and the two zero bytes after them, is part of the node's own block:
// `data` points at it and `length` is set, and one allocation serves both.
// The reader fills the bytes. `element` holds no value or items. The node is
// released, copied, taken over and given a new value as any other (its value
// is then held apart). NULL after a memory report, `element` then
// unchanged, or for a length below 0 or beyond INT32_MAX - 2.
DICOM_List* DICOM_Attribute_Take_Held(DICOM_List* element, int32_t length);
// [any thread] Links `node`, a node of its own (DICOM_Attribute_New or
// _Take_Held), into *list where DICOM_Attribute_Insert would put a
// copy; the list owns it from then on. Answers `node`, NULL when `list` or
// `node` is NULL.
DICOM_List* DICOM_Attribute_Insert_Node(DICOM_Root* root, DICOM_List** list, DICOM_List* node,
                                        int sorted);
