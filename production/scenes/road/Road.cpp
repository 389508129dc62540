/*
 * Animates the road scene with closed-form expressions of head.time rather than curves. Evaluate
 * places a swaying camera, four road segments that scroll and wrap, a quad carried below the
 * camera, and a sign that alternates sides every 5 s. It also stores textures, light matrices and
 * the sign's texture row for render. Object state lives in records[], which is ordered differently
 * from the objects, and kRoadObjectRecord maps each object to its record. Render writes the three
 * uniform blocks and puts the segments and the quad on two opaque lists and the sign on the
 * transparent list. The per-object draw functions then draw through drawRoadObject.
 */
#include "scenes/road/Road.h"

#include "content/DataLayout.h"
#include "content/Shaders.h"

#include <vrex/CameraProjection.h>
#include <vrex/VectorMath.h>

#include <cmath>

namespace {

RoadInstanceData& instance(void* d) { return *static_cast<RoadInstanceData*>(d); }
const RoadInstanceData& instance(const void* d) {
    return *static_cast<const RoadInstanceData*>(d);
}
const RoadClassData& classOf(const RoadInstanceData& d) {
    return *static_cast<const RoadClassData*>(d.head.classData);
}

// Goes through kRoadObjectRecord because records[] is not in object order. For example, object 4,
// the quad, lives in record 1.
ObjectState& object(RoadInstanceData& d, int k) { return d.records[kRoadObjectRecord[k]]; }
const ObjectState& object(const RoadInstanceData& d, int k) {
    return d.records[kRoadObjectRecord[k]];
}

// Degrees to radians via kRadiansPerDegree.
float deg(float a) { return a * kRadiansPerDegree; }

// floor is taken of the value widened to double; the rest stays in float.
float floorOf(float x) { return float(std::floor(double(x))); }
// Result is x minus its floor. For example, frac(-0.25) is 0.75 and frac(2.5) is 0.5.
float frac(float x) { return x - floorOf(x); }

// 1 for a positive, -1 for a negative argument, else 0 (also for NaN).
float signOf(float x) {
    if (x > 0.0f)
        return 1.0f;
    if (x < 0.0f)
        return -1.0f;
    return 0.0f;
}

// A transform node's local matrix: rotation by Euler angles and translation,
// after a scale.
Matrix4 nodeMatrix(const Vec3& translation, const Vec3& rotation, const Vec3& scale) {
    return nodeLocalMatrix(translation, quaternionFromEuler(rotation), scale);
}

// Only the translations of the light matrices reach the programs.
const Matrix4 kLightAWorld = matrixFromColumns({0.840601f, 0.320306f, -0.436798f, 0.0f},
                                               {-1.22189e-06f, -0.806415f, -0.59135f, 0.0f},
                                               {-0.541654f, 0.497089f, -0.677873f, 0.0f},
                                               {-0.127526f, 1.06153f, -0.438155f, 1.0f});
const Matrix4 kLightBWorld = matrixFromColumns({0.872698f, -0.288731f, 0.393741f, 0.0f},
                                               {2.14576e-06f, -0.806415f, -0.59135f, 0.0f},
                                               {0.48826f, 0.516071f, -0.703756f, 0.0f},
                                               {0.204729f, 1.05195f, 0.175068f, 1.0f});
// Carries the quad below and in front of the camera.
const Matrix4 kQuadCarrier = matrixFromColumns({1.0f, 0.0f, 0.0f, 0.0f},
                                               {0.0f, 0.743162f, 0.669111f, 0.0f},
                                               {0.0f, -0.669111f, 0.743162f, 0.0f},
                                               {0.0f, 0.132301f, -2.07711f, 1.0f});

constexpr ObjectBox kSegmentBox = {{2.98023e-08f, 0.0204024f, 0.0f}, {1.04073f, 0.34818f, 1.0f}};
constexpr ObjectBox kQuadBox = {{0.0f, 0.0f, 0.0f}, {4.0f, 8.88178e-16f, 4.0f}};
constexpr ObjectBox kSignBox = {{0.0f, 0.0f, 0.0f}, {0.5f, 4.44089e-16f, 2.0f}};

// The light colours of materials 0 and 2: (v, k v, 0) with v the light's
// visibility bit.
constexpr float kLightAGreen = 0.787186f;
constexpr float kLightBGreen = 0.476841f;

const DrawFunc kDrawFuncs[kRoadObjectCount] = {
    roadDrawObject00, roadDrawObject01, roadDrawObject02,
    roadDrawObject03, roadDrawObject04, roadDrawObject05,
};

// Only bit 0 of visible counts; any other bits are ignored.
float visibility(const LightState& light) { return (light.visible & 1) ? 1.0f : 0.0f; }

void setXYZ(Vec4& v, const Vec3& xyz) {
    v.x = xyz.x;
    v.y = xyz.y;
    v.z = xyz.z;
}

// Vectors first to first + 3: the two light colours, then the positions of
// light B and light A. The fourth components are left as they are.
void writeLights(Vec4* vectors, const LightState& a, const LightState& b, const Matrix4& view) {
    float va = visibility(a);
    float vb = visibility(b);
    setXYZ(vectors[0], Vec3{va, kLightAGreen * va, 0.0f});
    setXYZ(vectors[1], Vec3{vb, kLightBGreen * vb, 0.0f});
    setXYZ(vectors[2], lightViewPosition(view, b));
    setXYZ(vectors[3], lightViewPosition(view, a));
}

} // namespace

