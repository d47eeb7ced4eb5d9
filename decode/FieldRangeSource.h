#pragma once
// CFieldRangeSource: what the explorer tree asks when a field is selected: the frame bytes the item
// describes. The document answers it; the tree knows nothing more of the document.
#include "framework/String.h"

class CFieldRangeSource {
public:
    virtual ~CFieldRangeSource() = default;
    // Sets first and last (inclusive frame offsets) and returns true when the item, under `parent` in the
    // tree whose top-level text is `top`, has a range.
    virtual bool GetFieldByteRange(const CString& top, const CString& parent, const CString& item, int& first,
                                   int& last) const = 0;
};
