// The scene class "tunnel": 13 objects in four materials under a still camera
// that rolls while it keeps one aim point in view.
//
// Node A turns the tunnel assembly (objects 0 to 4) about Y; objects 5 to 7
// stand still; node B (object 8) bobs up and down while it turns; nodes C and
// D (objects 9 to 12) turn while their width pulses with sin(t). Two point
// lights circle the Y axis. The camera's eye and aim point are constants; its
// up point follows curves 0 to 2 and curve 3 drives its focal length. "time"
// is the scene-local time in seconds (the music position minus 10).
//
// Materials 0, 1 and 3 are drawn opaque by tunnelRender itself, grouped by
// material; the one object of material 2 ("transparent:phong5", record 3)
// goes onto the engine's transparent list. Every draw function builds its
// object rows from its material's view copy and the node's world matrix when
// it is drawn.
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
struct TunnelClassDataT {
    // Up point x, y, z; focal length.
    CurveRefT<CurvePointer> curves[4];
    GLuint vertexBuffer;
    GLuint indexBuffer;
    // "phong1", "phong2", "transparent:phong5", "mechtObjectA:phong1".
    MaterialProgram programs[4];
};
using TunnelClassData = TunnelClassDataT<const float*>;

// Lights A and B of every material.
constexpr int kTunnelLights = 2;

// Material 2 keeps its texture behind its lights.
struct TunnelTransparentInputs {
    LightState lights[kTunnelLights];
    GLuint textures[1];
};

template <class Head, class NodePointer>
struct TunnelInstanceDataT {
    Head head; // slots: the three tile maps, two environments, the normal map; the
               // seventh (an environment) sits behind "time"
    // What evaluate leaves for render.
    MaterialInputs<3, kTunnelLights> inputs0;
    ReflectingMaterialInputs<1, kTunnelLights> inputs1;
    TunnelTransparentInputs inputs2;
    ReflectingMaterialInputs<2, kTunnelLights> inputs3;
    uint32_t unused0;
    // The uniform blocks written by render, with the opaque materials' list
    // heads of the current render call.
    MaterialUniforms<4, 3> uniforms0;
    NodePointer opaqueList0;
    MaterialUniforms<7, 1> uniforms1;
    NodePointer opaqueList1;
    MaterialUniforms<7, 1> uniforms2;
    MaterialUniforms<7, 2> uniforms3;
    NodePointer opaqueList3;
    ObjectState objects[13];
    // Object k uses box k for k <= 8; objects 9 to 12 share box 9.
    ObjectBox boxes[10];
    uint32_t evaluationCount; // calls of evaluate, modulo 2^32; read by nothing
    uint8_t unused1[12];
};
using TunnelInstanceData = TunnelInstanceDataT<TunnelInstanceHead, DrawNode*>;

#pragma pack(pop)

void tunnelInitClass(void* classData, const void* fileData);
void tunnelDestroyClass(void* classData);
void tunnelEvaluate(void* instanceData);
void tunnelGetBounds(const void* instanceData, BoundingBox* out);
void tunnelRender(void* instanceData, const Matrix4* view, const Matrix4* projection,
                  float param, RenderContext* context);

void tunnelBindMaterial0(void* instanceData);
void tunnelBindMaterial1(void* instanceData);
void tunnelBindMaterial2(void* instanceData);
void tunnelBindMaterial3(void* instanceData);

UnbindFunc tunnelDrawObject00(DrawNode* node, UnbindFunc current);
UnbindFunc tunnelDrawObject01(DrawNode* node, UnbindFunc current);
UnbindFunc tunnelDrawObject02(DrawNode* node, UnbindFunc current);
UnbindFunc tunnelDrawObject03(DrawNode* node, UnbindFunc current);
UnbindFunc tunnelDrawObject04(DrawNode* node, UnbindFunc current);
UnbindFunc tunnelDrawObject05(DrawNode* node, UnbindFunc current);
UnbindFunc tunnelDrawObject06(DrawNode* node, UnbindFunc current);
UnbindFunc tunnelDrawObject07(DrawNode* node, UnbindFunc current);
UnbindFunc tunnelDrawObject08(DrawNode* node, UnbindFunc current);
UnbindFunc tunnelDrawObject09(DrawNode* node, UnbindFunc current);
UnbindFunc tunnelDrawObject10(DrawNode* node, UnbindFunc current);
UnbindFunc tunnelDrawObject11(DrawNode* node, UnbindFunc current);
UnbindFunc tunnelDrawObject12(DrawNode* node, UnbindFunc current);
