/*
 * Shared code of the scene classes, grouped by the class-table function that uses it. Instance
 * set-up writes camera defaults into the instance head. Class set-up checks mesh indices against
 * the file data, uploads file regions into GL buffers and builds shader programs. Evaluation
 * helpers build the camera projection and node matrices. Rendering binds and unbinds material
 * state, draws objects and queues draw nodes, and bounds are merged into one box. Each draw
 * remembers the unbind function of the current material, so a material is bound again only when it
 * changes.
 */
#include "content/SceneCommon.h"

#include <vrex/Exception.h>
#include <vrex/OpenGL/GLWrapper>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

void sceneDestroyInstance(void*) {}
void sceneAccumulate(void*, int, float*, float, float) {}
// Shared class-table entries: instance destruction and accumulation do nothing, and the reserved
// entry returns -1.
int reservedStub() { return -1; }

// ---- initInstance ---------------------------------------------------------

const CameraDefaults overlayCameraDefaults = {1000.0f, 1.024f, 0.768f, 46.8938f, true, 0.01f};
const CameraDefaults roadCameraDefaults = {1000.0f, 1.4f, 1.0f, 35.0f, true, 0.01f};
const CameraDefaults mechaCameraDefaults = {10000.0f, 1.41732f, 0.94488f, 0.0f, false, 0.1f};

void writeCameraDefaults(CameraBlock& camera, const CameraDefaults& defaults) {
    // Visibility is always set to 1 and both film offsets to 0, whatever the defaults hold.
    camera.visibility = 1;
    camera.farClipPlane = defaults.farClipPlane;
    camera.horizontalFilmOffset = 0.0f;
    camera.verticalFilmOffset = 0.0f;
    camera.horizontalFilmAperture = defaults.horizontalFilmAperture;
    camera.verticalFilmAperture = defaults.verticalFilmAperture;
    // When writesFocalLength is false, the instance's focal length is left as it was.
    if (defaults.writesFocalLength)
        camera.focalLength = defaults.focalLength;
    camera.nearClipPlane = defaults.nearClipPlane;
}

void overlayInitInstance(const void* classData, void* instanceData) {
    auto* head = static_cast<OverlayInstanceHead*>(instanceData);
    // The class data pointer is stored in the head, so code holding only the instance data can
    // reach its class.
    head->classData = classData;
    writeCameraDefaults(head->camera, overlayCameraDefaults);
}

void roadInitInstance(const void* classData, void* instanceData) {
    auto* head = static_cast<RoadInstanceHead*>(instanceData);
    head->classData = classData;
    writeCameraDefaults(head->camera, roadCameraDefaults);
}

// The mecha and the tunnel share this function; their heads agree up to the
// camera block.
void mechaInitInstance(const void* classData, void* instanceData) {
    auto* head = static_cast<MechaInstanceHead*>(instanceData);
    head->classData = classData;
    writeCameraDefaults(head->camera, mechaCameraDefaults);
}

static_assert(offsetof(MechaInstanceHead, camera) == offsetof(TunnelInstanceHead, camera),
              "the mecha's initInstance serves the tunnel");

// ---- initClass ------------------------------------------------------------

namespace {

// The largest of `count` little-endian indices of `bytes` bytes each.
uint32_t largestIndex(const unsigned char* p, uint32_t count, uint32_t bytes) {
    uint32_t largest = 0;
    // Indices are read byte by byte, so a 2-byte index stored as 0x34, 0x12 reads as 0x1234. A
    // count of 0 returns 0.
    if (bytes == 1) {
        for (uint32_t i = 0; i < count; ++i)
            largest = std::max<uint32_t>(largest, p[i]);
    } else {
        for (uint32_t i = 0; i < count; ++i)
            largest = std::max<uint32_t>(largest, uint32_t(p[2 * i]) | uint32_t(p[2 * i + 1]) << 8);
    }
    return largest;
}

} // namespace

void checkMeshIndices(const void* fileData, const layout::ClassMeshes& meshes) {
    const unsigned char* indices =
        static_cast<const unsigned char*>(fileData) + meshes.indexRegionOffset;
    for (int k = 0; k < meshes.objectCount; ++k) {
        const layout::MeshObject& o = meshes.objects[k];
        // Completes the layout's compile-time checks, which cover only where arrays and ranges
        // lie. Every index of an object must be below its vertexCount, so an object with 4
        // vertices and an index of 4 throws DataCorrupt. Objects with no indices are skipped.
        if (o.indexCount > 0 &&
            largestIndex(indices + o.indexOffset, o.indexCount, o.indexBytes) >= o.vertexCount)
            throw vrex::DataException(vrex::DataException::DataCorrupt);
    }
}

