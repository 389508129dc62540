/*
 * Builds triangle meshes for the shapes of mesh objects, fits them to each object's box and packs
 * them into fixed-size vertex and index arrays. Most shapes are parametric surfaces (Surface
 * lambdas), often made by revolve from a profile given by polyline, roundedLoop or a lambda.
 * addGrid samples a surface on a u-v grid, derives each vertex frame by central differences and
 * appends two triangles per quad. buildMesh runs buildShape then fitToBox, and writeMesh checks
 * the result against the object's counts before writing. Every frame keeps B along the u tangent
 * and A = N x B.
 */
#include "Meshes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace datagen {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct V3 {
    double x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
V3 normalize(V3 a) { return a * (1 / length(a)); }
// Clamped cubic ease: 0 at or below e0, 1 at or above e1; smoothstep(0.85, 0.98, 0.915) has t =
// 0.5 and returns 0.5.
double smoothstep(double e0, double e1, double x) {
    double t = std::min(1.0, std::max(0.0, (x - e0) / (e1 - e0)));
    return t * t * (3 - 2 * t);
}

using Surface = std::function<V3(double u, double v)>;

// nu by nv quads over u, v in [0, 1]; a wrapped direction closes on itself, and uScale, vScale
// multiply u and v into texture coordinates so the texture repeats that many times.
struct Grid {
    int nu, nv;
    bool wrapU, wrapV;
    bool seams;     // duplicate the wrapped row/column (texture coordinates need it)
    double uScale, vScale;
};

// b loses its component along n, then A = N x B completes the frame, so B x A gives back the
// normal; n and b must be nonzero and not parallel.
void setFrame(MeshVertex& vertex, V3 n, V3 b) {
    n = normalize(n);
    b = normalize(b - n * dot(b, n));
    V3 a = cross(n, b); // B x A = B x (N x B) = N
    vertex.a[0] = a.x, vertex.a[1] = a.y, vertex.a[2] = a.z;
    vertex.b[0] = b.x, vertex.b[1] = b.y, vertex.b[2] = b.z;
}

void setPosition(MeshVertex& vertex, V3 p) {
    vertex.position[0] = p.x, vertex.position[1] = p.y, vertex.position[2] = p.z;
}

// A parametric surface as a grid of quads. The surface's u x v derivative
// cross product is its outward side; at a pole (zero u derivative) the frame
// is taken a little inside the grid.
void addGrid(Mesh& mesh, const Surface& surface, const Grid& grid) {
    // Without seams a wrapped direction reuses its first column through the modulo in index;
    // otherwise the column at u = 1 is its own vertex, e.g. the sphere's 128 quads around get 129
    // columns so u runs to uScale.
    int columns = (grid.wrapU && !grid.seams) ? grid.nu : grid.nu + 1;
    int rows = (grid.wrapV && !grid.seams) ? grid.nv : grid.nv + 1;
    // Offset of this grid's vertices, since Puck and the louvers call addGrid more than once on
    // one mesh.
    uint32_t base = uint32_t(mesh.vertices.size());
    const double h = 1e-5;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            double u = double(i) / grid.nu, v = double(j) / grid.nv;
            MeshVertex vertex{};
            setPosition(vertex, surface(u, v));
            double fv = v;
            V3 pu{}, n{};
            // At a pole the u derivative vanishes (the sphere at v = 0 maps every u to one point),
            // so derivatives are retaken at fv moved 1e-3, 2e-3 and 3e-3 into the grid; after four
            // tries the last values are used whatever they are.
            for (int attempt = 0; attempt < 4; ++attempt) {
                pu = (surface(u + h, fv) - surface(u - h, fv)) * (1 / (2 * h));
                V3 pv = (surface(u, fv + h) - surface(u, fv - h)) * (1 / (2 * h));
                n = cross(pu, pv);
                if (length(n) > 1e-9 && length(pu) > 1e-9)
                    break;
                // Moving up for v below 0.5 and down otherwise keeps fv inside [0, 1]; v = 1
                // retries at 0.999.
                fv = v + (v < 0.5 ? 1 : -1) * 1e-3 * (attempt + 1);
            }
            setFrame(vertex, n, pu);
            vertex.uv[0] = u * grid.uScale;
            vertex.uv[1] = v * grid.vScale;
            mesh.vertices.push_back(vertex);
        }
    }
    // With nu columns, i = nu wraps to column 0 (the torus's index(25, j) is column 0 of row j);
    // with nu + 1 columns the modulo never changes i, and rows work the same way.
    auto index = [&](int i, int j) { return base + uint32_t((j % rows) * columns + (i % columns)); };
    for (int j = 0; j < grid.nv; ++j)
        for (int i = 0; i < grid.nu; ++i) {
            // Corners a = (i, j), b = (i + 1, j), c = (i + 1, j + 1), d = (i, j + 1); triangles
            // abc and acd wind counter-clockwise seen from the u x v side.
            uint32_t a = index(i, j), b = index(i + 1, j), c = index(i + 1, j + 1), d = index(i, j + 1);
            mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
        }
}

