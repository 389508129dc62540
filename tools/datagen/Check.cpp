/*
 * Checks a generated data file against the layout tables and returns one message per problem, or
 * none. A file shorter than the content is reported alone. Otherwise pictures, each mesh and then
 * the curves are checked in turn, reading floats from the raw bytes. Mesh checks cover finite
 * values, the object's box, usable direction vectors, index range, winding against the normals and
 * outward normals. Curve checks cover finite keys, rising times and end times and values that
 * match the scene's constants. Valid curves are then sampled densely to keep each channel in its
 * range and both cameras away from degenerate directions.
 */
#include "DataFile.h"
#include "Layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace datagen {
namespace {

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(V3 a) { return std::sqrt(dot(a, a)); }

// memcpy reads a float at any alignment, in host byte order.
float readFloat(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

std::string hexOffset(uint32_t offset) {
    char text[16];
    // The offset is printed as seven hex digits; for example, 6720 prints as 0x0001A40.
    std::snprintf(text, sizeof text, "0x%07X", offset);
    return text;
}

std::string number(double x) {
    char text[32];
    // %.9g prints enough digits to tell any two floats apart.
    std::snprintf(text, sizeof text, "%.9g", x);
    return text;
}

// ---- Pictures ----

void checkImages(const uint8_t* data, std::vector<std::string>& problems) {
    for (const Image& image : kImages) {
        const uint8_t* texels = data + image.offset;
        uint32_t bytes = imageBytes(image);
        // A picture whose smallest and largest bytes are equal is one flat colour.
        auto range = std::minmax_element(texels, texels + bytes);
        if (*range.first == *range.second)
            problems.push_back(std::string(image.name) + ": every texel byte is " + std::to_string(*range.first));
        if (image.kind == ImageKind::NormalMap) {
            uint32_t inward = 0, first = 0;
            // Normal maps are read as 3 bytes per texel with blue third; `first` is set only when
            // `inward` goes from 0 to 1.
            for (uint32_t k = 0; k < bytes / 3; ++k)
                if (texels[3 * k + 2] < 128 && inward++ == 0)
                    first = k;
            if (inward)
                problems.push_back(std::string(image.name) + ": " + std::to_string(inward) +
                                   " normals point away from the surface (blue below 128), the first at texel (" +
                                   std::to_string(first % image.width) + ", " + std::to_string(first / image.width) + ")");
        }
    }
    for (int i = 0; i < kImageCount; ++i)
        for (int j = i + 1; j < kImageCount; ++j)
            if (kImages[i].kind == ImageKind::Overlay && kImages[j].kind == ImageKind::Overlay &&
                std::memcmp(data + kImages[i].offset, data + kImages[j].offset, imageBytes(kImages[i])) == 0)
                problems.push_back(std::string(kImages[i].name) + " and " + kImages[j].name + " are the same picture");
}

// ---- Meshes ----

struct Vertex {
    V3 position;
    V3 normal; // B x A, not normalised
};

void checkMesh(const uint8_t* data, const MeshObject& object, std::vector<std::string>& problems) {
    const std::string name = object.name;
    // Records hold recordSize/4 floats: 20 bytes give 5, 36 give 9 and 44 give 11, which f[11]
    // fits.
    const uint8_t* records = data + vertexFileOffset(object);
    const double size[3] = {object.box.size.x, object.box.size.y, object.box.size.z};
    const double centre[3] = {object.box.center.x, object.box.center.y, object.box.center.z};
    const double largest = std::max(size[0], std::max(size[1], size[2]));
    // The tolerance scales with the object; for a largest side of 2 it is 2e-5 + 1e-6.
    const double tolerance = largest * 1e-5 + 1e-6;
    const int floats = object.recordSize / 4;

    std::vector<Vertex> vertices(size_t(object.vertexCount));
    int notFinite = 0, outside = 0, flatFrames = 0, firstOutside = -1, firstFlat = -1, firstNotFinite = -1;
    for (int k = 0; k < object.vertexCount; ++k) {
        float f[11];
        for (int c = 0; c < floats; ++c)
            f[c] = readFloat(records + size_t(k) * object.recordSize + 4 * c);
        bool finite = true;
        for (int c = 0; c < floats; ++c)
            finite = finite && std::isfinite(f[c]);
        // A non-finite vertex is skipped, so its position and normal stay zero.
        if (!finite) {
            if (notFinite++ == 0)
                firstNotFinite = k;
            continue;
        }
        for (int c = 0; c < 3; ++c)
            if (std::fabs(f[c] - centre[c]) > size[c] / 2 + tolerance) {
                if (outside++ == 0)
                    firstOutside = k;
                break;
            }
        vertices[size_t(k)].position = {f[0], f[1], f[2]};
        // 20-byte records carry no A and B vectors, so they get no normal.
        if (object.recordSize >= 36) {
            V3 a{f[3], f[4], f[5]}, b{f[6], f[7], f[8]};
            V3 n = cross(b, a);
            vertices[size_t(k)].normal = n;
            // |B x A| < 1e-3 |A||B| means the two vectors are nearly parallel; the negated
            // comparisons also count NaN as flat.
            if (!(length(n) > 1e-3 * length(a) * length(b)) || !(length(a) > 1e-6) || !(length(b) > 1e-6)) {
                if (flatFrames++ == 0)
                    firstFlat = k;
            }
        }
    }
    if (notFinite)
        problems.push_back(name + ": " + std::to_string(notFinite) + " vertices hold a value that is not finite, the first is vertex " +
                           std::to_string(firstNotFinite));
    if (outside)
        problems.push_back(name + ": " + std::to_string(outside) + " vertices lie outside the object's box, the first is vertex " +
                           std::to_string(firstOutside));
    if (flatFrames)
        problems.push_back(name + ": " + std::to_string(flatFrames) +
                           " vertices have direction vectors that give no normal, the first is vertex " + std::to_string(firstFlat));

    const uint8_t* indexData = data + indexFileOffset(object);
    std::vector<uint32_t> indices(size_t(object.indexCount));
    int beyond = 0, firstBeyond = -1;
    for (int k = 0; k < object.indexCount; ++k) {
        // Indices are 1 byte, or 2 bytes little-endian: bytes 0x34 0x12 give 0x1234.
        uint32_t index = object.indexWidth == 1 ? indexData[k] : uint32_t(indexData[2 * k] | (indexData[2 * k + 1] << 8));
        indices[size_t(k)] = index;
        if (index >= uint32_t(object.vertexCount) && beyond++ == 0)
            firstBeyond = k;
    }
    if (beyond) {
        problems.push_back(name + ": " + std::to_string(beyond) + " indices reach beyond its " + std::to_string(object.vertexCount) +
                           " vertices, the first is index " + std::to_string(firstBeyond) + " (" +
                           std::to_string(indices[size_t(firstBeyond)]) + ")");
        // Out-of-range indices would read past `vertices`, so the triangle checks stop here.
        return;
    }
    // The winding check needs normals, so 20-byte meshes and meshes with any non-finite or flat
    // vertex skip it.
    if (object.recordSize < 36 || notFinite || flatFrames)
        return;

    // The winding must agree with the normals the programs build from A and
    // B (face culling and two-sided lighting rely on it), and the normals
    // must face out of the object on the whole.
    int against = 0;
    const double minimumArea = largest * largest * 1e-12;
    std::vector<bool> used(vertices.size(), false);
    // Indices are taken three at a time; a trailing one or two indices are ignored.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Vertex& p = vertices[indices[t]];
        const Vertex& q = vertices[indices[t + 1]];
        const Vertex& r = vertices[indices[t + 2]];
        used[indices[t]] = used[indices[t + 1]] = used[indices[t + 2]] = true;
        V3 face = cross(q.position - p.position, r.position - p.position);
        if (length(face) <= minimumArea)
            continue;
        auto unit = [](V3 n) {
            double l = length(n);
            return V3{n.x / l, n.y / l, n.z / l};
        };
        // The face normal is compared with the sum of the three unit vertex normals; a dot product
        // of zero or less counts against.
        if (dot(face, unit(p.normal) + unit(q.normal) + unit(r.normal)) <= 0)
            ++against;
    }
    if (against)
        problems.push_back(name + ": " + std::to_string(against) + " triangles wind against the normals of their vertices");
    double outwards = 0;
    int counted = 0;
    V3 middle{centre[0], centre[1], centre[2]};
    for (size_t k = 0; k < vertices.size(); ++k)
        if (used[k]) {
            // Each used vertex adds the length of its offset from the box centre along its unit
            // normal.
            outwards += dot(vertices[k].normal, vertices[k].position - middle) / length(vertices[k].normal);
            ++counted;
        }
    // The allowance grows with the count: 100 vertices with largest side 2 allow a sum down to
    // -2e-4.
    if (outwards < -1e-6 * largest * counted)
        problems.push_back(name + ": its normals point into the object");
}

// ---- Curves ----

// The curve evaluation of the scene classes: a Hermite segment per key pair.
int findKeySegment(int segmentCount, const float* times, float t) {
    // The search keeps times[lo] <= t < times[hi] and returns lo; with times 0, 1, 2, 3 and t =
    // 1.5 it returns 1.
    int lo = 0, hi = segmentCount, mid = segmentCount / 2;
    while (lo < hi - 1) {
        if (times[mid] > t)
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2;
    }
    return mid;
}

float evaluateCurve(const float* times, const float* keys, int count, float t) {
    int i = findKeySegment(count - 1, times, t);
    // u runs from 0 at key i to 1 at key i + 1.
    float u = (t - times[i]) / (times[i + 1] - times[i]);
    float u2 = u * u, u3 = u2 * u;
    // These are the cubic Hermite bases: h00 = 2u³ - 3u² + 1, h10 = u³ - 2u² + u, h11 = u³ - u²
    // and h01 = -2u³ + 3u².
    float h00 = u2 * -3.0f + u3 * 2.0f + u * 0.0f + 1.0f;
    float h10 = u2 * -2.0f + u3 * 1.0f + u * 1.0f + 0.0f;
    float h11 = u2 * -1.0f + u3 * 1.0f + u * 0.0f + 0.0f;
    float h01 = u2 * 3.0f + u3 * -2.0f + u * 0.0f + 0.0f;
    // Each key holds three floats with its value in the middle; the segment uses key i's value and
    // third float, and key i+1's first float and value.
    float a = keys[3 * i + 1], s = keys[3 * i + 2], e = keys[3 * (i + 1)], b = keys[3 * (i + 1) + 1];
    return ((h10 * s + a * h00) + h11 * e) + h01 * b;
}

struct Channel {
    const Curve* curve;
    std::vector<float> times;
    std::vector<float> keys;
    bool valid;

