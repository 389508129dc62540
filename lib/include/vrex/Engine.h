// The scene runtime: content files, groups, instances of generated classes,
// attribute bindings by name, per-frame evaluation and rendering with a
// depth-sorted transparent list.
//
// The engine owns its groups and instances and shares its content files through
// vrex::Pointer. Indexes are plain ints compared as unsigned numbers against the
// table size, so every negative index is out of range; -1 means absent. Free
// slots are reused from index 0 before a table grows.
//
// Generated render functions share one arena per render call through a
// RenderContext: transparent nodes from the front (sorted and drawn by the
// engine, farthest first, premultiplied alpha), nodes they draw themselves from
// the back. The arena holds exactly kArenaNodes nodes, so the two ends meet
// exactly and a class's render tests only front == back.
//
// Single-threaded: every operation runs on the thread that owns the GL context.
// Nothing is logged; bad indexes and unknown names give -1 or do nothing.
#pragma once

#include <vrex/Content.h>
#include <vrex/InlineFile.h>
#include <vrex/Object.h>
#include <vrex/VectorMath.h>

#include <boost/filesystem/path.hpp>

#include <map>
#include <string>
#include <vector>

struct DrawNode;

// Undoes the GL state of one material (texture units, vertex attribute arrays).
typedef void (*UnbindFunc)();

// Draws node's object, binding its material first unless `current` is that
// material's own unbind function (calling `current` before the bind); returns
// its material's unbind function.
typedef UnbindFunc (*DrawFunc)(DrawNode* node, UnbindFunc current);

// One draw record in the arena.
struct DrawNode {
    DrawNode* next;
    float depth;        // clip z / w of the object's centre: larger is farther
    DrawFunc draw;
    void* instanceData; // the queuing instance's data, for the draw function
    Matrix4 world;      // the object's world matrix at queue time
};

// Per render call, passed to every ClassDesc::render of the group.
struct RenderContext {
    unsigned char* front;  // first free byte; transparent nodes go upward from here
    unsigned char* back;   // end of the free part; self-drawn nodes go downward
    UnbindFunc unbind;     // unbind function of the material bound last
    DrawNode* transparent; // head of the queued transparent nodes
};

// Sorts `list` by depth, farthest first (equal depths in reverse list order,
// which is queuing order), relinking in place, then draws it from the head,
// threading `current` through the draw functions. Returns the last unbind.
UnbindFunc drawTransparent(DrawNode* list, UnbindFunc current);

// The sort step alone: returns the new head.
DrawNode* sortTransparent(DrawNode* list);

namespace vrex {

struct Instance;

struct AttributeBinding {
    const AttributeDesc* desc; // the engine's nullAttribute marks a free slot
    void* value;               // instance data + AttributeDesc::offset
};

struct InputBinding {
    const InputDesc* desc; // null marks a free slot
    Instance* instance;
    float* value; // instance data + InputDesc::offset
};

struct WeightBinding {
    const WeightDesc* desc; // null marks a free slot
    Instance* instance;
    float* input; // value of the input binding it was made from
    float param;
    float weight;
};

// One live object of a generated class.
struct Instance {
    // Allocates the zero-filled data, sizes the caches (all -1) and runs the
    // class's initInstance last.
    Instance(const ClassDesc* classDesc, const void* classData);
    // Runs the class's destroyInstance, then frees everything.
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    const ClassDesc* classDesc;
    AlignedBuffer data;
    std::vector<int> attributeCache;
    std::vector<int> inputCache;
    std::vector<int> weightCache;
    std::vector<int> extraCache;
    int index;
    int group;
};

// The instances created into one group, in creation order; not owned.
struct Group {
    std::vector<Instance*> instances;
};

class Engine {
public:
    // Draw nodes the arena holds; its size is kArenaNodes * sizeof(DrawNode).
    static constexpr int kArenaNodes = 20000;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Removes every group, instance, binding and file; indexes start again at 0.
    void clear();

    // Loads a content file (vrex::InlineFile) and returns its index. The GL
    // texture, buffer and program bindings and the unpack alignment are reset on
    // every exit; exceptions from loading pass on after that.
    int loadFile(const boost::filesystem::path& path, const ContentDesc* content);
    // -1 for a null pointer; else the new file index.
    int addFile(Pointer<EngineFile> file);

    int createGroup();
    // -1 when the file, the class name or the group is not valid.
    int createInstance(int file, StringRef className, int group);
    // -1 when the file is null or the class index or the group is not valid.
    int createClassInstance(Pointer<EngineFile> file, int classIndex, int group);

    // The binding of the named attribute of an instance (made once, then cached
    // per instance and row), or -1.
    int findAttribute(int instance, StringRef name);
    // Each returns the new binding index, or -1 when an index is not valid.
    virtual int bindAttribute(int instance, int attributeRow);
    virtual int bindInput(int instance, int inputRow);
    virtual int bindWeight(int inputBinding, int weight);

    // The bound Matrix4 / projection of the bound CameraProjection; the identity
    // for an index that is not valid or a value of another type.
    Matrix4 getMatrix(int binding) const;
    Matrix4 getProjectionMatrix(int binding, float aspect) const;

    // Brings every instance of the group up to date; nothing for a bad group.
    void evaluate(int group);
    void evaluateInstance(Instance* instance);
    // Renders every instance of the group, then the sorted transparent list. A
    // bad group makes no GL call. Leaves program 0, no array or element buffer,
    // culling off with GL_BACK, blending off, texture unit 0 active.
    void render(int group, const Matrix4& view, const Matrix4& projection, float param);

    AlignedBuffer arena;
    std::map<std::string, Pointer<Object>> namedObjects;
    std::vector<Pointer<EngineFile>> files;
    std::vector<Group*> groups;
    std::vector<Instance*> instances;
    std::vector<AttributeBinding> attributeBindings;
    int attributeBindingCount;
    AttributeDesc nullAttribute;
    std::vector<InputBinding> inputBindings;
    std::vector<WeightBinding> weightBindings;
    int weightBindingCount;

private:
    // The group or instance at an index, or null for a bad index or a free slot.
    Group* groupAt(int group) const;
    Instance* instanceAt(int instance) const;
};

} // namespace vrex
