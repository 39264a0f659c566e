#!/usr/bin/python3
"""Writes the surface face table: for each of the 256 cube cases, the
triangles of the marching-cubes surface, as 4 unsigned 16-bit words.

Usage: gen_shell_face.py OUTPUT   (writes OUTPUT, a C++ initialiser list)

How the table is made. A cube's corner i is inside when bit i of the case is
set; corners 0..7 are (0,0,0) (1,0,0) (1,1,0) (0,1,0) (0,0,1) (1,0,1)
(1,1,1) (0,1,1). A vertex sits on every edge whose corners differ. On each
face of the cube the crossed edges are joined in pairs by segments that cut
the inside corners off; a face whose inside corners lie on a diagonal
(the ambiguous face) gets two segments, one around each inside corner, so
the inside is never joined across a face. Since the cube on the other side
of the face sees the same four corners and applies the same rule, the two
cubes always agree on the face's segments, which closes the surface. The
segments form loops; each loop is wound counter-clockwise seen from the
outside (its normal points from the inside corners to the outside ones) and
cut into triangles along diagonals that never run inside a cube face (so no
two cubes can both hold the same diagonal). A loop of n vertices gives n - 2
triangles.

A few cases are written out by hand (ROWS_BY_HAND): they fix the exact
vertex order and diagonals that stored surfaces of earlier builds used; the
generator checks that each of them covers exactly the loops it computes,
with the same winding.

Edge code: bits 3-2 the axis (1 x, 2 y, 3 z), bits 1-0 the edge among the
four parallel ones: y + 2z for x edges, x + 2z for y edges, x + 2y for z
edges. Entry: bits 15-12 of word 0 the triangle count; triangle k < 4 in
bits 11-0 of word k (first vertex in 11-8); a fifth triangle's vertices in
bits 15-12 of words 1, 2, 3.
"""
import sys

CORNERS = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
CORNER_ID = {c: i for i, c in enumerate(CORNERS)}


def edge_corners(code):
    axis, idx = code >> 2, code & 3
    u, v = idx & 1, idx >> 1
    if axis == 1:
        return CORNER_ID[(0, u, v)], CORNER_ID[(1, u, v)]
    if axis == 2:
        return CORNER_ID[(u, 0, v)], CORNER_ID[(u, 1, v)]
    return CORNER_ID[(u, v, 0)], CORNER_ID[(u, v, 1)]


EDGES = [(axis << 2) | i for axis in (1, 2, 3) for i in range(4)]
EDGE_OF = {frozenset(edge_corners(e)): e for e in EDGES}


def midpoint(code):
    a, b = edge_corners(code)
    return tuple((CORNERS[a][k] + CORNERS[b][k]) / 2.0 for k in range(3))


def faces():
    """Each face as its four corners in cyclic order."""
    out = []
    for axis in range(3):
        others = [a for a in range(3) if a != axis]
        for side in (0, 1):
            cycle = []
            for p, q in ((0, 0), (1, 0), (1, 1), (0, 1)):
                c = [0, 0, 0]
                c[axis], c[others[0]], c[others[1]] = side, p, q
                cycle.append(CORNER_ID[tuple(c)])
            out.append(cycle)
    return out


FACES = faces()


def face_edges(face):
    return {EDGE_OF[frozenset((face[k], face[(k + 1) % 4]))] for k in range(4)}


def segments(case):
    inside = lambda c: (case >> c) & 1
    segs = []
    for f in FACES:
        cut = [k for k in range(4) if inside(f[k])]
        if len(cut) == 2 and (cut[1] - cut[0]) == 2:
            # Ambiguous face: one segment around each inside corner.
            for k in cut:
                segs.append((EDGE_OF[frozenset((f[k], f[(k + 1) % 4]))], EDGE_OF[frozenset((f[k], f[(k - 1) % 4]))]))
        else:
            crossed = [EDGE_OF[frozenset((f[k], f[(k + 1) % 4]))] for k in range(4) if inside(f[k]) != inside(f[(k + 1) % 4])]
            if crossed:
                segs.append(tuple(crossed))
    return segs


def sub(a, b):
    return tuple(a[k] - b[k] for k in range(3))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(a[k] * b[k] for k in range(3))


def outward(case, code):
    """Direction from the inside corner of a crossed edge to its outside one."""
    a, b = edge_corners(code)
    if not (case >> a) & 1:
        a, b = b, a
    return sub(CORNERS[b], CORNERS[a])


