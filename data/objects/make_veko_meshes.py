#!/usr/bin/env python3
"""Writes the four Wavefront meshes of the demo model VEKO.

    python3 data/objects/make_veko_meshes.py [output folder]

The output defaults to data/objects/VEKO beside this script. All lengths are
in mm. Each mesh is drawn in the frame the 3D scene places it by:

  fixed_platform   machine frame: the joint balls sit on the base joint
                   centres (Z about -H); the scene lifts the part by H.
  mobile_platform  platform frame: the joint balls sit on the platform joint
                   centres (Z = 0); the plate lies above them.
  actuator_body    origin at the base joint, along +Y (the scene turns +Y
                   onto the leg, base joint towards platform joint).
  actuator_rod     origin at the platform joint, along -Y (back down the leg).

The joint centres and the actuator length range are read from
data/models/VEKO.txt, the source of the model's parameter file, so meshes and
kinematics agree; tests/scene_entities checks the committed meshes against it.
"""

import math
import os
import sys

# ---- VEKO geometry --------------------------------------------------------

MODEL_TEXT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "models", "VEKO.txt")
SEGMENTS = 32  # facets around round parts


def read_model(path):
    """Fields of the model text: one field a line, its name, then its values
    (SI units), separated by tabs."""
    fields = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            items = line.rstrip("\r\n").split("\t")
            if len(items) >= 2 and items[0]:
                fields[items[0]] = items[1:]
    return fields


def numbers(fields, name, count):
    values = fields.get(name, [])
    if len(values) < count:
        sys.exit("VEKO.txt: field %s needs %d values, has %d" % (name, count, len(values)))
    return [float(v) for v in values[:count]]


def joints_mm(fields, name):
    """Leg i of a 3 x 6 array stored row by row: (v[i], v[i+6], v[i+12])."""
    v = [1000.0 * x for x in numbers(fields, name, 18)]
    return [(v[i], v[i + 6], v[i + 12]) for i in range(6)]


# ---- mesh building -------------------------------------------------------

class Mesh:
    def __init__(self, name):
        self.name = name
        self.v = []
        self.vn = []
        self.f = []  # each face: list of (vertex index, normal index), 1-based

    def vertex(self, p):
        self.v.append(tuple(p))
        return len(self.v)

    def normal(self, n):
        length = math.sqrt(sum(c * c for c in n)) or 1.0
        self.vn.append(tuple(c / length for c in n))
        return len(self.vn)

    def face(self, corners):
        self.f.append(corners)

    def text(self):
        out = ["# %s, mm" % self.name, "o %s" % self.name]
        out += ["v %.4f %.4f %.4f" % p for p in self.v]
        out += ["vn %.5f %.5f %.5f" % n for n in self.vn]
        # Triangles only (fans over convex faces): every loader reads them.
        for face in self.f:
            for k in range(1, len(face) - 1):
                tri = (face[0], face[k], face[k + 1])
                out.append("f " + " ".join("%d//%d" % c for c in tri))
        return "\n".join(out) + "\n"


def frame_along(axis):
    """Two unit vectors perpendicular to the axis ('y' or 'z') and the axis."""
    if axis == "y":
        return (0.0, 0.0, 1.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)
    return (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)


def add_cylinder(mesh, centre, axis, radius, start, end, segments=SEGMENTS):
    """Closed cylinder around the axis through centre, from start to end along it."""
    u, w, a = frame_along(axis)

    def point(angle, t):
        c, s = math.cos(angle), math.sin(angle)
        return tuple(centre[k] + radius * (c * u[k] + s * w[k]) + t * a[k] for k in range(3))

    angles = [2.0 * math.pi * i / segments for i in range(segments)]
    low = [mesh.vertex(point(t, start)) for t in angles]
    high = [mesh.vertex(point(t, end)) for t in angles]
    side = [mesh.normal(tuple(math.cos(t) * u[k] + math.sin(t) * w[k] for k in range(3)))
            for t in angles]
    for i in range(segments):
        j = (i + 1) % segments
        mesh.face([(low[i], side[i]), (low[j], side[j]), (high[j], side[j]), (high[i], side[i])])
    down = mesh.normal(tuple(-c for c in a))
    up = mesh.normal(a)
    mesh.face([(low[i], down) for i in reversed(range(segments))])
    mesh.face([(high[i], up) for i in range(segments)])


def add_box(mesh, centre, half, yaw_degrees):
    """Box with half sizes (radial, tangential, vertical), turned about Z."""
    c, s = math.cos(math.radians(yaw_degrees)), math.sin(math.radians(yaw_degrees))

    def turn(x, y, z):
        return (c * x - s * y, s * x + c * y, z)

    corners = {}
    for ix in (-1, 1):
        for iy in (-1, 1):
            for iz in (-1, 1):
                d = turn(ix * half[0], iy * half[1], iz * half[2])
                corners[(ix, iy, iz)] = mesh.vertex(tuple(centre[k] + d[k] for k in range(3)))
    sides = [
        ((1, 0, 0), [(1, -1, -1), (1, 1, -1), (1, 1, 1), (1, -1, 1)]),
        ((-1, 0, 0), [(-1, 1, -1), (-1, -1, -1), (-1, -1, 1), (-1, 1, 1)]),
        ((0, 1, 0), [(1, 1, -1), (-1, 1, -1), (-1, 1, 1), (1, 1, 1)]),
        ((0, -1, 0), [(-1, -1, -1), (1, -1, -1), (1, -1, 1), (-1, -1, 1)]),
        ((0, 0, 1), [(1, -1, 1), (1, 1, 1), (-1, 1, 1), (-1, -1, 1)]),
        ((0, 0, -1), [(-1, -1, -1), (-1, 1, -1), (1, 1, -1), (1, -1, -1)]),
    ]
    for n, quad in sides:
        ni = mesh.normal(turn(*n))
        mesh.face([(corners[q], ni) for q in quad])


