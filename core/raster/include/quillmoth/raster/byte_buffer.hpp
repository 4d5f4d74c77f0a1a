#pragma once

// An allocator whose value-initialisation leaves bytes as they are, for large buffers that are
// overwritten in full right away (image rows, compressed data): resize() then costs no zeroing.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quillmoth::raster {

template <class T>
class DefaultInitAllocator : public std::allocator<T> {
  public:
    using std::allocator<T>::allocator;
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using ByteBuffer = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;

}  // namespace quillmoth::raster
