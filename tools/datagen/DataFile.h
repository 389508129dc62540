// Generator and checker of the data file "torvelquinde.dat".
//
// generateDataFile builds the whole file in memory from the layout tables:
// pictures, meshes and curves, deterministic (the same bytes on every run).
// checkDataFile checks any file against the same tables: its size, every
// index against its object's vertex count, the vertices against their boxes
// and their tangent frames, the key times and end values of every curve and
// the paths the curves steer cameras along. Both are plain functions with no
// state; neither touches the file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

// The file's bytes (kContentSize of them). On an internal inconsistency
// (a mesh that does not fit its array) returns an empty vector and sets error.
std::vector<uint8_t> generateDataFile(std::string* error);

// One line per problem found; empty when the file is valid. A file shorter
// than the content reads gives one line and is not looked at further.
std::vector<std::string> checkDataFile(const uint8_t* data, size_t size);

} // namespace datagen
