#pragma once
// CDisplayFilter: a display filter expression, compiled once into a small tree of nodes over the field
// table and evaluated per frame. A wrong expression never compiles: the error names what is wrong and its
// column ("unknown field 'tcp.prot' at 1; did you mean tcp.port?").
//
//   CDisplayFilter filter;
//   if (!filter.Compile("ip.addr == 10.0.0.1 and tcp.port in {80 443}", &error)) ...
//   filter.Matches(record)
#include "filter/FilterFields.h"
#include "framework/ByteView.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CFilterError {
    int column = 0; // 1-based; the first character of what is wrong
    std::string message; // the whole text, column included
};

class CDisplayFilter {
public:
    // Parentheses and negations nested deeper than this are refused, so no expression exhausts the stack.
    static constexpr int kMaxDepth = 100;

    // Replaces the filter by the expression; on failure it keeps its old one and fills `error`.
    bool Compile(std::string_view text, CFilterError* error = nullptr);
    // True until an expression compiled: such a filter matches every frame.
    bool IsEmpty() const { return m_nodes.empty(); }
    // The expression as it was compiled.
    const std::string& GetText() const { return m_strText; }

    // Whether the expression reads a field of the stream analysis (stream numbers, the TCP analysis).
    bool ReadsStreamAnalysis() const { return m_bReadsStreams; }
    // Whether the expression reads frame.coloring_rule.name (a colouring rule may not: it would ask itself).
    bool ReadsColoring() const { return m_bReadsColoring; }
    // The rules that field reads on the frames this filter builds (null: the field is absent). They must
    // outlive their use here.
    void SetColoring(const IFrameColoring* coloring) { m_pColoring = coloring; }

    bool Matches(const CFilterFrame& frame) const;
    bool Matches(const BYTE* bytes, int captured, int number, int wireLength) const;
    // A stored record's parts: its bytes, number and wire length; with the analysis of its document and its
    // position there, the stream fields too.
    bool Matches(CByteView bytes, int number, int wireLength, const CStreamAnalysis* analysis, int position) const;
    // A stored record (the document's CPacketObj), through its parts: the filter needs nothing else of it.
    template <typename Record>
        requires requires(const Record& r) { r.GetBytes(); r.GetId(); r.GetLength(); }
    bool Matches(const Record& record, const CStreamAnalysis* analysis = nullptr, int position = -1) const
    {
        return Matches(record.GetBytes(), record.GetId(), record.GetLength(), analysis, position);
    }

private:
    friend class CFilterParser;
    enum class Op : std::uint8_t { And, Or, Not, Present, Compare, In, Contains };
    enum class Cmp : std::uint8_t { Eq, Ne, Lt, Le, Gt, Ge };
    struct Node {
        Op op;
        Cmp cmp = Cmp::Eq;
        const CFilterField* field = nullptr;
        int left = -1, right = -1; // children of And, Or, Not
        std::uint64_t value = 0;
        std::uint64_t mask = ~std::uint64_t{0}; // a /prefix of an IPv4 address
        int index = 0; // In: the set; Contains: the pattern
    };
    // An IPv6 address with the mask of its /prefix (the address is stored masked). An IPv6 field's node
    // holds the index of its address in `value`, and its set holds such indexes.
    struct Ipv6Value {
        std::array<BYTE, 16> address{};
        std::array<BYTE, 16> mask{};
    };

    bool Eval(int node, const CFilterFrame& frame) const;
    bool Compare(const Node& node, const CFilterFrame& frame, int base) const;
    // <0, 0 or >0 as the IPv6 address at `offset` in the frame, under the value's mask, orders before, equal to
    // or after the value.
    int CompareIpv6(const CFilterFrame& frame, std::uint64_t offset, std::uint64_t value) const;

    std::vector<Node> m_nodes;
    int m_root = -1;
    std::vector<std::vector<std::uint64_t>> m_sets; // sorted
    std::vector<std::string> m_patterns;
    std::vector<Ipv6Value> m_ipv6Values;
    bool m_bReadsStreams = false;
    bool m_bReadsColoring = false;
    const IFrameColoring* m_pColoring = nullptr;
    std::string m_strText;
};