def loops(case):
    adj = {}
    for a, b in segments(case):
        adj.setdefault(a, []).append(b)
        adj.setdefault(b, []).append(a)
    assert all(len(v) == 2 for v in adj.values())
    seen, out = set(), []
    for start in sorted(adj):
        if start in seen:
            continue
        loop, prev, cur = [], None, start
        while True:
            loop.append(cur)
            seen.add(cur)
            nxt = adj[cur][0] if adj[cur][0] != prev else adj[cur][1]
            prev, cur = cur, nxt
            if cur == start:
                break
        # Wind it counter-clockwise seen from outside (Newell normal).
        n = (0.0, 0.0, 0.0)
        for i in range(len(loop)):
            p, q = midpoint(loop[i]), midpoint(loop[(i + 1) % len(loop)])
            n = (n[0] + (p[1] - q[1]) * (p[2] + q[2]), n[1] + (p[2] - q[2]) * (p[0] + q[0]),
                 n[2] + (p[0] - q[0]) * (p[1] + q[1]))
        if sum(dot(n, outward(case, e)) for e in loop) < 0:
            loop = [loop[0]] + loop[:0:-1]
        out.append(loop)
    return out


def on_one_face(a, b):
    return any(a in face_edges(f) and b in face_edges(f) for f in FACES)


def triangulations(poly):
    """All triangulations of a polygon (list of vertices), fans first."""
    if len(poly) < 3:
        yield []
        return
    if len(poly) == 3:
        yield [tuple(poly)]
        return
    a, b = poly[0], poly[-1]
    # The triangle on the edge (b, a) with apex poly[k], wound as the loop.
    for k in range(1, len(poly) - 1):
        for left in triangulations(poly[:k + 1]):
            for right in triangulations(poly[k:]):
                yield left + right + [(a, poly[k], b)]


def diagonals_ok(loop, tris):
    boundary = {frozenset((loop[i], loop[(i + 1) % len(loop)])) for i in range(len(loop))}
    for t in tris:
        for i in range(3):
            e = frozenset((t[i], t[(i + 1) % 3]))
            if e not in boundary and on_one_face(t[i], t[(i + 1) % 3]):
                return False
    return True


def triangulate(loop):
    for start in range(len(loop)):
        poly = loop[start:] + loop[:start]
        for tris in triangulations(poly):
            if diagonals_ok(loop, tris):
                return tris
    raise AssertionError("no triangulation without a diagonal in a face")


AXIS = {'x': 1, 'y': 2, 'z': 3}


def parse(text):
    """'x0 y0 z0; ...' -> list of triangles of edge codes."""
    return [tuple((AXIS[v[0]] << 2) | int(v[1]) for v in t.split()) for t in text.split(';')]


ROWS_BY_HAND = {
    1: "x0 y0 z0", 2: "x0 z1 y1", 4: "x1 y1 z3", 8: "x1 z2 y0", 16: "x2 z0 y2", 32: "x2 y3 z1",
    64: "x3 z3 y3", 128: "x3 y2 z2", 3: "z0 z1 y0; y0 z1 y1", 5: "x0 y0 z0; x1 y1 z3",
    15: "z0 z1 z2; z1 z3 z2", 127: "z2 y2 x3", 254: "x0 z0 y0",
    227: "y0 z3 y1; z3 y0 z2; z0 x2 y2; y0 z0 y2; y2 z2 y0",
}


def directed_boundary(tris):
    """Directed edges used once: the boundary of a patch of triangles."""
    count = {}
    for t in tris:
        for i in range(3):
            e = (t[i], t[(i + 1) % 3])
            count[e] = count.get(e, 0) + 1
    return {e for e in count if (e[1], e[0]) not in count}, count


def check_by_hand(case, tris):
    bnd, count = directed_boundary(tris)
    assert all(c == 1 for c in count.values()), case
    want = {(lp[i], lp[(i + 1) % len(lp)]) for lp in loops(case) for i in range(len(lp))}
    assert bnd == want, (case, bnd, want)


def table():
    rows = []
    for case in range(256):
        if case in ROWS_BY_HAND:
            tris = parse(ROWS_BY_HAND[case])
            check_by_hand(case, tris)
        elif case in (0, 255):
            tris = []
        else:
            tris = [t for lp in loops(case) for t in triangulate(lp)]
        assert len(tris) <= 5
        w = [0, 0, 0, 0]
        for k, t in enumerate(tris[:4]):
            w[k] = (t[0] << 8) | (t[1] << 4) | t[2]
        if len(tris) == 5:
            for k in range(3):
                w[k + 1] |= tris[4][k] << 12
        w[0] |= len(tris) << 12
        rows.append(w)
    return rows


def main():
    rows = table()
    tally = [0] * 6
    for w in rows:
        tally[w[0] >> 12] += 1
    assert tally == [2, 16, 50, 80, 76, 32], tally
    text = ["// Generated by tools/shell_face/gen_shell_face.py; do not edit.",
            "// The surface face table: 256 cube cases x 4 words."]
    for case, w in enumerate(rows):
        text.append("{0x%04X, 0x%04X, 0x%04X, 0x%04X},  // %d" % (w[0], w[1], w[2], w[3], case))
    data = "\n".join(text) + "\n"
    if len(sys.argv) != 2:
        sys.stderr.write("usage: gen_shell_face.py OUTPUT\n")
        return 2
    with open(sys.argv[1] + ".tmp", "w") as f:
        f.write(data)
    import os
    os.replace(sys.argv[1] + ".tmp", sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