GLuint createFileBuffer(GLenum target, const void* fileData, uint32_t offset, uint32_t size) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    // The buffer is left bound to target. size bytes starting at offset in the file data are
    // copied into it, and the caller keeps the returned name for deletion.
    glBindBuffer(target, buffer);
    glBufferData(target, GLsizeiptr(size), static_cast<const unsigned char*>(fileData) + offset,
                 GL_STATIC_DRAW);
    return buffer;
}

CurveRef fileCurve(const void* fileData, uint32_t keyTimesOffset, uint32_t keysOffset) {
    const unsigned char* base = static_cast<const unsigned char*>(fileData);
    // The curve points straight into the file data without a copy, so it stays valid only while
    // that data lives.
    return {reinterpret_cast<const float*>(base + keyTimesOffset),
            reinterpret_cast<const float*>(base + keysOffset)};
}

namespace {

// Steps 1 to 6 of the program build: returns the program, in use, with its
// "_e" location in *projection and its samplers set to their units.
GLuint buildProgram(const ProgramDesc& desc, GLint* projection) {
    GLuint vs = vrex::createVertexShader(desc.vertexSource, desc.name);
    GLuint fs = vrex::createFragmentShader(desc.fragmentSource, desc.name);
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute locations take effect only at link time, so they are bound before glLinkProgram:
    // name i gets location i.
    for (int i = 0; i < desc.attributeCount; ++i)
        glBindAttribLocation(program, GLuint(i), desc.attributes[i]);
    glLinkProgram(program);
    // Deleting the shaders here only flags them. GL frees them once they are detached, which
    // happens when the program is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    // The program is made current here because glUniform1i in setSamplers writes to the current
    // program.
    glUseProgram(program);
    *projection = glGetUniformLocation(program, "_e");
    return program;
}

void setSamplers(GLuint program, const ProgramDesc& desc) {
    // Sampler i is assigned texture unit i, so the order of desc.samplers must match the order in
    // which bindMaterialState binds textures. A name the program lacks gives location -1, which
    // glUniform1i ignores.
    for (int unit = 0; unit < desc.samplerCount; ++unit)
        glUniform1i(glGetUniformLocation(program, desc.samplers[unit]), unit);
}

} // namespace

void buildMaterialProgram(MaterialProgram& out, const ProgramDesc& desc) {
    GLint projection = -1;
    GLuint program = buildProgram(desc, &projection);
    out.program = program;
    out.projectionLocation = projection;
    // _f receives the material vectors; the variant without vectors has no such location.
    out.materialLocation = glGetUniformLocation(program, "_f");
    setSamplers(program, desc);
    out.objectLocation = glGetUniformLocation(program, desc.objectRows);
}

void buildMaterialProgram(MaterialProgramNoVectors& out, const ProgramDesc& desc) {
    GLint projection = -1;
    GLuint program = buildProgram(desc, &projection);
    out.program = program;
    out.projectionLocation = projection;
    setSamplers(program, desc);
    out.objectLocation = glGetUniformLocation(program, desc.objectRows);
}

void buildMaterialPrograms(MaterialProgram* out, const ProgramDesc* descs, int count) {
    // Builds only the variant with material vectors, one program per description.
    for (int m = 0; m < count; ++m)
        buildMaterialProgram(out[m], descs[m]);
}

// ---- destroyClass ---------------------------------------------------------

void deleteFileBuffers(GLuint vertexBuffer, GLuint indexBuffer) {
    // glDeleteBuffers ignores a name of 0.
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteBuffers(1, &indexBuffer);
}

void deletePrograms(const MaterialProgram* programs, int count) {
    for (int m = 0; m < count; ++m)
        glDeleteProgram(programs[m].program);
}

// ---- evaluate -------------------------------------------------------------

CameraProjection filmProjection(const CameraBlock& camera, float focalLength) {
    CameraProjection projection;
    projection.filmFit = 1.0f;
    // The focal length comes from the argument, not from camera.focalLength, and the film fit is
    // fixed at 1.
    projection.focalLength = focalLength;
    projection.horizontalAperture = camera.horizontalFilmAperture;
    projection.verticalAperture = camera.verticalFilmAperture;
    projection.horizontalOffset = camera.horizontalFilmOffset;
    projection.verticalOffset = camera.verticalFilmOffset;
    projection.nearClip = camera.nearClipPlane;
    projection.farClip = camera.farClipPlane;
    return projection;
}