// Loads no curves, so the class data's reserved field stays untouched. The program count 3 must
// match programs[] and roadPrograms.
void roadInitClass(void* classData, const void* fileData) {
    checkMeshIndices(fileData, layout::kRoadMeshes);
    auto& c = *static_cast<RoadClassData*>(classData);
    c.vertexBuffer = createFileBuffer(GL_ARRAY_BUFFER, fileData, layout::kRoadVertexOffset,
                                      layout::kRoadVertexSize);
    c.indexBuffer = createFileBuffer(GL_ELEMENT_ARRAY_BUFFER, fileData, layout::kRoadIndexOffset,
                                     layout::kRoadIndexSize);
    buildMaterialPrograms(c.programs, roadPrograms, 3);
}

void roadDestroyClass(void* classData) {
    auto& c = *static_cast<RoadClassData*>(classData);
    deleteFileBuffers(c.vertexBuffer, c.indexBuffer);
    deletePrograms(c.programs, 3);
}

void roadEvaluate(void* instanceData) {
    RoadInstanceData& d = instance(instanceData);
    d.evaluationCount += 1;

    // c repeats about every 5 s, and w about every 10 s.
    const float c = std::cos(1.2566f * d.head.time);
    const float w = std::sin(0.62832f * d.head.time);
    // The sign's period: u counts 5-second periods from t = 0.2, n is the
    // period's number, s = -1 in even and +1 in odd periods.
    const float u = (d.head.time - 0.2f) * 0.2f;
    const float n = floorOf(u);
    const float s = signOf(frac(0.5f * u) - 0.5f);

    CameraBlock& camera = d.head.camera;
    // The camera slides sideways by -0.1 w and yaws by 10 w degrees; its pitch and height are
    // fixed.
    const Matrix4 cameraWorld = nodeMatrix(Vec3{-0.1f * w, 1.2915f, 1.63215f},
                                           Vec3{-0.733012f, deg(10.0f * w), 0.0f},
                                           Vec3{1.0f, 1.0f, 1.0f});
    camera.parentMatrix = cameraWorld;
    camera.worldMatrix = cameraWorld;

    // Converts the focal length from millimetres to inches, multiplying in float.
    camera.projection = filmProjection(camera, camera.focalLength * 0.03937f);

    d.inputs0.textures[0] = d.head.textureSlots[0];
    // The lights come from constant matrices and do not move with time.
    setLights(d.inputs0.lights, {kLightAWorld, kLightBWorld});

    // Ranges from 0.4 to 1.0 as c goes from -1 to 1.
    d.brightness = 0.3f * c + 0.7f;
    d.quadTexture = d.head.textureSlots[2];

    d.signTexture = d.head.textureSlots[1];
    // Steps down one eighth per sign period: n = 0 gives 0.875, n = 1 gives 0.75, and n = 7 gives
    // 0. Later periods go below 0 in this expression.
    d.signOffset = Vec2{0.0f, 0.875f - 0.125f * n};
    setLights(d.signLights, {kLightAWorld, kLightBWorld});

    // The segments scroll towards +z at 1.2 units a second and wrap after 4.
    for (int k = 0; k < 4; ++k) {
        ObjectState& segment = object(d, k);
        // z lies in [-2.5, 1.5). At t = 0 the four segments sit at -2.5, -1.5, -0.5 and 0.5, one
        // unit apart, and each wraps back by 4 when its frac returns to 0.
        float z = 4.0f * frac(0.3f * d.head.time + 0.25f * float(k)) - 2.5f;
        segment.world = nodeMatrix(Vec3{0.0f, 0.0f, z}, Vec3{0.0f, 0.0f, 0.0f},
                                   Vec3{1.0f, 1.0f, 1.0f});
        segment.visible = 1;
    }

    ObjectState& quad = object(d, 4);
    // Scales the quad in x and z between 0.9 and 1.3.
    const float pulse = 0.2f * c + 1.1f;
    // Composing with cameraWorld first makes the quad follow the camera's sway. Its local part
    // spins 10 degrees per second about Y.
    quad.world = multiplyMatrices(multiplyMatrices(cameraWorld, kQuadCarrier),
                                  nodeMatrix(Vec3{0.0f, -0.726665f, -1.43711f},
                                             Vec3{0.0f, deg(10.0f * d.head.time), 0.0f},
                                             Vec3{pulse, 1.0f, pulse}));
    quad.visible = 1;

    ObjectState& sign = object(d, 5);
    // x is -0.6 or 0.6 depending on s. z runs from -3 to 3 over each period, from frac(u) = 0 to
    // 1. With s = -1 the rotation is (0, 0, -30) degrees, and with s = 1 it is (180, 0, 210). The
    // x scale saws between 1 and 1.3.
    sign.world = nodeMatrix(Vec3{0.6f * s, 0.340054f, (5.0f * frac(u) - 2.5f) * 0.3f * 4.0f},
                            Vec3{deg(90.0f * s + 90.0f), 0.0f, deg(90.0f + 120.0f * s)},
                            Vec3{0.3f * frac(2.33333f * d.head.time) + 1.0f, 1.0f, 1.0f});
    sign.visible = 1;

    // The boxes are constant but are rewritten on every evaluate.
    d.boxes[0] = kSegmentBox;
    d.boxes[1] = kQuadBox;
    d.boxes[2] = kSignBox;
}

