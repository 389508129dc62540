// The mecha's class data and its evaluation: curves, buffers and programs
// made once per data file; per frame the camera, the seven nodes, the 23
// object matrices, the material inputs and the object boxes.
#include "scenes/mecha/Mecha.h"

#include "content/DataLayout.h"
#include "content/Shaders.h"

namespace {

// ---- curves ---------------------------------------------------------------

struct CurvePlace {
    // Both are offsets into the fileData that mechaInitClass receives, where fileCurve turns the
    // pair into curves[k]. For the camera curves, keys starts 0x14 bytes after keyTimes, which is
    // room for 5 key times as 4-byte floats.
    uint32_t keyTimes; // file offsets
    uint32_t keys;
};

// Entry k becomes curve k, so the order must stay camera x, y, z, then node D scale x, y, z, then
// node E scale x, y, z, as mechaEvaluate samples them. Each keys array takes 12 bytes per key: the
// first camera curve's 5 keys run from 0x17F6454 to 0x17F6490, 0x3C bytes, where the next curve
// starts.
constexpr CurvePlace kCurvePlaces[9] = {
    {0x17F6440, 0x17F6454}, {0x17F6490, 0x17F64A4}, {0x17F64E0, 0x17F64F4},
    {0x17F6530, 0x17F655C}, {0x17F65E0, 0x17F660C}, {0x17F6690, 0x17F66BC},
    {0x17F6740, 0x17F6760}, {0x17F67C0, 0x17F67E0}, {0x17F6840, 0x17F6860},
};

// These asserts tie the table to the region DataLayout declares, so if either end moves the build
// stops instead of reading curves from other bytes. The second one counts node E's last curve as 8
// keys of 12 bytes.
static_assert(kCurvePlaces[0].keyTimes == layout::kMechaCurvesOffset, "curves start the region");
static_assert(kCurvePlaces[8].keys + 8 * 12 == layout::kMechaCurvesOffset + layout::kMechaCurvesSize,
              "the last curve ends the region");

// The bounds of the range test: 1/24 s to six figures (not the float nearest
// to 1/24), and the last key times.
constexpr float kFirstKeyTime = 0.0416666f;
// sample hands kFirstKeyTime and one of these two to evaluateChannel as the key range; the scale
// curves' range ends twice as late as the camera's.
constexpr float kCameraLastKeyTime = 41.6666f;
constexpr float kScaleLastKeyTime = 83.3333f;

// Counts passed with each channel to evaluateChannel; each must equal the number of key times the
// file holds for that curve.
constexpr int kCameraKeys = 5;
// Node D's 11 key times fill the 0x2C bytes between keyTimes and keys of curves 3 to 5, and node
// E's 8 times fill the 0x20 bytes of curves 6 to 8.
constexpr int kNodeDKeys = 11;
constexpr int kNodeEKeys = 8;

// ---- constants ------------------------------------------------------------

constexpr float kAimTwist = 1.49011e-08f;
// -90 degrees about Y: brings the camera's viewing axis -Z onto the aim axis X.
constexpr Quaternion kCameraTurn = {0.0f, -0.707107f, 0.0f, 0.707107f};
// 16 mm in inches (16 x 0.03937); the focal-length attribute is not read.
constexpr float kProjectionFocalLength = 0.62992f;
// Stored as the camera block's focal length, while filmProjection is given kProjectionFocalLength,
// the same lens in inches.
constexpr float kFocalLength = 16.0f;

// The point the camera aims at, the no-translation and no-shear argument, and the Euler angles of
// noTurn.
constexpr Vec3 kZero = {0.0f, 0.0f, 0.0f};
constexpr Vec3 kUnitScale = {1.0f, 1.0f, 1.0f};

// Also the matrix of light A, the reflection matrix of every lit material and the world matrix of
// object 17.
constexpr Matrix4 kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// Child matrices below the nodes, and the matrices of the still objects.
constexpr Matrix4 kChild2 = {{1.35612f, 0, 0, 0, 0, 0.02461f, 0, 0, 0, 0, 1.35612f, 0, 0, 0, 0, 1}};
// Unlike the other children it has X/Z cross terms, so it turns object 3 about Y as well as
// scaling it.
constexpr Matrix4 kChild3 = {{68.9206f, 0, -76.2866f, 0, 0, 6.14875f, 0, 0, 76.2866f, 0, 68.9206f, 0,
                              0, 0, 0, 1}};
// Elements 12 to 14 hold the translation, so this child sits 2 units up its node's Y axis;
// kChild6, kChild9 and kChild11 differ in that offset (4, 1 and 3).
constexpr Matrix4 kChild5 = {{1.30409f, 0, 0, 0, 0, 0.023666f, 0, 0, 0, 0, 1.30409f, 0, 0, 2, 0, 1}};
constexpr Matrix4 kChild6 = {{1.41036f, 0, 0, 0, 0, 0.0255945f, 0, 0, 0, 0, 1.41036f, 0, 0, 4, 0, 1}};
constexpr Matrix4 kChild7 = {{0.962373f, 0, 0, 0, 0, 0.962373f, 0, 0, 0, 0, 0.962373f, 0, 0, 0, 0, 1}};
constexpr Matrix4 kChild9 = {{1.57701f, 0, 0, 0, 0, 0.0286188f, 0, 0, 0, 0, 1.57701f, 0, 0, 1, 0, 1}};
constexpr Matrix4 kChild11 = {{1.50918f, 0, 0, 0, 0, 0.0273878f, 0, 0, 0, 0, 1.50918f, 0, 0, 3, 0, 1}};
constexpr Matrix4 kChild13 = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.0119924f, 0, 1}};
constexpr Matrix4 kChild15 = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.0120313f, 0, 1}};
// Objects 18 to 22 have no node: mechaEvaluate multiplies these by the identity, so their world
// matrices equal these constants.
constexpr Matrix4 kObject18 = {{2.65687f, 0, 0, 0, 0, 2.65687f, 0, 0, 0, 0, 2.65687f, 0,
                                0, 1.06221f, 0, 1}};
