// The mecha's drawing: the eight material bind functions, the 23 draw
// functions, the per-frame uniform blocks and queue of render, and the
// world-space box of getBounds.
#include "scenes/mecha/Mecha.h"

#include "content/DataLayout.h"
#include "content/Shaders.h"

namespace {

// Both helpers cast the untyped pointers the engine passes and assume the data was made by the
// mecha class.
MechaInstanceData* instanceOf(void* instanceData) {
    return static_cast<MechaInstanceData*>(instanceData);
}

// A copy of the helper in Mecha.cpp; each sits in its own anonymous namespace, so the two do not
// clash when linked.
const MechaClassData* classOf(const MechaInstanceData* d) {
    return static_cast<const MechaClassData*>(d->head.classData);
}

// ---- draw -------------------------------------------------------------------

// One draw per material: its unbind and bind functions, its program's rows,
// its view copy and its object-row location; the arrays and index range of
// object k of the data file.
#define MECHA_MATERIAL_DRAW(m)                                                                  \
    UnbindFunc drawMaterial##m(DrawNode* node, UnbindFunc current, int k, bool cull) {          \
        const MechaInstanceData* d = instanceOf(node->instanceData);                           \
        const MechaClassData* c = classOf(d);                                                  \
        const ObjectDraw object = meshDraw(mechaUnbindMaterial##m, mechaBindMaterial##m,       \
                                           mechaPrograms[m], layout::kMechaObjects[k], cull);  \
        return drawObject(node, current, object, d->uniforms##m.view,                          \
                          c->program##m.objectLocation, c->vertexBuffer, c->indexBuffer);      \
    }

// Expands to drawMaterial0 to drawMaterial7. Each draws file object k with material m's bind and
// unbind pair, program m's object location and the view copy in uniforms m; cull goes to meshDraw
// unchanged. The mechaDrawObject functions below choose which material each object uses.
MECHA_MATERIAL_DRAW(0)
MECHA_MATERIAL_DRAW(1)
MECHA_MATERIAL_DRAW(2)
MECHA_MATERIAL_DRAW(3)
MECHA_MATERIAL_DRAW(4)
MECHA_MATERIAL_DRAW(5)
MECHA_MATERIAL_DRAW(6)
MECHA_MATERIAL_DRAW(7)

#undef MECHA_MATERIAL_DRAW

static_assert(layout::kMechaMeshes.objectCount == 23, "one data file object per draw function");

// ---- render -----------------------------------------------------------------

// The lights' fixed colours.
constexpr Vec3 kColourA = {6.0f, 2.6565f, 0.0f};
constexpr Vec3 kColourB = {0.0f, 7.97142f, 10.0f};
constexpr Vec3 kColourC = {0.0f, 3.59913f, 4.51505f};

// The nine material vectors of a lit material, by kind.
enum Vector { PA, PB, PC, CA, CB, CC, R0, R1, R2 };

// Each lit material's order of its fragment program's "_f".
constexpr Vector kOrder0[9] = {PC, PB, PA, R1, R2, R0, CA, CB, CC};
// Vector i of a material gets the value of kind order[i], and each table uses all nine kinds once.
// For material 0, vector 0 holds light C's position and vector 3 the frame's column 1 (R1).
constexpr Vector kOrder1[9] = {PC, PB, PA, CA, CB, CC, R0, R1, R2};
constexpr Vector kOrder2[9] = {R0, R1, R2, CA, CB, CC, PC, PB, PA};
constexpr Vector kOrder3[9] = {R0, R1, R2, PC, PB, PA, CA, CB, CC};
constexpr Vector kOrder5[9] = {CA, CB, CC, PC, PB, PA, R0, R1, R2};
constexpr Vector kOrder7[9] = {CA, CB, CC, PB, PA, PC, R0, R1, R2};

// Light positions in view space, colours switched by visibility, and the
// reflection frame: the columns of inverse(view x reflection).
template <int T>
void writeLitBlock(MaterialUniforms<9, T>& u, const ReflectingMaterialInputs<T, kMechaLights>& in,
                   const Matrix4& view, const Vector (&order)[9]) {
    // The values are gathered by kind, indexed by the Vector enumerators, before order scatters
    // them into the block.
    Vec3 values[9];
    // The positions go through the view, so the block holds view-space positions that change
    // whenever the camera moves.
    values[PA] = lightViewPosition(view, in.lights[0]);
    values[PB] = lightViewPosition(view, in.lights[1]);
    values[PC] = lightViewPosition(view, in.lights[2]);
    // A light's colour is multiplied by 1 when it is visible and by 0 otherwise, so a hidden light
    // contributes a zero colour.
    values[CA] = scaleVec3(kColourA, in.lights[0].visible ? 1.0f : 0.0f);
    values[CB] = scaleVec3(kColourB, in.lights[1].visible ? 1.0f : 0.0f);
    values[CC] = scaleVec3(kColourC, in.lights[2].visible ? 1.0f : 0.0f);
    // Evaluate sets reflection to the identity, so this frame is inverse(view).
    Matrix4 frame = inverseMatrix(multiplyMatrices(view, in.reflection));
    values[R0] = matrixColumn(frame, 0);
    values[R1] = matrixColumn(frame, 1);
    values[R2] = matrixColumn(frame, 2);
    for (int i = 0; i < 9; ++i) {
        Vec4& vector = u.material[i];
        // Only x, y and z are assigned; each Vec4's w keeps whatever value it already had.
        Vec3Ref(&vector.x, &vector.y, &vector.z).assign(values[order[i]]);
    }
}

// Queues record k as an opaque object of a material's list.
void queueOpaque(RenderQueue& queue, MechaInstanceData* d, int k, DrawFunc draw,
                 DrawNode*& list) {
    // Hidden records are left out of this frame's queue.
    if (!d->objects[k].visible)
        return;
    // The queue returns the new list head, which replaces the caller's local through the
    // reference.
    list = queue.queueOpaque(list, draw, d, d->objects[k].world);
}

// Queues record k as a transparent object, its depth from the centre of box k.
void queueTransparent(RenderQueue& queue, MechaInstanceData* d, int k, DrawFunc draw,
                      const Matrix4& viewProjection) {
    if (!d->objects[k].visible)
        return;
    // Only records 2 to 15 come here, so box k is the record's own box.
    queue.queueTransparent(draw, d, d->objects[k].world, viewProjection, d->boxes[k].center);
}

} // namespace

