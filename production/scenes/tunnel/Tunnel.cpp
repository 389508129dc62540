/*
 * Animates the tunnel scene: thirteen objects hung from four time-driven nodes and from fixed
 * matrices, lit by two orbiting point lights, and seen by a camera aimed from a fixed eye.
 * Evaluate reads four curves, the camera's up point and its focal length, builds the camera by an
 * aim-and-up construction, and computes every world matrix along with per-material inputs. Render
 * turns those inputs into four uniform blocks, which hold light colours, view-space light
 * positions and, where present, reflection columns. It then queues the thirteen records onto three
 * opaque lists and one transparent entry. The draw functions select a mesh and a material through
 * drawTunnelObject.
 */
#include "scenes/tunnel/Tunnel.h"

#include "content/DataLayout.h"
#include "content/Shaders.h"

#include <vrex/CameraProjection.h>
#include <vrex/Curve.h>
#include <vrex/VectorMath.h>

#include <cmath>

namespace {

// Same cast as in the other scenes; the pointer must be a TunnelInstanceData.
TunnelInstanceData& instance(void* d) { return *static_cast<TunnelInstanceData*>(d); }
const TunnelInstanceData& instance(const void* d) {
    return *static_cast<const TunnelInstanceData*>(d);
}
const TunnelClassData& classOf(const TunnelInstanceData& d) {
    return *static_cast<const TunnelClassData*>(d.head.classData);
}

// ---- curves ---------------------------------------------------------------

struct CurveOffsets {
    uint32_t keyTimes;
    uint32_t keys;
};
// The asserts below pin the table to DataLayout. The first key times open the region, and the last
// curve's two keys of 12 bytes end it.
constexpr CurveOffsets kCurves[4] = {
    {0x1BF3C98, 0x1BF3CA4}, // up point x, 3 keys
    {0x1BF3CC8, 0x1BF3CD4}, // up point y, 3 keys
    {0x1BF3CF8, 0x1BF3D00}, // up point z, 2 keys
    {0x1BF3D18, 0x1BF3D20}, // focal length, 2 keys
};
static_assert(kCurves[0].keyTimes == layout::kTunnelCurvesOffset, "curves open their region");
static_assert(kCurves[3].keys + 2 * 12 == layout::kTunnelCurvesOffset + layout::kTunnelCurvesSize,
              "curves fill their region");

// 1/24 s and 1000/24 s cut to six significant figures (bits 0x3D2AAA99 and
// 0x4226AA99), not the floats nearest to them.
constexpr float kFirstKey = 0.0416666f;
constexpr float kLastKey = 41.6666f;

// All four curves share the same key-time range. before and after are the values held outside it.
float sampleCurve(const TunnelClassData& c, int k, int keyCount, float before, float after,
                  float t) {
    return evaluateChannel(c.curves[k], keyCount, kFirstKey, kLastKey, before, after, t);
}

// ---- camera ---------------------------------------------------------------

constexpr Vec3 kEye = {3.19677f, 0.0f, -8.61411f};
constexpr Vec3 kAim = {-6.04474f, -0.167266f, -1.86674f};
// A turn of -90 degrees about Y: the camera looks down -Z with Y up.
constexpr Quaternion kAimTurn = {0.0f, -0.707107f, 0.0f, 0.707107f};
// The double of the float constant, so the millimetre-to-inch product uses the float's value.
constexpr double kInchesPerMillimetre = double(0.03937f);

constexpr Vec3 kUnitScale = {1.0f, 1.0f, 1.0f};

// Builds an aim constraint with an identity parent. a points from the eye to the aim point, s = a
// × (up - eye) normalised, and u = s × a, giving a rotation made of a, u and s in that order.
// kAimTurn then maps the camera's own -Z onto a. The result passes through Euler angles and back
// before the matrix is built. The up point must not lie on the eye-to-aim line, or the cross
// product is zero.
Matrix4 cameraWorld(const Vec3& upPoint) {
    const Matrix4 identity = identityMatrix();
    Matrix4 up = rootNodeMatrix(upPoint, quaternionFromEuler({0.0f, 0.0f, 0.0f}), kUnitScale);
    // The translation part of the up node, which is the up point, because the node has zero
    // rotation and unit scale.
    Vec3 upWorld{up.m[12], up.m[13], up.m[14]};

    Vec3 target = transformPoint(identity, kAim);
    // The parent is the identity, so these transforms leave the points unchanged.
    Matrix4 parentInverse = inverseMatrix(identity);
    Vec3 targetLocal = transformPoint(parentInverse, target);
    Vec3 upLocal = transformPoint(parentInverse, upWorld);

    Vec3 a = normalizeVec3(subtractVec3(targetLocal, kEye));
    Vec3 w = subtractVec3(upLocal, kEye);
    Vec3 s = normalizeVec3(crossVec3(a, w));
    Vec3 u = crossVec3(s, a);
    Matrix3 r = {{a.x, a.y, a.z, u.x, u.y, u.z, s.x, s.y, s.z}};

    Quaternion q = multiplyQuaternions(quaternionFromMatrix(r), kAimTurn);
    Quaternion qc = quaternionFromEuler(eulerFromQuaternion(q));
    return rootNodeMatrix(kEye, qc, kUnitScale);
}

// ---- nodes and objects ------------------------------------------------------

// A matrix that differs from the identity in m[0] = m[10] = a, m[2] = b,
// m[8] = -b and m[5] = c: a turn about Y with a scale.
constexpr Matrix4 yTurnScale(float a, float b, float c) {
    return Matrix4{{a, 0.0f, b, 0.0f, 0.0f, c, 0.0f, 0.0f, -b, 0.0f, a, 0.0f, 0.0f, 0.0f, 0.0f,
                    1.0f}};
}

// m[0] = m[5] = m[10] = s, translated by y.
constexpr Matrix4 scaledLift(float s, float y) {
    return Matrix4{{s, 0.0f, 0.0f, 0.0f, 0.0f, s, 0.0f, 0.0f, 0.0f, 0.0f, s, 0.0f, 0.0f, y, 0.0f,
                    1.0f}};
}

// Children of objects 1 to 4 below node A.
constexpr Matrix4 kChild1 = yTurnScale(0.129256f, 0.0515466f, 0.139156f);
constexpr Matrix4 kChild2 = yTurnScale(0.554332f, 0.221063f, 0.596786f);
constexpr Matrix4 kChild3 = yTurnScale(0.0675843f, 0.0364178f, 0.0767717f);
constexpr Matrix4 kChild4 = yTurnScale(0.11303f, 0.0609066f, 0.0994027f);
// The fixed objects 5 to 7.
constexpr Matrix4 kObject5 = scaledLift(7.96902f, 3.23996f);
constexpr Matrix4 kObject6 = scaledLift(7.96902f, -3.2559f);
constexpr Matrix4 kObject7 = scaledLift(10.0351f, 0.0f);
// 22.5 degrees about Y: objects 10 and 12 against 9 and 11.
constexpr Matrix4 kChildR = yTurnScale(0.92388f, -0.382683f, 1.0f);

// Boxes 0 to 8 belong to objects 0 to 8, and box 9 is shared by objects 9 to 12.
constexpr ObjectBox kBoxes[10] = {
    {{-1.78813e-07f, -7.45058e-08f, -3.57627e-07f}, {2.93905f, 0.984705f, 2.93905f}},
    {{0.0f, -9.53674e-07f, 0.0f}, {20.5869f, 6.6f, 20.5869f}},
    {{-2.98023e-07f, 0.0f, -2.98023e-07f}, {2.06f, 0.06f, 2.05593f}},
    {{0.0f, -9.53674e-07f, 0.0f}, {20.5869f, 6.6f, 20.5869f}},
    {{0.0f, -9.53674e-07f, 0.0f}, {20.5869f, 6.6f, 20.5869f}},
    {{-2.98023e-07f, 0.0f, -2.98023e-07f}, {2.01802f, 0.0194985f, 2.01403f}},
    {{-2.98023e-07f, 0.0f, -2.98023e-07f}, {2.01802f, 0.0194985f, 2.01403f}},
    {{-2.98023e-07f, 0.0f, -2.98023e-07f}, {2.01802f, 0.0194985f, 2.01403f}},
    {{-2.98023e-07f, -0.000376194f, -0.000145077f}, {2.09133f, 0.112178f, 2.0872f}},
    {{0.0f, 0.0f, 0.0f}, {11.208f, 6.03559f, 11.208f}},
};

// For example, boxOf(3) is 3 and boxOf(11) is 9.
constexpr int boxOf(int object) { return object <= 8 ? object : 9; }

// ---- render -----------------------------------------------------------------

// Light colours; a hidden light contributes zero.
constexpr Vec3 kColourA = {7.95539f, 10.0f, 3.52941f};
constexpr Vec3 kColourB = {2.8404f, 7.0484f, 7.89f};

// Multiplies in double by 1 or 0 from bit 0 of visible, so a hidden light writes (0, 0, 0).
Vec3 lightColour(const Vec3& colour, const LightState& light) {
    double on = (light.visible & 1) ? 1.0 : 0.0;
    return Vec3{float(double(colour.x) * on), float(double(colour.y) * on),
                float(double(colour.z) * on)};
}

// The light's world translation with w = 1 is taken through the view, giving its position in view
// space.
Vec3 viewPosition(const Matrix4& view, const LightState& light) {
    Vec4 p = transformVec4(view, Vec4{light.world.m[12], light.world.m[13], light.world.m[14],
                                      1.0f});
    return Vec3{p.x, p.y, p.z};
}

// Writes x, y and z only; the slot's w keeps whatever it held.
void store(Vec4& slot, const Vec3& v) { Vec3Ref(&slot.x, &slot.y, &slot.z).assign(v); }

// R0, R1 and R2: the first three columns of inverse(view x reflection), or of
// inverse(view) for the material without a reflection matrix.
void reflectionColumns(const Matrix4& view, const Matrix4* reflection, Vec3 (&out)[3]) {
    Matrix4 inverse = inverseMatrix(reflection ? multiplyMatrices(view, *reflection) : view);
    for (int k = 0; k < 3; ++k)
        out[k] = matrixColumn(inverse, k);
}

// Materials 0, 1 and 3: C(A), C(B), P(B), P(A), then R0, R1, R2 where present.
template <int N, int T>
void fillLitBlock(MaterialUniforms<N, T>& u, const Matrix4& view, const Matrix4& projection,
                  const GLuint (&textures)[T], const LightState (&lights)[kTunnelLights],
                  const Matrix4* reflection) {
    // Fills the common part first. The light slots 0 to 3 are the same for every lit block.
    writeMaterialCommon(u, view, projection, textures);
    store(u.material[0], lightColour(kColourA, lights[0]));
    store(u.material[1], lightColour(kColourB, lights[1]));
    store(u.material[2], viewPosition(view, lights[1]));
    store(u.material[3], viewPosition(view, lights[0]));
    // Chosen at compile time, so a block with fewer than seven vectors never touches material[4]
    // to material[6].
    if constexpr (N == 7) {
        Vec3 r[3];
        reflectionColumns(view, reflection, r);
        store(u.material[4], r[0]);
        store(u.material[5], r[1]);
        store(u.material[6], r[2]);
    }
}

// Material 2: C(B), R0, R1, R2, P(B), P(A), C(A).
void fillTransparentBlock(MaterialUniforms<7, 1>& u, const Matrix4& view,
                          const Matrix4& projection, const TunnelTransparentInputs& inputs) {
    // Always takes its reflection columns from inverse(view), since material 2 has no reflection
    // matrix.
    writeMaterialCommon(u, view, projection, inputs.textures);
    Vec3 r[3];
    reflectionColumns(view, nullptr, r);
    store(u.material[0], lightColour(kColourB, inputs.lights[1]));
    store(u.material[1], r[0]);
    store(u.material[2], r[1]);
    store(u.material[3], r[2]);
    store(u.material[4], viewPosition(view, inputs.lights[1]));
    store(u.material[5], viewPosition(view, inputs.lights[0]));
    store(u.material[6], lightColour(kColourA, inputs.lights[0]));
}

// ---- draw objects -------------------------------------------------------------

const UnbindFunc kUnbinds[4] = {tunnelUnbindMaterial0, tunnelUnbindMaterial1,
                                tunnelUnbindMaterial2, tunnelUnbindMaterial3};
void (*const kBinds[4])(void*) = {tunnelBindMaterial0, tunnelBindMaterial1, tunnelBindMaterial2,
                                  tunnelBindMaterial3};

// The material's view copy.
const Matrix4& materialView(const TunnelInstanceData& d, int material) {
    switch (material) {
    case 0: return d.uniforms0.view;
    case 1: return d.uniforms1.view;
    case 2: return d.uniforms2.view;
    default: return d.uniforms3.view;
    }
}

// Draws object k of the data file, of `material`; only the transparent object
// is culled.
UnbindFunc drawTunnelObject(DrawNode* node, UnbindFunc current, int k, int material) {
    const TunnelInstanceData& d = instance(node->instanceData);
    const TunnelClassData& c = classOf(d);
    const ObjectDraw object = meshDraw(kUnbinds[material], kBinds[material],
                                       tunnelPrograms[material], layout::kTunnelObjects[k],
                                       material == 2);
    return drawObject(node, current, object, materialView(d, material),
                      c.programs[material].objectLocation, c.vertexBuffer, c.indexBuffer);
}

} // namespace