Quaternion turnAboutY(float t, float degreesPerSecond) {
    // For example, t = 2 at 45 degrees per second gives 90 degrees, a rotation of pi/2 radians
    // about Y only.
    float degrees = t * degreesPerSecond;
    float radians = degrees * kRadiansPerDegree;
    return quaternionFromEuler(Vec3{0.0f, radians, 0.0f});
}

Matrix4 nodeLocalMatrix(const Vec3& translation, const Quaternion& rotation, const Vec3& scale) {
    return multiplyMatrices(
        matrixFromTranslationRotation(translation, rotation),
        matrixFromTranslationShearScale({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, scale));
}

Matrix4 rootNodeMatrix(const Vec3& translation, const Quaternion& rotation, const Vec3& scale) {
    // Multiplying by the identity as parent gives the same matrix as nodeLocalMatrix.
    return multiplyMatrices(identityMatrix(), nodeLocalMatrix(translation, rotation, scale));
}

Vec3 crossVec3(const Vec3& a, const Vec3& b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 matrixColumn(const Matrix4& m, int k) {
    // Matrices are column-major, so column k is m[4k] to m[4k+2]. k = 3 gives the translation, as
    // lightViewPosition reads it.
    return Vec3{m.m[4 * k], m.m[4 * k + 1], m.m[4 * k + 2]};
}


int roundHalfEven(float x) {
    // Rounds to nearest with ties to even. A tie is when x + 0.5 is already whole, and clearing
    // the low bit then picks the even neighbour. 2.5 gives 3 then 2, 3.5 gives 4, -1.5 gives -1
    // then -2, and 1.2 gives 1. NaN gives 0, and values past the int range clamp to its limits.
    float s = x + 0.5f;
    float f = std::floor(s);
    if (std::isnan(f))
        return 0;
    if (f >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (f < -2147483648.0f)
        return std::numeric_limits<int>::min();
    int n = int(f);
    if (s == f)
        n &= ~1;
    return n;
}

// ---- render ---------------------------------------------------------------

Vec3 lightViewPosition(const Matrix4& view, const LightState& light) {
    // The light's position is the translation column of its world matrix, moved into view space.
    return transformPoint(view, Vec3{light.world.m[12], light.world.m[13], light.world.m[14]});
}

// ---- bind and unbind ------------------------------------------------------

void bindMaterialState(GLuint program, int arrayCount, GLint projectionLocation,
                       const Matrix4& projection, GLint materialLocation, const Vec4* material,
                       int vectorCount, const GLuint* textures, int textureCount) {
    glUseProgram(program);
    // Arrays 0 to arrayCount - 1 are enabled here, and an unbind function with the same array
    // count disables them.
    for (int i = 0; i < arrayCount; ++i)
        glEnableVertexAttribArray(GLuint(i));
    // The projection is uploaded as four vec4 rows, the 16 floats of the matrix.
    glUniform4fv(projectionLocation, 4, projection.m);
    if (vectorCount > 0)
        glUniform4fv(materialLocation, vectorCount, &material[0].x);
    // Unit 0 is active: the engine activates it before the first render and
    // every unbind function ends on it.
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    // Textures 1 and up go to units 1 and up, which leaves the last unit active. textures must
    // hold at least one entry, since textures[0] is always bound.
    for (int k = 1; k < textureCount; ++k) {
        glActiveTexture(GLenum(GL_TEXTURE0 + k));
        glBindTexture(GL_TEXTURE_2D, textures[k]);
    }
}

namespace {

void disableArrays(int count) {
    for (int i = 0; i < count; ++i)
        glDisableVertexAttribArray(GLuint(i));
}

// Activates each unit in turn, binding texture 0 on it.
void clearUnits(std::initializer_list<int> units) {
    for (int unit : units) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

} // namespace

// Each unbind first clears the unit the bind left active, then clears lower units down to unit 0,
// ending on unit 0 as the next bind expects. With 3 textures, the bind leaves unit 2 active, and
// the unbind clears unit 2, then units 1 and 0.
void unbind1Textures2Arrays() {
    glBindTexture(GL_TEXTURE_2D, 0);
    disableArrays(2);
}

void unbind1Textures3Arrays() {
    glBindTexture(GL_TEXTURE_2D, 0);
    disableArrays(3);
}

void unbind1Textures4Arrays() {
    glBindTexture(GL_TEXTURE_2D, 0);
    disableArrays(4);
}

void unbind2Textures4Arrays() {
    glBindTexture(GL_TEXTURE_2D, 0);
    clearUnits({0});
    disableArrays(4);
}

void unbind3Textures2Arrays() {
    glBindTexture(GL_TEXTURE_2D, 0);
    clearUnits({1, 0});
    disableArrays(2);
}

void unbind3Textures4Arrays() {
    glBindTexture(GL_TEXTURE_2D, 0);
    clearUnits({1, 0});
    disableArrays(4);
}

void unbind4Textures4Arrays() {
    glBindTexture(GL_TEXTURE_2D, 0);
    clearUnits({2, 1, 0});
    disableArrays(4);
}

// Identical bodies, distinct functions: the addresses identify the materials.
void mechaUnbindMaterial0() { unbind2Textures4Arrays(); }
void mechaUnbindMaterial1() { unbind3Textures4Arrays(); }
void mechaUnbindMaterial2() { unbind1Textures3Arrays(); }
void mechaUnbindMaterial3() { unbind1Textures3Arrays(); }
void mechaUnbindMaterial4() { unbind1Textures4Arrays(); }
void mechaUnbindMaterial5() { unbind1Textures3Arrays(); }
void mechaUnbindMaterial6() { unbind1Textures4Arrays(); }
void mechaUnbindMaterial7() { unbind4Textures4Arrays(); }
void overlayUnbindMaterial0() { unbind1Textures2Arrays(); }
void overlayUnbindMaterial1() { unbind3Textures2Arrays(); }
void roadUnbindMaterial0() { unbind1Textures3Arrays(); }
void roadUnbindMaterial1() { unbind1Textures2Arrays(); }
void roadUnbindMaterial2() { unbind1Textures4Arrays(); }
void tunnelUnbindMaterial0() { unbind3Textures4Arrays(); }
void tunnelUnbindMaterial1() { unbind1Textures3Arrays(); }
void tunnelUnbindMaterial2() { unbind1Textures3Arrays(); }
void tunnelUnbindMaterial3() { unbind2Textures4Arrays(); }

// ---- draw -----------------------------------------------------------------

void uploadObjectRows(GLint location, const char* rowColumns, const Matrix4& view,
                      const Matrix4& world) {
    Matrix4 mv = multiplyMatrices(view, world);
    float rows[10][4] = {};
    int count = 0;
    // mv is view times world. Each character of rowColumns picks one column of mv as a row: X, Y
    // or Z picks that axis, and any other character picks the translation. At most 10 rows are
    // written, with w left at 0. For example, "XYZW" uploads the three axes, then the translation,
    // as four vec4s.
    for (; rowColumns[count] != '\0' && count < 10; ++count) {
        char column = rowColumns[count];
        int c = column == 'X' ? 0 : column == 'Y' ? 1 : column == 'Z' ? 2 : 3;
        rows[count][0] = mv.m[4 * c];
        rows[count][1] = mv.m[4 * c + 1];
        rows[count][2] = mv.m[4 * c + 2];
    }
    glUniform4fv(location, count, &rows[0][0]);
}

namespace {

void attribute(GLuint index, GLint size, int stride, uint32_t offset) {
    // While a buffer is bound to GL_ARRAY_BUFFER, the pointer argument is a byte offset into that
    // buffer.
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(uintptr_t(offset)));
}

} // namespace

void setVertexArrays(int recordSize, uint32_t a) {
    // A 20-byte record feeds arrays 0 and 1. 36 bytes feeds arrays 0 to 2, and 44 bytes adds array
    // 3, so the record size sets how many arrays the unbind must disable.
    if (recordSize == 20) {
        attribute(0, 3, 20, a);
        attribute(1, 2, 20, a + 12);
        return;
    }
    // 36 and 44 bytes: position, vector A, vector B, then the coordinate.
    attribute(1, 3, recordSize, a);
    attribute(0, 3, recordSize, a + 12);
    attribute(2, 3, recordSize, a + 24);
    if (recordSize == 44)
        attribute(3, 2, 44, a + 36);
}

UnbindFunc drawObject(DrawNode* node, UnbindFunc current, const ObjectDraw& object,
                      const Matrix4& view, GLint objectLocation, GLuint vertexBuffer,
                      GLuint indexBuffer) {
    // Unbind function addresses stand for materials. The previous material is undone and this one
    // bound only when the addresses differ, so two objects of one material in a row bind once.
    if (current != object.unbind) {
        current();
        object.bind(node->instanceData);
    }
    uploadObjectRows(objectLocation, object.rowColumns, view, node->world);
    // Each array pointer captures the buffer bound to GL_ARRAY_BUFFER when it is set, so the
    // vertex buffer must be bound before setVertexArrays.
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    setVertexArrays(object.recordSize, object.vertexOffset);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    if (object.cull) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    // indexOffset is a byte offset into the bound index buffer.
    glDrawElements(GL_TRIANGLES, object.indexCount, object.indexType,
                   reinterpret_cast<const void*>(uintptr_t(object.indexOffset)));
    return object.unbind;
}

// ---- render ---------------------------------------------------------------

namespace {

void fillNode(DrawNode* node, DrawFunc draw, void* instanceData, const Matrix4& world) {
    node->draw = draw;
    node->instanceData = instanceData;
    node->world = world;
}

} // namespace

DrawNode* RenderQueue::queueOpaque(DrawNode* list, DrawFunc draw, void* instanceData,
                                   const Matrix4& world) {
    // Opaque nodes are carved downward from back and prepended to list, so the list runs newest
    // first. When the queue is full, the node is dropped and list is returned unchanged.
    if (full())
        return list;
    back -= sizeof(DrawNode);
    DrawNode* node = reinterpret_cast<DrawNode*>(back);
    node->next = list;
    node->depth = 0.0f;
    fillNode(node, draw, instanceData, world);
    return node;
}

bool RenderQueue::queueTransparent(DrawFunc draw, void* instanceData, const Matrix4& world,
                                   const Matrix4& viewProjection, const Vec3& center) {
    if (full())
        return false;
    // Transparent nodes are carved upward from front, so both kinds share one buffer from opposite
    // ends.
    DrawNode* node = reinterpret_cast<DrawNode*>(front);
    front += sizeof(DrawNode);
    node->next = context->transparent;
    context->transparent = node;
    Vec4 clip = transformVec4(viewProjection,
                              transformVec4(world, Vec4{center.x, center.y, center.z, 1.0f}));
    // The depth is the centre's normalised device z: apply world, then viewProjection, then divide
    // by w. A clip z of 2 with w of 4 gives 0.5.
    node->depth = clip.z / clip.w;
    fillNode(node, draw, instanceData, world);
    return true;
}

UnbindFunc drawOpaqueList(DrawNode* list, UnbindFunc current) {
    // Each node's draw receives the current unbind function and returns the one now current.
    for (DrawNode* node = list; node != nullptr; node = node->next)
        current = node->draw(node, current);
    return current;
}

void drawOpaqueLists(RenderContext* context, std::initializer_list<DrawNode*> lists) {
    UnbindFunc current = context->unbind;
    for (DrawNode* list : lists)
        current = drawOpaqueList(list, current);
    // Storing the last unbind function lets a later list or render continue from the material
    // state left bound.
    context->unbind = current;
}

// ---- getBounds ------------------------------------------------------------

void BoundsUnion::add(const Matrix4& world, const ObjectBox& box) {
    Vec3 c = transformPoint(world, box.center);
    const float half[3] = {box.size.x / 2.0f, box.size.y / 2.0f, box.size.z / 2.0f};
    float e[3];
    // Each world half-extent sums the box's half-sizes, weighted by the absolute matrix entries of
    // that row. Half-sizes (1, 2, 3) under a 90-degree turn about Z give (2, 1, 3), and a uniform
    // scale of 2 doubles them.
    for (int i = 0; i < 3; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < 3; ++j)
            sum += std::fabs(world.m[4 * j + i]) * half[j];
        e[i] = sum;
    }
    Vec3 low = subtractVec3(c, Vec3{e[0], e[1], e[2]});
    Vec3 high = addVec3(c, Vec3{e[0], e[1], e[2]});
    // The first box sets the bounds directly, so min and max need no starting values.
    if (empty) {
        min = low;
        max = high;
        empty = false;
    } else {
        min = minVec3(min, low);
        max = maxVec3(max, high);
    }
}

void BoundsUnion::write(BoundingBox* out) const {
    // An empty union leaves out untouched. Otherwise size is the full extent, max minus min, not a
    // half-size.
    if (empty)
        return;
    out->center = scaleVec3(addVec3(min, max), 0.5f);
    out->size = subtractVec3(max, min);
}