constexpr Matrix4 kObject19 = {{2.846f, 0, 0, 0, 0, 2.846f, 0, 0, 0, 0, 2.846f, 0, 0, -3.04f, 0, 1}};
// The -1 entries on the first two diagonal places make a half turn about Z; kObject21 and
// kObject22 add scale and a Y offset to the same turn.
constexpr Matrix4 kObject20 = {{-1, 2.53518e-06f, 0, 0, -2.53518e-06f, -1, 0, 0, 0, 0, 1, 0,
                                0, 0, 0, 1}};
constexpr Matrix4 kObject21 = {{-3.447f, 8.73877e-06f, 0, 0, -8.73877e-06f, -3.447f, 0, 0,
                                0, 0, 3.447f, 0, 0, 4.536f, 0, 1}};
constexpr Matrix4 kObject22 = {{-2.65687f, 6.73564e-06f, 0, 0, -6.73564e-06f, -2.65687f, 0, 0,
                                0, 0, 2.65687f, 0, 1.34713e-05f, -1.41026f, 0, 1}};

// Light A at the origin; B and C a quarter turn about X, below and above it.
constexpr Matrix4 kLightA = kIdentity;
// B and C differ only in their Y offset. writeLights passes A, B and C in that order, and
// MechaRender pairs lights[0] to lights[2] with colours A, B and C.
constexpr Matrix4 kLightB = {{1, 0, 0, 0, 0, 6.22868e-06f, 1, 0, 0, -1, 6.22868e-06f, 0,
                              0, -7.81136f, 0, 1}};
constexpr Matrix4 kLightC = {{1, 0, 0, 0, 0, 6.22868e-06f, 1, 0, 0, -1, 6.22868e-06f, 0,
                              0, 6.73071f, 0, 1}};

