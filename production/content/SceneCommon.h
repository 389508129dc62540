// What every generated scene class shares: its records (class data and
// instance data building blocks), the program builder of initClass and the
// deletions of destroyClass, the camera defaults of initInstance, the channel
// rule, roundHalfEven, the node matrices and the camera's projection record of
// evaluate, the uniform-block writes of render, the material bind and unbind
// functions, the draw helpers for the three vertex record kinds, the render
// queue over the engine's arena and the bounds union of getBounds.
//
// Layout: the records are standard-layout structs in content order, declared
// with 4-byte packing (class data sits only 4-byte aligned in the content
// file's block). With 8-byte pointers every pointer field widens by 4 bytes and
// moves what follows; the content tables take their offsets from offsetof and
// sizeof. Never take a plain pointer or reference to a packed pointer member:
// read and write such members through the struct.
//
// Everything here runs on the thread that owns the GL context; nothing queries
// GL errors and nothing allocates. The one failure reported is a data file
// whose meshes index past their vertices (checkMeshIndices).
#pragma once

#include "content/DataLayout.h"
#include "content/Shaders.h"

#include <vrex/CameraProjection.h>
#include <vrex/Content.h>
#include <vrex/Curve.h>
#include <vrex/Engine.h>
#include <vrex/OpenGL/GLFunctions.h>
#include <vrex/VectorMath.h>

#include <cstdint>
#include <initializer_list>

#pragma pack(push, 4)

// ---- class data ---------------------------------------------------------

// One animation curve inside the file data. (Pointer is uint32_t in the
// layout tests' mirror of a 4-byte-pointer build.)
template <class Pointer>
struct CurveRefT {
    Pointer keyTimes;
    Pointer keys;
};
using CurveRef = CurveRefT<const float*>;

// A material's program with the uniform locations it keeps.
struct MaterialProgram {
    GLuint program;
    GLint projectionLocation; // "_e"
    GLint materialLocation;   // "_f", the material vectors
    GLint objectLocation;     // the object-row array
};

// The same for the programs whose "_f" is a sampler (no material vectors).
struct MaterialProgramNoVectors {
    GLuint program;
    GLint projectionLocation;
    GLint objectLocation;
};

// ---- instance data ------------------------------------------------------

// The camera attributes, 0x04 to 0xC3 of every class's instance data.
struct CameraBlock {
    Matrix4 parentMatrix; // "cameraShape1.parentMatrix[0]"
    Matrix4 worldMatrix;  // "cameraShape1.worldMatrix[0]"; the view is its inverse
    uint8_t visibility;   // "cameraShape1.visibility"
    uint8_t padding[3];
    float farClipPlane;
    float horizontalFilmOffset;
    float verticalFilmOffset;
    float horizontalFilmAperture; // inches
    float verticalFilmAperture;   // inches
    float focalLength;            // millimetres
    float nearClipPlane;
    CameraProjection projection; // "cameraShape1.projection"
};

// The start of an instance's data: the class-data pointer, the camera, the
// texture slots filled by the resource links, then "time".
template <int SlotCount, class Pointer = const void*>
struct InstanceHead {
    Pointer classData;
    CameraBlock camera;
    GLuint textureSlots[SlotCount];
    float time;
};

using MechaInstanceHead = InstanceHead<14>;
using OverlayInstanceHead = InstanceHead<6>;
using RoadInstanceHead = InstanceHead<3>;

// The tunnel keeps its seventh slot behind "time".
template <class Pointer = const void*>
struct TunnelInstanceHeadT {
    Pointer classData;
    CameraBlock camera;
    GLuint textureSlots[6];
    float time;
    GLuint lastTextureSlot;
};
using TunnelInstanceHead = TunnelInstanceHeadT<>;

struct LightState {
    Matrix4 world;
    uint8_t visible;
    uint8_t padding[3];
};

struct ObjectState {
    uint8_t visible;
    uint8_t padding[3];
    Matrix4 world;
};

// In object space; size is the full extent.
struct ObjectBox {
    Vec3 center;
    Vec3 size;
};

// What evaluate leaves for a material: its textures and lights, and for the
// reflecting materials the reflection matrix.
template <int TextureCount, int LightCount>
struct MaterialInputs {
    GLuint textures[TextureCount];
    LightState lights[LightCount];
};

