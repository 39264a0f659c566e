// Inside dicomlib: node allocation, release and copy shared by the list
// files. Not for other callers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/dicomlib/lists.h"

// Releases one node with its value, texts and items (not its successors).
// While a walk runs on this thread the release waits for its end.
void Dicom_Node_Free(DICOM_List* node);
// Releases a whole list.
void Dicom_List_Free(DICOM_List* head);
// A deep copy of one node (next = NULL); NULL after a memory report.
DICOM_List* Dicom_Node_Clone(const DICOM_List* node);
// A new node (next = NULL) holding `node`'s fields, its value, texts and
// items taken over (`node` is left without them); NULL after a memory
// report, `node` then unchanged.
DICOM_List* Dicom_Node_Take(DICOM_List* node);
// Replaces the value by a copy of `n` bytes (two zero bytes added); false on memory failure.
bool Dicom_Set_Value(DICOM_List* node, const void* bytes, std::size_t n);
// Appends a node to a list (O(length)).
void Dicom_Append(DICOM_List** list, DICOM_List* node);
// Walk bracket of DICOM_Attribute_Parse: releases wait until the outermost ends.
void Dicom_Walk_Enter();
void Dicom_Walk_Leave();
// Whether the tag matches a Delete selector (0xFFFF any, group 0xFFF1 odd groups).
bool Dicom_Tag_Matches(const DICOM_List* node, uint16_t group, uint16_t element);
// Whether a VR holds text values.
bool Dicom_VR_Is_Text(uint16_t vr);
