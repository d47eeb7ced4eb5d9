#pragma once
// CPacketIndex: number -> the first record (from the head) with that number, kept as records are appended.
// Numbers 1, 2, 3... as a capture gives them live in a dense table; others (0, negatives, gaps, repeats
// out of order) in a hash map.
#include <unordered_map>
#include <vector>

class CPacketObj;

class CPacketIndex {
public:
    // Records a record appended at the tail; an earlier record with the same number keeps the number.
    void Add(const CPacketObj* packet);
    const CPacketObj* Find(int number) const;
    void Clear();

private:
    std::vector<const CPacketObj*> m_dense; // m_dense[n - 1]: number n
    std::unordered_map<int, const CPacketObj*> m_sparse;
};
