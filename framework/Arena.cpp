#include "framework/Arena.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace {
constexpr std::size_t kChunkSize = 8 << 20;
}

void* CArena::do_allocate(std::size_t bytes, std::size_t alignment)
{
    auto aligned = [&](char* p) {
        const auto v = reinterpret_cast<std::uintptr_t>(p);
        return reinterpret_cast<char*>((v + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1));
    };
    char* p = m_next ? aligned(m_next) : nullptr;
    if (!p || bytes > static_cast<std::size_t>(m_end - p)) {
        const std::size_t size = bytes + alignment > kChunkSize ? bytes + alignment : kChunkSize;
        void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            throw std::bad_alloc();
        madvise(base, size, MADV_HUGEPAGE); // a hint: refused where huge pages are off
        m_chunks.push_back({base, size});
        m_reserved += size;
        // A block larger than a chunk gets a mapping of its own; the current chunk stays in use.
        if (size > kChunkSize)
            return aligned(static_cast<char*>(base));
        m_next = static_cast<char*>(base);
        m_end = m_next + size;
        p = aligned(m_next);
    }
    m_next = p + bytes;
    return p;
}

void CArena::Release()
{
    for (const Chunk& chunk : m_chunks)
        munmap(chunk.base, chunk.size);
    m_chunks.clear();
    m_next = m_end = nullptr;
    m_reserved = 0;
}
