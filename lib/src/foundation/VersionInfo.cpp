/*
 * Keeps registered modules in a linked list, newest first, and joins them as name:version pairs
 * separated by commas.
 */
#include <vrex/VersionInfo.h>

namespace vrex {

VersionInfo* VersionInfo::first = nullptr;

void VersionInfo::add(VersionInfo& info) {
    // Adding the same record twice is ignored.
    for (VersionInfo* i = first; i != nullptr; i = i->next) {
        if (i == &info)
            return;
    }
    info.next = first;
    first = &info;
}

std::string VersionInfo::get() {
    std::string text;
    for (VersionInfo* i = first; i != nullptr; i = i->next) {
        if (i != first)
            text += ", ";
        text += i->name;
        text += ':';
        text += i->version;
    }
    return text;
}

}  // namespace vrex
