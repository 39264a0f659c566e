// The parse walk: group, SPI and private-creator parsers registered by the
// readers, called for every attribute of a list.
//
// Registrations are kept per thread: a reader registers its parsers, walks
// and drops them on its own thread, and readers on other threads keep
// theirs. Registering the same parser for the same key twice keeps one.
#pragma once

#include <cstdint>

#include "platform/os/os_handle.h"
#include "support/dicomlib/lists.h"

struct Kest_Image;

// A parser: (window, parse context, attribute, record list) -> record list
// (the same, or one a nested walk grew); NULL aborts the walk.
using DICOM_Parser = Kest_Image** (*)(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                                      Kest_Image** list);

// [any thread] Registers `parser` for the attributes of `group`. 1, 0 for a NULL parser.
int DICOM_Attribute_List_Group_Grow(uint16_t group, DICOM_Parser parser);
// [any thread] Registers `parser` for the attributes of the SPI group `group`. 1, 0 for NULL.
int DICOM_Attribute_List_SPI_Grow(uint16_t group, DICOM_Parser parser);
// [any thread] Registers `parser` for the private elements (gggg,xxee) of the
// blocks that `creator` reserves (gggg,00xx); creators compare without their
// trailing blanks. The text is copied. 1, 0 for NULL arguments.
int DICOM_Attribute_List_Private_Grow(const char* creator, DICOM_Parser parser);
// [any thread] Drops every registration of the calling thread.
void DICOM_Attribute_List_Cleanup();

// [any thread] Calls, for every attribute of `list` in list order, the group
// parsers of its group, then the SPI parsers of its group, then the parsers
// of its private creator (elements xx10-xxFF of a reserved block; the
// reservation itself is not handed over), threading the record list through
// them. Attributes deleted by a parser during the walk are not visited and
// stay allocated until the outermost walk of the thread ends. Answers the
// last list, or NULL as soon as a parser answers NULL.
Kest_Image** DICOM_Attribute_Parse(Message_Owner window, DICOM_Root* root, DICOM_List* list,
                                   Kest_Image** records);