// Surface of revolution about Y of a profile (r, y); a profile that runs
// counter-clockwise in the (r, y) plane faces outwards.
struct Profile {
    double r, y;
};
// theta = 2 pi u and an empty radial means a factor of 1; u = 0.25 gives theta = pi/2 and the
// point (0, y, -r).
Surface revolve(std::function<Profile(double v)> profile, std::function<double(double theta, double v)> radial = {}) {
    return [profile, radial](double u, double v) {
        double theta = 2 * kPi * u;
        Profile p = profile(v);
        double r = p.r * (radial ? radial(theta, v) : 1.0);
        return V3{r * std::cos(theta), p.y, -r * std::sin(theta)};
    };
}

// A polyline profile walked by arc length (v in [0, 1]).
std::function<Profile(double)> polyline(std::vector<Profile> points) {
    // Cumulative arc length: points (0, 0), (3, 0), (3, 4) give 0, 3, 7, so v = 0.5 becomes s =
    // 3.5, k stops at 2 and t = (3.5 - 3) / 4 = 0.125, the point (3, 0.5).
    std::vector<double> at(points.size(), 0.0);
    for (size_t k = 1; k < points.size(); ++k)
        at[k] = at[k - 1] + std::hypot(points[k].r - points[k - 1].r, points[k].y - points[k - 1].y);
    return [points, at](double v) {
        double s = std::min(1.0, std::max(0.0, v)) * at.back();
        size_t k = 1;
        // Stops at the first segment whose end reaches s, or at the last segment.
        while (k + 1 < points.size() && at[k] < s)
            ++k;
        double t = (s - at[k - 1]) / (at[k] - at[k - 1]);
        return Profile{points[k - 1].r + (points[k].r - points[k - 1].r) * t,
                       points[k - 1].y + (points[k].y - points[k - 1].y) * t};
    };
}

// Keeps the sign so exponents below 1 push cos and sin towards plus or minus 1 without folding the
// loop: 0.25 to the power 0.5 is 0.5, which squares off the corners.
double signedPower(double x, double e) { return x < 0 ? -std::pow(-x, e) : std::pow(x, e); }

// Closed rounded-rectangle loop around (centre, 0), counter-clockwise.
std::function<Profile(double)> roundedLoop(double centre, double halfWidth, double halfHeight, double exponent) {
    // v = 0 starts at (centre + halfWidth, 0), v = 0.25 reaches (centre, halfHeight), and v = 1
    // closes the loop as wrapV grids need.
    return [=](double v) {
        double t = 2 * kPi * v;
        return Profile{centre + halfWidth * signedPower(std::cos(t), exponent),
                       halfHeight * signedPower(std::sin(t), exponent)};
    };
}

// Square from (-1, 0, 1) at u = v = 0 to (1, 0, -1); its normal (2, 0, 0) x (0, 0, -2) = (0, 4, 0)
// points along +Y.
Mesh quad(double uScale, double vScale) {
    Mesh mesh;
    addGrid(mesh, [](double u, double v) { return V3{2 * u - 1, 0, 1 - 2 * v}; }, {1, 1, false, false, false, uScale, vScale});
    return mesh;
}

