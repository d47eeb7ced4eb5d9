#pragma once
// CPacketIndex: number -> the first record (from the head) with that number, kept as records are appended.
// While the records are numbered 1, 2, 3... in order, as a capture gives them, the list itself is the index
// and nothing is stored per record. Once a record breaks that order, the numbers met so far live in a dense
// table and others (0, negatives, gaps, repeats out of order) in a hash map.
#include <unordered_map>
#include <vector>

class CObList;
class CPacketObj;

class CPacketIndex {
public:
    // `records` is the list the records are appended to, before they are added here.
    explicit CPacketIndex(const CObList& records) : m_records(records) {}

    // Records a record appended at the tail; an earlier record with the same number keeps the number.
    void Add(const CPacketObj* packet);
    const CPacketObj* Find(int number) const;
    void Clear();

private:
    const CObList& m_records;
    bool m_bInOrder = true;
    int m_inOrder = 0; // while m_bInOrder: the records so far, numbered 1..m_inOrder by position
    std::vector<const CPacketObj*> m_dense; // m_dense[n - 1]: number n
    std::unordered_map<int, const CPacketObj*> m_sparse;
};
