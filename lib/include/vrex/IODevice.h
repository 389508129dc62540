// The byte device every stream of the library implements (files, sockets,
// audio streams). A device is used by one thread at a time. Failures are
// thrown as the area's exception (vrex::FileException for files).
#pragma once

#include <vrex/Object.h>

namespace vrex {

class IODevice : public Object {
public:
    // Bits of getState(); both may be set, so test single bits.
    enum State {
        Open = 1,   // the device is open
        AtEnd = 2   // the last read got no byte although one was asked for
    };
    // The same values as SEEK_SET/SEEK_CUR/SEEK_END and FILE_BEGIN/...
    enum PositionMode { Begin = 0, Current = 1, End = 2 };

    ~IODevice() override;

    // Returns the number of bytes read.
    virtual int readData(void* buffer, unsigned long size) = 0;
    // Returns the number of bytes written.
    virtual int writeData(const void* data, unsigned long size) = 0;
    virtual void close() = 0;
    // State bits; 0 after close.
    virtual int getState() = 0;
};

}  // namespace vrex
