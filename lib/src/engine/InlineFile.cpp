// Content files compiled into the program: the data file read whole, then the
// generated init functions over it.
#include <vrex/InlineFile.h>

#include <vrex/Exception.h>
#include <vrex/File.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace vrex {

AlignedBuffer::AlignedBuffer(int size)
{
    // A negative size throws like a failed allocation. A size of 0 allocates nothing and returns
    // early.
    if (size < 0)
        throw std::bad_alloc();
    if (size == 0)
        return;
    // aligned_alloc wants a multiple of the alignment.
    const size_t rounded = (static_cast<size_t>(size) + 15) & ~static_cast<size_t>(15);
    data = std::aligned_alloc(16, rounded);
    if (data == nullptr)
        throw std::bad_alloc();
    // The whole rounded block starts zeroed, padding included.
    std::memset(data, 0, rounded);
    this->size = size;
}

AlignedBuffer::AlignedBuffer(AlignedBuffer&& other) noexcept : data(other.data), size(other.size)
{
    // The emptied source's destructor then frees a null pointer, which does nothing.
    other.data = nullptr;
    other.size = 0;
}

AlignedBuffer& AlignedBuffer::operator=(AlignedBuffer&& other) noexcept
{
    // The self-check keeps a self-move from freeing the buffer it is about to keep.
    if (this != &other) {
        std::free(data);
        data = other.data;
        size = other.size;
        other.data = nullptr;
        other.size = 0;
    }
    return *this;
}

AlignedBuffer::~AlignedBuffer()
{
    std::free(data);
}

EngineFile::~EngineFile() = default;

InlineFile::InlineFile(const boost::filesystem::path& path, const ContentDesc* content)
    : content(content)
{
    if (content == nullptr)
        throw std::invalid_argument("InlineFile: no content tables");

    {
        Pointer<File> file = File::open(path, File::Read);
        const long long fileSize = file->getSize();
        // The buffer's size is a signed 32-bit count.
        if (fileSize < 0 || fileSize > INT_MAX)
            throw DataException(DataException::FormatNotSupported);
        // The init functions read at fixed offsets: refuse a file too short
        // for them before anything is allocated or made.
        if (fileSize < content->dataSize)
            throw DataException(DataException::UnexpectedEndOfFile);
        AlignedBuffer buffer(static_cast<int>(fileSize));
        const int got = buffer.size > 0
            ? file->readData(buffer.data, static_cast<unsigned long>(buffer.size))
            : 0;
        // A short read is refused like a short file. Bytes read beyond dataSize are kept.
        if (got < content->dataSize)
            throw DataException(DataException::UnexpectedEndOfFile);
        file->close();
        // The buffer becomes fileData only after the whole read succeeds. On a throw, it is freed
        // with the local buffer.
        fileData = std::move(buffer);
    }

    // The sizes are summed in 64 bits, so an overflow is caught before the int-sized block is
    // made.
    long long total = 0;
    for (int i = 0; i < content->resourceCount; ++i)
        total += content->resources[i].size;
    for (int j = 0; j < content->classCount; ++j)
        total += content->classes[j].classDataSize;
    if (total > INT_MAX)
        throw std::bad_alloc();
    block = AlignedBuffer(static_cast<int>(total));

    resourceObjects.resize(content->resourceCount > 0 ? content->resourceCount : 0);
    classData.resize(content->classCount > 0 ? content->classCount : 0);

    // An init that throws is expected to clean up after itself; the ones that
    // completed are undone here so nothing they made outlives the failure.
    int resourcesMade = 0;
    int classesMade = 0;
    try {
        // Objects are packed back to back from the block's start: resources in table order, then
        // class data. With resource sizes 16 and 32 and a class of 8, they sit at 0, 16 and 48.
        // Only the block's start is 16-aligned.
        unsigned char* cursor = static_cast<unsigned char*>(block.data);
        for (int i = 0; i < content->resourceCount; ++i) {
            const ResourceDesc& row = content->resources[i];
            resourceObjects[i] = cursor;
            row.init(cursor, fileData.data);
            // The counts rise only after an init returns, so destroyContent undoes only the inits
            // that finished.
            ++resourcesMade;
            cursor += row.size;
        }
        for (int j = 0; j < content->classCount; ++j) {
            const ClassDesc& row = content->classes[j];
            classData[j] = cursor;
            row.initClass(cursor, fileData.data);
            ++classesMade;
            cursor += row.classDataSize;
        }
    } catch (...) {
        destroyContent(resourcesMade, classesMade);
        throw;
    }
}

InlineFile::~InlineFile()
{
    // A constructed file completed every init, so all of them are undone.
    destroyContent(content->resourceCount, content->classCount);
}

void InlineFile::destroyContent(int resourcesMade, int classesMade)
{
    for (int i = 0; i < resourcesMade; ++i)
        content->resources[i].destroy(resourceObjects[i]);
    for (int j = 0; j < classesMade; ++j)
        content->classes[j].destroyClass(classData[j]);
}

ResourceTable InlineFile::getResources() const
{
    return {content->resources, content->resourceCount};
}

ClassTable InlineFile::getClasses() const
{
    return {content->classes, content->classCount};
}

void* InlineFile::getResource(int index) const
{
    // A negative index turns into a huge unsigned value, so at() throws std::out_of_range for it,
    // as for any index past the end.
    return resourceObjects.at(static_cast<size_t>(static_cast<unsigned>(index)));
}

void* InlineFile::getClassData(int index) const
{
    return classData.at(static_cast<size_t>(static_cast<unsigned>(index)));
}

} // namespace vrex
