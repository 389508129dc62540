/*
 * Gives NetworkException its message text and Socket its destructor.
 */
#include <vrex/Socket.h>

#include <cerrno>

namespace vrex {

namespace {

// The texts follow the order of the reason values; the assertion checks their count, not their
// order.
const char* const reasons[] = {
    "network error",
    "unknown host",
    "access denied",
    "address in use",
    "unreachable",
    "connection refused",
    "connection aborted",
    "connection closed by peer",
    "shutdown",
    "closed",
};
static_assert(sizeof(reasons) / sizeof(reasons[0]) == NetworkException::ReasonCount,
              "one text per reason");

}  // namespace

const char* NetworkException::what() const noexcept {
    // An out-of-range reason gives the network error text.
    if (reason < 0 || reason >= ReasonCount)
        return reasons[NetworkError];
    return reasons[reason];
}

Socket::~Socket() = default;

}  // namespace vrex