void roadGetBounds(const void* instanceData, BoundingBox* out) {
    const RoadInstanceData& d = instance(instanceData);
    BoundsUnion bounds;
    // Object k uses record kRoadObjectRecord[k] and box kRoadObjectBox[k], so the four segments
    // share box 0.
    for (int k = 0; k < kRoadObjectCount; ++k)
        bounds.add(object(d, k).world, d.boxes[kRoadObjectBox[k]]);
    bounds.write(out);
}

void roadRender(void* instanceData, const Matrix4* view, const Matrix4* projection, float,
                RenderContext* context) {
    RoadInstanceData& d = instance(instanceData);
    const Matrix4 viewProjection = multiplyMatrices(*projection, *view);

    // The common part comes first; writeLights then fills material[0] to material[3] of the
    // segment block.
    writeMaterialCommon(d.uniforms0, *view, *projection, d.inputs0.textures);
    writeLights(d.uniforms0.material, d.inputs0.lights[0], d.inputs0.lights[1], *view);
    d.opaqueList0 = nullptr;

    // The quad block is written field by field and gets no lights.
    d.uniforms1.projection = *projection;
    d.uniforms1.material[0].x = d.brightness;
    d.uniforms1.textures[0] = d.quadTexture;
    d.uniforms1.view = *view;
    d.opaqueList1 = nullptr;

    // "phong2" applies the projection's first two columns the other way round.
    for (int i = 0; i < 4; ++i) {
        d.uniforms2.projection.m[i] = projection->m[4 + i];
        d.uniforms2.projection.m[4 + i] = projection->m[i];
    }
    for (int i = 8; i < 16; ++i)
        d.uniforms2.projection.m[i] = projection->m[i];
    Vec4& offset = d.uniforms2.material[0];
    // For n = 0, x is about -3.16e-06 and y is about 0.875 + 0.125 = 0.999999.
    offset.x = ((d.signOffset.x - 0.5f) + 0.5f) - 3.15904e-06f;
    offset.y = ((d.signOffset.y - 0.5f) + 0.5f) + 0.124999f;
    // Offset by one, so the sign's lights take material[1] to material[4], after the texture
    // offset.
    writeLights(d.uniforms2.material + 1, d.signLights[0], d.signLights[1], *view);
    d.uniforms2.textures[0] = d.signTexture;
    d.uniforms2.view = *view;

    RenderQueue queue(context);
    // Segments go on list 0 and the quad on list 1; a full queue skips the object.
    for (int k = 0; k < 4; ++k) {
        const ObjectState& segment = object(d, k);
        if (segment.visible && !queue.full())
            d.opaqueList0 = queue.queueOpaque(d.opaqueList0, kDrawFuncs[k], &d, segment.world);
    }
    const ObjectState& quad = object(d, 4);
    if (quad.visible && !queue.full())
        d.opaqueList1 = queue.queueOpaque(d.opaqueList1, kDrawFuncs[4], &d, quad.world);
    const ObjectState& sign = object(d, 5);
    if (sign.visible && !queue.full())
        queue.queueTransparent(kDrawFuncs[5], &d, sign.world, viewProjection, d.boxes[2].center);
    queue.finish();

    // Drawn only after queue.finish(), so that both opaque list heads are final.
    drawOpaqueLists(context, {d.opaqueList0, d.opaqueList1});
}