// ---- initClass / destroyClass -------------------------------------------------

void tunnelInitClass(void* classData, const void* fileData) {
    // Checks the mesh indices before any buffer is created from the file data. The counts 4 must
    // match curves[] and programs[].
    checkMeshIndices(fileData, layout::kTunnelMeshes);
    auto& c = *static_cast<TunnelClassData*>(classData);
    for (int k = 0; k < 4; ++k)
        c.curves[k] = fileCurve(fileData, kCurves[k].keyTimes, kCurves[k].keys);
    c.vertexBuffer = createFileBuffer(GL_ARRAY_BUFFER, fileData, layout::kTunnelVertexOffset,
                                      layout::kTunnelVertexSize);
    c.indexBuffer = createFileBuffer(GL_ELEMENT_ARRAY_BUFFER, fileData,
                                     layout::kTunnelIndexOffset, layout::kTunnelIndexSize);
    buildMaterialPrograms(c.programs, tunnelPrograms, 4);
}

void tunnelDestroyClass(void* classData) {
    // Releases the two buffers and four programs; the curve references are left alone.
    auto& c = *static_cast<TunnelClassData*>(classData);
    deleteFileBuffers(c.vertexBuffer, c.indexBuffer);
    deletePrograms(c.programs, 4);
}

// ---- evaluate -------------------------------------------------------------------

