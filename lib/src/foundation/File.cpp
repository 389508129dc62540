/*
 * Defines the device destructors and a File::flush that does nothing.
 */
#include <vrex/File.h>

namespace vrex {

IODevice::~IODevice() = default;

File::~File() = default;

void File::flush() {}

}  // namespace vrex
