"""Dumps pydicom's view of DICOM files for the comparison test.

For each file given: "F <path>", then either "X <reason>" when pydicom cannot
read it, or one line per top-level element:
  E <tag> <VR or --> B <hex of the raw value bytes>
  E <tag> SQ Q <number of items>
  V <tag> <VR> <hex of the value text, values joined by a backslash>   (text VRs)
"T <1 when the data set is deflated>" comes after "F".
Runs with the system interpreter, which has Debian's python3-pydicom.
"""
import sys
import warnings

import pydicom
from pydicom.filereader import data_element_generator
from pydicom.multival import MultiValue
from pydicom.dataelem import RawDataElement

warnings.simplefilter("ignore")

TEXT_VRS = {"AE", "AS", "CS", "DA", "DS", "DT", "IS", "LO", "LT", "PN", "SH",
            "ST", "TM", "UC", "UI", "UR", "UT"}


def text_of(value, vr):
    """The values joined by a backslash. Blanks padding a value are not part
    of it (DICOM PS3.5 6.2), except in the one-value texts LT, ST, UT, UR,
    where leading blanks are kept."""
    if isinstance(value, (list, MultiValue)):
        parts = [str(v) for v in value]
    else:
        parts = ["" if value is None else str(value)]
    if vr in ("LT", "ST", "UT", "UR"):
        return "\\".join(p.rstrip(" ") for p in parts)
    return "\\".join(p.strip(" ") for p in parts)


def dump(path):
    print("F " + path)
    try:
        ds = pydicom.dcmread(path, force=True)
        _ = list(ds.keys())
    except Exception as exc:  # noqa: BLE001 - any failure means "not read"
        print("X " + type(exc).__name__)
        return
    syntax = str(getattr(ds.file_meta, "TransferSyntaxUID", "")) if hasattr(ds, "file_meta") else ""
    print("T %d" % (1 if syntax == "1.2.840.10008.1.2.1.99" else 0))
    with open(path, "rb") as fp:
        head = fp.read(132)
        if len(head) == 132 and head[128:132] == b"DICM":
            stop = lambda tag, vr, length: tag.group != 2
            for raw in data_element_generator(fp, False, True, stop_when=stop):
                print("E %08x %s B %s" % (raw.tag, raw.VR or "--", (raw.value or b"").hex()))
    for tag in sorted(ds._dict.keys()):
        elem = ds._dict[tag]
        try:
            converted = ds[tag]
        except Exception:  # noqa: BLE001 - a value pydicom cannot convert keeps its bytes
            converted = None
        if converted is not None and converted.VR == "SQ":
            print("E %08x SQ Q %d" % (tag, len(converted.value)))
            continue
        if isinstance(elem, RawDataElement) and not (elem.value is None and elem.length != 0):
            print("E %08x %s B %s" % (tag, elem.VR or "--", (elem.value or b"").hex()))
        if converted is not None and converted.VR in TEXT_VRS:
            vr = str(converted.VR).split(".")[-1]
            text = text_of(converted.value, vr)
            print("V %08x %s %s" % (tag, vr, text.encode("latin-1", "replace").hex()))


for name in sys.argv[1:]:
    dump(name)
