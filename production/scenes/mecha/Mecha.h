// The scene class "mecha": a machine of 23 objects in eight materials, lit by
// three lights and filmed by a camera that flies along three curves while it
// keeps the origin in view.
//
// Seven transform nodes carry the motion: A, C, F and G turn about Y at fixed
// rates around their pivots, B turns and is scaled, D and E are scaled by
// curves. Objects hang below the nodes, some through constant child matrices;
// objects 17 to 22 stand still. "time" is the scene-local time in seconds
// (the music position minus 104).
//
// Materials 0, 1, 3 and 7 are drawn opaque by mechaRender itself, grouped by
// material; the objects of materials 2, 4, 5 and 6 go onto the engine's
// transparent list. Every draw function builds its object rows from its
// material's view copy and the node's world matrix when it is drawn.
//
// Class data and instance data are laid out in content order with 4-byte
// packing; the templates let the layout tests build a mirror with 32-bit
// pointer fields. Everything runs on the GL thread; nothing fails, nothing
// allocates, nothing queries GL errors.
#pragma once

#include "content/SceneCommon.h"

#include <vrex/Content.h>
#include <vrex/Engine.h>

#include <cstdint>

#pragma pack(push, 4)

template <class CurvePointer>
struct MechaClassDataT {
    // Camera position x, y, z; node D scale x, y, z; node E scale x, y, z.
    CurveRefT<CurvePointer> curves[9];
    GLuint vertexBuffer;
    GLuint indexBuffer;
    MaterialProgram program0;          // "mechtObjectA1:phong1"
    MaterialProgram program1;          // "phong4"
    MaterialProgram program2;          // "phong5"
    MaterialProgram program3;          // "phong2"
    MaterialProgramNoVectors program4; // "lambert4"
    MaterialProgram program5;          // "phong1"
    MaterialProgramNoVectors program6; // "lambert3"
    MaterialProgram program7;          // "phong3"
};
using MechaClassData = MechaClassDataT<const float*>;

// Lights A, B and C of every material.
constexpr int kMechaLights = 3;

template <class Head, class NodePointer>
struct MechaInstanceDataT {
    Head head;
    // What evaluate leaves for render: per material its textures, the three
    // lights and, for the lit materials, the reflection matrix.
    ReflectingMaterialInputs<2, kMechaLights> inputs0;
    ReflectingMaterialInputs<3, kMechaLights> inputs1;
    ReflectingMaterialInputs<1, kMechaLights> inputs2;
    ReflectingMaterialInputs<1, kMechaLights> inputs3;
    MaterialInputs<1, kMechaLights> inputs4;
    ReflectingMaterialInputs<1, kMechaLights> inputs5;
    MaterialInputs<1, kMechaLights> inputs6;
    ReflectingMaterialInputs<4, kMechaLights> inputs7;
    uint32_t unused0;
    // The uniform blocks written by render, with the opaque materials' list
    // heads of the current render call.
    MaterialUniforms<9, 2> uniforms0;
    NodePointer opaqueList0;
    MaterialUniforms<9, 3> uniforms1;
    NodePointer opaqueList1;
    MaterialUniforms<9, 1> uniforms2;
    MaterialUniforms<9, 1> uniforms3;
    NodePointer opaqueList3;
    MaterialUniforms<0, 1> uniforms4;
    MaterialUniforms<9, 1> uniforms5;
    MaterialUniforms<0, 1> uniforms6;
    MaterialUniforms<9, 4> uniforms7;
    NodePointer opaqueList7;
    ObjectState objects[23];
    // Object k uses box k for k <= 16; objects 17, 19, 20, 21 use box 17 and
    // objects 18, 22 box 18.
    ObjectBox boxes[19];
    uint32_t evaluationCount; // calls of evaluate, modulo 2^32; read by nothing
    uint8_t unused1[12];
};
using MechaInstanceData = MechaInstanceDataT<MechaInstanceHead, DrawNode*>;

#pragma pack(pop)

void mechaInitClass(void* classData, const void* fileData);
void mechaDestroyClass(void* classData);
void mechaEvaluate(void* instanceData);
void mechaGetBounds(const void* instanceData, BoundingBox* out);
void mechaRender(void* instanceData, const Matrix4* view, const Matrix4* projection,
                 float param, RenderContext* context);

void mechaBindMaterial0(void* instanceData);
void mechaBindMaterial1(void* instanceData);
void mechaBindMaterial2(void* instanceData);
void mechaBindMaterial3(void* instanceData);
void mechaBindMaterial4(void* instanceData);
void mechaBindMaterial5(void* instanceData);
void mechaBindMaterial6(void* instanceData);
void mechaBindMaterial7(void* instanceData);

UnbindFunc mechaDrawObject00(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject01(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject02(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject03(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject04(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject05(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject06(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject07(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject08(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject09(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject10(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject11(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject12(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject13(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject14(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject15(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject16(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject17(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject18(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject19(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject20(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject21(DrawNode* node, UnbindFunc current);
UnbindFunc mechaDrawObject22(DrawNode* node, UnbindFunc current);