// The objects' local boxes: center, full size.
constexpr ObjectBox kBoxes[19] = {
    {{0, 1.91721f, -0.5f}, {13.9313f, 1.83185f, 14.9313f}},
    {{0, 0, -0.00133597f}, {2.18103f, 2.18905f, 2.18443f}},
    {{0.0020473f, 0, 0}, {13.7434f, 2.41482f, 13.7518f}},
    {{-1.19209e-07f, 0, -1.78813e-07f}, {2, 2, 2}},
    {{0, -1.91721f, 0.5f}, {13.9313f, 1.83185f, 14.9313f}},
    {{0.0020473f, 0, 0}, {13.7434f, 2.41482f, 13.7518f}},
    {{0.0020473f, 0, 0}, {13.7434f, 2.41482f, 13.7518f}},
    {{2.28881e-05f, 0, -2.28881e-05f}, {203.079f, 12.1548f, 203.079f}},
    {{0, 0.957999f, 0}, {7.90804f, 0.929334f, 7.90804f}},
    {{0.0020473f, 0, 0}, {13.7434f, 2.41482f, 13.7518f}},
    {{0, -0.957999f, 0}, {7.90804f, 0.929334f, 7.90804f}},
    {{0.0020473f, 0, 0}, {13.7434f, 2.41482f, 13.7518f}},
    {{-1.90734e-06f, 0, -1.66893e-06f}, {11.9594f, 0.115554f, 11.9358f}},
    {{0, 0, 0}, {13.5f, 2.9976e-15f, 13.5f}},
    {{-1.43051e-06f, 0, -1.19209e-06f}, {8.11969f, 0.0784543f, 8.10367f}},
    {{0, 0, 0}, {13.0061f, 2.04324e-15f, 13.0061f}},
    {{-1.90734e-06f, -3.8515f, -4.76837e-06f}, {47.0712f, 17.9696f, 47.0712f}},
    {{0, 4.5896f, 0}, {15.521f, 3.26983f, 15.521f}},
    {{0, 1.91721f, -0.5f}, {13.9313f, 1.83185f, 14.9313f}},
};

// Texture slots (index k: instance-data offset 0xC4 + 4k).
enum Slot {
    // Enumerator k indexes textureSlots[k] of the instance head, which has 14 entries; the
    // kTextures tables below pick from them.
    SlotEnvironment01A, // 0xC4
    SlotMechObjectCN,   // 0xC8
    SlotEnvironment01B, // 0xCC
    SlotMechObjectCG,   // 0xD0
    SlotCircleAdditive, // 0xD4
    SlotMechObjectAN,   // 0xD8
    SlotEnvironment02A, // 0xDC
    SlotRingAdditive,   // 0xE0
    SlotEnvironment01C, // 0xE4
    SlotEnvironment00,  // 0xE8
    SlotEnvironment02B, // 0xEC
    SlotMechObjectBN,   // 0xF0
    SlotMechObjectBGA,  // 0xF4
    SlotMechObjectBGB,  // 0xF8
};

// ---- evaluation steps -------------------------------------------------------

const MechaClassData* classOf(const MechaInstanceData* d) {
    // The head stores its class pointer untyped, and this cast assumes the instance belongs to the
    // mecha class whose data mechaInitClass filled.
    return static_cast<const MechaClassData*>(d->head.classData);
}

// The channel of curve k with the class's bounds; the time is read anew.
float sample(const MechaInstanceData* d, int k, int keyCount, float lastKeyTime, float before,
             float after) {
    // d->head.time is read at each call, so a channel sampled after the time changes sees the new
    // value; before and after are forwarded unchanged, and the scale channels pass 1 for both.
    return evaluateChannel(classOf(d)->curves[k], keyCount, kFirstKeyTime, lastKeyTime, before,
                           after, d->head.time);
}

// The camera at P aiming at the origin below the scene root.
Matrix4 cameraWorld(const Vec3& position) {
    // With an identity parent, the target is the origin and targetLocal and upLocal come out as
    // the origin and +Y; the steps keep the general form for a parent that is not the identity.
    Matrix4 parent = identityMatrix();
    Vec3 target = transformPoint(parent, kZero);
    Matrix4 parentInverse = inverseMatrix(parent);
    Vec3 targetLocal = transformPoint(parentInverse, target);
    Vec3 upLocal = transformDirection(parentInverse, Vec3{0.0f, 1.0f, 0.0f});

    // Example: P = (-20, -5, 0) gives aim = (20, 5, 0) / 20.62 = (0.970, 0.243, 0); side = aim x
    // up = (0, 0, 0.970), normalised to (0, 0, 1); and up = side x aim = (-0.243, 0.970, 0).
    Vec3 aim = normalizeVec3(subtractVec3(targetLocal, position));
    Vec3 side = normalizeVec3(crossVec3(aim, upLocal));
    Vec3 up = crossVec3(side, aim);
    // The rows aim, up and side give the basis whose X axis is aim; up is recomputed from side and
    // aim so the three stay orthogonal when P is above or below the target.
    Matrix3 axes = {{aim.x, aim.y, aim.z, up.x, up.y, up.z, side.x, side.y, side.z}};

    // The product is basis x twist about X x kCameraTurn; quaternion products do not commute, so
    // reordering them gives another rotation.
    Quaternion q = multiplyQuaternions(
        multiplyQuaternions(quaternionFromMatrix(axes), quaternionRotationX(kAimTwist)),
        kCameraTurn);
    Quaternion rotation = quaternionFromEuler(eulerFromQuaternion(q));
    // Unit scale; mechaEvaluate stores this one matrix as both the parent and the world matrix of
    // the camera.
    return rootNodeMatrix(position, rotation, kUnitScale);
}

