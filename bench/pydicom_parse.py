"""The peer of bench_dicomlib: pydicom's own parse of the same files.

Usage: pydicom_parse.py <list file>
The list file holds lines "<set name> <path>". For every set, the files
pydicom reads are timed inside this one process (start-up does not count):
  header  pydicom.dcmread(..., stop_before_pixels=True)
  full    pydicom.dcmread(...)
each from memory (the bytes read once beforehand, handed over as a BytesIO)
and from disk (the path). Each measure repeats whole passes over the set
until it has run for at least the minimum time, after one warm-up pass.

Output, one line each:
  FILE <set> <path>                   a file of the set that pydicom reads
  TIME <set> <kind> <source> <seconds per file>
Runs with the system interpreter, which has Debian's python3-pydicom.
"""
import io
import sys
import time
import warnings

import pydicom

warnings.simplefilter("ignore")

MIN_SECONDS = 1.0
MIN_PASSES = 3
DEFLATED = "1.2.840.10008.1.2.1.99"


def readable(path):
    """Whether pydicom reads the file as a data set with elements. Deflated
    data sets are left out: the other side reads only their meta group."""
    try:
        ds = pydicom.dcmread(path, force=True)
        if len(ds) == 0:
            return False
        meta = getattr(ds, "file_meta", None)
        if meta is not None and str(getattr(meta, "TransferSyntaxUID", "")) == DEFLATED:
            return False
        return True
    except Exception:  # noqa: BLE001 - any failure means "not read"
        return False


def per_file(files, read):
    """Mean seconds per file over whole passes."""
    for f in files:
        read(f)
    passes = 0
    start = time.perf_counter()
    elapsed = 0.0
    while passes < MIN_PASSES or elapsed < MIN_SECONDS:
        for f in files:
            read(f)
        passes += 1
        elapsed = time.perf_counter() - start
    return elapsed / (passes * len(files))


def main():
    sets = {}
    with open(sys.argv[1], encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if not line:
                continue
            name, path = line.split(" ", 1)
            sets.setdefault(name, []).append(path)
    for name, paths in sets.items():
        files = [p for p in paths if readable(p)]
        for p in files:
            print("FILE %s %s" % (name, p))
        if not files:
            continue
        images = []
        for p in files:
            with open(p, "rb") as f:
                images.append(f.read())
        for kind, stop in (("header", True), ("full", False)):
            memory = per_file(images, lambda b: pydicom.dcmread(io.BytesIO(b), force=True,
                                                                 stop_before_pixels=stop))
            disk = per_file(files, lambda p: pydicom.dcmread(p, force=True, stop_before_pixels=stop))
            print("TIME %s %s memory %.9g" % (name, kind, memory))
            print("TIME %s %s disk %.9g" % (name, kind, disk))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