def add_sphere(mesh, centre, radius, rings=8, segments=16):
    top = mesh.vertex((centre[0], centre[1], centre[2] + radius))
    top_n = mesh.normal((0.0, 0.0, 1.0))
    bottom = mesh.vertex((centre[0], centre[1], centre[2] - radius))
    bottom_n = mesh.normal((0.0, 0.0, -1.0))
    rows = []
    for r in range(1, rings):
        phi = math.pi * r / rings
        row = []
        for i in range(segments):
            theta = 2.0 * math.pi * i / segments
            n = (math.sin(phi) * math.cos(theta), math.sin(phi) * math.sin(theta), math.cos(phi))
            row.append((mesh.vertex(tuple(centre[k] + radius * n[k] for k in range(3))),
                        mesh.normal(n)))
        rows.append(row)
    for i in range(segments):
        j = (i + 1) % segments
        mesh.face([(top, top_n), rows[0][i], rows[0][j]])
        mesh.face([(bottom, bottom_n), rows[-1][j], rows[-1][i]])
    for r in range(len(rows) - 1):
        for i in range(segments):
            j = (i + 1) % segments
            mesh.face([rows[r][i], rows[r + 1][i], rows[r + 1][j], rows[r][j]])


# ---- the four parts ------------------------------------------------------

JOINT_BALL = 6.0
PLATE_GAP = 12.0  # joint centre to plate face


def plate_with_lugs(name, joint_points, below):
    """A round plate with one lug and ball per joint; the plate lies below the
    joints (base) or above them (platform)."""
    mesh = Mesh(name)
    reach = max(math.hypot(p[0], p[1]) for p in joint_points)
    z_joint = min(p[2] for p in joint_points) if below else max(p[2] for p in joint_points)
    thickness = 10.0 if below else 8.0
    if below:
        face = z_joint - PLATE_GAP
        add_cylinder(mesh, (0.0, 0.0, 0.0), "z", reach + 18.0, face - thickness, face, 48)
    else:
        face = z_joint + PLATE_GAP
        add_cylinder(mesh, (0.0, 0.0, 0.0), "z", reach + 14.0, face, face + thickness, 48)
    for p in joint_points:
        yaw = math.degrees(math.atan2(p[1], p[0]))
        z0, z1 = sorted((face, p[2]))
        add_box(mesh, (p[0], p[1], 0.5 * (z0 + z1)), (5.0, 7.0, 0.5 * (z1 - z0)), yaw)
        add_sphere(mesh, p, JOINT_BALL)
    return mesh


def actuator_lengths(low, high):
    # The body stops short of the platform joint at the shortest length; the
    # rod stays 20 mm inside the body at the longest.
    body = low - 12.0
    rod = high - body + 20.0
    return body, rod


def body_mesh(length):
    mesh = Mesh("actuator_body")
    add_cylinder(mesh, (0.0, 0.0, 0.0), "y", 6.0, 0.0, 10.0, 24)  # clevis neck
    add_cylinder(mesh, (0.0, 0.0, 0.0), "y", 11.0, 10.0, length, SEGMENTS)
    return mesh


def rod_mesh(length):
    mesh = Mesh("actuator_rod")
    add_cylinder(mesh, (0.0, 0.0, 0.0), "y", 5.0, -length, -8.0, 24)
    add_cylinder(mesh, (0.0, 0.0, 0.0), "y", 7.0, -8.0, 0.0, 24)  # rod end
    return mesh


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "VEKO")
    os.makedirs(out, exist_ok=True)

    fields = read_model(MODEL_TEXT)
    fixed = joints_mm(fields, "aCxA_FixedJointCoord")
    mobile = joints_mm(fields, "aCxA_MobileJointCoord")
    # All six actuators share one body and one rod mesh: take the range that
    # covers every leg.
    low = 1000.0 * min(numbers(fields, "adActuator_Min", 6))
    high = 1000.0 * max(numbers(fields, "adActuator_Max", 6))
    body, rod = actuator_lengths(low, high)
    parts = [
        plate_with_lugs("fixed_platform", fixed, True),
        plate_with_lugs("mobile_platform", mobile, False),
        body_mesh(body),
        rod_mesh(rod),
    ]
    for mesh in parts:
        path = os.path.join(out, mesh.name + ".obj")
        tmp = path + ".tmp"
        with open(tmp, "w", newline="\n") as f:
            f.write(mesh.text())
        os.replace(tmp, path)
        print("%s: %d vertices, %d faces" % (path, len(mesh.v), len(mesh.f)))


if __name__ == "__main__":
    main()
