// Content files: the engine's unit of loaded content. A content file owns the
// resource objects and the class data that one ContentDesc describes, built
// from one data file read whole into memory.
//
// vrex::InlineFile reads the data file into one 16-byte aligned buffer, lays out
// every resource object and then every class's data back to back in one block,
// and calls each resource's init, then each class's initClass. Destruction calls
// every destroy, then every destroyClass, in table order. Both buffers live as
// long as the content file: class data keeps pointers into the file data.
//
// Built, used and destroyed on the thread that owns the GL context (the init
// functions create GL objects). Failures throw: vrex::FileException from the
// file, vrex::DataException UnexpectedEndOfFile for a data file shorter than the
// content reads, std::bad_alloc when a buffer cannot be allocated. A failed
// construction leaves nothing behind: whatever init already made is destroyed.
#pragma once

#include <vrex/Content.h>
#include <vrex/Object.h>

#include <boost/filesystem/path.hpp>

#include <vector>

namespace vrex {

// A 16-byte aligned, zero-filled block; empty is {nullptr, 0}. Move-only.
struct AlignedBuffer {
    void* data = nullptr;
    int size = 0;

    AlignedBuffer() = default;
    // Allocates and zero-fills `size` bytes (none for 0). Throws std::bad_alloc
    // when the block cannot be allocated or `size` is negative.
    explicit AlignedBuffer(int size);
    AlignedBuffer(AlignedBuffer&& other) noexcept;
    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept;
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    ~AlignedBuffer();
};

struct ResourceTable {
    const ResourceDesc* table;
    int count;
};

struct ClassTable {
    const ClassDesc* table;
    int count;
};

// What the engine sees of a content file.
class EngineFile : public Object {
public:
    ~EngineFile() override;
    virtual ResourceTable getResources() const = 0;
    virtual void* getResource(int index) const = 0;
    virtual ClassTable getClasses() const = 0;
    virtual void* getClassData(int index) const = 0;
};

class InlineFile : public EngineFile {
public:
    // Reads `path` whole and builds every resource and every class's data.
    InlineFile(const boost::filesystem::path& path, const ContentDesc* content);
    ~InlineFile() override;

    ResourceTable getResources() const override;
    ClassTable getClasses() const override;
    // The index must be a row of the table; any other throws std::out_of_range.
    void* getResource(int index) const override;
    void* getClassData(int index) const override;

    AlignedBuffer fileData;  // the whole data file
    AlignedBuffer block;     // resource objects, then class data, no padding
    const ContentDesc* content;
    std::vector<void*> resourceObjects;
    std::vector<void*> classData;

private:
    void destroyContent(int resourcesMade, int classesMade);
};

} // namespace vrex