// Zero Euler angles give the rotation that nodes D and E use, so those nodes only scale.
Quaternion noTurn() { return quaternionFromEuler(kZero); }

// World matrix of a node below the scene root turning about its pivot p.
Matrix4 pivotNode(const Vec3& translation, const Vec3& pivot, const Quaternion& q,
                  const Vec3& scale) {
    // Builds T(translation + pivot) x R x S x T(-pivot). Example: node A with pivot (0, 2, 0) and
    // no translation sends (0, 2, 0) to the origin, scales and turns it there, then moves it back
    // to (0, 2, 0), so the pivot stays fixed while the node turns.
    Matrix4 s = matrixFromTranslationShearScale(kZero, kZero, scale);
    Matrix4 turned = multiplyMatrices(matrixFromTranslationRotation(addVec3(translation, pivot), q), s);
    Matrix4 local = multiplyMatrices(turned, translationMatrix(Vec3{-pivot.x, -pivot.y, -pivot.z}));
    // The identity on the left stands for the scene root as parent.
    return multiplyMatrices(identityMatrix(), local);
}

// Every material gets the same three matrices, so all eight see the lights at the same places.
void writeLights(LightState (&lights)[kMechaLights]) {
    setLights(lights, {kLightA, kLightB, kLightC});
}

template <int T>
void writeInputs(ReflectingMaterialInputs<T, kMechaLights>& inputs, const GLuint (&slots)[14],
                 const Slot (&from)[T]) {
    // Texture k of the material is slot from[k] of the head. T is deduced from both arrays, so a
    // table whose length differs from the inputs' texture count does not compile.
    for (int k = 0; k < T; ++k)
        inputs.textures[k] = slots[from[k]];
    writeLights(inputs.lights);
    // Reset to the identity on each evaluate, so the frame that writeLitBlock computes reduces to
    // inverse(view).
    inputs.reflection = kIdentity;
}

// Overload for materials 4 and 6, whose inputs carry no reflection matrix and which render gives
// no lit block.
template <int T>
void writeInputs(MaterialInputs<T, kMechaLights>& inputs, const GLuint (&slots)[14],
                 const Slot (&from)[T]) {
    for (int k = 0; k < T; ++k)
        inputs.textures[k] = slots[from[k]];
    writeLights(inputs.lights);
}

void writeObject(ObjectState& object, const Matrix4& world) {
    // Set on every evaluate and cleared nowhere here; the queue functions in MechaRender skip
    // records whose visible is 0.
    object.visible = 1;
    object.world = world;
}

// kTexturesN fills inputsN; for material 0, SlotMechObjectAN becomes texture 0 and
// SlotEnvironment01C texture 1.
constexpr Slot kTextures0[] = {SlotMechObjectAN, SlotEnvironment01C};
constexpr Slot kTextures1[] = {SlotMechObjectCN, SlotEnvironment01B, SlotMechObjectCG};
constexpr Slot kTextures2[] = {SlotEnvironment02A};
constexpr Slot kTextures3[] = {SlotEnvironment01A};
constexpr Slot kTextures4[] = {SlotRingAdditive};
constexpr Slot kTextures5[] = {SlotEnvironment00};
constexpr Slot kTextures6[] = {SlotCircleAdditive};
constexpr Slot kTextures7[] = {SlotEnvironment02B, SlotMechObjectBN, SlotMechObjectBGA,
                               SlotMechObjectBGB};

} // namespace

