#pragma once
// CAnalyzeCommands: the Analyze menu. Following the selected packet's TCP or UDP stream and the expert
// information, in windows of their own over the document's stream analysis (waiting, with a progress box, for
// a pass under way off the window's thread).
#include "framework/ui/CmdTarget.h"
#include "streams/StreamAnalysis.h"

#include <QPointer>

#include <optional>
#include <vector>

class CExpertInfoDlg;
class CFollowStreamDlg;
class IAnalyzeHost;
class QWidget;

class CAnalyzeCommands : public CCmdTarget {
public:
    explicit CAnalyzeCommands(IAnalyzeHost* host);
    ~CAnalyzeCommands() override;

    // The selected packet's stream of that protocol, if it has one; none while the document's analysis is not
    // ready (see CanFollow).
    std::optional<CStreamId> GetSelectedStream(StreamProtocol protocol) const;
    // Whether the selected packet carries that protocol, so that it will have a stream once the analysis is
    // ready.
    bool CanFollow(StreamProtocol protocol) const;
    // The document's stream analysis, waiting for a pass under way with a progress box; null when the user
    // cancelled the wait (the pass goes on).
    const CStreamAnalysis* WaitForStreamAnalysis();
    // "Follow TCP Stream" / "Follow UDP Stream": opens the window on the selected packet's stream (null when
    // it has none).
    CFollowStreamDlg* OnFollowStream(StreamProtocol protocol);
    // "Expert Information": opens its window.
    CExpertInfoDlg* OnExpertInfo();
    // Closes the Follow and Expert windows: they read the records, which are about to go.
    void CloseWindows();

private:
    IAnalyzeHost* m_host;
    // The Follow and Expert windows open over this document.
    std::vector<QPointer<QWidget>> m_windows;
};
