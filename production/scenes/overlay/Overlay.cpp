/*
 * Runs the overlay scene class: two flat quads drawn in front of their own camera. Init class
 * reads six curves, a vertex buffer, an index buffer and two programs from the file data. Evaluate
 * samples the curves at head.time to place the camera, pick which quad shows, pick the picture
 * texture, and set the fades and layer scroll offsets, storing the results in the instance. Render
 * turns those results into the two uniform blocks and queues the visible quads. The draw
 * functions, called later from the queue, bind a material and draw with the view copy that render
 * stored. Evaluate must run before getBounds and render, and render before any draw.
 */
#include "scenes/overlay/Overlay.h"

#include "content/DataLayout.h"
#include "content/Shaders.h"

#include <vrex/CameraProjection.h>
#include <vrex/Curve.h>
#include <vrex/VectorMath.h>

namespace {

// Casts the engine's untyped instance pointer. The caller must pass memory laid out as
// OverlayInstanceData.
OverlayInstanceData& instance(void* d) { return *static_cast<OverlayInstanceData*>(d); }
const OverlayInstanceData& instance(const void* d) {
    return *static_cast<const OverlayInstanceData*>(d);
}
// Class data is reached only through head.classData, so the instance must point at class data that
// overlayInitClass has filled before evaluate, render or a draw runs.
const OverlayClassData& classOf(const OverlayInstanceData& d) {
    return *static_cast<const OverlayClassData*>(d.head.classData);
}

// Key times and keys of the six curves in the data file.
struct CurveOffsets {
    uint32_t keyTimes;
    uint32_t keys;
};
// The two asserts below pin this table to DataLayout. The first key-time array opens the curve
// region, and the last key array, 10 keys of 12 bytes, ends it. If the region is moved or resized
// without updating this table, the build fails.
constexpr CurveOffsets kCurves[6] = {
    {0x17F696C, 0x17F6974}, {0x17F698C, 0x17F6994}, {0x17F69AC, 0x17F69C0},
    {0x17F69FC, 0x17F6A10}, {0x17F6A4C, 0x17F6A60}, {0x17F6A9C, 0x17F6AC4},
};
static_assert(kCurves[0].keyTimes == layout::kOverlayCurvesOffset, "curves open their region");
static_assert(kCurves[5].keys + 10 * 12 == layout::kOverlayCurvesOffset + layout::kOverlayCurvesSize,
              "curves fill their region");

// The camera z channel holds this value before its first key. The other two channels hold 0.
constexpr float kCameraZBefore = 1.83556f; // bits 0x3FEAF3A1
constexpr float kQuarterTurnE = 6.22868e-6f; // bits 0x36D0FFF4
// The opacity is widened to double and compared with the widened float 0.99. An opacity of exactly
// 0.99f therefore counts as opaque, while 0.5 goes transparent.
constexpr double kOpaqueLimit = 0.9900000095367432; // the double of the float 0.99
// The double of the float 0.1, so t * kLayerSpeed scales by the float's value and not by exactly
// one tenth.
constexpr double kLayerSpeed = double(0.1f);

constexpr ObjectBox kPictureBox = {{0.0f, 0.0f, 0.0f}, {1.024f, 1.7053e-16f, 0.768f}};
constexpr ObjectBox kPanelBox = {{0.0f, 0.0f, 0.0f}, {3.2f, 1.18f, 0.0f}};

// A rotation by angle 0 about (0.5, 0.5), written out as the generated code
// has it.
Vec2 rotateAboutCentre(float u, float v) {
    // With a zero angle the result is (u, v) up to float rounding. For example, (0.3, 0.1) gives
    // du = -0.2 and dv = -0.4, which lead back to (0.3, 0.1).
    float du = u - 0.5f;
    float dv = v - 0.5f;
    return Vec2{du + dv * 0.0f + 0.5f, du * 0.0f + dv + 0.5f};
}

} // namespace

// Checks the mesh indices before anything is created from the file data. The program count 2 must
// match the size of programs[] and of overlayPrograms.
void overlayInitClass(void* classData, const void* fileData) {
    checkMeshIndices(fileData, layout::kOverlayMeshes);
    auto& c = *static_cast<OverlayClassData*>(classData);
    for (int k = 0; k < 6; ++k)
        c.curves[k] = fileCurve(fileData, kCurves[k].keyTimes, kCurves[k].keys);
    c.vertexBuffer = createFileBuffer(GL_ARRAY_BUFFER, fileData, layout::kOverlayVertexOffset,
                                      layout::kOverlayVertexSize);
    c.indexBuffer = createFileBuffer(GL_ELEMENT_ARRAY_BUFFER, fileData,
                                     layout::kOverlayIndexOffset, layout::kOverlayIndexSize);
    buildMaterialPrograms(c.programs, overlayPrograms, 2);
}

