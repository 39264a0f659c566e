// Reading values out of small XML texts (vendor headers and companion files)
// without building a document: the text is searched, never changed.
//
// Names are compared exactly (XML is case-sensitive). Comments ("<!-- -->")
// are skipped. Each function keeps its result in its own per-thread buffer:
// the caller never frees it, may change it in place (its length stays the
// same or shrinks), and it stays valid until the same function is called
// again on the same thread. NULL when absent, or when the text or name is NULL.
#pragma once

// [any thread] The whole first element named `tag`, from "<tag" to its
// matching "</tag>" (nested elements of the same name are counted), or the
// opening tag alone when it closes itself ("<tag .../>"). Attributes come
// first, so the opening tag's attribute values can be searched in it. An
// element without its end is reported as a warning and answers NULL.
char* Xml_Get_Element(const char* xml, const char* tag);

// [any thread] The value stored under `name`: the content of the first
// element <name>…</name>, or the value of the first attribute name="…" (or
// '…'), whichever comes first in the text. Blanks around the value are
// removed and the entities &lt; &gt; &amp; &quot; &apos; decoded.
char* Xml_Get_String(const char* xml, const char* name);

// [any thread] Like Xml_Get_String but raw: the element's content exactly as
// written, or the attribute's value with its quotes (Str_Strip_Quotes takes
// them off), nothing decoded.
char* Xml_Get_Val(const char* xml, const char* name);
