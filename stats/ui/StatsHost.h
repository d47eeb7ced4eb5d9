#pragma once
// IStatsHost: what a statistics window asks of the analyser: the records, the display filter that is applied,
// whether a capture runs, the file's name, applying a new display filter, and selecting a record in the list.
#include "framework/String.h"

#include <optional>

class CObList;

class IStatsHost {
public:
    virtual ~IStatsHost() = default;

    virtual const CObList& GetPackets() const = 0;
    // The applied display filter's expression; empty when none is applied.
    virtual CString GetAppliedFilter() const = 0;
    virtual bool IsCapturing() const = 0;
    // Whether records are still being appended: a capture runs, or a file is still being read in.
    virtual bool IsGrowing() const { return IsCapturing(); }
    // The path of the document's file; empty for a capture not saved.
    virtual CString GetPathName() const = 0;
    // The name of the file's format ("pcapng"...).
    virtual CString GetFormatName() const = 0;
    // The live capture's Captured and Filtered counters and the kernel's drops (none when unknown).
    virtual int GetCapturedCount() const = 0;
    virtual int GetFilteredCount() const = 0;
    virtual std::optional<long long> GetDroppedCount() const = 0;
    // Puts `expression` in the filter bar and applies it.
    virtual void ApplyFilter(const CString& expression) = 0;
    // Selects the packet list's row of the record at `position` in GetPackets().
    virtual void SelectRecord(int position) = 0;
};
