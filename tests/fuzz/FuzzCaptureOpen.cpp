// Feeds arbitrary bytes to the document's open path as pcap or pcapng files (recognised by content, read by the
// library). Whatever loads must save as pcapng and open again to the same records.
#include "app/PacketObj.h"
#include "app/PacterraDoc.h"
#include "framework/MessageBox.h"

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {
class CSilentSink : public CMessageSink {
public:
    int MessageBox(const CString&, UINT) override { return IDOK; }
};

// A file in memory, with a path the document can open.
class CMemoryFile {
public:
    CMemoryFile() : m_fd(memfd_create("fuzz", 0)) {}
    ~CMemoryFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Fill(const uint8_t* data, size_t size)
    {
        return m_fd >= 0 && ftruncate(m_fd, 0) == 0 && pwrite(m_fd, data, size, 0) == static_cast<ssize_t>(size);
    }
    CString Path() const { return CString("/proc/self/fd/" + std::to_string(m_fd)); }

private:
    int m_fd;
};

bool SameRecords(const CPacterraDoc& a, const CPacterraDoc& b)
{
    const CObList& x = *a.GetPacketList();
    const CObList& y = *b.GetPacketList();
    if (x.GetCount() != y.GetCount())
        return false;
    POSITION px = x.GetHeadPosition();
    POSITION py = y.GetHeadPosition();
    while (px && py) {
        const auto* p = static_cast<const CPacketObj*>(x.GetNext(px));
        const auto* q = static_cast<const CPacketObj*>(y.GetNext(py));
        if (p->GetId() != q->GetId() || p->GetLength() != q->GetLength() || !p->GetTimeStamp()
            || p->GetBytes().size() != q->GetBytes().size())
            return false;
        // Times that nanoseconds in 64 bits can hold come back exactly (the library can give others, from
        // an interface's time offset or a coarse resolution).
        const std::int64_t seconds = p->GetTimeStamp()->seconds;
        if (seconds >= 0 && seconds < 18000000000 && (p->GetTime() != q->GetTime() || p->GetTimeStamp() != q->GetTimeStamp()))
            return false;
        if (!std::ranges::equal(p->GetBytes(), q->GetBytes()))
            return false;
    }
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The ".cap" reader has a target of its own.
    if (DetectCaptureFormat(data, size) == CCaptureFormat::Cap)
        return 0;
    static CSilentSink sink;
    SetMessageSink(&sink);
    CMemoryFile in;
    if (!in.Fill(data, size))
        return 0;
    CPacterraDoc doc;
    if (!doc.OnOpenDocument(in.Path()))
        return 0;

    // Save As writes to a temporary file beside the target, so the copy goes through a real folder.
    static const std::string dir = [] {
        char pattern[] = "/tmp/fuzz-capture-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    const CString out((dir + "/copy.pcapng").c_str());
    if (!doc.OnSaveDocumentAs(out, ".pcapng"))
        std::abort();
    CPacterraDoc again;
    if (!again.OnOpenDocument(out) || !SameRecords(doc, again))
        std::abort();
    return 0;
}
