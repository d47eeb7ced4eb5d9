/*
 * Gathers the named rows of five row tables into one list, copied at the first call and unchanged
 * afterwards, so the pointers FindFilterField gives out, such as those kept in a filter's nodes,
 * stay valid.
 */
#include "filter/FilterFields.h"

#include "streams/StreamFieldRows.h"

#include <vector>

namespace {
std::vector<CFilterField> NamedRows()
{
    std::vector<CFilterField> fields;
    for (const auto rows : {GetLinkRows(), GetNetworkRows(), GetTransportRows(), GetStreamFieldRows(), GetColoringRows()})
        for (const CFieldRow& row : rows)
            if (row.name)
                fields.push_back(row);
    return fields;
}
}

std::span<const CFilterField> GetFilterFields()
{
    static const std::vector<CFilterField> fields = NamedRows();
    return fields;
}

const CFilterField* FindFilterField(std::string_view name)
{
    for (const CFilterField& field : GetFilterFields())
        if (name == field.name)
            return &field;
    return nullptr;
}
