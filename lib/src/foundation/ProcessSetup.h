// Start-up repairs of the surroundings a process is given, shared by both
// flavours' vrexSystemInit: standard descriptors that were closed, a limited
// address space, and a locale the environment names but the system does not
// have.
//
// Called on the main thread before any other thread exists (all change
// process-wide state). The first two throw nothing; the third passes on what
// its call throws, and std::bad_alloc.
#pragma once

#include <functional>

namespace vrex {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// nothing opened later (a file, a socket, the X connection) takes the number
// of a standard stream and receives console output. Call it before anything
// else opens a descriptor. A descriptor that cannot be opened stays closed.
void openStandardDescriptors();

// Under a limit on the address space (RLIMIT_AS), keeps every thread on the
// one malloc arena: each further arena reserves 64 MiB of address space up
// front, and a renderer's worker threads would spend the limit on reserves,
// leaving the allocations that follow to fail. Without a limit it does nothing.
void shareMallocArenaUnderAddressLimit();

// Runs `call` so that std::locale("") inside it gives the classic locale
// instead of throwing when the environment names a locale that is not
// installed: LC_ALL is set to "C" for the call only, then restored.
void withInstalledEnvironmentLocale(const std::function<void()>& call);

} // namespace vrex