template <int TextureCount, int LightCount>
struct ReflectingMaterialInputs {
    GLuint textures[TextureCount];
    LightState lights[LightCount];
    Matrix4 reflection;
};

// A material's uniform block, written by render: projection ("_e"), the
// material vectors ("_f"), the texture names for units 0 to T-1, the view.
template <int VectorCount, int TextureCount>
struct MaterialUniforms {
    Matrix4 projection;
    Vec4 material[VectorCount];
    GLuint textures[TextureCount];
    Matrix4 view;
};

template <int TextureCount>
struct MaterialUniforms<0, TextureCount> {
    Matrix4 projection;
    GLuint textures[TextureCount];
    Matrix4 view;
};

#pragma pack(pop)

static_assert(sizeof(CameraBlock) == 0xC0, "the camera block spans 0x04 to 0xC3");
static_assert(sizeof(LightState) == 68 && sizeof(ObjectState) == 68, "68-byte records");
static_assert(sizeof(ObjectBox) == 24, "24-byte boxes");

// Writes v into three floats of another record.
struct Vec3Ref {
    Vec3 value;
    float* x;
    float* y;
    float* z;

    // value starts as the targets' current contents.
    Vec3Ref(float* x, float* y, float* z) : value{*x, *y, *z}, x(x), y(y), z(z) {}
    Vec3Ref& assign(const Vec3& v) {
        value = v;
        *x = v.x;
        *y = v.y;
        *z = v.z;
        return *this;
    }
};

// ---- class functions shared by every class --------------------------------

// destroyInstance and accumulate: nothing to do.
void sceneDestroyInstance(void* instanceData);
void sceneAccumulate(void* instanceData, int weightId, float* input, float param, float weight);
// The reserved slot: returns -1, reads nothing.
int reservedStub();

// Camera defaults of initInstance (float32; apertures in inches, focal length
// in millimetres). A focal length that is not written stays 0.
struct CameraDefaults {
    float farClipPlane;
    float horizontalFilmAperture;
    float verticalFilmAperture;
    float focalLength;
    bool writesFocalLength;
    float nearClipPlane;
};

extern const CameraDefaults overlayCameraDefaults;
extern const CameraDefaults roadCameraDefaults;
extern const CameraDefaults mechaCameraDefaults; // also the tunnel's

// Visibility 1, both film offsets 0 and the defaults.
void writeCameraDefaults(CameraBlock& camera, const CameraDefaults& defaults);

// initInstance of the classes: the class-data pointer in word 0, then the
// camera defaults; everything else stays zero. The tunnel's initInstance is
// the mecha's.
void overlayInitInstance(const void* classData, void* instanceData);
void roadInitInstance(const void* classData, void* instanceData);
void mechaInitInstance(const void* classData, void* instanceData);
constexpr InstanceInitFunc tunnelInitInstance = mechaInitInstance;

// ---- initClass ----------------------------------------------------------

// Refuses file data in which an index of a drawn object reaches past its
// vertex array, which a draw would read beyond: throws vrex::DataException
// DataCorrupt. initClass calls it first, before it makes anything, so that a
// refused class leaves nothing to undo. Reads each index once.
void checkMeshIndices(const void* fileData, const layout::ClassMeshes& meshes);

// A GL buffer holding `size` bytes of the file data from `offset`
// (GL_STATIC_DRAW); the buffer stays bound to target.
GLuint createFileBuffer(GLenum target, const void* fileData, uint32_t offset, uint32_t size);
// A curve inside the file data.
CurveRef fileCurve(const void* fileData, uint32_t keyTimesOffset, uint32_t keysOffset);

// Compiles, binds the attribute locations, links and looks up the uniforms of
// one program; the program stays in use. The link result is not queried.
void buildMaterialProgram(MaterialProgram& out, const ProgramDesc& desc);
void buildMaterialProgram(MaterialProgramNoVectors& out, const ProgramDesc& desc);
// The same for programs 0 to count-1, in order.
void buildMaterialPrograms(MaterialProgram* out, const ProgramDesc* descs, int count);

// ---- destroyClass -------------------------------------------------------

// Deletes the vertex buffer, then the index buffer.
void deleteFileBuffers(GLuint vertexBuffer, GLuint indexBuffer);
// Deletes programs 0 to count-1, in order.
void deletePrograms(const MaterialProgram* programs, int count);

// ---- evaluate -----------------------------------------------------------

