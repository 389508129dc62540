// Reference-counted objects, the intrusive Pointer, StringRef and BadCast.
//
// Every shared library object derives from vrex::Object and is held through
// vrex::Pointer. A new object has the count 0 and belongs to nobody until a
// Pointer takes it; the Pointer that drops the last reference destroys it.
// Counts change atomically, so Pointers to one object may be copied and
// dropped on several threads; nothing else of an object is synchronised.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace vrex {

class Object {
public:
    Object() noexcept : refCount(0) {}
    // A copy is a new object: it starts with no references of its own.
    Object(const Object&) noexcept : refCount(0) {}
    Object& operator=(const Object&) noexcept { return *this; }
    virtual ~Object();

    // Number of Pointers that hold the object; only changed atomically.
    std::atomic<int32_t> refCount;
};

// Drops one reference; destroys the object when it was the last one.
// A null pointer does nothing.
void release(Object* object);

// Thrown by Pointer::cast when the object is not of the target class.
class BadCast : public std::bad_cast {
public:
    const char* what() const noexcept override;
};

template <class T>
class Pointer {
public:
    Pointer() noexcept : object(nullptr) {}
    Pointer(std::nullptr_t) noexcept : object(nullptr) {}
    Pointer(T* object) noexcept : object(object) { take(object); }
    Pointer(const Pointer& other) noexcept : object(other.object) { take(object); }
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    Pointer(const Pointer<U>& other) noexcept : object(other.get()) {
        take(object);
    }
    ~Pointer() { release(object); }

    // Takes the new object before releasing the old one, so assigning a
    // Pointer to itself is harmless.
    Pointer& operator=(const Pointer& other) noexcept { return assign(other.object); }
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    Pointer& operator=(const Pointer<U>& other) noexcept {
        return assign(other.get());
    }
    Pointer& operator=(T* other) noexcept { return assign(other); }

    // Checked downcast by the object's dynamic type. A null Pointer or an
    // object that is not a T throws BadCast; the result holds its own
    // reference.
    template <class U>
    static Pointer cast(const Pointer<U>& from) {
        T* to = dynamic_cast<T*>(from.get());
        if (to == nullptr)
            throw BadCast();
        return Pointer(to);
    }

    T* get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }
    T& operator*() const noexcept { return *object; }
    explicit operator bool() const noexcept { return object != nullptr; }

private:
    static void take(T* object) noexcept {
        if (object != nullptr)
            static_cast<Object*>(object)->refCount.fetch_add(1, std::memory_order_relaxed);
    }
    Pointer& assign(T* other) noexcept {
        take(other);
        release(object);
        object = other;
        return *this;
    }

    T* object;
};

template <class T, class U>
bool operator==(const Pointer<T>& a, const Pointer<U>& b) noexcept {
    return a.get() == b.get();
}
template <class T, class U>
bool operator!=(const Pointer<T>& a, const Pointer<U>& b) noexcept {
    return a.get() != b.get();
}
template <class T>
bool operator==(const Pointer<T>& a, std::nullptr_t) noexcept {
    return a.get() == nullptr;
}
template <class T>
bool operator!=(const Pointer<T>& a, std::nullptr_t) noexcept {
    return a.get() != nullptr;
}

// A non-owning view of length bytes; needs no terminator. Passed by value.
struct StringRef {
    StringRef(const char* data, unsigned long length) noexcept : data(data), length(length) {}
    StringRef(const std::string& text) noexcept : data(text.data()), length(text.size()) {}

    const char* data;
    unsigned long length;
};

}  // namespace vrex