void tunnelEvaluate(void* instanceData) {
    TunnelInstanceData& d = instance(instanceData);
    const TunnelClassData& c = classOf(d);
    d.evaluationCount += 1;
    CameraBlock& camera = d.head.camera;

    // The x and y channels have three keys and z has two. Outside the key range each channel holds
    // its own before or after value.
    Vec3 upPoint{sampleCurve(c, 0, 3, 3.28044f, -5.19031f, d.head.time),
                 sampleCurve(c, 1, 3, 1.17066f, -2.90012f, d.head.time),
                 sampleCurve(c, 2, 2, -8.16507f, -8.15336f, d.head.time)};
    Matrix4 cameraMatrix = cameraWorld(upPoint);
    camera.parentMatrix = cameraMatrix;
    camera.worldMatrix = cameraMatrix;

    // Stored into the camera block before filmProjection, which is handed that block. The
    // conversion to inches is done in double.
    float focalLength = sampleCurve(c, 3, 2, 13.0f, 13.0f, d.head.time);
    camera.focalLength = focalLength;
    camera.projection = filmProjection(camera, float(double(focalLength) * kInchesPerMillimetre));

    const float t = d.head.time;
    // lift makes node B bob with amplitude 1. widthC and widthD swing between 0.9 and 1.5 in
    // opposite phase, so their sum stays 2.4.
    const float lift = std::sin(t * 0.3f);
    const float pulse = std::sin(t);
    const float widthC = 0.3f * pulse + 1.2f;
    const float widthD = 1.2f - 0.3f * pulse;
    // The angles decrease by 0.1 radian per second, with light B 2.5 radians behind light A. At t
    // = 10, angleA is about -1 and angleB about -3.5. Light A circles at radius 7 and light B at
    // radius 15.
    const double u = double(t) * double(-0.1f);
    const double v = u - 2.5;
    const float angleA = float(u), angleB = float(v);
    const Vec3 lightPositionA{std::sin(angleA) * 7.0f, 0.81812f, std::cos(angleA) * 7.0f};
    const Vec3 lightPositionB{std::sin(angleB) * 15.0f, 1.0f, std::cos(angleB) * 15.0f};

    const Quaternion still = quaternionFromEuler({0.0f, 0.0f, 0.0f});
    // Each node turns about Y by turnAboutY of t and its own signed rate; B, C and D also scale,
    // and B bobs.
    const Matrix4 nodeA = rootNodeMatrix({0.0f, 0.0f, 0.0f}, turnAboutY(t, -25.0f),
                                         {7.18617f, 7.18617f, 7.18617f});
    const Matrix4 nodeB =
        rootNodeMatrix({0.0f, lift, 0.0f}, turnAboutY(t, 25.0f), {9.5f, 10.0f, 9.5f});
    const Matrix4 nodeC =
        rootNodeMatrix({0.0f, 0.0f, 0.0f}, turnAboutY(t, -10.0f), {widthC, 0.3f, widthC});
    const Matrix4 nodeD =
        rootNodeMatrix({0.0f, 0.0f, 0.0f}, turnAboutY(t, -30.0f), {widthD, 1.068f, widthD});
    const Matrix4 lightA = rootNodeMatrix(lightPositionA, still, {1.0f, 1.0f, 1.0f});
    const Matrix4 lightB = rootNodeMatrix(lightPositionB, still, {1.0f, 1.0f, 1.0f});

    const Matrix4 identity = identityMatrix();
    // Index k is record k. Records 1 to 4 hang below node A, 5 to 7 are fixed, and 10 and 12 are
    // records 9 and 11 turned by kChildR.
    const Matrix4 worlds[13] = {
        nodeA,
        multiplyMatrices(nodeA, kChild1),
        multiplyMatrices(nodeA, kChild2),
        multiplyMatrices(nodeA, kChild3),
        multiplyMatrices(nodeA, kChild4),
        multiplyMatrices(identity, kObject5),
        multiplyMatrices(identity, kObject6),
        multiplyMatrices(identity, kObject7),
        nodeB,
        nodeC,
        multiplyMatrices(nodeC, kChildR),
        nodeD,
        multiplyMatrices(nodeD, kChildR),
    };

    // Slots 0 to 2 go to material 0, slot 3 to material 1, lastTextureSlot to material 2, and
    // slots 4 and 5 to material 3.
    const GLuint* slots = d.head.textureSlots;
    d.inputs0.textures[0] = slots[0];
    d.inputs0.textures[1] = slots[1];
    d.inputs0.textures[2] = slots[2];
    setLights(d.inputs0.lights, {lightA, lightB});
    d.inputs1.textures[0] = slots[3];
    setLights(d.inputs1.lights, {lightA, lightB});
    // The reflection matrices are reset to the identity on every evaluate; render multiplies the
    // view by them.
    d.inputs1.reflection = identity;
    setLights(d.inputs2.lights, {lightA, lightB});
    d.inputs2.textures[0] = d.head.lastTextureSlot;
    d.inputs3.textures[0] = slots[4];
    d.inputs3.textures[1] = slots[5];
    setLights(d.inputs3.lights, {lightA, lightB});
    d.inputs3.reflection = identity;

    // Every record is made visible on every evaluate, and the boxes are rewritten from the
    // constant table.
    for (int k = 0; k < 13; ++k) {
        d.objects[k].visible = 1;
        d.objects[k].world = worlds[k];
    }
    for (int b = 0; b < 10; ++b)
        d.boxes[b] = kBoxes[b];
}