// Releases only the GL objects that init created; the curve references are not released here.
void overlayDestroyClass(void* classData) {
    auto& c = *static_cast<OverlayClassData*>(classData);
    deleteFileBuffers(c.vertexBuffer, c.indexBuffer);
    deletePrograms(c.programs, 2);
}

void overlayEvaluate(void* instanceData) {
    OverlayInstanceData& d = instance(instanceData);
    const OverlayClassData& c = classOf(d);
    // Signed 32-bit count of evaluate calls; nothing shown reads it.
    d.evaluationCount += 1;
    const float t = d.head.time;

    // Both fades use two-key channels. fadeA holds 0 before 150 s and 1 after 152 s; fadeB falls
    // from 1 to 0 between 150 s and 160 s.
    d.fadeA = evaluateChannel(c.curves[0], 2, 150.0f, 152.0f, 0.0f, 1.0f, t);
    d.fadeB = evaluateChannel(c.curves[1], 2, 150.0f, 160.0f, 1.0f, 0.0f, t);

    // The camera channels end at 106, compared in double: the same for a float t.
    Vec3 position{evaluateChannel(c.curves[2], 5, 0.0f, 106.0f, 0.0f, 0.0f, t),
                  evaluateChannel(c.curves[3], 5, 0.0f, 106.0f, 0.0f, 0.01f, t),
                  evaluateChannel(c.curves[4], 5, 0.0f, 106.0f, kCameraZBefore, 1.8f, t)};
    // A root node with zero rotation and unit scale, so the camera only translates. Its parent and
    // world matrices are the same.
    Matrix4 camera = rootNodeMatrix(position, quaternionFromEuler({0, 0, 0}), {1, 1, 1});
    d.head.camera.parentMatrix = camera;
    d.head.camera.worldMatrix = camera;

    // Converts the focal length from millimetres to inches in double, then narrows it to float for
    // filmProjection.
    d.head.camera.projection =
        filmProjection(d.head.camera, float(double(d.head.camera.focalLength) * 0.03937));

    // 130 > t is false for a NaN time: the panel shows, the picture does not.
    float flag = 130.0f > t ? 1.0f : 0.0f;
    // The flag is exactly 0 or 1, so rounding it keeps the two objects exclusive. At t = 129 the
    // picture shows; at t = 130 the panel shows.
    d.objects[0].visible = roundHalfEven(flag) != 0;
    d.objects[1].visible = roundHalfEven(1.0f - flag) != 0;

    // Rounding is half to even. t = 24 gives 0.48, slot 0. t = 25 gives 0.5, also slot 0. t = 75
    // gives 1.5, slot 2. t = 126 gives about 2.52, rounds to 3, and falls outside 0 to 2. Any time
    // with k outside that range, including negative times, binds texture 0.
    int k = roundHalfEven(float(double(t) / 50.0));
    d.pictureTexture = (k >= 0 && k <= 2) ? d.head.textureSlots[k] : 0;

    // The x and z offsets scroll in opposite directions at 0.1 per second, while y and w stay
    // fixed. At t = 20 the vector is about (2, 0.1, -2, 0.4).
    d.layerOffsets = Vec4{float(double(t) * kLayerSpeed), 0.1f, float(double(t) * -kLayerSpeed),
                          0.4f};

    // p is 0 before 10 s, follows the ten-key curve from 10 s up to 106 s, and is 1 afterwards. A
    // NaN time fails both comparisons and gives 1.
    float p;
    if (t < 10.0f)
        p = 0.0f;
    else if (double(t) < 106.0)
        p = evaluateCurve(c.curves[5].keyTimes, c.curves[5].keys, 10, t);
    else
        p = 1.0f;
    // All three channels carry the same value. Render uses 1 - p for the picture's colour and
    // alpha, so the picture fades out as p rises.
    d.pictureFade = Vec3{p, p, p};

    // A quarter turn about X stands the picture, modelled in the XZ plane, up.
    const Matrix4 standUp = matrixFromColumns({1.0f, 0.0f, 0.0f, 0.0f},
                                              {0.0f, kQuarterTurnE, 1.0f, 0.0f},
                                              {0.0f, -1.0f, kQuarterTurnE, 0.0f},
                                              {0.0f, 0.0f, 0.0f, 1.0f});
    // The parent is the identity, so the picture's world matrix is just the stand-up turn.
    d.objects[0].world = multiplyMatrices(identityMatrix(), standUp);
    d.objects[1].world = identityMatrix();

    // Slots 3 to 5 feed the panel material; slots 0 to 2 are reserved for the picture choice
    // above.
    d.layerTextures[0] = d.head.textureSlots[3];
    d.layerTextures[1] = d.head.textureSlots[4];
    d.layerTextures[2] = d.head.textureSlots[5];
    // These constants reach uniforms1 in render: material[2] and material[3] take them, and
    // material[1].y takes the w of the second vector, 1.
    d.extraVectors[0] = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    d.extraVectors[1] = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    d.boxes[0] = kPictureBox;
    d.boxes[1] = kPanelBox;
}

