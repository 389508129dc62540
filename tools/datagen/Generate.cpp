#include "DataFile.h"
#include "Layout.h"
#include "Meshes.h"
#include "Pictures.h"

#include <cstring>
#include <map>

namespace datagen {
namespace {

// Key design of one curve: the interior keys; the first and last come from
// the layout's constants so that they match the scene classes bit for bit.
struct KeyDesign {
    std::vector<double> times;   // interior key times, in frames of 1/24 s
    std::vector<double> values;  // interior values
    enum { Smooth, Flat, Bump } tangents;
};

KeyDesign design(int curve) {
    switch (curve) {
    // mecha camera: a sweep round the machine that ends above and beside it
    case 0: return {{250, 500, 750}, {-14, 4, 12}, KeyDesign::Smooth};
    case 1: return {{250, 500, 750}, {4, 10, 11}, KeyDesign::Smooth};
    case 2: return {{250, 500, 750}, {16, 17, 6}, KeyDesign::Smooth};
    // mecha node D scale (x, y, z) and node E scale: slow pulses
    case 3: return {{200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800}, {1.15, 0.9, 1.2, 0.85, 1.1, 0.95, 1.25, 0.9, 1.1}, KeyDesign::Smooth};
    case 4: return {{200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800}, {0.8, 1.3, 0.9, 1.4, 0.8, 1.2, 0.9, 1.3, 0.85}, KeyDesign::Smooth};
    case 5: return {{200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800}, {1.15, 0.9, 1.2, 0.85, 1.1, 0.95, 1.25, 0.9, 1.1}, KeyDesign::Smooth};
    case 6: return {{288, 576, 864, 1152, 1440, 1728}, {0.8, 1.2, 0.9, 1.3, 0.85, 1.1}, KeyDesign::Smooth};
    case 7: return {{288, 576, 864, 1152, 1440, 1728}, {1.3, 0.8, 1.2, 0.9, 1.25, 0.9}, KeyDesign::Smooth};
    case 8: return {{288, 576, 864, 1152, 1440, 1728}, {0.8, 1.2, 0.9, 1.3, 0.85, 1.1}, KeyDesign::Smooth};
    // overlay fades: eased steps
    case 9: return {{}, {}, KeyDesign::Flat};
    case 10: return {{}, {}, KeyDesign::Flat};
    // overlay camera: a slow drift small enough that the picture still fills the view
    case 11: return {{636, 1272, 1908}, {0.004, -0.004, 0.002}, KeyDesign::Smooth};
    case 12: return {{636, 1272, 1908}, {-0.002, 0.003, 0.005}, KeyDesign::Smooth};
    case 13: return {{636, 1272, 1908}, {1.825, 1.815, 1.805}, KeyDesign::Smooth};
    // overlay picture fade: shown at each transition, gone in between
    case 14: return {{288, 1200, 1248, 1392, 1440, 2328, 2376, 2496}, {1, 1, 0, 0, 1, 1, 0, 0}, KeyDesign::Flat};
    // tunnel up point: the camera rolls by about 120 degrees
    case 15: return {{500}, {-1.83}, KeyDesign::Smooth};
    case 16: return {{500}, {1.44}, KeyDesign::Smooth};
    case 17: return {{}, {}, KeyDesign::Flat};
    // tunnel focal length: a gentle zoom in and out
    default: return {{}, {}, KeyDesign::Bump};
    }
}

bool writeCurve(const Curve& curve, int index, uint8_t* file) {
    KeyDesign keys = design(index);
    std::vector<float> times{curve.firstTime}, values{curve.before};
    for (size_t k = 0; k < keys.times.size(); ++k) {
        times.push_back(float(keys.times[k] / 24.0));
        values.push_back(float(keys.values[k]));
    }
    times.push_back(curve.lastTime);
    values.push_back(curve.after);
    size_t n = times.size();
    if (n != size_t(curve.keyCount))
        return false;
    std::vector<float> in(n, 0.0f), out(n, 0.0f);
    if (keys.tangents == KeyDesign::Smooth) {
        // Catmull-Rom slopes, scaled to each side's segment as the curves store them.
        for (size_t k = 1; k + 1 < n; ++k) {
            double slope = (double(values[k + 1]) - values[k - 1]) / (double(times[k + 1]) - times[k - 1]);
            in[k] = float(slope * (double(times[k]) - times[k - 1]));
            out[k] = float(slope * (double(times[k + 1]) - times[k]));
        }
    } else if (keys.tangents == KeyDesign::Bump) {
        out[0] = 8.0f;
        in[n - 1] = -8.0f;
    }
    std::vector<float> triples;
    for (size_t k = 0; k < n; ++k)
        triples.insert(triples.end(), {in[k], values[k], out[k]});
    std::memcpy(file + curve.keyTimesOffset, times.data(), n * 4);
    std::memcpy(file + curve.keysOffset, triples.data(), n * 12);
    return true;
}

} // namespace

std::vector<uint8_t> generateDataFile(std::string* error) {
    std::vector<uint8_t> file(kContentSize, 0);
    for (const Image& image : kImages)
        drawImage(image, file.data() + image.offset);

    std::map<int, Mesh> meshes;
    for (int row = 0; row < kMeshObjectCount; ++row) {
        const MeshObject& object = kMeshObjects[row];
        int owner = object.sharedWith >= 0 ? object.sharedWith : row;
        auto found = meshes.find(owner);
        if (found == meshes.end())
            found = meshes.emplace(owner, buildMesh(kMeshObjects[owner], owner)).first;
        std::string problem = writeMesh(object, found->second, file.data() + vertexFileOffset(object),
                                        file.data() + indexFileOffset(object));
        if (!problem.empty()) {
            *error = problem;
            return {};
        }
    }

    for (int k = 0; k < kCurveCount; ++k)
        if (!writeCurve(kCurves[k], k, file.data())) {
            *error = std::string(kCurves[k].name) + ": the key design does not have " +
                     std::to_string(kCurves[k].keyCount) + " keys";
            return {};
        }
    return file;
}

} // namespace datagen
