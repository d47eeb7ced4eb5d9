#pragma once
// CArena: a bump allocator for many small blocks that are all freed together, in large chunks that the
// kernel may back with huge pages. A capture document keeps its frame bytes in one: records are never
// freed one by one, and allocating and faulting in frames singly is what makes opening a file slow.
#include <cstddef>
#include <memory_resource>
#include <vector>

class CArena : public std::pmr::memory_resource {
public:
    CArena() = default;
    ~CArena() override { Release(); }
    CArena(const CArena&) = delete;
    CArena& operator=(const CArena&) = delete;

    // Frees every block at once; nothing allocated before may be used afterwards.
    void Release();
    std::size_t BytesReserved() const { return m_reserved; }

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    struct Chunk { void* base; std::size_t size; };
    std::vector<Chunk> m_chunks;
    char* m_next = nullptr;
    char* m_end = nullptr;
    std::size_t m_reserved = 0;
};