// The channel rule: `before` when t < t0, `after` when t >= t1, else the curve
// at t. t0 and t1 are the curve's first and last key times.
inline float evaluateChannel(const CurveRef& curve, int keyCount, float t0, float t1,
                             float before, float after, float t) {
    if (t < t0)
        return before;
    if (t >= t1)
        return after;
    return evaluateCurve(curve.keyTimes, curve.keys, keyCount, t);
}

// The camera's projection record: fit 1 ("fill"), the given focal length
// (inches; each class converts its own way) and the camera's apertures,
// offsets and clip planes.
CameraProjection filmProjection(const CameraBlock& camera, float focalLength);

// The degree-to-radian factor of the generated expressions.
constexpr float kRadiansPerDegree = 0.0174532f;

// A turn about Y by t x degreesPerSecond degrees, each product rounded to float.
Quaternion turnAboutY(float t, float degreesPerSecond);

// A transform node's local matrix: translation and rotation after a scale.
Matrix4 nodeLocalMatrix(const Vec3& translation, const Quaternion& rotation, const Vec3& scale);
// The world matrix of a node right below the scene root: identity x local.
Matrix4 rootNodeMatrix(const Vec3& translation, const Quaternion& rotation, const Vec3& scale);

// a x b, each component as written: a.y b.z - a.z b.y, ...
Vec3 crossVec3(const Vec3& a, const Vec3& b);
// The x, y, z of column k.
Vec3 matrixColumn(const Matrix4& m, int k);

// Sets each light's world matrix and makes it visible.
template <int N>
void setLights(LightState (&lights)[N], const Matrix4 (&worlds)[N]) {
    for (int k = 0; k < N; ++k) {
        lights[k].world = worlds[k];
        lights[k].visible = 1;
    }
}

// The nearest integer, halves to the even neighbour: s = x + 0.5, n = floor(s),
// bit 0 of n cleared when s is whole. NaN gives 0; values beyond the int range
// saturate.
int roundHalfEven(float x);

// ---- render -------------------------------------------------------------

// The light's position (its world translation) in view space, by transformPoint.
Vec3 lightViewPosition(const Matrix4& view, const LightState& light);

// The parts of a uniform block every material writes the same way: the
// projection, the view and the texture names.
template <int N, int T>
void writeMaterialCommon(MaterialUniforms<N, T>& u, const Matrix4& view, const Matrix4& projection,
                         const GLuint (&textures)[T]) {
    u.projection = projection;
    u.view = view;
    for (int k = 0; k < T; ++k)
        u.textures[k] = textures[k];
}

// ---- bind and unbind ----------------------------------------------------

// Makes a material current: its program, arrays 0 to arrayCount-1, "_e", the
// material vectors (when vectorCount > 0) and the textures on units 0 to
// textureCount-1, of which the last stays active.
void bindMaterialState(GLuint program, int arrayCount, GLint projectionLocation,
                       const Matrix4& projection, GLint materialLocation, const Vec4* material,
                       int vectorCount, const GLuint* textures, int textureCount);

template <int N, int T>
void bindMaterial(const MaterialProgram& p, int arrayCount, const MaterialUniforms<N, T>& u) {
    bindMaterialState(p.program, arrayCount, p.projectionLocation, u.projection,
                      p.materialLocation, u.material, N, u.textures, T);
}

template <int T>
void bindMaterial(const MaterialProgramNoVectors& p, int arrayCount,
                  const MaterialUniforms<0, T>& u) {
    bindMaterialState(p.program, arrayCount, p.projectionLocation, u.projection, -1, nullptr, 0,
                      u.textures, T);
}

// The seven unbind bodies. Each leaves texture unit 0 active.
void unbind1Textures2Arrays();
void unbind1Textures3Arrays();
void unbind1Textures4Arrays();
void unbind2Textures4Arrays();
void unbind3Textures2Arrays();
void unbind3Textures4Arrays();
void unbind4Textures4Arrays();

// Every material's own unbind function: distinct functions even where the
// bodies match, so that a draw function knows its material by address.
void mechaUnbindMaterial0();
void mechaUnbindMaterial1();
void mechaUnbindMaterial2();
void mechaUnbindMaterial3();
void mechaUnbindMaterial4();
void mechaUnbindMaterial5();
void mechaUnbindMaterial6();
void mechaUnbindMaterial7();
void overlayUnbindMaterial0();
void overlayUnbindMaterial1();
void roadUnbindMaterial0();
void roadUnbindMaterial1();
void roadUnbindMaterial2();
void tunnelUnbindMaterial0();
void tunnelUnbindMaterial1();
void tunnelUnbindMaterial2();
void tunnelUnbindMaterial3();

