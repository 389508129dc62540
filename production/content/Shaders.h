// The scene programs: one GLSL 1.10 program per material of the four scene
// classes, as constant texts with the names initClass binds and looks up.
//
// Every program has the projection array "_e" (4 vec4) and an object-row array
// whose rows hold the columns of view x world listed in `rowColumns`. Attribute
// locations: with 3 or 4 attributes 0 = vector A, 1 = position, 2 = vector B,
// 3 = texture coordinate; with 2 attributes 0 = position, 1 = texture
// coordinate. Lighting is in view space; textures are sampled at (u, 1 - v).
//
// Constant data, readable from any thread; compiling needs the GL thread.
#pragma once

struct ProgramDesc {
    const char* name;           // program name, only used in the compile-failure log line
    const char* vertexSource;
    const char* fragmentSource;
    int attributeCount;         // A
    const char* attributes[4];  // by location
    int materialCount;          // N, length of "_f"; 0 when "_f" is a sampler
    int samplerCount;           // T
    const char* samplers[4];    // by texture unit
    const char* objectRows;     // name of the object-row array
    // One letter per row: the column of view x world the row's x, y, z hold
    // ('X', 'Y', 'Z' axis or 'T' translation); its length is the row count.
    const char* rowColumns;
};

// In material order of each class.
extern const ProgramDesc mechaPrograms[8];
extern const ProgramDesc overlayPrograms[2];
extern const ProgramDesc roadPrograms[3];
extern const ProgramDesc tunnelPrograms[4];

// The 15 vertex and 16 fragment texts, for tools that check them.
extern const char* const vertexTexts[15];
extern const char* const fragmentTexts[16];
