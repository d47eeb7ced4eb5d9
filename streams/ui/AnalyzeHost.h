#pragma once
// IAnalyzeHost: what the Analyze commands ask of the analyser: the selected packet, the document's stream
// analysis and its records, applying a display filter and selecting a record in the list.
#include "framework/ByteView.h"
#include "framework/String.h"
#include "framework/Types.h"

class CStreamAnalysis;
class IFrameSource;
class QWidget;

class IAnalyzeHost {
public:
    virtual ~IAnalyzeHost() = default;

    virtual int GetRecordCount() const = 0;
    // The selected packet's position among the records, and its bytes (valid while the record is); -1 and none
    // when no packet is selected.
    virtual int GetSelectedPosition() const = 0;
    virtual CByteView GetSelectedBytes() const = 0;
    // The document's stream analysis once its pass is done; null while one runs.
    virtual const CStreamAnalysis* GetReadyStreamAnalysis() const = 0;
    // True while a stream pass runs, with the records it read of how many.
    virtual bool GetStreamPassProgress(int& done, int& count) const = 0;
    virtual const IFrameSource& GetFrameSource() const = 0;
    // The number of the packet at `position` among the records.
    virtual int GetPacketNumber(int position) const = 0;
    // Puts `expression` in the filter bar and applies it.
    virtual void ApplyFilter(const CString& expression) = 0;
    // Selects the packet list's row of the record at `position`.
    virtual void SelectRecord(int position) = 0;
    // The main window, which the Analyze windows and boxes belong to.
    virtual QWidget* GetWindow() const = 0;
};
