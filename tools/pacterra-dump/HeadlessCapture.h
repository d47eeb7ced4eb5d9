#pragma once
// CHeadlessCapture: a capture without a window, for machines without a display. It drives the analyser's
// own capture engine, arrival path and document from a Qt event loop (a QCoreApplication must exist), with
// the frames from the capture program as the window gets them (this process holds no capture rights), and
// stops at a frame count, after a time, when the buffer is full, or on SIGINT/SIGTERM; then it saves.
// Into a pcap or pcapng file (or pcap on standard output) it streams instead: every hand-over of frames is
// written out as it arrives, nothing is kept in memory, and the buffer limits nothing unless one is given;
// with ring limits the stream goes into a row of files (CRingOutput).
#include "app/PacterraDoc.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureProgram.h"
#include "capture/PacketReceiver.h"
#include "decode/CaptureFilter.h"
#include "formats/CaptureFormat.h"
#include "formats/CaptureWriter.h"
#include "packetlist/PacketArrival.h"
#include "tools/pacterra-dump/RingOutput.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QEventLoop;

class CHeadlessCapture : public CPacketReceiver, public CArrivalHost {
public:
    struct CSettings {
        std::string device;
        std::string output;            // "-": standard output
        CCaptureFormat format = CCaptureFormat::Cap; // pcap and pcapng are streamed
        std::optional<int> count;      // captured frames
        std::optional<double> seconds; // from the start
        std::optional<int> bufferMb;   // 1 to 100: the buffer setting plus one; 1 unless streamed
        CCaptureFilter filter;         // the window's defaults unless options change them
        std::string kernelFilter;      // a libpcap expression applied before the switches; empty: none
        CRingLimits ring;              // streamed into a row of files (CRingOutput) when set
        CRemoteTarget remote;          // for a device ssh://...: identity, remote command, ssh options
        // Where to look for the capture program (CCaptureEngine::SetCaptureProgram): the window's places.
        std::vector<CString> programPlaces = CCaptureProgram::Places();
    };

    CHeadlessCapture(std::ostream& out, std::ostream& err);
    ~CHeadlessCapture() override;
    CHeadlessCapture(const CHeadlessCapture&) = delete;
    CHeadlessCapture& operator=(const CHeadlessCapture&) = delete;

    // Captures, saves atomically and prints the counters; returns the exit status (0, or 1 after printing
    // the reason of a failure). Frames taken before a failure are saved all the same.
    int Run(const CSettings& settings);

    // Test seam: runs on the event loop's thread after every frame the arrival path handled.
    void SetFrameHook(std::function<void(const CHeadlessCapture&)> hook) { m_frameHook = std::move(hook); }
    const CPacketArrival& GetArrival() const { return m_arrival; }

    // CPacketReceiver
    void OnPacketArrived(const pcap_pkthdr* header, const BYTE* data) override;
    void OnCaptureEnded(const CString& reason) override;
    void OnBatchHandled() override;

    // CArrivalHost
    const CCaptureFilter& GetCaptureFilter() const override { return m_filter; }
    int GetRowCount() const override { return m_nRows; }
    void AppendRow(int, bool, const CString&, int) override { ++m_nRows; }
    void SetCapturedCount(int) override {}
    void SetFilteredCount(int) override {}
    void SetBufferUsage(int) override {}
    void StopCapture() override { Finish(); }
    void ShowBufferFull() override;

private:
    // Ends the run: no frame is taken after this, and the event loop returns.
    void Finish();
    int Fail(const std::string& message);
    // The streamed output: opened at the first frame (or at the end of a run without any), so a run that
    // never starts leaves a file already there alone; written out after every hand-over and at the end.
    bool StreamFrame(const pcap_pkthdr* header, const BYTE* data);
    bool OpenStream();
    void FlushStream();
    bool CloseStream();

    std::ostream& m_out;
    std::ostream& m_err;
    CPacterraDoc m_doc;
    CPacketArrival m_arrival{&m_doc, this};
    CCaptureFilter m_filter;
    std::optional<int> m_count;
    int m_nRows = 0;
    bool m_bFinished = false;
    std::optional<std::string> m_failure;
    QEventLoop* m_pLoop = nullptr;
    std::function<void(const CHeadlessCapture&)> m_frameHook;
    std::optional<CCaptureFormat> m_streamFormat; // set when streaming
    std::string m_strOutput;
    int m_streamFd = -1;
    std::unique_ptr<CDescriptorSink> m_pSink;
    std::unique_ptr<CCaptureWriter> m_pWriter;
    std::unique_ptr<CRingOutput> m_pRing; // instead of the single file when a ring was asked for
    // Last, so that it stops before anything its receiver (this object) uses goes away.
    CCaptureEngine m_engine;
};
