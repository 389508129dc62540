#include <vrex/Object.h>

namespace vrex {

Object::~Object() = default;

void release(Object* object) {
    if (object == nullptr)
        return;
    // acq_rel: the thread that destroys sees every write made through the
    // other references.
    if (object->refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 == 0)
        delete object;
}

const char* BadCast::what() const noexcept { return "bad cast"; }

}  // namespace vrex
