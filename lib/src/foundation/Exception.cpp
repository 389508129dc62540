/*
 * Gives a fixed text for each exception reason and "unknown error" for a reason outside
 * 0..ReasonCount-1. The static_asserts tie each table's length to ReasonCount, so adding a reason
 * without its text fails to compile.
 */
#include <vrex/Exception.h>

namespace vrex {

namespace {
const char* const unknownReason = "unknown error";
}

const char* FileException::what() const noexcept {
    static const char* const reasons[] = {
        "input/output error", "file not found", "access denied", "invalid handle",
        "disk full",          "seek error",     "closed",
    };
    static_assert(sizeof(reasons) / sizeof(reasons[0]) == ReasonCount, "one text per reason");
    if (reason < 0 || reason >= ReasonCount)
        return unknownReason;
    return reasons[reason];
}

const char* DataException::what() const noexcept {
    static const char* const reasons[] = {
        "unknown format", "format not supported", "unknown version",
        "data corrupt",   "unexpected end of file",
    };
    static_assert(sizeof(reasons) / sizeof(reasons[0]) == ReasonCount, "one text per reason");
    if (reason < 0 || reason >= ReasonCount)
        return unknownReason;
    return reasons[reason];
}

}  // namespace vrex