// ---- bind -------------------------------------------------------------------

void mechaBindMaterial0(void* instanceData) {
    MechaInstanceData* d = instanceOf(instanceData);
    // Each bind pairs a class program with the uniform block that mechaRender filled this frame,
    // so it only makes sense after that render's writes.
    bindMaterial(classOf(d)->program0, 4, d->uniforms0);
}

void mechaBindMaterial1(void* instanceData) {
    MechaInstanceData* d = instanceOf(instanceData);
    bindMaterial(classOf(d)->program1, 4, d->uniforms1);
}

void mechaBindMaterial2(void* instanceData) {
    MechaInstanceData* d = instanceOf(instanceData);
    bindMaterial(classOf(d)->program2, 3, d->uniforms2);
}

void mechaBindMaterial3(void* instanceData) {
    MechaInstanceData* d = instanceOf(instanceData);
    bindMaterial(classOf(d)->program3, 3, d->uniforms3);
}

void mechaBindMaterial4(void* instanceData) {
    MechaInstanceData* d = instanceOf(instanceData);
    bindMaterial(classOf(d)->program4, 4, d->uniforms4);
}

void mechaBindMaterial5(void* instanceData) {
    MechaInstanceData* d = instanceOf(instanceData);
    bindMaterial(classOf(d)->program5, 3, d->uniforms5);
}

void mechaBindMaterial6(void* instanceData) {
    MechaInstanceData* d = instanceOf(instanceData);
    bindMaterial(classOf(d)->program6, 4, d->uniforms6);
}

void mechaBindMaterial7(void* instanceData) {
    MechaInstanceData* d = instanceOf(instanceData);
    bindMaterial(classOf(d)->program7, 4, d->uniforms7);
}

// ---- the 23 draw functions ----------------------------------------------------

