// The scene class "overlay": two flat textured quads in front of their own
// camera, drawn over the other scenes with depth testing off.
//
// Object 0 is a 4:3 picture showing one of the three "overlay.#" images,
// chosen by the show time, faded by a curve and visible while t < 130;
// object 1 is the credits panel over two scrolling ring layers, visible from
// t = 130 and faded in between 150 and 160 s. The camera drifts along three
// curves until 106 s. "time" is the absolute show time in seconds.
//
// Class data and instance data are laid out in content order with 4-byte
// packing; the templates let the layout tests build a mirror with 32-bit
// pointer fields. Everything runs on the GL thread; nothing fails, nothing
// allocates.
#pragma once

#include "content/SceneCommon.h"

#include <vrex/Content.h>
#include <vrex/Engine.h>

#include <cstdint>

#pragma pack(push, 4)

template <class CurvePointer>
struct OverlayClassDataT {
    CurveRefT<CurvePointer> curves[6]; // fades A and B, camera x, y, z, picture fade
    GLuint vertexBuffer;
    GLuint indexBuffer;
    MaterialProgram programs[2]; // "surfaceShader1", "surfaceShader2"
};
using OverlayClassData = OverlayClassDataT<const float*>;

template <class Head, class NodePointer>
struct OverlayInstanceDataT {
    Head head; // slots: the three "overlay.#" images, "Credits", two ring layers
    GLuint pictureTexture;
    Vec3 pictureFade;
    float fadeA;
    float fadeB;
    GLuint layerTextures[3];
    Vec4 extraVectors[2];
    Vec4 layerOffsets;
    uint32_t unused0;
    MaterialUniforms<1, 1> uniforms0;
    uint8_t transparent; // material 0 goes to the transparent list this frame
    uint8_t padding0[3];
    NodePointer opaqueList; // material 0's opaque nodes during render
    MaterialUniforms<4, 3> uniforms1;
    ObjectState objects[2]; // picture, panel
    ObjectBox boxes[2];
    int32_t evaluationCount;
    uint8_t unused1[12];
};
using OverlayInstanceData = OverlayInstanceDataT<OverlayInstanceHead, DrawNode*>;

#pragma pack(pop)

void overlayInitClass(void* classData, const void* fileData);
void overlayDestroyClass(void* classData);
void overlayEvaluate(void* instanceData);
void overlayGetBounds(const void* instanceData, BoundingBox* out);
void overlayRender(void* instanceData, const Matrix4* view, const Matrix4* projection,
                   float param, RenderContext* context);

void overlayBindMaterial0(void* instanceData);
void overlayBindMaterial1(void* instanceData);
UnbindFunc overlayDrawObject00(DrawNode* node, UnbindFunc current);
UnbindFunc overlayDrawObject01(DrawNode* node, UnbindFunc current);