// Unions both boxes under their world matrices whether or not the object is visible this frame.
void overlayGetBounds(const void* instanceData, BoundingBox* out) {
    const OverlayInstanceData& d = instance(instanceData);
    BoundsUnion bounds;
    for (int i = 0; i < 2; ++i)
        bounds.add(d.objects[i].world, d.boxes[i]);
    bounds.write(out);
}

void overlayRender(void* instanceData, const Matrix4* view, const Matrix4* projection, float,
                   RenderContext* context) {
    OverlayInstanceData& d = instance(instanceData);
    // Used only to sort transparent entries by the depth of their box centre.
    const Matrix4 viewProjection = multiplyMatrices(*projection, *view);

    d.uniforms0.projection = *projection;
    d.uniforms0.view = *view;
    float opacity = 1.0f - d.pictureFade.x;
    d.uniforms0.material[0] =
        Vec4{1.0f - d.pictureFade.x, 1.0f - d.pictureFade.y, 1.0f - d.pictureFade.z, opacity};
    d.uniforms0.textures[0] = d.pictureTexture;
    // This flag decides, below, whether the picture joins the opaque list or the transparent list
    // this frame.
    d.transparent = double(opacity) < kOpaqueLimit;
    // Cleared on every render so that the list never carries nodes queued in an earlier frame.
    d.opaqueList = nullptr;

    // The common helper fills view, projection and textures for the panel block; uniforms0 was
    // filled field by field above.
    writeMaterialCommon(d.uniforms1, *view, *projection, d.layerTextures);
    Vec2 a = rotateAboutCentre(d.layerOffsets.x, d.layerOffsets.y);
    Vec2 b = rotateAboutCentre(d.layerOffsets.z, d.layerOffsets.w);
    d.uniforms1.material[0] = Vec4{a.x, a.y, b.x, b.y};
    d.uniforms1.material[1].x = d.fadeA;
    d.uniforms1.material[1].y = d.extraVectors[1].w;
    d.uniforms1.material[1].z = d.fadeB;
    d.uniforms1.material[2] = d.extraVectors[0];
    d.uniforms1.material[3] = d.extraVectors[1];

    RenderQueue queue(context);
    // A full queue skips the object for this frame. The picture is queued opaque only while its
    // opacity is at least kOpaqueLimit.
    if (d.objects[0].visible && !queue.full()) {
        if (d.transparent)
            queue.queueTransparent(overlayDrawObject00, &d, d.objects[0].world, viewProjection,
                                   d.boxes[0].center);
        else
            d.opaqueList = queue.queueOpaque(d.opaqueList, overlayDrawObject00, &d,
                                             d.objects[0].world);
    }
    // The panel always goes to the transparent list, with its box centre as the depth pivot.
    if (d.objects[1].visible && !queue.full())
        queue.queueTransparent(overlayDrawObject01, &d, d.objects[1].world, viewProjection,
                               d.boxes[1].center);
    // The queue is finished before the opaque list is drawn.
    queue.finish();
    drawOpaqueLists(context, {d.opaqueList});
}

// Installed in kBinds, so a draw calls it when material 0 is not already bound.
void overlayBindMaterial0(void* instanceData) {
    const OverlayInstanceData& d = instance(instanceData);
    bindMaterial(classOf(d).programs[0], 2, d.uniforms0);
}

void overlayBindMaterial1(void* instanceData) {
    const OverlayInstanceData& d = instance(instanceData);
    bindMaterial(classOf(d).programs[1], 2, d.uniforms1);
}

namespace {

// Both tables are indexed by material number, and their order must match programs[] and
// overlayPrograms.
const UnbindFunc kUnbinds[2] = {overlayUnbindMaterial0, overlayUnbindMaterial1};
void (*const kBinds[2])(void*) = {overlayBindMaterial0, overlayBindMaterial1};

// Draws object k, which is material k's, with the material's view copy and
// program; neither quad is culled.
UnbindFunc drawOverlayObject(DrawNode* node, UnbindFunc current, int k) {
    const OverlayInstanceData& d = instance(node->instanceData);
    const OverlayClassData& c = classOf(d);
    // The draw takes the view from the uniform block, so it uses the view of the render call that
    // queued it.
    const Matrix4& view = k == 0 ? d.uniforms0.view : d.uniforms1.view;
    const ObjectDraw object =
        meshDraw(kUnbinds[k], kBinds[k], overlayPrograms[k], layout::kOverlayObjects[k], false);
    return drawObject(node, current, object, view, c.programs[k].objectLocation, c.vertexBuffer,
                      c.indexBuffer);
}

} // namespace

// The queue calls these with the node it built in render; the node's instanceData leads back to
// the instance.
UnbindFunc overlayDrawObject00(DrawNode* node, UnbindFunc current) {
    return drawOverlayObject(node, current, 0);
}

UnbindFunc overlayDrawObject01(DrawNode* node, UnbindFunc current) {
    return drawOverlayObject(node, current, 1);
}