// Runs before any evaluate: it fills the nine curve refs from the table, uploads the vertex and
// index arrays as two GL buffers and builds the eight programs, which evaluate, render and the
// draw functions only read.
void mechaInitClass(void* classData, const void* fileData) {
    checkMeshIndices(fileData, layout::kMechaMeshes);
    auto* c = static_cast<MechaClassData*>(classData);
    for (int k = 0; k < 9; ++k)
        c->curves[k] = fileCurve(fileData, kCurvePlaces[k].keyTimes, kCurvePlaces[k].keys);
    c->vertexBuffer = createFileBuffer(GL_ARRAY_BUFFER, fileData, layout::kMechaVertexOffset,
                                       layout::kMechaVertexSize);
    c->indexBuffer = createFileBuffer(GL_ELEMENT_ARRAY_BUFFER, fileData,
                                      layout::kMechaIndexOffset, layout::kMechaIndexSize);
    // Program k comes from mechaPrograms[k], the same entry drawMaterialk passes to meshDraw, so
    // the index here and there must agree.
    buildMaterialProgram(c->program0, mechaPrograms[0]);
    buildMaterialProgram(c->program1, mechaPrograms[1]);
    buildMaterialProgram(c->program2, mechaPrograms[2]);
    buildMaterialProgram(c->program3, mechaPrograms[3]);
    buildMaterialProgram(c->program4, mechaPrograms[4]);
    buildMaterialProgram(c->program5, mechaPrograms[5]);
    buildMaterialProgram(c->program6, mechaPrograms[6]);
    buildMaterialProgram(c->program7, mechaPrograms[7]);
}

// Releases what mechaInitClass made: the two buffers and the GL names of the eight programs.
void mechaDestroyClass(void* classData) {
    auto* c = static_cast<MechaClassData*>(classData);
    deleteFileBuffers(c->vertexBuffer, c->indexBuffer);
    glDeleteProgram(c->program0.program);
    glDeleteProgram(c->program1.program);
    glDeleteProgram(c->program2.program);
    glDeleteProgram(c->program3.program);
    glDeleteProgram(c->program4.program);
    glDeleteProgram(c->program5.program);
    glDeleteProgram(c->program6.program);
    glDeleteProgram(c->program7.program);
}