    // The channel rule of the scene classes.
    float at(float t) const {
        // Outside the keys a channel holds the constants; t equal to lastTime already yields
        // `after`.
        if (t < curve->firstTime)
            return curve->before;
        if (t >= curve->lastTime)
            return curve->after;
        return evaluateCurve(times.data(), keys.data(), curve->keyCount, t);
    }
};

bool sameBits(float a, float b) { return bitsFromFloat(a) == bitsFromFloat(b); }

Channel checkCurve(const uint8_t* data, const Curve& curve, std::vector<std::string>& problems) {
    // Each key has one time float and three key floats.
    std::vector<float> t(size_t(curve.keyCount)), k(size_t(curve.keyCount) * 3);
    std::memcpy(t.data(), data + curve.keyTimesOffset, t.size() * 4);
    std::memcpy(k.data(), data + curve.keysOffset, k.size() * 4);
    const std::string name = curve.name;
    size_t before = problems.size();
    for (size_t i = 0; i < t.size(); ++i)
        if (!std::isfinite(t[i]) || !std::isfinite(k[3 * i]) || !std::isfinite(k[3 * i + 1]) || !std::isfinite(k[3 * i + 2]))
            problems.push_back(name + ": key " + std::to_string(i) + " holds a value that is not finite");
    for (size_t i = 1; i < t.size(); ++i)
        if (!(t[i] > t[i - 1]))
            problems.push_back(name + ": key times do not rise at key " + std::to_string(i) + " (" + number(t[i - 1]) +
                               " then " + number(t[i]) + ")");
    // Bits are compared, so 0.0 and -0.0 differ and any deviation in the last bit is reported.
    if (!sameBits(t.front(), curve.firstTime))
        problems.push_back(name + ": first key time is " + number(t.front()) + ", the scene expects " + number(curve.firstTime));
    if (!sameBits(t.back(), curve.lastTime))
        problems.push_back(name + ": last key time is " + number(t.back()) + ", the scene expects " + number(curve.lastTime));
    if (!sameBits(k[1], curve.before))
        problems.push_back(name + ": first key value is " + number(k[1]) + ", the scene's value before it is " + number(curve.before));
    if (!sameBits(k[3 * (t.size() - 1) + 1], curve.after))
        problems.push_back(name + ": last key value is " + number(k[3 * (t.size() - 1) + 1]) +
                           ", the scene's value after it is " + number(curve.after));
    // A channel is valid only when its own checks added no problem; only valid channels are
    // sampled.
    return {&curve, t, k, problems.size() == before};
}

// The times at which a channel is looked at: a fine grid over its keys and a
// little beyond both ends.
std::vector<float> sampleTimes(const Curve& curve) {
    std::vector<float> times;
    // The grid has 4001 times from one second before the first key to one second after the last;
    // keys at 0 and 10 give a step of 0.003.
    double from = curve.firstTime - 1.0, to = curve.lastTime + 1.0;
    const int steps = 4000;
    for (int k = 0; k <= steps; ++k)
        times.push_back(float(from + (to - from) * k / steps));
    return times;
}

void checkRange(const Channel& channel, double lo, double hi, const char* what, std::vector<std::string>& problems) {
    for (float t : sampleTimes(*channel.curve)) {
        float v = channel.at(t);
        // The negated test also reports NaN values.
        if (!(v >= lo && v <= hi)) {
            problems.push_back(std::string(channel.curve->name) + ": " + what + " leaves [" + number(lo) + ", " + number(hi) +
                               "] at t = " + number(t) + " (" + number(v) + ")");
            // Only the first sample out of range is reported per channel.
            return;
        }
    }
}

void checkCurves(const uint8_t* data, std::vector<std::string>& problems) {
    std::vector<Channel> channels;
    for (const Curve& curve : kCurves)
        channels.push_back(checkCurve(data, curve, problems));

    // Channels are stored by axis 0 to 2; a missing axis leaves a null pointer, and that camera
    // check is skipped.
    const Channel* mechaCamera[3] = {};
    const Channel* tunnelUp[3] = {};
    bool mechaValid = true, tunnelValid = true;
    for (const Channel& channel : channels) {
        switch (channel.curve->use) {
        case CurveUse::Fade: if (channel.valid) checkRange(channel, -1e-4, 1 + 1e-4, "the fade", problems); break;
        case CurveUse::Scale: if (channel.valid) checkRange(channel, 0.05, 20, "the scale", problems); break;
        case CurveUse::FocalLength: if (channel.valid) checkRange(channel, 1, 200, "the focal length", problems); break;
        case CurveUse::OverlayCamera:
            if (channel.valid) {
                if (channel.curve->axis == 2)
                    checkRange(channel, 1, 3, "the camera distance", problems);
                else
                    checkRange(channel, -0.2, 0.2, "the camera offset", problems);
            }
            break;
        case CurveUse::MechaCamera:
            mechaCamera[channel.curve->axis] = &channel;
            mechaValid = mechaValid && channel.valid;
            break;
        case CurveUse::TunnelUp:
            tunnelUp[channel.curve->axis] = &channel;
            tunnelValid = tunnelValid && channel.valid;
            break;
        }
    }

    // A camera that looks along its up direction has no side axis: the
    // scenes normalise a zero vector. Keep 5 degrees between them.
    const double minimumSine = std::sin(5.0 * 3.14159265358979323846 / 180.0);
    if (mechaValid && mechaCamera[0] && mechaCamera[1] && mechaCamera[2]) {
        for (float t : sampleTimes(*mechaCamera[0]->curve)) {
            V3 p{mechaCamera[0]->at(t), mechaCamera[1]->at(t), mechaCamera[2]->at(t)};
            double distance = length(p);
            // hypot(x, z) / distance is the sine of the angle between the position and the y axis;
            // a distance below 1 is too near.
            if (distance < 1 || std::hypot(p.x, p.z) < minimumSine * distance) {
                problems.push_back("mecha camera: at t = " + number(t) + " its position (" + number(p.x) + ", " + number(p.y) + ", " +
                                   number(p.z) + ") looks at the origin along its up direction or from too near");
                break;
            }
        }
    }
    if (tunnelValid && tunnelUp[0] && tunnelUp[1] && tunnelUp[2]) {
        V3 eye{kTunnelEye.x, kTunnelEye.y, kTunnelEye.z}, aim{kTunnelAim.x, kTunnelAim.y, kTunnelAim.z};
        V3 axis = aim - eye;
        for (float t : sampleTimes(*tunnelUp[0]->curve)) {
            V3 w = V3{tunnelUp[0]->at(t), tunnelUp[1]->at(t), tunnelUp[2]->at(t)} - eye;
            // |axis x w| / (|axis||w|) is the sine of the angle between the line of sight and the
            // eye-to-up-point direction.
            if (length(w) < 0.1 || length(cross(axis, w)) < minimumSine * length(axis) * length(w)) {
                problems.push_back("tunnel camera: at t = " + number(t) + " its up point lies on its line of sight");
                break;
            }
        }
    }
}

} // namespace

std::vector<std::string> checkDataFile(const uint8_t* data, size_t size) {
    // Every check reads at fixed offsets from the tables, so a short file is reported alone and
    // nothing else is read.
    if (size < kContentSize)
        return {"the file holds " + std::to_string(size) + " bytes; the content reads " + std::to_string(kContentSize) +
                " (up to " + hexOffset(kContentSize) + ")"};
    std::vector<std::string> problems;
    checkImages(data, problems);
    for (const MeshObject& object : kMeshObjects)
        checkMesh(data, object, problems);
    checkCurves(data, problems);
    return problems;
}

} // namespace datagen