// Passes 3, 2 and 4 to bindMaterial for materials 0, 1 and 2 respectively.
void roadBindMaterial0(void* instanceData) {
    const RoadInstanceData& d = instance(instanceData);
    bindMaterial(classOf(d).programs[0], 3, d.uniforms0);
}

void roadBindMaterial1(void* instanceData) {
    const RoadInstanceData& d = instance(instanceData);
    bindMaterial(classOf(d).programs[1], 2, d.uniforms1);
}

void roadBindMaterial2(void* instanceData) {
    const RoadInstanceData& d = instance(instanceData);
    bindMaterial(classOf(d).programs[2], 4, d.uniforms2);
}

namespace {

const UnbindFunc kUnbinds[3] = {roadUnbindMaterial0, roadUnbindMaterial1, roadUnbindMaterial2};
void (*const kBinds[3])(void*) = {roadBindMaterial0, roadBindMaterial1, roadBindMaterial2};

// Draws object k, of material m, with that material's view copy and program;
// no object is culled.
UnbindFunc drawRoadObject(DrawNode* node, UnbindFunc current, int k, int m) {
    const RoadInstanceData& d = instance(node->instanceData);
    const RoadClassData& c = classOf(d);
    // Any material number other than 0 or 1 falls through to the sign's block.
    const Matrix4& view = m == 0 ? d.uniforms0.view : m == 1 ? d.uniforms1.view : d.uniforms2.view;
    const ObjectDraw object =
        meshDraw(kUnbinds[m], kBinds[m], roadPrograms[m], layout::kRoadObjects[k], false);
    return drawObject(node, current, object, view, c.programs[m].objectLocation, c.vertexBuffer,
                      c.indexBuffer);
}

} // namespace

// Objects 0 to 3 use material 0, object 4 uses material 1 and object 5 uses material 2; these
// pairs must match kDrawFuncs and the list each object is queued on.
UnbindFunc roadDrawObject00(DrawNode* node, UnbindFunc current) {
    return drawRoadObject(node, current, 0, 0);
}

UnbindFunc roadDrawObject01(DrawNode* node, UnbindFunc current) {
    return drawRoadObject(node, current, 1, 0);
}

UnbindFunc roadDrawObject02(DrawNode* node, UnbindFunc current) {
    return drawRoadObject(node, current, 2, 0);
}

UnbindFunc roadDrawObject03(DrawNode* node, UnbindFunc current) {
    return drawRoadObject(node, current, 3, 0);
}

UnbindFunc roadDrawObject04(DrawNode* node, UnbindFunc current) {
    return drawRoadObject(node, current, 4, 1);
}

UnbindFunc roadDrawObject05(DrawNode* node, UnbindFunc current) {
    return drawRoadObject(node, current, 5, 2);
}
