#pragma once
// Names in the packet list's address columns, for View > Name Resolution > "In the packet list": a MAC
// column shows the vendor's name, an "address/port" column the host's and the service's, each only where the
// resolver knows one; otherwise the column's own text stays.
#include "framework/ByteView.h"
#include "framework/String.h"

class CNameResolver;

// `column` is the list's (3, 4: MAC source and destination; 6, 7: IP source and destination with port);
// `raw` the column's text. Returns `raw` when nothing has a name.
CString NamedListColumn(int column, const CString& raw, CByteView bytes, const CNameResolver& names);