// ---- getBounds --------------------------------------------------------------------

void tunnelGetBounds(const void* instanceData, BoundingBox* out) {
    const TunnelInstanceData& d = instance(instanceData);
    BoundsUnion bounds;
    // Unions all thirteen records, with records 9 to 12 sharing box 9.
    for (int k = 0; k < 13; ++k)
        bounds.add(d.objects[k].world, d.boxes[boxOf(k)]);
    bounds.write(out);
}

// ---- render -------------------------------------------------------------------------

void tunnelRender(void* instanceData, const Matrix4* view, const Matrix4* projection, float,
                  RenderContext* context) {
    TunnelInstanceData& d = instance(instanceData);
    const Matrix4 viewProjection = multiplyMatrices(*projection, *view);

    // Each opaque list head is cleared as its block is filled. Material 2 has no head because its
    // object is only queued transparent.
    fillLitBlock(d.uniforms0, *view, *projection, d.inputs0.textures, d.inputs0.lights, nullptr);
    d.opaqueList0 = nullptr;
    fillLitBlock(d.uniforms1, *view, *projection, d.inputs1.textures, d.inputs1.lights,
                 &d.inputs1.reflection);
    d.opaqueList1 = nullptr;

    fillTransparentBlock(d.uniforms2, *view, *projection, d.inputs2);
    fillLitBlock(d.uniforms3, *view, *projection, d.inputs3.textures, d.inputs3.lights,
                 &d.inputs3.reflection);
    d.opaqueList3 = nullptr;

    // Visit order: records 0 to 12 with their draw functions; record 3 is the
    // transparent one.
    RenderQueue queue(context);
    // Local heads are threaded through the loop and copied into the instance afterwards.
    DrawNode* list0 = nullptr;
    DrawNode* list1 = nullptr;
    DrawNode* list3 = nullptr;
    struct Visit {
        DrawFunc draw;
        DrawNode** list; // null: transparent
    };
    // Record k is drawn by visits[k].draw, so a record's world matrix can go with a different mesh
    // index. For example, record 1 uses tunnelDrawObject02, and record 3, nodeA times kChild3, is
    // the transparent entry drawn by tunnelDrawObject08.
    const Visit visits[13] = {
        {tunnelDrawObject00, &list0}, {tunnelDrawObject02, &list1}, {tunnelDrawObject01, &list0},
        {tunnelDrawObject08, nullptr}, {tunnelDrawObject03, &list1}, {tunnelDrawObject04, &list1},
        {tunnelDrawObject05, &list1}, {tunnelDrawObject06, &list1}, {tunnelDrawObject07, &list1},
        {tunnelDrawObject09, &list3}, {tunnelDrawObject10, &list3}, {tunnelDrawObject11, &list3},
        {tunnelDrawObject12, &list3},
    };
    for (int k = 0; k < 13; ++k) {
        const ObjectState& object = d.objects[k];
        // A full queue skips each remaining record but does not end the loop early.
        if (object.visible == 0 || queue.full())
            continue;
        // A list pointer selects the opaque path; a null pointer sends the record to the
        // transparent list, sorted by the centre of box boxOf(k).
        if (visits[k].list)
            *visits[k].list = queue.queueOpaque(*visits[k].list, visits[k].draw, &d, object.world);
        else
            queue.queueTransparent(visits[k].draw, &d, object.world, viewProjection,
                                   d.boxes[boxOf(k)].center);
    }
    // Copied back before finish, so the instance holds this frame's list heads.
    d.opaqueList0 = list0;
    d.opaqueList1 = list1;
    d.opaqueList3 = list3;
    queue.finish();

    // The three opaque lists are drawn only after the queue is finished.
    drawOpaqueLists(context, {list0, list1, list3});
}