UnbindFunc mechaDrawObject00(DrawNode* n, UnbindFunc c) {
    // The number in each name is the file object, not the instance record; mechaRender pairs
    // record 4 with mechaDrawObject00. Objects 0 to 5 use material 0, object 6 material 1, and
    // objects 7 to 11 material 2.
    return drawMaterial0(n, c, 0, true);
}
UnbindFunc mechaDrawObject01(DrawNode* n, UnbindFunc c) {
    return drawMaterial0(n, c, 1, true);
}
UnbindFunc mechaDrawObject02(DrawNode* n, UnbindFunc c) {
    return drawMaterial0(n, c, 2, true);
}
UnbindFunc mechaDrawObject03(DrawNode* n, UnbindFunc c) {
    return drawMaterial0(n, c, 3, true);
}
UnbindFunc mechaDrawObject04(DrawNode* n, UnbindFunc c) {
    return drawMaterial0(n, c, 4, true);
}
UnbindFunc mechaDrawObject05(DrawNode* n, UnbindFunc c) {
    return drawMaterial0(n, c, 5, true);
}
UnbindFunc mechaDrawObject06(DrawNode* n, UnbindFunc c) {
    return drawMaterial1(n, c, 6, true);
}
UnbindFunc mechaDrawObject07(DrawNode* n, UnbindFunc c) {
    return drawMaterial2(n, c, 7, true);
}
UnbindFunc mechaDrawObject08(DrawNode* n, UnbindFunc c) {
    return drawMaterial2(n, c, 8, true);
}
UnbindFunc mechaDrawObject09(DrawNode* n, UnbindFunc c) {
    return drawMaterial2(n, c, 9, true);
}
UnbindFunc mechaDrawObject10(DrawNode* n, UnbindFunc c) {
    return drawMaterial2(n, c, 10, true);
}
UnbindFunc mechaDrawObject11(DrawNode* n, UnbindFunc c) {
    return drawMaterial2(n, c, 11, true);
}
UnbindFunc mechaDrawObject12(DrawNode* n, UnbindFunc c) {
    // Objects 12, 13, 14, 16, 17 and 18 are drawn with cull false; all others pass true.
    return drawMaterial3(n, c, 12, false);
}
UnbindFunc mechaDrawObject13(DrawNode* n, UnbindFunc c) {
    return drawMaterial4(n, c, 13, false);
}
UnbindFunc mechaDrawObject14(DrawNode* n, UnbindFunc c) {
    return drawMaterial4(n, c, 14, false);
}
UnbindFunc mechaDrawObject15(DrawNode* n, UnbindFunc c) {
    // Objects 15 and 16 share material 5 but differ in cull.
    return drawMaterial5(n, c, 15, true);
}
UnbindFunc mechaDrawObject16(DrawNode* n, UnbindFunc c) {
    return drawMaterial5(n, c, 16, false);
}
UnbindFunc mechaDrawObject17(DrawNode* n, UnbindFunc c) {
    return drawMaterial6(n, c, 17, false);
}
UnbindFunc mechaDrawObject18(DrawNode* n, UnbindFunc c) {
    return drawMaterial6(n, c, 18, false);
}
UnbindFunc mechaDrawObject19(DrawNode* n, UnbindFunc c) {
    // Objects 19 to 22 use material 7.
    return drawMaterial7(n, c, 19, true);
}
UnbindFunc mechaDrawObject20(DrawNode* n, UnbindFunc c) {
    return drawMaterial7(n, c, 20, true);
}
UnbindFunc mechaDrawObject21(DrawNode* n, UnbindFunc c) {
    return drawMaterial7(n, c, 21, true);
}
UnbindFunc mechaDrawObject22(DrawNode* n, UnbindFunc c) {
    return drawMaterial7(n, c, 22, true);
}

// ---- render -----------------------------------------------------------------

