#pragma once
// The memory of one score's model. Objects and member lists are carved out of large blocks, one
// after the other, and the blocks go back to the system together when the score is released:
// no heap block per object, no page touched twice for bookkeeping, one step to release.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

class CArena {
public:
    CArena() = default;
    ~CArena();
    CArena(const CArena&) = delete;
    CArena& operator=(const CArena&) = delete;

    // Room for n bytes at the given alignment (a power of two no larger than 16); never null.
    void* Allocate(size_t n, size_t nAlign) {
        const auto nPos = reinterpret_cast<uintptr_t>(m_pPos);
        const uintptr_t nStart = (nPos + nAlign - 1) & ~static_cast<uintptr_t>(nAlign - 1);
        if (nStart + n <= reinterpret_cast<uintptr_t>(m_pEnd)) {
            m_pPos = reinterpret_cast<char*>(nStart + n);
            m_nUsed += n;
            return reinterpret_cast<void*>(nStart);
        }
        return AllocateSlow(n, nAlign);
    }

    // A T built in the arena. Its destructor is still to be called by its owner; its memory goes
    // with the arena.
    template <class T, class... Args> T* New(Args&&... args) {
        return ::new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    }

    // Bytes handed out so far, and bytes taken from the system for them.
    size_t BytesUsed() const { return m_nUsed; }
    size_t BytesReserved() const { return m_nReserved; }

private:
    struct Block;
    void* AllocateSlow(size_t n, size_t nAlign);

    Block* m_pLast = nullptr;
    char* m_pPos = nullptr;
    char* m_pEnd = nullptr;
    size_t m_nNextSize = 0;
    size_t m_nUsed = 0;
    size_t m_nReserved = 0;
};

// Allocator of containers whose elements live in an arena; without one it uses the heap, so that
// a container can also be filled by hand.
template <class T> class ArenaAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    ArenaAllocator() = default;
    explicit ArenaAllocator(CArena* pArena) : m_pArena(pArena) {}
    template <class U> ArenaAllocator(const ArenaAllocator<U>& other) : m_pArena(other.Arena()) {}

    T* allocate(size_t n) {
        if (m_pArena) return static_cast<T*>(m_pArena->Allocate(n * sizeof(T), alignof(T)));
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t) {
        if (!m_pArena) ::operator delete(p);
    }
    CArena* Arena() const { return m_pArena; }

    template <class U> bool operator==(const ArenaAllocator<U>& other) const {
        return m_pArena == other.Arena();
    }
    template <class U> bool operator!=(const ArenaAllocator<U>& other) const {
        return m_pArena != other.Arena();
    }

private:
    CArena* m_pArena = nullptr;
};
