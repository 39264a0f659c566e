"""Counts the triangles of a mesh file with readers that are not the
program's: VTK's (Debian's python3-vtk9) for MOVIE.BYU, STL, OBJ and VRML,
and a small parser of its own for DXF, whose 3DFACE entities VTK does not
read.

    mesh_triangles.py KIND PATH

KIND is byu, stl, obj, wrl or dxf. Prints the count of triangles, or a line
starting with "error" and ends with status 1 when the file is not of that
kind.
"""

import sys


def vtk_count(poly_data):
    import vtk

    triangles = vtk.vtkTriangleFilter()
    triangles.SetInputData(poly_data)
    triangles.Update()
    return triangles.GetOutput().GetNumberOfPolys()


def read_with(reader_class, path):
    import vtk

    reader = getattr(vtk, reader_class)()
    if reader_class == "vtkBYUReader":
        reader.SetGeometryFileName(path)
    else:
        reader.SetFileName(path)
    reader.Update()
    return vtk_count(reader.GetOutput())


def read_vrml(path):
    import vtk

    importer = vtk.vtkVRMLImporter()
    importer.SetFileName(path)
    importer.Read()
    actors = importer.GetRenderer().GetActors()
    actors.InitTraversal()
    total = 0
    for _ in range(actors.GetNumberOfItems()):
        mapper = actors.GetNextActor().GetMapper()
        mapper.Update()
        total += vtk_count(mapper.GetInput())
    return total


def read_dxf(path):
    """3DFACE entities of an ENTITIES section; a face whose fourth corner
    repeats its third is a triangle, otherwise two."""
    with open(path, "r", encoding="ascii") as f:
        lines = [line.strip() for line in f]
    if len(lines) % 2:
        raise ValueError("odd number of lines: not group code and value pairs")
    pairs = [(int(lines[i]), lines[i + 1]) for i in range(0, len(lines), 2)]
    if pairs[:2] != [(0, "SECTION"), (2, "ENTITIES")] or pairs[-1] != (0, "EOF"):
        raise ValueError("not an ENTITIES section ended by EOF")
    total = 0
    face = None
    for code, value in pairs[2:]:
        if code == 0:
            if face is not None:
                total += face_triangles(face)
            face = {} if value == "3DFACE" else None
            if value not in ("3DFACE", "ENDSEC", "EOF"):
                raise ValueError("entity " + value)
        elif face is not None and 10 <= code <= 33:
            face[code] = float(value)
    return total


def face_triangles(face):
    corners = [tuple(face.get(10 * axis + k) for axis in (1, 2, 3)) for k in range(4)]
    if any(None in corner for corner in corners):
        raise ValueError("a 3DFACE without its four corners")
    return 1 if corners[3] == corners[2] else 2


def main():
    kind, path = sys.argv[1], sys.argv[2]
    readers = {
        "byu": lambda: read_with("vtkBYUReader", path),
        "stl": lambda: read_with("vtkSTLReader", path),
        "obj": lambda: read_with("vtkOBJReader", path),
        "wrl": lambda: read_vrml(path),
        "dxf": lambda: read_dxf(path),
    }
    try:
        print(readers[kind]())
    except Exception as e:  # any failure is the answer "not of that kind"
        print("error", e)
        sys.exit(1)


if __name__ == "__main__":
    main()