// ---- draw ---------------------------------------------------------------

// One drawn object: its material, its rows, its vertex array and index range.
struct ObjectDraw {
    UnbindFunc unbind;               // its material's own unbind function
    void (*bind)(void* instanceData); // its material's bind function
    const char* rowColumns;          // the program's ProgramDesc::rowColumns
    int recordSize;                  // 20, 36 or 44 bytes
    uint32_t vertexOffset;           // of its vertex array in the vertex buffer
    GLenum indexType;                // GL_UNSIGNED_SHORT or GL_UNSIGNED_BYTE
    int indexCount;
    uint32_t indexOffset;            // of its index range in the index buffer
    bool cull;                       // back faces culled, else culling off
};

// The draw of a data file object: its arrays and range from `mesh`, the rows
// from its material's program.
constexpr ObjectDraw meshDraw(UnbindFunc unbind, void (*bind)(void*), const ProgramDesc& program,
                              const layout::MeshObject& mesh, bool cull) {
    return {unbind,
            bind,
            program.rowColumns,
            int(mesh.recordSize),
            mesh.vertexOffset,
            mesh.indexBytes == 1 ? GLenum(GL_UNSIGNED_BYTE) : GLenum(GL_UNSIGNED_SHORT),
            int(mesh.indexCount),
            mesh.indexOffset,
            cull};
}

// Fills the object rows from the columns of view x world and uploads them.
void uploadObjectRows(GLint location, const char* rowColumns, const Matrix4& view,
                      const Matrix4& world);
// Points the vertex arrays at a record array of 20, 36 or 44 bytes at `offset`
// of the bound GL_ARRAY_BUFFER.
void setVertexArrays(int recordSize, uint32_t offset);

// The draw function's steps: binds the material unless `current` is its own
// unbind function (calling current first), uploads the rows, sets the arrays,
// culls and draws; returns the material's unbind function.
UnbindFunc drawObject(DrawNode* node, UnbindFunc current, const ObjectDraw& object,
                      const Matrix4& view, GLint objectLocation, GLuint vertexBuffer,
                      GLuint indexBuffer);

// ---- render -------------------------------------------------------------

// Local cursors over the engine's arena for one render call: transparent
// nodes from the front (they outlive the call), opaque ones from the back
// (drawn before render returns). Nodes are sizeof(DrawNode) bytes and the
// arena a whole number of them, so front == back is the only full test.
struct RenderQueue {
    explicit RenderQueue(RenderContext* context)
        : front(context->front), back(context->back), context(context) {}

    bool full() const { return front == back; }

    // Pushes an opaque node onto `list` and returns the new head; returns
    // `list` unchanged when the arena is full.
    DrawNode* queueOpaque(DrawNode* list, DrawFunc draw, void* instanceData,
                          const Matrix4& world);
    // Pushes a transparent node onto the context's list with the depth
    // clip.z / clip.w of `center` under viewProjection x world; false when full.
    bool queueTransparent(DrawFunc draw, void* instanceData, const Matrix4& world,
                          const Matrix4& viewProjection, const Vec3& center);
    // Writes the front cursor back; the back cursor never is.
    void finish() { context->front = front; }

    unsigned char* front;
    unsigned char* back;
    RenderContext* context;
};

// Draws an opaque list from its head, threading the unbind function.
UnbindFunc drawOpaqueList(DrawNode* list, UnbindFunc current);
// Draws the lists in turn, starting from the context's unbind function, and
// leaves the last one in the context.
void drawOpaqueLists(RenderContext* context, std::initializer_list<DrawNode*> lists);

// ---- getBounds ----------------------------------------------------------

// The union of object boxes in world space.
struct BoundsUnion {
    // The box under world: centre transformPoint(world, center), half extent the
    // absolute 3x3 part of world applied to size / 2.
    void add(const Matrix4& world, const ObjectBox& box);
    // center = (min + max) / 2 and size = max - min; the fourth and eighth
    // floats are not written. Nothing is written before the first add.
    void write(BoundingBox* out) const;

    Vec3 min{0.0f, 0.0f, 0.0f};
    Vec3 max{0.0f, 0.0f, 0.0f};
    bool empty = true;
};
