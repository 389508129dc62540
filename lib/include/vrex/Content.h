// Content tables: the constant records through which generated content (scene
// classes and the resources they use) describes itself to the scene runtime.
//
// The tables are owned by the generated code and live for the whole run; the
// engine keeps pointers to them and reaches the generated types only through
// byte offsets into instance data and through the function slots below.
// Counts and offsets are signed 32-bit; names are zero-terminated byte strings.
// Class tables and attribute tables are sorted by name in the order of
// compareNames and hold unique names; the engine relies on it without checking.
//
// Single-threaded: everything here runs on the thread that owns the GL context.
#pragma once

#include <vrex/Object.h>
#include <vrex/VectorMath.h>

struct RenderContext;
struct BoundingBox;

// Type codes of attributes, resources and resource references. The low byte is
// the base type; bits 8 and up hold an element count for arrays (0 for a single
// value), so n values of base type b have the code n * 256 + b.
struct ValueType {
    enum Code : int {
        Bool = 0,       // one byte, 0 or 1
        Float = 5,      // one 32-bit float
        Matrix = 9,     // one Matrix4
        Camera = 10,    // one CameraProjection
        Texture2D = 11, // one GL texture name (32-bit)
    };

    static constexpr int array(int count, int base) { return count * 256 + base; }
};

typedef void (*ResourceInitFunc)(void* object, const void* fileData);
typedef void (*ResourceDestroyFunc)(void* object);
typedef void (*ResourceLinkFunc)(const void* object, void* slot);

typedef void (*ClassInitFunc)(void* classData, const void* fileData);
typedef void (*ClassDestroyFunc)(void* classData);
typedef void (*InstanceInitFunc)(const void* classData, void* instanceData);
typedef void (*InstanceDestroyFunc)(void* instanceData);
typedef void (*AccumulateFunc)(void* instanceData, int weightId, float* input, float param,
                               float weight);
typedef void (*EvaluateFunc)(void* instanceData);
typedef void (*GetBoundsFunc)(const void* instanceData, BoundingBox* out);
typedef void (*RenderFunc)(void* instanceData, const Matrix4* view, const Matrix4* projection,
                           float param, RenderContext* context);
typedef int (*ReservedFunc)();

// One shared object (a texture, for example), made once per content file. The
// engine addresses resources by index only.
struct ResourceDesc {
    const char* name;
    int type;                    // ValueType code of the object
    int size;                    // bytes the content file reserves for the object
    ResourceInitFunc init;       // (object: `size` zeroed bytes, fileData: the whole data file)
    ResourceDestroyFunc destroy; // releases the object
    ResourceLinkFunc link;       // copies the object into an instance's slot
};

// A named value inside instance data that the application may bind.
struct AttributeDesc {
    const char* name;
    int type;     // ValueType code of the value
    int offset;   // byte offset of the value in the instance data
    int reserved; // 0; not read
};

// A slot of instance data that receives a resource when an instance is made.
// Linked only when `type` equals the resource's own type.
struct ResourceRef {
    int resource; // index into the content file's resource table
    int type;     // ValueType code the class expects
    int offset;   // byte offset of the slot in the instance data
};

// Floats of instance data that weighted contributions are accumulated into.
struct InputDesc {
    int unused0;     // not read by the engine
    int offset;      // byte offset of the input's floats in the instance data
    int count;       // floats set to 0 before every evaluation
    int firstWeight; // the input's first row in the class's weight table
    int unused4;     // not read by the engine
};

struct WeightDesc {
    int unused0; // not read by the engine
    int id;      // identifier passed to accumulate
    int unused2; // not read by the engine
};

// Output of ClassDesc::getBounds; the float behind each Vec3 is not written.
struct BoundingBox {
    Vec3 center;
    float centerW;
    Vec3 size; // full extent on each axis
    float sizeW;
};

// One generated class.
struct ClassDesc {
    const char* name;
    const AttributeDesc* attributes; // sorted by name
    int attributeCount;
    const ResourceRef* resourceRefs; // in link order
    int resourceRefCount;
    const InputDesc* inputs;
    int inputCount;
    const WeightDesc* weights;
    int weightCount;
    const void* extraTable; // never read
    int extraCount;         // only sizes an instance's fourth cache
    int classDataSize;      // bytes of the class's shared data, one block per content file
    int instanceDataSize;   // bytes of each instance's data (16-byte aligned, zero-filled)
    ClassInitFunc initClass;
    ClassDestroyFunc destroyClass;
    InstanceInitFunc initInstance;
    InstanceDestroyFunc destroyInstance;
    AccumulateFunc accumulate;
    EvaluateFunc evaluate;
    GetBoundsFunc getBounds;
    RenderFunc render;
    ReservedFunc reserved;
};

// One content file's tables: the argument of vrex::Engine::loadFile.
struct ContentDesc {
    const ResourceDesc* resources;
    int resourceCount;
    const ClassDesc* classes; // sorted by name
    int classCount;
    // Bytes of the data file that the init functions read (the end of the
    // highest region they touch). A shorter data file is refused before the
    // first init runs; 0 when the content reads nothing from the file.
    int dataSize;
};

// Name order: `name` (zero-terminated) against `key`, bytes compared as signed
// 8-bit values over the common prefix, then the shorter name first. Returns a
// negative number, 0 or a positive number as name is smaller, equal or greater.
int compareNames(const char* name, vrex::StringRef key);

// Bisection over a sorted table; the row index of `key`, or -1 when absent (also
// for a null table or a count of 0 or less). Exact and case-sensitive.
int findClass(const ClassDesc* classes, int count, vrex::StringRef key);
int findAttributeDesc(const AttributeDesc* attributes, int count, vrex::StringRef key);
