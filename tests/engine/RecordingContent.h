// A content description whose functions record every call, for the content
// file and engine tests.
#pragma once

#include <vrex/Content.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace enginetest {

struct Call {
    std::string what; // "init", "destroy", "initClass", "destroyClass", ...
    int row;
    const void* block;    // the object or class data passed
    const void* fileData; // the file data passed, or null
};

// Calls recorded since the last reset; a row can be told to throw from init.
struct Recorder {
    std::vector<Call> calls;
    int throwingResource = -1;
    int throwingClass = -1;

    void reset()
    {
        calls.clear();
        throwingResource = -1;
        throwingClass = -1;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const Call& c : calls)
            out.push_back(c.what + " " + std::to_string(c.row));
        return out;
    }
};

inline Recorder& recorder()
{
    static Recorder instance;
    return instance;
}

// Each resource copies 4 bytes of the file from offset 16 * (row + 1) into the
// start of its object, so the test sees the file data it was given.
template <int Row>
void recordInit(void* object, const void* fileData)
{
    recorder().calls.push_back({"init", Row, object, fileData});
    if (recorder().throwingResource == Row)
        throw std::runtime_error("init failed");
    std::memcpy(object, static_cast<const unsigned char*>(fileData) + 16 * (Row + 1), 4);
}

template <int Row>
void recordDestroy(void* object)
{
    recorder().calls.push_back({"destroy", Row, object, nullptr});
}

// Copies the whole object (its first `size` bytes, at most 12) into the slot.
template <int Size>
void recordLink(const void* object, void* slot)
{
    recorder().calls.push_back({"link", Size, object, slot});
    std::memcpy(slot, object, Size);
}

template <int Row>
void recordInitClass(void* classData, const void* fileData)
{
    recorder().calls.push_back({"initClass", Row, classData, fileData});
    if (recorder().throwingClass == Row)
        throw std::runtime_error("initClass failed");
    const int row = Row;
    std::memcpy(classData, &row, sizeof row);
}

template <int Row>
void recordDestroyClass(void* classData)
{
    recorder().calls.push_back({"destroyClass", Row, classData, nullptr});
}

} // namespace enginetest
