/*
 * Resizes, converts and archives an array of 16-bit elements. AppendBytes and ToBytes convert
 * between bytes and elements, and Serialize handles both directions, choosing by the archive's
 * IsStoring. SetMemory swaps the memory resource and drops the contents, so it belongs before
 * filling.
 */
#include "framework/WordArray.h"

#include "framework/Archive.h"

#include <bit>
#include <memory>
#include <stdexcept>

void CWordArray::SetSize(int size)
{
    if (size < 0)
        throw std::out_of_range("CWordArray::SetSize");
    m_items.resize(static_cast<std::size_t>(size));
}

void CWordArray::SetAtGrow(int index, WORD value)
{
    if (index < 0)
        throw std::out_of_range("CWordArray::SetAtGrow");
    if (static_cast<std::size_t>(index) >= m_items.size())
        m_items.resize(static_cast<std::size_t>(index) + 1);
    m_items[static_cast<std::size_t>(index)] = value;
}

void CWordArray::SetMemory(std::pmr::memory_resource* memory)
{
    // A pmr vector never changes its resource on assignment, so build a fresh one in place.
    std::destroy_at(&m_items);
    // The elements are gone after this, and memory must outlive the array, which allocates from it
    // and frees to it.
    std::construct_at(&m_items, memory);
}

std::vector<BYTE> CWordArray::ToBytes() const
{
    std::vector<BYTE> bytes(m_items.size());
    // The cast keeps the low 8 bits: 0x1234 becomes 0x34.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(m_items[i]);
    return bytes;
}

void CWordArray::AppendBytes(const BYTE* bytes, int count)
{
    if (count <= 0)
        return;
    const std::size_t old = m_items.size();
    m_items.resize(old + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        m_items[old + static_cast<std::size_t>(i)] = bytes[i];
}

void CWordArray::Serialize(CArchive& ar)
{
    static_assert(std::endian::native == std::endian::little, "the archive copies elements as they lie in memory");
    if (ar.IsStoring()) {
        ar.WriteCount(m_items.size());
        ar.Write(m_items.data(), m_items.size() * sizeof(WORD));
    } else {
        const std::uint64_t count = ar.ReadCount();
        // A count is trusted only as far as the stream has bytes for it.
        ar.EnsureAvailable(count * sizeof(WORD));
        // Loading replaces the old elements: a count of 3 resizes to 3 and reads 6 bytes.
        m_items.resize(static_cast<std::size_t>(count));
        ar.Read(m_items.data(), m_items.size() * sizeof(WORD));
    }
}
