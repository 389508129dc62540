// The scene class "road": a swaying camera above a road of four scrolling
// segments lit by two point lights, a textured quad that rides along below
// the camera, and a sign that runs along the road towards the camera every
// 5 seconds, showing the next of eight rows of the "Greetings" texture.
//
// The road has no animation curves: every moving value is an expression of
// "time", the scene-local time in seconds (the music position minus 58).
// Materials 0 (segments) and 1 (quad) are drawn opaque by roadRender itself;
// the sign (material 2) goes onto the engine's transparent list. Every draw
// function builds its object rows from its material's view copy and the
// node's world matrix when it is drawn.
//
// Class data and instance data are laid out in content order with 4-byte
// packing; the instance template lets the layout tests build a mirror with
// 32-bit pointer fields. Everything runs on the GL thread; nothing fails,
// nothing allocates, nothing queries GL errors.
#pragma once

#include "content/SceneCommon.h"

#include <vrex/Content.h>
#include <vrex/Engine.h>

#include <cstdint>

#pragma pack(push, 4)

struct RoadClassData {
    uint32_t reserved; // where other classes keep curve pointers; never touched
    GLuint vertexBuffer;
    GLuint indexBuffer;
    MaterialProgram programs[3]; // "phong1", "surfaceShader1", "phong2"
};

// Drawn objects: 0 to 3 the road segments, 4 the quad, 5 the sign.
constexpr int kRoadObjectCount = layout::kRoadMeshes.objectCount;

template <class Head, class NodePointer>
struct RoadInstanceDataT {
    Head head; // slots: "enviroment_C_02", "Greetings", "cricleAdditive_C_00"
    // What evaluate leaves for render.
    MaterialInputs<1, 2> inputs0; // environment texture, lights A and B
    float brightness;             // material 1
    GLuint quadTexture;           // material 1
    GLuint signTexture;           // material 2
    Vec2 signOffset;              // material 2: (offsetU, offsetV) of the greeting row
    LightState signLights[2];     // material 2: lights A and B
    uint32_t unused0;
    // The uniform blocks written by render, with the opaque materials' list
    // heads of the current render call.
    MaterialUniforms<4, 1> uniforms0;
    NodePointer opaqueList0;
    MaterialUniforms<1, 1> uniforms1;
    NodePointer opaqueList1;
    MaterialUniforms<5, 1> uniforms2; // projection columns stored as 1, 0, 2, 3
    // In record order: objects 0, 4, 1, 2, 3, 5 (see kRoadObjectRecord).
    ObjectState records[kRoadObjectCount];
    ObjectBox boxes[3]; // A: segments, B: quad, C: sign (also its depth pivot)
    uint32_t evaluationCount; // calls of evaluate, modulo 2^32; read by nothing
    uint8_t unused1[12];
};
using RoadInstanceData = RoadInstanceDataT<RoadInstanceHead, DrawNode*>;

#pragma pack(pop)

// For object k: the index of its ObjectState record and of its box.
constexpr int kRoadObjectRecord[kRoadObjectCount] = {0, 2, 3, 4, 1, 5};
constexpr int kRoadObjectBox[kRoadObjectCount] = {0, 0, 0, 0, 1, 2};

void roadInitClass(void* classData, const void* fileData);
void roadDestroyClass(void* classData);
void roadEvaluate(void* instanceData);
void roadGetBounds(const void* instanceData, BoundingBox* out);
void roadRender(void* instanceData, const Matrix4* view, const Matrix4* projection, float param,
                RenderContext* context);

void roadBindMaterial0(void* instanceData);
void roadBindMaterial1(void* instanceData);
void roadBindMaterial2(void* instanceData);

UnbindFunc roadDrawObject00(DrawNode* node, UnbindFunc current);
UnbindFunc roadDrawObject01(DrawNode* node, UnbindFunc current);
UnbindFunc roadDrawObject02(DrawNode* node, UnbindFunc current);
UnbindFunc roadDrawObject03(DrawNode* node, UnbindFunc current);
UnbindFunc roadDrawObject04(DrawNode* node, UnbindFunc current);
UnbindFunc roadDrawObject05(DrawNode* node, UnbindFunc current);