// ---- bind functions -------------------------------------------------------------------

void tunnelBindMaterial0(void* instanceData) {
    // Passes 4, 3, 3 and 4 to bindMaterial for materials 0 to 3 respectively.
    const TunnelInstanceData& d = instance(instanceData);
    bindMaterial(classOf(d).programs[0], 4, d.uniforms0);
}

void tunnelBindMaterial1(void* instanceData) {
    const TunnelInstanceData& d = instance(instanceData);
    bindMaterial(classOf(d).programs[1], 3, d.uniforms1);
}

void tunnelBindMaterial2(void* instanceData) {
    const TunnelInstanceData& d = instance(instanceData);
    bindMaterial(classOf(d).programs[2], 3, d.uniforms2);
}

void tunnelBindMaterial3(void* instanceData) {
    const TunnelInstanceData& d = instance(instanceData);
    bindMaterial(classOf(d).programs[3], 4, d.uniforms3);
}

// ---- draw objects -----------------------------------------------------------------------

UnbindFunc tunnelDrawObject00(DrawNode* node, UnbindFunc current) {
    // Objects 0 and 1 use material 0, objects 2 to 7 material 1, object 8 material 2, and objects
    // 9 to 12 material 3; these pairs must match the lists in the render visit table.
    return drawTunnelObject(node, current, 0, 0);
}
UnbindFunc tunnelDrawObject01(DrawNode* node, UnbindFunc current) {
    return drawTunnelObject(node, current, 1, 0);
}
UnbindFunc tunnelDrawObject02(DrawNode* node, UnbindFunc current) {
    return drawTunnelObject(node, current, 2, 1);
}
UnbindFunc tunnelDrawObject03(DrawNode* node, UnbindFunc current) {
    return drawTunnelObject(node, current, 3, 1);
}
UnbindFunc tunnelDrawObject04(DrawNode* node, UnbindFunc current) {
    return drawTunnelObject(node, current, 4, 1);
}
UnbindFunc tunnelDrawObject05(DrawNode* node, UnbindFunc current) {
    return drawTunnelObject(node, current, 5, 1);
}
UnbindFunc tunnelDrawObject06(DrawNode* node, UnbindFunc current) {
    return drawTunnelObject(node, current, 6, 1);
}
UnbindFunc tunnelDrawObject07(DrawNode* node, UnbindFunc current) {
    return drawTunnelObject(node, current, 7, 1);
}
UnbindFunc tunnelDrawObject08(DrawNode* node, UnbindFunc current) {
    return drawTunnelObject(node, current, 8, 2);
}
UnbindFunc tunnelDrawObject09(DrawNode* node, UnbindFunc current) {
    return drawTunnelObject(node, current, 9, 3);
}
UnbindFunc tunnelDrawObject10(DrawNode* node, UnbindFunc current) {
    return drawTunnelObject(node, current, 10, 3);
}
UnbindFunc tunnelDrawObject11(DrawNode* node, UnbindFunc current) {
    return drawTunnelObject(node, current, 11, 3);
}
UnbindFunc tunnelDrawObject12(DrawNode* node, UnbindFunc current) {
    return drawTunnelObject(node, current, 12, 3);
}
