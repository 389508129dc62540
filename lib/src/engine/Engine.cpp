// The scene runtime: files, groups, instances and bindings.
#include <vrex/Engine.h>

#include <vrex/CameraProjection.h>
#include <vrex/OpenGL/GLFunctions.h>

#include <cstring>

namespace vrex {

namespace {

// Index check of every table: negative indexes count as out of range.
template <class Table>
bool validIndex(const Table& table, int index)
{
    // The cast makes a negative index huge: -1 becomes 4294967295, so one comparison rejects it
    // along with every index at or past the end.
    return static_cast<unsigned>(index) < table.size();
}

// First free slot from index 0, else a new one at the end.
template <class Entry, class IsFree>
size_t takeSlot(std::vector<Entry>& table, const Entry& empty, IsFree isFree)
{
    // Freed slots are reused lowest first, so the indexes handed out stay small and a table grows
    // only when every slot is taken.
    for (size_t i = 0; i < table.size(); ++i) {
        if (isFree(table[i]))
            return i;
    }
    // push_back can throw before anything is stored, so the table is left unchanged on failure.
    table.push_back(empty);
    return table.size() - 1;
}

template <class T>
size_t takeNullSlot(std::vector<T*>& table)
{
    // A null pointer marks a free slot in the group and instance tables.
    return takeSlot(table, static_cast<T*>(nullptr), [](T* entry) { return entry == nullptr; });
}

// Leaves the texture, buffer and program bindings and the unpack alignment as
// they were before content was loaded.
struct GLStateReset {
    // This runs on scope exit, including when content loading throws, so the GL bindings are
    // restored either way. An unpack alignment of 4 is the GL default.
    ~GLStateReset()
    {
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_3D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glUseProgram(0);
    }
};

} // namespace

Instance::Instance(const ClassDesc* classDesc, const void* classData)
    : classDesc(classDesc),
      data(classDesc->instanceDataSize),
      attributeCache(classDesc->attributeCount > 0 ? classDesc->attributeCount : 0, -1),
      inputCache(classDesc->inputCount > 0 ? classDesc->inputCount : 0, -1),
      weightCache(classDesc->weightCount > 0 ? classDesc->weightCount : 0, -1),
      extraCache(classDesc->extraCount > 0 ? classDesc->extraCount : 0, -1),
      index(0),
      group(0)
{
    // The instance's data buffer is sized by the class and initialised from the class data the
    // file supplies.
    classDesc->initInstance(classData, data.data);
}

Instance::~Instance()
{
    classDesc->destroyInstance(data.data);
}

Engine::Engine()
    : arena(static_cast<int>(kArenaNodes * sizeof(DrawNode))),
      attributeBindingCount(0),
      nullAttribute{"", -1, 0, 0},
      weightBindingCount(0)
{
}

Engine::~Engine()
{
    clear();
}

void Engine::clear()
{
    // Instances are deleted before the files are released, so each destroyInstance runs before its
    // file goes.
    for (Group* group : groups)
        delete group;
    for (Instance* instance : instances)
        delete instance;
    groups.clear();
    instances.clear();
    attributeBindings.clear();
    attributeBindingCount = 0;
    inputBindings.clear();
    weightBindings.clear();
    weightBindingCount = 0;
    files.clear();
}

int Engine::loadFile(const boost::filesystem::path& path, const ContentDesc* content)
{
    // Content uploads use byte-aligned pixel rows. The reset object declared next restores 4 even
    // if loading throws.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLStateReset reset;
    Pointer<EngineFile> file(new InlineFile(path, content));
    return addFile(file);
}

int Engine::addFile(Pointer<EngineFile> file)
{
    // A null file gets -1 and is not stored.
    if (!file)
        return -1;
    files.push_back(file);
    // Files are only removed by clear, so a file index stays valid until then.
    return static_cast<int>(files.size() - 1);
}

Group* Engine::groupAt(int group) const
{
    return validIndex(groups, group) ? groups[group] : nullptr;
}

Instance* Engine::instanceAt(int instance) const
{
    return validIndex(instances, instance) ? instances[instance] : nullptr;
}

int Engine::createGroup()
{
    const size_t slot = takeNullSlot(groups);
    groups[slot] = new Group;
    return static_cast<int>(slot);
}

int Engine::createInstance(int file, StringRef className, int group)
{
    if (!validIndex(files, file) || !files[file])
        return -1;
    const ClassTable classes = files[file]->getClasses();
    // A negative row means the name is not in the file's class table.
    const int row = findClass(classes.table, classes.count, className);
    if (row < 0)
        return -1;
    return createClassInstance(files[file], row, group);
}

int Engine::createClassInstance(Pointer<EngineFile> file, int classIndex, int group)
{
    Group* target = groupAt(group);
    if (target == nullptr || !file)
        return -1;
    const ClassTable classes = file->getClasses();
    // The unsigned casts reject a negative classIndex as well as one at or past count.
    if (classes.table == nullptr || static_cast<unsigned>(classIndex) >= static_cast<unsigned>(classes.count))
        return -1;
    const ClassDesc& classDesc = classes.table[classIndex];
    void* classData = file->getClassData(classIndex);

    // Reserve both table entries first so that storing the instance cannot fail.
    const size_t slot = takeNullSlot(instances);
    Group& members = *target;
    members.instances.reserve(members.instances.size() + 1);

    Instance* instance = new Instance(&classDesc, classData);
    instance->index = static_cast<int>(slot);
    instance->group = group;
    instances[slot] = instance;
    members.instances.push_back(instance);

    try {
        const ResourceTable resources = file->getResources();
        unsigned char* data = static_cast<unsigned char*>(instance->data.data);
        for (int i = 0; i < classDesc.resourceRefCount; ++i) {
            const ResourceRef& ref = classDesc.resourceRefs[i];
            const void* object = file->getResource(ref.resource);
            const ResourceDesc& resource = resources.table[ref.resource];
            // A ref is linked only when its type matches the resource's type. A mismatched ref
            // leaves that part of the instance data as init left it.
            if (ref.type == resource.type)
                resource.link(object, data + ref.offset);
        }
    } catch (...) {
        // Undo the creation: the caller never saw the index.
        members.instances.pop_back();
        // The slot goes back to null, so the next creation can reuse it.
        instances[slot] = nullptr;
        delete instance;
        throw;
    }
    return static_cast<int>(slot);
}

int Engine::findAttribute(int instance, StringRef name)
{
    const Instance* found = instanceAt(instance);
    if (found == nullptr)
        return -1;
    const Instance& target = *found;
    const int row = findAttributeDesc(target.classDesc->attributes,
                                      target.classDesc->attributeCount, name);
    if (row < 0)
        return -1;
    // A second lookup of the same attribute returns the same binding instead of making a new one.
    if (target.attributeCache[row] != -1)
        return target.attributeCache[row];
    return bindAttribute(instance, row);
}

int Engine::bindAttribute(int instance, int attributeRow)
{
    Instance* found = instanceAt(instance);
    if (found == nullptr)
        return -1;
    Instance& target = *found;
    if (!validIndex(target.attributeCache, attributeRow))
        return -1;
    const size_t before = attributeBindings.size();
    const AttributeBinding empty = {&nullAttribute, nullptr};
    const size_t slot = takeSlot(attributeBindings, empty,
                                 [this](const AttributeBinding& b) { return b.desc == &nullAttribute; });
    // The count grows only when a new slot is appended. Reusing a freed slot within the table
    // leaves it unchanged.
    if (attributeBindings.size() != before)
        attributeBindingCount = static_cast<int>(attributeBindings.size());

    const AttributeDesc& desc = target.classDesc->attributes[attributeRow];
    attributeBindings[slot].desc = &desc;
    // The binding points straight into the instance's data, so reads see the latest evaluated
    // value.
    attributeBindings[slot].value = static_cast<unsigned char*>(target.data.data) + desc.offset;
    target.attributeCache[attributeRow] = static_cast<int>(slot);
    return static_cast<int>(slot);
}

int Engine::bindInput(int instance, int inputRow)
{
    Instance* found = instanceAt(instance);
    if (found == nullptr)
        return -1;
    Instance& target = *found;
    if (!validIndex(target.inputCache, inputRow))
        return -1;
    const InputBinding empty = {nullptr, nullptr, nullptr};
    const size_t slot = takeSlot(inputBindings, empty,
                                 [](const InputBinding& b) { return b.desc == nullptr; });

    const InputDesc& desc = target.classDesc->inputs[inputRow];
    InputBinding& binding = inputBindings[slot];
    binding.desc = &desc;
    binding.instance = &target;
    // The input's value is a float array inside the instance's data, at the offset its desc gives.
    binding.value = reinterpret_cast<float*>(static_cast<unsigned char*>(target.data.data) + desc.offset);
    target.inputCache[inputRow] = static_cast<int>(slot);
    return static_cast<int>(slot);
}

int Engine::bindWeight(int inputBinding, int weight)
{
    if (!validIndex(inputBindings, inputBinding) || inputBindings[inputBinding].desc == nullptr)
        return -1;
    const InputBinding source = inputBindings[inputBinding];
    // Weight numbers are relative to the input's first weight row. With firstWeight 3, weight 2 is
    // row 5 of the class's weights.
    const int row = weight + source.desc->firstWeight;
    Instance& target = *source.instance;
    if (!validIndex(target.weightCache, row))
        return -1;
    const WeightBinding empty = {nullptr, nullptr, nullptr, 0.0f, 0.0f};
    const size_t slot = takeSlot(weightBindings, empty,
                                 [](const WeightBinding& b) { return b.desc == nullptr; });

    WeightBinding& binding = weightBindings[slot];
    binding.desc = &target.classDesc->weights[row];
    binding.instance = &target;
    // The weight shares its input's value pointer, so both bindings address the same floats.
    binding.input = source.value;
    binding.param = 0.0f;
    binding.weight = 0.0f;
    target.weightCache[row] = static_cast<int>(slot);
    return static_cast<int>(slot);
}

Matrix4 Engine::getMatrix(int binding) const
{
    // A negative, out-of-range or non-matrix binding gives the identity matrix.
    if (static_cast<unsigned>(binding) < static_cast<unsigned>(attributeBindingCount)
        && attributeBindings[binding].desc->type == ValueType::Matrix) {
        Matrix4 value;
        // memcpy reads the bytes without requiring the value pointer to be aligned for Matrix4.
        std::memcpy(&value, attributeBindings[binding].value, sizeof value);
        return value;
    }
    return identityMatrix();
}

Matrix4 Engine::getProjectionMatrix(int binding, float aspect) const
{
    if (static_cast<unsigned>(binding) < static_cast<unsigned>(attributeBindingCount)
        && attributeBindings[binding].desc->type == ValueType::Camera) {
        CameraProjection camera;
        std::memcpy(&camera, attributeBindings[binding].value, sizeof camera);
        // The bound camera's bytes are copied out and turned into a projection for the given
        // aspect.
        return cameraProjectionMatrix(camera, aspect);
    }
    return identityMatrix();
}

} // namespace vrex