// Sizes are arbitrary since fitToBox rescales; variant changes only Band and the louver shapes. A
// shape no case handles leaves the mesh empty, which writeMesh reports as an error.
Mesh buildShape(const MeshObject& object, int variant) {
    Mesh mesh;
    switch (object.shape) {
    case Shape::Quad:
    case Shape::Picture:
        return quad(1, 1);
    case Shape::Sign:
        // u across the sign, v along it from its near end (+z) to its far end.
        addGrid(mesh, [](double u, double v) { return V3{u - 0.5, 0, 1 - 2 * v}; }, {1, 1, false, false, false, 1, 1});
        return mesh;
    case Shape::Panel: {
        addGrid(mesh, [](double u, double v) { return V3{3.2 * (u - 0.5), 1.18 * (v - 0.5), 0}; }, {1, 1, false, false, false, 1, 1});
        // The credits fill a 0.9 wide strip in the middle of the view, centred
        // on the camera's height; the program shows white outside the unit square.
        for (MeshVertex& vertex : mesh.vertices) {
            // x = -0.45 maps to 0 and 0.45 to 1; the plane's edge at x = 1.6 lands near 2.28.
            vertex.uv[0] = (vertex.position[0] + 0.45) / 0.9;
            // The strip is 0.9 * 378 / 1024, about 0.33, tall, and y = 0.01 maps to 0.5.
            vertex.uv[1] = (vertex.position[1] - 0.01) / (0.9 * 378.0 / 1024.0) + 0.5;
        }
        return mesh;
    }
    case Shape::Sphere:
        addGrid(mesh, [](double u, double v) {
            // phi runs from -pi/2 at v = 0 to pi/2 at v = 1, so both ends are poles handled by
            // addGrid's retry; 129 by 65 vertices.
            double phi = kPi * (v - 0.5), theta = 2 * kPi * u;
            return V3{std::cos(phi) * std::cos(theta), std::sin(phi), -std::cos(phi) * std::sin(theta)};
        }, {128, 64, true, false, true, 4, 2});
        return mesh;
    case Shape::GearRing: {
        auto loop = roundedLoop(0.8, 0.2, 0.12, 0.6);
        auto teeth = [loop](double theta, double v) {
            Profile p = loop(v);
            // The loop's radius runs from 0.6 to 1.0; teeth fade in between 0.85 and 0.98, so only
            // the outside carries them.
            double outer = smoothstep(0.85, 0.98, p.r);
            // tanh sharpens sin(40 theta) into 40 teeth near 0 or 1; at full height the radius
            // grows by 6%.
            double tooth = 0.5 + 0.5 * std::tanh(3 * std::sin(40 * theta));
            return 1 + 0.06 * outer * tooth;
        };
        addGrid(mesh, revolve(loop, teeth), {643, 16, true, true, true, 24, 2});
        return mesh;
    }
    case Shape::Dish: {
        auto profile = [](double v) {
            double t = 2 * kPi * v;
            // A circular tube of radius 0.3 around r = 0.7, squashed to 0.08 in y; the wrapper
            // below adds 12 waves of height 0.02 around it.
            return Profile{0.7 + 0.3 * std::cos(t), 0.08 * std::sin(t)};
        };
        Surface ring = revolve(profile);
        addGrid(mesh, [ring](double u, double v) {
            V3 p = ring(u, v);
            return V3{p.x, p.y + 0.02 * std::sin(12 * 2 * kPi * u), p.z};
        }, {643, 16, true, true, true, 16, 1});
        return mesh;
    }
    case Shape::Band: {
        // Half-angle of the arc: 95 degrees plus 12 per step of variant % 5, so variant 3 gives
        // 131; v does not wrap, leaving the band's edges free.
        double span = (95 + 12 * (variant % 5)) * kPi / 180;
        auto profile = [span](double v) {
            double t = -span + 2 * span * v;
            return Profile{0.8 + 0.2 * std::cos(t), 0.2 * std::sin(t)};
        };
        addGrid(mesh, revolve(profile), {90, 11, true, false, false, 1, 1});
        return mesh;
    }
    case Shape::Torus:
    case Shape::Rim: {
        // The rim spans the outer 5% of its radius only.
        double centre = object.shape == Shape::Rim ? 0.975 : 0.8, radius = 1 - centre;
        auto profile = [centre, radius](double v) {
            double t = 2 * kPi * v;
            return Profile{centre + radius * std::cos(t), radius * std::sin(t)};
        };
        addGrid(mesh, revolve(profile), {25, 14, true, true, false, 1, 1});
        return mesh;
    }
    case Shape::Puck:
        // A disc out to 0.85 of the radius and a rim from 0.97, with a gap between.
        addGrid(mesh, revolve(roundedLoop(0.5, 0.35, 0.05, 0.5)), {50, 6, true, true, false, 1, 1});
        addGrid(mesh, revolve(roundedLoop(0.985, 0.015, 0.03, 0.5)), {50, 5, true, true, false, 1, 1});
        return mesh;
    case Shape::Hall: {
        // Floor with two steps out to r = 1, a wall up to y = 0.5, then 12 arc points rising 0.4
        // more towards the axis.
        std::vector<Profile> points = {{0, 0}, {0.6, 0}, {0.6, 0.04}, {0.8, 0.04}, {0.8, 0.08}, {1.0, 0.08}, {1.0, 0.5}};
        for (int k = 1; k <= 12; ++k) {
            double a = kPi / 2 * k / 12;
            points.push_back({std::cos(a), 0.5 + 0.4 * std::sin(a)});
        }
        // cos(pi/2) is not exactly zero in floating point; this closes the top on the axis.
        points.back().r = 0;
        // 24 ribs around, faded in as v goes from 0.2 to 0.3 so the floor stays smooth.
        auto ribs = [](double theta, double v) { return 1 + 0.02 * std::cos(24 * theta) * smoothstep(0.2, 0.3, v); };
        addGrid(mesh, revolve(polyline(points), ribs), {111, 36, true, false, false, 1, 1});
        return mesh;
    }
    case Shape::PanelRing: {
        for (int k = 0; k < 40; ++k) {
            // 40 flat panels, each over the middle 80% of its 1/40 of the circle, leaving gaps; tm
            // is its middle angle.
            double t0 = 2 * kPi * (k + 0.1) / 40, t1 = 2 * kPi * (k + 0.9) / 40, tm = (t0 + t1) / 2;
            V3 corners[4] = {{std::cos(t0), -1, -std::sin(t0)}, {std::cos(t1), -1, -std::sin(t1)},
                             {std::cos(t1), 1, -std::sin(t1)}, {std::cos(t0), 1, -std::sin(t0)}};
            const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            uint32_t base = uint32_t(mesh.vertices.size());
            for (int c = 0; c < 4; ++c) {
                MeshVertex vertex{};
                setPosition(vertex, corners[c]);
                // All four corners share the radial direction at tm and the bottom edge as frame,
                // so the panel shades flat; corners 0, 1, 2 wind counter-clockwise seen from
                // outside.
                setFrame(vertex, V3{std::cos(tm), 0, -std::sin(tm)}, corners[1] - corners[0]);
                vertex.uv[0] = uv[c][0];
                vertex.uv[1] = uv[c][1];
                mesh.vertices.push_back(vertex);
            }
            mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        return mesh;
    }
    case Shape::Dome: {
        // Tiers round a shaft of radius 0.12, the profile closed down the shaft wall.
        std::vector<Profile> points = {{0.12, 0}, {1, 0}, {1, 0.15}, {0.8, 0.2}, {0.8, 0.35}, {0.6, 0.4}, {0.6, 0.55},
                                       {0.4, 0.6}, {0.4, 0.75}, {0.2, 0.8}, {0.2, 1}, {0.12, 1}, {0.12, 0}};
        // The profile ends where it starts, so v wraps; the seam lets texture coordinates run to
        // 4.
        addGrid(mesh, revolve(polyline(points)), {223, 64, true, true, true, 8, 4});
        return mesh;
    }
    case Shape::TunnelWall:
        addGrid(mesh, revolve([](double v) { return Profile{1, v - 0.5}; }), {80, 80, true, false, true, 14, 1.5});
        return mesh;
    case Shape::LouverBarrel:
    case Shape::LouverWaist:
    case Shape::LouverWave: {
        // 80 separate short rings, each a wrapped 80-by-1 grid of 160 vertices and 480 indices:
        // 12800 vertices in all.
        for (int ring = 0; ring < 80; ++ring) {
            double y = -0.5 + (ring + 0.5) / 80;
            // Barrel narrows from 1 at y = 0 to 0.88 at the ends, waist widens from 0.75 to 1, and
            // wave makes two cycles between 1 and 0.8.
            double radius = object.shape == Shape::LouverBarrel ? 1 - 0.12 * (2 * y) * (2 * y)
                          : object.shape == Shape::LouverWaist  ? 0.75 + 0.25 * (2 * y) * (2 * y)
                                                                : 0.9 + 0.1 * std::cos(4 * kPi * (y + 0.5));
            // Tilt between 0.001 and 0.007, varying with the ring and with variant.
            double slant = 0.004 + 0.003 * std::sin(ring * 0.3 + variant);
            // A blade 0.06 wide from (radius - 0.03, y - slant) to (radius + 0.03, y + slant).
            auto profile = [radius, y, slant](double v) { return Profile{radius - 0.03 + 0.06 * v, y - slant + 2 * slant * v}; };
            addGrid(mesh, revolve(profile), {80, 1, true, false, false, 1, 1});
        }
        return mesh;
    }
    case Shape::Annulus:
        // Radius falls from 1 to 0.4 while y rises to 1 at v = 0.5 and back to 0, giving an arched
        // ring.
        addGrid(mesh, revolve([](double v) { return Profile{1 - 0.6 * v, std::sin(kPi * v)}; }), {50, 12, true, false, true, 8, 1});
        return mesh;
    case Shape::Spinner: {
        // From a tip on the axis at y = -1 out to r = 1 at the middle and back to the axis at y =
        // 1; both ends are poles.
        std::vector<Profile> points = {{0, -1}, {0.3, -0.8}, {0.5, -0.3}, {1, -0.05}, {1, 0.05},
                                       {0.5, 0.1}, {0.45, 0.5}, {0.2, 0.9}, {0, 1}};
        auto ripple = [](double theta, double) { return 1 + 0.02 * std::sin(32 * theta); };
        addGrid(mesh, revolve(polyline(points), ripple), {643, 32, true, false, true, 16, 2});
        return mesh;
    }
    case Shape::Road: {
        // Cross-section with raised kerbs of height 0.19 and side walls down to -0.15; u walks it,
        // v runs along z from 0.5 to -0.5, and the flat top faces +Y.
        auto profile = polyline({{-0.52, -0.15}, {-0.52, 0.19}, {-0.44, 0.19}, {-0.44, 0},
                                 {0.44, 0}, {0.44, 0.19}, {0.52, 0.19}, {0.52, -0.15}});
        addGrid(mesh, [profile](double u, double v) {
            Profile p = profile(u);
            return V3{p.r, p.y, 0.5 - v};
        }, {36, 19, false, false, false, 1, 1});
        return mesh;
    }
    }
    return mesh;
}

// Maps the mesh's bounding box onto the object's box axis by axis; an axis
// of (near) zero size is flattened onto the box centre. Directions follow:
// tangents scale with the axes, normals with their inverse.
void fitToBox(Mesh& mesh, const Box& box) {
    const double size[3] = {box.size.x, box.size.y, box.size.z};
    const double centre[3] = {box.center.x, box.center.y, box.center.z};
    double largest = std::max(size[0], std::max(size[1], size[2]));
    // An empty mesh leaves these sentinels and the loops below do nothing.
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (const MeshVertex& vertex : mesh.vertices)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], vertex.position[k]);
            hi[k] = std::max(hi[k], vertex.position[k]);
        }
    double scale[3], direction[3];
    bool flat[3];
    for (int k = 0; k < 3; ++k) {
        // A flat axis, such as y for Quad whose points all have y = 0, puts every position at the
        // box centre and leaves directions along it unscaled.
        flat[k] = size[k] <= largest * 1e-6 || hi[k] - lo[k] <= 0;
        // A mesh spanning x from -1 to 1 in a box of size 4 gets scale 2, so x = 0.5 maps to
        // centre.x + 1.
        scale[k] = flat[k] ? 0 : size[k] / (hi[k] - lo[k]);
        direction[k] = flat[k] ? 1 : scale[k];
    }
    for (MeshVertex& vertex : mesh.vertices) {
        V3 n = cross(V3{vertex.b[0], vertex.b[1], vertex.b[2]}, V3{vertex.a[0], vertex.a[1], vertex.a[2]});
        V3 b{vertex.b[0] * direction[0], vertex.b[1] * direction[1], vertex.b[2] * direction[2]};
        // Dividing by the scale keeps the normal perpendicular to the stretched surface.
        n = V3{n.x / direction[0], n.y / direction[1], n.z / direction[2]};
        // A zero direction leaves the vertex's earlier frame in place.
        if (length(n) > 0 && length(b) > 0)
            setFrame(vertex, n, b);
        for (int k = 0; k < 3; ++k)
            vertex.position[k] = flat[k] ? centre[k]
                                         : centre[k] + (vertex.position[k] - (lo[k] + hi[k]) / 2) * scale[k];
    }
}

