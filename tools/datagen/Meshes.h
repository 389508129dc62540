// Meshes of the data file: one builder per shape, fitted to its object's box.
//
// A vertex carries its position, the two direction vectors A and B of the
// 36- and 44-byte records (the programs take the normal as B x A, so B is the
// tangent along u and A = N x B) and its texture coordinate. Triangles wind
// counter-clockwise seen from the side the normal points to.
#pragma once

#include "Layout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct MeshVertex {
    double position[3];
    double a[3];
    double b[3];
    double uv[2];
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
};

// The mesh of one row of kMeshObjects, fitted to its box. Its vertex count
// and index count are at most the row's; the writer pads the rest.
Mesh buildMesh(const MeshObject& object, int variant);

// Writes a row's vertex array and index range (padding unused vertices with
// copies of vertex 0 and unused indices with degenerate triangles).
// Returns an error text, or an empty string.
std::string writeMesh(const MeshObject& object, const Mesh& mesh, uint8_t* vertexOut, uint8_t* indexOut);

} // namespace datagen