void mechaRender(void* instanceData, const Matrix4* view, const Matrix4* projection, float,
                 RenderContext* context) {
    MechaInstanceData* d = instanceOf(instanceData);
    // Used only for the depth of the transparent records.
    const Matrix4 viewProjection = multiplyMatrices(*projection, *view);

    // The common block comes first, then the lit vectors; materials 4 and 6 have no vectors, so
    // they get only the common part.
    writeMaterialCommon(d->uniforms0, *view, *projection, d->inputs0.textures);
    writeLitBlock(d->uniforms0, d->inputs0, *view, kOrder0);
    writeMaterialCommon(d->uniforms1, *view, *projection, d->inputs1.textures);
    writeLitBlock(d->uniforms1, d->inputs1, *view, kOrder1);
    writeMaterialCommon(d->uniforms2, *view, *projection, d->inputs2.textures);
    writeLitBlock(d->uniforms2, d->inputs2, *view, kOrder2);
    writeMaterialCommon(d->uniforms3, *view, *projection, d->inputs3.textures);
    writeLitBlock(d->uniforms3, d->inputs3, *view, kOrder3);
    writeMaterialCommon(d->uniforms4, *view, *projection, d->inputs4.textures);
    writeMaterialCommon(d->uniforms5, *view, *projection, d->inputs5.textures);
    writeLitBlock(d->uniforms5, d->inputs5, *view, kOrder5);
    writeMaterialCommon(d->uniforms6, *view, *projection, d->inputs6.textures);
    writeMaterialCommon(d->uniforms7, *view, *projection, d->inputs7.textures);
    writeLitBlock(d->uniforms7, d->inputs7, *view, kOrder7);

    // The list heads are packed pointer fields: build the lists in locals.
    DrawNode* list0 = nullptr;
    DrawNode* list1 = nullptr;
    DrawNode* list3 = nullptr;
    DrawNode* list7 = nullptr;
    // The stored heads stay null while the queue runs and take the built lists only after finish.
    d->opaqueList0 = nullptr;
    d->opaqueList1 = nullptr;
    d->opaqueList3 = nullptr;
    d->opaqueList7 = nullptr;

    // Visit order: records 0 to 17, then 19, 20, 21, 18 and 22.
    RenderQueue queue(context);
    // List 0 gathers records 0, 4, 8, 10, 18 and 22; list 1 takes record 1, list 3 record 16, and
    // list 7 records 17, 19, 20 and 21. Records 2, 3, 5, 6, 7, 9 and 11 to 15 are transparent.
    queueOpaque(queue, d, 0, mechaDrawObject01, list0);
    queueOpaque(queue, d, 1, mechaDrawObject06, list1);
    queueTransparent(queue, d, 2, mechaDrawObject09, viewProjection);
    queueTransparent(queue, d, 3, mechaDrawObject13, viewProjection);
    queueOpaque(queue, d, 4, mechaDrawObject00, list0);
    queueTransparent(queue, d, 5, mechaDrawObject07, viewProjection);
    queueTransparent(queue, d, 6, mechaDrawObject08, viewProjection);
    queueTransparent(queue, d, 7, mechaDrawObject14, viewProjection);
    queueOpaque(queue, d, 8, mechaDrawObject03, list0);
    queueTransparent(queue, d, 9, mechaDrawObject11, viewProjection);
    queueOpaque(queue, d, 10, mechaDrawObject02, list0);
    queueTransparent(queue, d, 11, mechaDrawObject10, viewProjection);
    queueTransparent(queue, d, 12, mechaDrawObject15, viewProjection);
    queueTransparent(queue, d, 13, mechaDrawObject18, viewProjection);
    queueTransparent(queue, d, 14, mechaDrawObject16, viewProjection);
    queueTransparent(queue, d, 15, mechaDrawObject17, viewProjection);
    queueOpaque(queue, d, 16, mechaDrawObject12, list3);
    queueOpaque(queue, d, 17, mechaDrawObject19, list7);
    queueOpaque(queue, d, 19, mechaDrawObject20, list7);
    queueOpaque(queue, d, 20, mechaDrawObject21, list7);
    queueOpaque(queue, d, 21, mechaDrawObject22, list7);
    queueOpaque(queue, d, 18, mechaDrawObject04, list0);
    queueOpaque(queue, d, 22, mechaDrawObject05, list0);
    // finish runs before the heads are stored and the lists are drawn.
    queue.finish();

    d->opaqueList0 = list0;
    d->opaqueList1 = list1;
    d->opaqueList3 = list3;
    d->opaqueList7 = list7;

    // The opaque lists are drawn in material order 0, 1, 3, 7.
    drawOpaqueLists(context, {list0, list1, list3, list7});
}

// ---- bounds -----------------------------------------------------------------

void mechaGetBounds(const void* instanceData, BoundingBox* out) {
    // Grows one box from every record's world matrix and box, using the same record-to-box pairing
    // as the header's rule.
    const auto* d = static_cast<const MechaInstanceData*>(instanceData);
    // {record, box} in the order the box is grown.
    static constexpr int kOrder[23][2] = {
        {0, 0},   {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},   {7, 7},
        {8, 8},   {9, 9},   {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15},
        {16, 16}, {17, 17}, {19, 17}, {20, 17}, {21, 17}, {18, 18}, {22, 18},
    };
    // Records 17, 19, 20 and 21 share box 17, and records 18 and 22 share box 18, so a change to
    // either box affects every record that uses it.
    BoundsUnion bounds;
    for (const auto& row : kOrder)
        bounds.add(d->objects[row[0]].world, d->boxes[row[1]]);
    // Written only after all 23 records have been added.
    bounds.write(out);
}
