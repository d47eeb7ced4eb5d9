// The frame's colouring: the rule that coloured its row, when the filter is given the rules (the packet list's,
// or the command line's --colors file). Its items sit under the tree's frame node. The rules may read the
// stream analysis (bad TCP), so the field counts as one of the analysis'.
#include "decode/fields/FieldReaders.h"

using namespace fieldrows;

namespace {
Value coloringRule(const CFilterFrame& f, int)
{
    const IFrameColoring* coloring = f.GetColoring();
    const int rule = coloring ? coloring->RuleOf(f) : -1;
    return rule >= 0 ? Value(static_cast<std::uint64_t>(rule)) : std::nullopt;
}

const CFieldRow kRows[] = {
    {"frame.coloring_rule.name", L::Frame, K::RuleName, 0, coloringRule, nullptr,
     "the name of the colouring rule that coloured the row, as a quoted string", "Packet Number",
     "Coloring Rule Name", 0, 0, FieldSource::StreamAnalysis},
    ItemOnly(L::Frame, "Packet Number", "Coloring Rule String", 0, 0),
};
}

std::span<const CFieldRow> GetColoringRows()
{
    return kRows;
}