// The order is camera, then the seven nodes, then the object matrices built from them, then the
// material inputs, and last the object records and boxes that render and getBounds read. Every
// output is recomputed from the time and constants.
void mechaEvaluate(void* instanceData) {
    auto* d = static_cast<MechaInstanceData*>(instanceData);
    d->evaluationCount += 1;

    // Camera.
    Vec3 position = {sample(d, 0, kCameraKeys, kCameraLastKeyTime, -20.0f, -0.5f),
                     sample(d, 1, kCameraKeys, kCameraLastKeyTime, -5.0f, 5.0f),
                     sample(d, 2, kCameraKeys, kCameraLastKeyTime, 0.0f, 0.5f)};
    // The camera's x, y and z come from channels 0 to 2, each axis with its own before and after
    // values.
    Matrix4 camera = cameraWorld(position);
    CameraBlock& block = d->head.camera;
    block.parentMatrix = camera;
    block.worldMatrix = camera;
    block.focalLength = kFocalLength;
    // filmProjection reads the block, so it must come after the stores of both matrices and the
    // focal length.
    block.projection = filmProjection(block, kProjectionFocalLength);

    // Nodes; the time is the "time" attribute as read here.
    float t = d->head.time;
    // A and C turn at opposite rates (-5 and 5), as F and G do (9 and -9); all four read the same
    // t, so they stay in step.
    Matrix4 nodeA = pivotNode(kZero, Vec3{0.0f, 2.0f, 0.0f}, turnAboutY(t, -5.0f), kUnitScale);
    // B has no pivot; rootNodeMatrix gives it the turn together with a fixed non-uniform scale.
    Matrix4 nodeB = rootNodeMatrix(kZero, turnAboutY(t, 1.5f),
                              Vec3{4.60835f, 5.1125f, 4.60835f});
    Matrix4 nodeC = pivotNode(Vec3{-0.5f, 0.0f, 0.5f}, Vec3{0.0f, -2.0f, 0.0f},
                              turnAboutY(t, 5.0f), kUnitScale);
    // D and E take their scale from channels 3 to 5 and 6 to 8; both bound values are 1, the unit
    // scale.
    Matrix4 nodeD = rootNodeMatrix(kZero, noTurn(),
                              Vec3{sample(d, 3, kNodeDKeys, kScaleLastKeyTime, 1.0f, 1.0f),
                                   sample(d, 4, kNodeDKeys, kScaleLastKeyTime, 1.0f, 1.0f),
                                   sample(d, 5, kNodeDKeys, kScaleLastKeyTime, 1.0f, 1.0f)});
    Matrix4 nodeE = rootNodeMatrix(kZero, noTurn(),
                              Vec3{sample(d, 6, kNodeEKeys, kScaleLastKeyTime, 1.0f, 1.0f),
                                   sample(d, 7, kNodeEKeys, kScaleLastKeyTime, 1.0f, 1.0f),
                                   sample(d, 8, kNodeEKeys, kScaleLastKeyTime, 1.0f, 1.0f)});
    Matrix4 nodeF = pivotNode(kZero, Vec3{0.0f, 1.0f, 0.0f}, turnAboutY(t, 9.0f),
                              kUnitScale);
    Matrix4 nodeG = pivotNode(kZero, Vec3{0.0f, -1.0f, 0.0f}, turnAboutY(t, -9.0f),
                              kUnitScale);

    // Objects.
    Matrix4 object2 = multiplyMatrices(nodeA, kChild2);
    Matrix4 object3 = multiplyMatrices(nodeA, kChild3);
    Matrix4 object5 = multiplyMatrices(nodeC, kChild5);
    Matrix4 object6 = multiplyMatrices(nodeC, kChild6);
    Matrix4 object7 = multiplyMatrices(nodeC, kChild7);
    Matrix4 object9 = multiplyMatrices(nodeF, kChild9);
    Matrix4 object11 = multiplyMatrices(nodeG, kChild11);
    Matrix4 object13 = multiplyMatrices(nodeD, kChild13);
    Matrix4 object15 = multiplyMatrices(nodeE, kChild15);
    // The identity on the left stands for the root parent, so these matrices equal the constants.
    Matrix4 object18 = multiplyMatrices(identityMatrix(), kObject18);
    Matrix4 object19 = multiplyMatrices(identityMatrix(), kObject19);
    Matrix4 object20 = multiplyMatrices(identityMatrix(), kObject20);
    Matrix4 object21 = multiplyMatrices(identityMatrix(), kObject21);
    Matrix4 object22 = multiplyMatrices(identityMatrix(), kObject22);

    // Material inputs.
    const GLuint(&slots)[14] = d->head.textureSlots;
    // Each material's textures are read again from the head's slots on every evaluate, and the
    // lights are the same three for all.
    writeInputs(d->inputs0, slots, kTextures0);
    writeInputs(d->inputs1, slots, kTextures1);
    writeInputs(d->inputs2, slots, kTextures2);
    writeInputs(d->inputs3, slots, kTextures3);
    writeInputs(d->inputs4, slots, kTextures4);
    writeInputs(d->inputs5, slots, kTextures5);
    writeInputs(d->inputs6, slots, kTextures6);
    writeInputs(d->inputs7, slots, kTextures7);

    // Record k is the record that render's queue calls use as k, and for k up to 16 it pairs with
    // box k. Objects 0 and 1 take node A's matrix itself, as records 4, 8, 10, 12, 14 and 16 take
    // nodes C, F, G, D, E and B.
    writeObject(d->objects[0], nodeA);
    writeObject(d->objects[1], nodeA);
    writeObject(d->objects[2], object2);
    writeObject(d->objects[3], object3);
    writeObject(d->objects[4], nodeC);
    writeObject(d->objects[5], object5);
    writeObject(d->objects[6], object6);
    writeObject(d->objects[7], object7);
    writeObject(d->objects[8], nodeF);
    writeObject(d->objects[9], object9);
    writeObject(d->objects[10], nodeG);
    writeObject(d->objects[11], object11);
    writeObject(d->objects[12], nodeD);
    writeObject(d->objects[13], object13);
    writeObject(d->objects[14], nodeE);
    writeObject(d->objects[15], object15);
    writeObject(d->objects[16], nodeB);
    writeObject(d->objects[17], kIdentity);
    writeObject(d->objects[18], object18);
    writeObject(d->objects[19], object19);
    writeObject(d->objects[20], object20);
    writeObject(d->objects[21], object21);
    writeObject(d->objects[22], object22);

    // The boxes never change, but they are copied on each evaluate so that queueTransparent and
    // mechaGetBounds read them from the instance.
    for (int b = 0; b < 19; ++b)
        d->boxes[b] = kBoxes[b];
}