// out advances by reference, so consecutive calls pack consecutive fields.
void putFloats(uint8_t*& out, const double* values, int count) {
    for (int k = 0; k < count; ++k) {
        float f = float(values[k]);
        std::memcpy(out, &f, 4); // little-endian host, as the file is
        out += 4;
    }
}

} // namespace

Mesh buildMesh(const MeshObject& object, int variant) {
    Mesh mesh = buildShape(object, variant);
    fitToBox(mesh, object.box);
    return mesh;
}

std::string writeMesh(const MeshObject& object, const Mesh& mesh, uint8_t* vertexOut, uint8_t* indexOut) {
    std::string name = object.name;
    // Unused slots get copies of vertex 0, so an empty mesh cannot be padded.
    if (mesh.vertices.empty() || mesh.vertices.size() > size_t(object.vertexCount))
        return name + ": the mesh has " + std::to_string(mesh.vertices.size()) + " vertices, the array holds " +
               std::to_string(object.vertexCount);
    if (mesh.indices.size() > size_t(object.indexCount) || mesh.indices.size() % 3 != 0)
        return name + ": the mesh has " + std::to_string(mesh.indices.size()) + " indices, the range holds " +
               std::to_string(object.indexCount);
    uint8_t* out = vertexOut;
    // Exactly vertexCount records are written, so vertexOut needs vertexCount * recordSize bytes.
    for (int k = 0; k < object.vertexCount; ++k) {
        const MeshVertex& vertex = mesh.vertices[size_t(k) < mesh.vertices.size() ? size_t(k) : 0];
        putFloats(out, vertex.position, 3);
        // recordSize 36 writes position, A and B (nine floats); larger sizes add the texture
        // coordinate (44 bytes); smaller ones write position and texture coordinate only (20
        // bytes).
        if (object.recordSize >= 36) {
            putFloats(out, vertex.a, 3);
            putFloats(out, vertex.b, 3);
        }
        if (object.recordSize != 36)
            putFloats(out, vertex.uv, 2);
    }
    for (int k = 0; k < object.indexCount; ++k) {
        // Padding with 0 makes triangles (0, 0, 0) with no area.
        uint32_t index = size_t(k) < mesh.indices.size() ? mesh.indices[size_t(k)] : 0;
        // Checked as each index is written, so an error leaves earlier indices in indexOut.
        if (index >= uint32_t(object.vertexCount))
            return name + ": index " + std::to_string(index) + " out of range";
        // Any width other than 1 writes two bytes, low first: 300 becomes 0x2C, 0x01.
        if (object.indexWidth == 1) {
            indexOut[k] = uint8_t(index);
        } else {
            indexOut[2 * k] = uint8_t(index & 0xFF);
            indexOut[2 * k + 1] = uint8_t(index >> 8);
        }
    }
    return {};
}

} // namespace datagen
