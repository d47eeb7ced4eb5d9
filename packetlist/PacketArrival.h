#pragma once
// CPacketArrival: the fate of every captured frame, without any window: the buffer limit, then the protocol
// filter, then the port filter; a frame that passes is counted, numbered after the last row and stored in
// the document. The packet list view drives it, and so does the headless capture.
#include "framework/String.h"
#include "framework/Types.h"

#include <cstdint>
#include <functional>

class CCaptureFilter;
class CPacterraDoc;
struct pcap_pkthdr;
struct timeval;

// What the arrival path needs from whoever shows the capture.
class CArrivalHost {
public:
    virtual ~CArrivalHost() = default;
    // The ten switches as they are now.
    virtual const CCaptureFilter& GetCaptureFilter() const = 0;
    // Rows shown so far; the next accepted frame gets number GetRowCount() + 1.
    virtual int GetRowCount() const = 0;
    // A row for the frame just accepted: the document's tail record, or, when the document could not keep
    // it (`stored` false), a row of its number, time and wire length alone.
    virtual void AppendRow(int number, bool stored, const CString& time, int length) = 0;
    virtual void SetCapturedCount(int count) = 0;
    virtual void SetFilteredCount(int count) = 0;
    virtual void SetBufferUsage(int percent) = 0;
    // The buffer is full: stop the capture (the frame in hand is dropped).
    virtual void StopCapture() = 0;
    // Tells the user that the buffer is full.
    virtual void ShowBufferFull();
};

class CPacketArrival {
public:
    static constexpr const char* kBufferFull = "Space in memory is Full!";

    CPacketArrival(CPacterraDoc* doc, CArrivalHost* host) : m_pDoc(doc), m_pHost(host) {}

    // What became of a frame.
    enum Outcome { BufferFull, Filtered, Captured };
    Outcome OnPacketArrived(const pcap_pkthdr* header, const BYTE* data);

    // Fill of the buffer in percent, 0 to 100: stored wire lengths over (setting + 1) x 1 000 000 bytes.
    int GetBufferUsage() const;
    void SetDocument(CPacterraDoc* doc) { m_pDoc = doc; }
    // 0 to 99: a buffer of (setting + 1) MB.
    void SetBufferSize(int setting) { m_nBufferSize = setting; }
    // Without a limit the buffer never fills (a streamed capture keeps nothing in memory).
    void SetBufferLimited(bool limited) { m_bBufferLimited = limited; }
    // Where accepted frames go instead of the document; it returns whether it kept the frame. Null: the
    // document.
    using FrameSink = std::function<bool(const pcap_pkthdr* header, const BYTE* data)>;
    void SetFrameSink(FrameSink sink) { m_frameSink = std::move(sink); }
    int GetBufferSize() const { return m_nBufferSize; }
    // Back to zero after New and Open; the buffer setting stays.
    void ResetCounters() { m_nCaptured = m_nFiltered = 0; m_nBufferBytes = 0; }

    int GetCaptured() const { return m_nCaptured; }
    int GetFiltered() const { return m_nFiltered; }
    std::int64_t GetBufferBytes() const { return m_nBufferBytes; }

    // "HH:MM:SS,uuu " in local time, the microseconds with at least three digits.
    static CString TimeText(long seconds, long microseconds);

private:
    CPacterraDoc* m_pDoc;
    CArrivalHost* m_pHost;
    int m_nCaptured = 0;
    int m_nFiltered = 0;
    // Sum of the accepted wire lengths. 64 bits: a 100 MB buffer of full frames never nears the limit, but
    // a run that keeps going after a larger setting must not wrap.
    std::int64_t m_nBufferBytes = 0;
    int m_nBufferSize = 0;
    bool m_bBufferLimited = true;
    FrameSink m_frameSink;
};
