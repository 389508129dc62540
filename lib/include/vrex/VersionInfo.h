// Module version records and the start and end function of every module.
//
// Each module owns one static record and links it into a single list when its
// start function runs. main() calls the start functions once, in dependency
// order, before any other thread exists; nothing here takes a lock.
//   production: vrexUtilityInit, vrexSystemInit, vrexOpenGLInit,
//               vrexDisplayInit, vrexVectorMathInit, vrexSceneInit,
//               vrexEngineInit, vrexDataInit, vrexAudioInit
//   server:     vrexUtilityInit, vrexSystemInit, vrexNetworkInit
#pragma once

#include <string>

namespace vrex {

// A plain aggregate in static storage; next is null until linked.
struct VersionInfo {
    const char* name;
    const char* version;
    VersionInfo* next;

    // Head of the list: the record added last.
    static VersionInfo* first;

    // Puts the record at the head unless it is already in the list.
    static void add(VersionInfo& info);
    // "name:version" of every record from the head, joined by ", ";
    // empty when no record is linked.
    static std::string get();
};

}  // namespace vrex

void vrexUtilityInit();
// Also does the platform's step (Windows: UTF-8 path conversion for
// Boost.Filesystem; POSIX: SIGPIPE ignored) and then vrex::Log::init.
void vrexSystemInit();
void vrexOpenGLInit();
void vrexDisplayInit();
void vrexVectorMathInit();
void vrexSceneInit();
void vrexEngineInit();
// Also initialises FreeImage with its built-in plug-ins only.
void vrexDataInit();
void vrexAudioInit();
void vrexNetworkInit();

// End functions; they do nothing.
void vrexUtilityDone();
void vrexSystemDone();
void vrexNetworkDone();
