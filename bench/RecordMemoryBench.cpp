// The memory of a stored 60-byte frame as a live capture stores it: the document's record (with its list
// entry and index) plus the packet list's row (one pointer), measured as resident memory over a million.
//
//   record_memory_bench [FRAMES]
#include "BenchUtil.h"
#include "app/PacterraDoc.h"
#include "formats/TimeText.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    std::vector<BYTE> frame(60, 0);
    frame[12] = 0x08, frame[14] = 0x45, frame[23] = 17;
    CPacterraDoc doc;
    std::vector<const CObject*> rows; // what the list keeps a row
    const long before = statusKb("VmRSS");
    const auto start = BenchClock::now();
    CTimeStamp stamp{1700000000, 0};
    for (int i = 0; i < frames; ++i) {
        stamp.nanoseconds = static_cast<std::uint32_t>(i % 1'000'000) * 1000;
        const CString time = FormatTimeText(stamp.seconds, static_cast<long>(stamp.nanoseconds / 1000));
        if (!doc.AddPacket(i + 1, frame.data(), 60, time, 60, stamp))
            return 1;
        rows.push_back(doc.GetPacketList()->GetTail());
    }
    const double t = SecondsSince(start);
    const long after = statusKb("VmRSS");
    std::printf("stored %d frames of 60 bytes in %.2f s (%.0f frames/s); %.0f bytes each (record + row)\n", frames, t,
                frames / t, (after - before) * 1024.0 / frames);
    doc.SetModifiedFlag(false);
    return 0;
}
