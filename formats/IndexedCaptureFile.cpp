/*
 * Indexes pcap and pcapng files in one front-to-back walk and later reads single frames back by
 * position. Scan picks ScanPcap or ScanPcapng by the first bytes; both draw on one CScanBuffer and
 * hand each frame's entry to a callback, which in Open appends it to m_index. The entry's record
 * byte carries kind and byte order over to CReader::Read, which derives from it where the record's
 * header starts and what it must hold. Reading goes through Fetch, which passes explicit offsets
 * to pread, so the descriptor's file position is never used. A pointer from CScanBuffer lasts only
 * until a Need that misses, so the walkers copy fields out first.
 */
#include "formats/IndexedCaptureFile.h"

#include "formats/CaptureFormat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// The record kinds an entry names, and the flag of a big-endian section.
enum : std::uint8_t { kPcapRecord = 1, kEnhancedBlock, kObsoleteBlock, kSimpleBlock, kBigEndian = 0x80 };

// The same four bytes in either byte order, so a section header is recognised before its byte
// order is known.
constexpr std::uint32_t kSectionBlock = 0x0A0D0D0A;
constexpr std::uint32_t kInterfaceBlock = 1;
constexpr std::uint32_t kObsoletePacketBlock = 2;
constexpr std::uint32_t kSimplePacketBlock = 3;
constexpr std::uint32_t kEnhancedPacketBlock = 6;
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;

// The cast on the top byte matters: a BYTE promotes to int, and shifting 0x80 or more up by 24
// would run into the sign bit. It also makes the whole expression unsigned.
std::uint32_t get32(const BYTE* p, bool big)
{
    return big ? static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
               : static_cast<std::uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

std::uint16_t get16(const BYTE* p, bool big)
{
    return static_cast<std::uint16_t>(big ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
}

// The header in front of a frame's bytes, by record kind.
int HeaderSize(std::uint8_t record)
{
    // A simple block has type, total length and wire length (3 x 4 bytes). Enhanced and obsolete
    // blocks share the default: 8 bytes of type and length plus 20 of fields. In all kinds the
    // wire length is the last word, which CReader::Read relies on.
    switch (record & ~kBigEndian) {
    case kPcapRecord: return 16;
    case kSimpleBlock: return 12;
    default: return 28;
    }
}

// Reads the file front to back in large pieces; any range may be asked for, and one that lies within the
// piece held costs no read.
class CScanBuffer {
public:
    explicit CScanBuffer(int fd) : m_fd(fd), m_bytes(kPiece) {}

    // The bytes [at, at + size); null when the file ends first (`error` empty) or the read failed.
    const BYTE* Need(std::uint64_t at, std::size_t size, CString& error)
    {
        // Also true for an empty range at the very end of the held bytes, so a frame of 0 bytes
        // right after its header gets a non-null pointer.
        if (at >= m_start && at + size <= m_start + m_held)
            return m_bytes.data() + (at - m_start);
        // The buffer grows for a record larger than a piece and never shrinks; later reads then
        // fill the larger size.
        if (m_bytes.size() < size)
            m_bytes.resize(size);
        // The new piece starts exactly at the asked offset, so a record straddling the end of the
        // old piece is read again from its start and lies in one run. Earlier pointers now see
        // other bytes.
        m_start = at;
        m_held = 0;
        while (m_held < m_bytes.size()) {
            const ssize_t got = pread(m_fd, m_bytes.data() + m_held, m_bytes.size() - m_held,
                                      static_cast<off_t>(at + m_held));
            if (got < 0 && errno == EINTR)
                continue;
            // Nothing counts as held after an error, so the next Need reads afresh instead of
            // trusting a half-filled buffer.
            if (got < 0) {
                error = std::strerror(errno);
                m_held = 0;
                return nullptr;
            }
            if (got == 0)
                break;
            m_held += static_cast<std::size_t>(got);
        }
        // At the end of the file the bytes that were read stay held, so a shorter range at the
        // same place can still succeed. Error is left untouched here, which is how callers tell
        // the end from a failure.
        return m_held >= size ? m_bytes.data() : nullptr;
    }

private:
    static constexpr std::size_t kPiece = 1 << 20;
    int m_fd;
    std::vector<BYTE> m_bytes;
    // The file range [m_start, m_start + m_held) lies at the front of m_bytes; anything beyond
    // m_held is stale.
    std::uint64_t m_start = 0;
    std::size_t m_held = 0;
};

// What a section's interface block says about its packets' times and lengths. The defaults are
// microseconds and no offset, which hold when the block has no such options.
struct Interface {
    std::uint32_t snapLength = 0;
    std::uint64_t unitsPerSecond = 1'000'000;
    bool binary = false; // units are a power of 2
    int exponent = 6;
    std::int64_t offsetSeconds = 0;
};

// Seconds and nanoseconds of a pcapng time in the interface's units.
void SplitTime(const Interface& iface, std::uint64_t units, CFrameIndexEntry& entry)
{
    // With microsecond units, 1,500,000 gives whole 1 and rest 500,000, hence 500,000,000
    // nanoseconds. Units finer than a nanosecond are rounded down.
    const std::uint64_t whole = units / iface.unitsPerSecond;
    const std::uint64_t rest = units % iface.unitsPerSecond;
    entry.seconds = static_cast<std::int64_t>(whole) + iface.offsetSeconds;
    // The product needs 128 bits: with 10^19 units a second, rest times 10^9 is far beyond 64
    // bits.
    entry.nanoseconds = static_cast<std::uint32_t>(static_cast<unsigned __int128>(rest) * 1'000'000'000
                                                   / iface.unitsPerSecond);
}

// Reads an interface block's body: the link type, snap length and time resolution and offset options.
bool ParseInterface(const BYTE* body, std::size_t size, bool big, Interface& iface, int& linkType)
{
    if (size < 8)
        return false;
    linkType = get16(body, big);
    iface.snapLength = get32(body + 4, big);
    // Each option is a 2-byte code, a 2-byte length and a value padded to 4 bytes. The fixed part
    // takes the first 8 bytes of the body.
    for (std::size_t at = 8; at + 4 <= size;) {
        const std::uint16_t code = get16(body + at, big);
        const std::uint16_t length = get16(body + at + 2, big);
        at += 4;
        // The end marker or an option running past the block ends the list without failing; what
        // was read so far, or the defaults, stay in force.
        if (code == 0 || at + length > size)
            break;
        if (code == 9 && length >= 1) { // if_tsresol
            // The top bit picks the base and the low 7 bits the exponent: 9 means 10^9 units a
            // second, 0x8A means 2^10 = 1024.
            const BYTE v = body[at];
            iface.binary = (v & 0x80) != 0;
            iface.exponent = v & 0x7F;
            // 2^63 and 10^19 are the largest powers that fit in 64 bits. Past them unitsPerSecond
            // would wrap, for powers of two to 0, and SplitTime divides by it.
            if ((iface.binary && iface.exponent > 63) || (!iface.binary && iface.exponent > 19))
                return false;
            iface.unitsPerSecond = 1;
            for (int i = 0; i < iface.exponent; ++i)
                iface.unitsPerSecond *= iface.binary ? 2 : 10;
        } else if (code == 14 && length >= 8) { // if_tsoffset
            // A 64-bit value in the section's byte order: its high word comes first in a
            // big-endian section and second otherwise.
            const std::uint64_t low = get32(body + at + (big ? 4 : 0), big);
            const std::uint64_t high = get32(body + at + (big ? 0 : 4), big);
            iface.offsetSeconds = static_cast<std::int64_t>(high << 32 | low);
        }
        // Steps over the padding too: a value of 5 bytes takes 8.
        at += (length + 3u) & ~3u;
    }
    return true;
}

CString TruncatedText(const char* where)
{
    CString text;
    text.Format("the file ends inside %s", where);
    return text;
}

// Precondition: head holds the 24 bytes of the file header. It points into the scan buffer, so the
// byte order and link type are taken from it before the first Need here.
CCaptureScanner::CResult ScanPcap(CScanBuffer& in, std::uint64_t size, const BYTE* head, bool withBytes,
                                  const CCaptureScanner::FrameFn& onFrame, const CCaptureScanner::ProgressFn& progress)
{
    CCaptureScanner::CResult result;
    const std::uint32_t magic = get32(head, false);
    // The magic is read as little-endian, so a big-endian file shows it with its bytes reversed.
    // Both the microsecond and the nanosecond magic can appear that way.
    const bool big = magic == 0xd4c3b2a1 || magic == 0x4d3cb2a1;
    const bool nano = magic == 0xa1b23c4d || magic == 0x4d3cb2a1;
    // Only the low 26 bits are the link type; the bits above carry other information and must not
    // make an Ethernet file look like something else.
    const int linkType = static_cast<int>(get32(head + 20, big) & 0x03FFFFFF);
    if (linkType != kLinkTypeEthernet) {
        result.outcome = CCaptureScanner::Refused;
        result.reason = NotEthernetText(linkType);
        return result;
    }
    CFrameIndexEntry entry;
    entry.record = static_cast<std::uint8_t>(kPcapRecord | (big ? kBigEndian : 0));
    // Records start right after the 24-byte header. A file that ends there is Complete with no
    // frames.
    for (std::uint64_t at = 24; at < size;) {
        CString error;
        const BYTE* header = in.Need(at, 16, error);
        if (!header) {
            result.outcome = CCaptureScanner::Cut;
            result.reason = error.IsEmpty() ? TruncatedText("a record's header") : error;
            return result;
        }
        const std::uint64_t fraction = get32(header + 4, big);
        const std::uint64_t perSecond = nano ? 1'000'000'000 : 1'000'000;
        // A fraction of a second or more is carried over, keeping nanoseconds below 10^9:
        // 1,500,000 microseconds add 1 second and leave 500,000,000 nanoseconds.
        entry.seconds = static_cast<std::int64_t>(get32(header, big)) + static_cast<std::int64_t>(fraction / perSecond);
        entry.nanoseconds = static_cast<std::uint32_t>(fraction % perSecond * (nano ? 1 : 1000));
        entry.captured = get32(header + 8, big);
        entry.length = get32(header + 12, big);
        entry.offset = at + 16;
        // The bound is 268,435,456 bytes. A length above it is taken as a sign that the walk no
        // longer stands on a record header, and there is no marker to find the next one by.
        if (entry.captured > 0x10000000) {
            result.outcome = CCaptureScanner::Cut;
            result.reason.Format("a record says it holds %u bytes, more than any frame", entry.captured);
            return result;
        }
        // Without bytes the frame's data is never asked for, so this comparison alone finds a torn
        // last record. In a file of 1000 bytes, data at 960 with 60 captured would end at 1020.
        if (entry.offset + entry.captured > size) {
            result.outcome = CCaptureScanner::Cut;
            result.reason = TruncatedText("a record's bytes");
            return result;
        }
        CByteView bytes;
        if (withBytes) {
            // This may refill the buffer and make header stale; everything needed from it is
            // already in entry.
            const BYTE* data = in.Need(entry.offset, entry.captured, error);
            if (!data && entry.captured) {
                result.outcome = CCaptureScanner::Cut;
                result.reason = error.IsEmpty() ? TruncatedText("a record's bytes") : error;
                return result;
            }
            bytes = {data, entry.captured};
        }
        onFrame(entry, bytes);
        at = entry.offset + entry.captured;
        // The count goes up for each frame, whether or not there is a callback; progress is called
        // once every 65,536 frames.
        if ((++result.frames & 0xFFFF) == 0 && progress && !progress(at, size)) {
            result.outcome = CCaptureScanner::Cancelled;
            return result;
        }
    }
    return result;
}

CCaptureScanner::CResult ScanPcapng(CScanBuffer& in, std::uint64_t size, bool withBytes,
                                    const CCaptureScanner::FrameFn& onFrame, const CCaptureScanner::ProgressFn& progress)
{
    CCaptureScanner::CResult result;
    std::vector<Interface> interfaces; // of the section being read
    std::uint32_t interfaceBase = 0;   // interfaces of the sections before it
    std::uint32_t interfacesSeen = 0;
    bool big = false;
    bool ethernetSeen = false;
    // Turns a fault into Refused while no Ethernet interface has been seen, since no frame can
    // have been delivered by then. After one has been seen, Cut keeps the frames already handed
    // over.
    const auto stop = [&](CCaptureScanner::Outcome outcome, CString reason) {
        result.outcome = ethernetSeen || outcome != CCaptureScanner::Cut ? outcome : CCaptureScanner::Refused;
        result.reason = std::move(reason);
        return result;
    };
    for (std::uint64_t at = 0; at < size;) {
        CString error;
        // Twelve bytes are the smallest block, and in a section header they reach the byte-order
        // magic, which has to be known before the total length can be read.
        const BYTE* head = in.Need(at, 12, error);
        if (!head)
            return stop(CCaptureScanner::Cut, error.IsEmpty() ? TruncatedText("a block") : error);
        const std::uint32_t type = get32(head, false);
        if (type == kSectionBlock) {
            const std::uint32_t magic = get32(head + 8, false);
            if (magic != kByteOrderMagic && magic != 0x4D3C2B1A)
                return stop(CCaptureScanner::Cut, "a section header has no byte-order magic");
            big = magic == 0x4D3C2B1A;
            // Interface numbers restart at 0 in each section. If the first section had 2
            // interfaces, number 0 of the second becomes 2 in the index.
            interfaceBase = interfacesSeen;
            interfaces.clear();
        } else if (at == 0) {
            return stop(CCaptureScanner::Refused, "unknown file format");
        }
        // Read again in the section's byte order; the first reading, always little-endian, could
        // only recognise a section header.
        const std::uint32_t blockType = get32(head, big);
        const std::uint32_t total = get32(head + 4, big);
        // Twelve is the type and the two length words. A smaller total would make bodySize wrap
        // below, and a total of 0 would keep the walk on the same block for ever.
        if (total < 12 || total % 4 != 0)
            return stop(CCaptureScanner::Cut, "a block total length is not a multiple of 4 or too small");
        if (at + total > size)
            return stop(CCaptureScanner::Cut, TruncatedText("a block"));
        // For a block larger than the buffer this moves the buffer to the block's end, so head is
        // finished with here and the body is asked for anew.
        const BYTE* tail = in.Need(at + total - 4, 4, error);
        if (!tail)
            return stop(CCaptureScanner::Cut, error.IsEmpty() ? TruncatedText("a block") : error);
        if (get32(tail, big) != total)
            return stop(CCaptureScanner::Cut, "a block total length at the end of a block differs from the one at its start");

        const std::size_t bodySize = total - 12;
        if (blockType == kInterfaceBlock) {
            const BYTE* body = in.Need(at + 8, bodySize, error);
            Interface iface;
            int linkType = 0;
            if (!body || !ParseInterface(body, bodySize, big, iface, linkType))
                return stop(CCaptureScanner::Cut, "an interface block is malformed");
            // Cut turns into Refused in stop when this is the first interface; after an Ethernet
            // one, the frames up to here are kept.
            if (linkType != kLinkTypeEthernet)
                return stop(CCaptureScanner::Cut, NotEthernetText(linkType));
            // An entry has 16 bits for the interface. With at most 65,535 of them the highest
            // number is 65,534, so the cast further down loses nothing.
            if (interfacesSeen == 0xFFFF)
                return stop(CCaptureScanner::Cut, "the file has more interfaces than can be told apart");
            ethernetSeen = true;
            interfaces.push_back(iface);
            ++interfacesSeen;
        } else if (blockType == kEnhancedPacketBlock || blockType == kObsoletePacketBlock
                   || blockType == kSimplePacketBlock) {
            const bool simple = blockType == kSimplePacketBlock;
            const std::size_t header = simple ? 4 : 20;
            const BYTE* fields = bodySize >= header ? in.Need(at + 8, header, error) : nullptr;
            if (!fields)
                return stop(CCaptureScanner::Cut, "a packet block is too short for its fields");
            CFrameIndexEntry entry;
            // A simple block has no interface field and belongs to interface 0 of its section. An
            // obsolete block has only 16 bits for it; the other half of that word is something
            // else.
            const std::uint32_t interfaceId = simple ? 0
                                              : blockType == kObsoletePacketBlock ? get16(fields, big)
                                                                                   : get32(fields, big);
            // This also stops a packet that comes before any interface block of its section, as
            // the list was emptied at the section header.
            if (interfaceId >= interfaces.size())
                return stop(CCaptureScanner::Cut, "a packet block names an interface the section does not have");
            const Interface& iface = interfaces[interfaceId];
            entry.interface = static_cast<std::uint16_t>(interfaceBase + interfaceId);
            entry.offset = at + 8 + header;
            if (simple) {
                entry.length = get32(fields, big);
                // The block does not state how much was captured. With wire length 1500, snap
                // length 94 and total 112, the body leaves 112 - 12 - 4 = 96 bytes, two of them
                // padding; only the snap length brings it down to 94. A simple block has no time
                // either, so that stays 0.
                entry.captured = static_cast<std::uint32_t>(std::min<std::uint64_t>(entry.length, bodySize - header));
                if (iface.snapLength)
                    entry.captured = std::min(entry.captured, iface.snapLength);
                entry.record = kSimpleBlock;
            } else {
                // The high word comes first in both byte orders; only the bytes within each word
                // follow the section.
                const std::uint64_t units = static_cast<std::uint64_t>(get32(fields + 4, big)) << 32 | get32(fields + 8, big);
                SplitTime(iface, units, entry);
                entry.captured = get32(fields + 12, big);
                entry.length = get32(fields + 16, big);
                // The subtraction cannot wrap, since the body was found to be at least as long as
                // the header.
                if (entry.captured > bodySize - header)
                    return stop(CCaptureScanner::Cut, "a packet block holds fewer bytes than it says it captured");
                entry.record = blockType == kEnhancedPacketBlock ? kEnhancedBlock : kObsoleteBlock;
            }
            if (big)
                entry.record |= kBigEndian;
            CByteView bytes;
            if (withBytes && entry.captured) {
                const BYTE* data = in.Need(entry.offset, entry.captured, error);
                if (!data)
                    return stop(CCaptureScanner::Cut, error.IsEmpty() ? TruncatedText("a packet block") : error);
                bytes = {data, entry.captured};
            }
            onFrame(entry, bytes);
            if ((++result.frames & 0xFFFF) == 0 && progress && !progress(at, size)) {
                result.outcome = CCaptureScanner::Cancelled;
                return result;
            }
        }
        // Blocks of other types are stepped over here, after passing the same length checks.
        at += total;
    }
    if (!ethernetSeen)
        return stop(CCaptureScanner::Refused, "the file has no interface");
    return result;
}
}

// The size is taken once, so bytes appended during the walk are not visited. If the file shrinks
// meanwhile, Need comes up short and the walk ends as Cut or Refused.
CCaptureScanner::CResult CCaptureScanner::Scan(int fd, bool withBytes, const FrameFn& onFrame,
                                               const ProgressFn& progress)
{
    CResult result;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.outcome = Refused;
        result.reason = "not a regular file";
        return result;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    CScanBuffer in(fd);
    CString error;
    // Asking for no more than the file has lets a short file reach the checks below. For an empty
    // one Need succeeds with a range of 0 bytes, and the size test refuses it.
    const BYTE* head = in.Need(0, std::min<std::uint64_t>(size, 24), error);
    if (!head || size < 4) {
        result.outcome = Refused;
        result.reason = !error.IsEmpty() ? error : size == 0 ? CString("the file is empty") : CString("unknown file format");
        return result;
    }
    switch (DetectCaptureFormat(head, 4)) {
    case CCaptureFormat::Pcap:
        if (size < 24) {
            result.outcome = Refused;
            result.reason = TruncatedText("the file header");
            return result;
        }
        return ScanPcap(in, size, head, withBytes, onFrame, progress);
    case CCaptureFormat::Pcapng:
        return ScanPcapng(in, size, withBytes, onFrame, progress);
    default:
        result.outcome = Refused;
        result.reason = "unknown file format";
        return result;
    }
}

CIndexedCaptureFile::~CIndexedCaptureFile()
{
    if (m_fd >= 0)
        close(m_fd);
}

std::unique_ptr<CIndexedCaptureFile> CIndexedCaptureFile::Open(const std::string& path,
                                                               CCaptureScanner::CResult& result,
                                                               const CCaptureScanner::ProgressFn& progress)
{
    // Never blocks on a FIFO or a device: those are refused once open.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result = {};
        result.outcome = CCaptureScanner::Refused;
        result.reason = std::strerror(errno);
        return nullptr;
    }
    // The object owns the descriptor from here on, so the early returns below close it through the
    // destructor.
    std::unique_ptr<CIndexedCaptureFile> file(new CIndexedCaptureFile);
    file->m_fd = fd;
    result = CCaptureScanner::Scan(
        fd, false, [&file](const CFrameIndexEntry& entry, CByteView) { file->m_index.push_back(entry); }, progress);
    if (result.outcome == CCaptureScanner::Refused || result.outcome == CCaptureScanner::Cancelled)
        return nullptr;
    struct stat st {};
    fstat(fd, &st);
    file->m_size = static_cast<std::uint64_t>(st.st_size);
    file->m_index.shrink_to_fit();
    return file;
}

// The index stays empty, so GetFrameCount gives 0 and frames must be read through the overload
// that takes a place.
std::unique_ptr<CIndexedCaptureFile> CIndexedCaptureFile::OpenForReading(const std::string& path, CString& reason)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<CIndexedCaptureFile> file(new CIndexedCaptureFile);
    file->m_fd = fd;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        return nullptr;
    }
    file->m_size = static_cast<std::uint64_t>(st.st_size);
    return file;
}

// Looks in the four blocks first, then reads either an aligned span into the least recently used
// block or, when the range crosses a span boundary, just that range into one of two large buffers.
const BYTE* CIndexedCaptureFile::CReader::Fetch(std::uint64_t at, std::size_t size, bool& cut)
{
    cut = false;
    for (Block& b : m_blocks)
        if (b.start != ~std::uint64_t{0} && at >= b.start && at + size <= b.start + b.size) {
            b.used = ++m_clock;
            return b.bytes.data() + (at - b.start);
        }
    // Reading on from the last read takes a large block; a frame far from it (a pass comparing with an earlier
    // frame) a small one, so that looking back costs no more than the frame.
    constexpr std::size_t kLarge = 1 << 18;
    constexpr std::size_t kSmall = 1 << 13;
    // A look back moves m_lastEnd but not m_onwardEnd, so the forward pass still matches the
    // latter and goes on with large spans.
    const auto follows = [at](std::uint64_t end) { return at >= end && at < end + kLarge; };
    const bool onward = follows(m_lastEnd) || follows(m_onwardEnd);
    const std::size_t span = onward ? kLarge : kSmall;
    // At 300,000 a large span starts at 262,144 and ends at 524,288. A range of 100 bytes at 8,150
    // in small spans would cross 8,192, so it does not fit and is read alone.
    const std::uint64_t start = at / span * span;
    const bool fits = at + size <= start + span;
    Block* block = nullptr;
    if (fits) {
        // Never-used blocks have used 0 and go first. The block handed out last has the highest
        // clock value, so with four blocks it is not the one replaced, which keeps the previous
        // view valid.
        block = &*std::min_element(std::begin(m_blocks), std::end(m_blocks),
                                   [](const Block& x, const Block& y) { return x.used < y.used; });
        block->bytes.resize(std::max(block->bytes.size(), span));
    }
    std::vector<BYTE>& large = m_large[m_nextLarge];
    // The two buffers take turns, so the record read into the other one survives this read.
    if (!fits) {
        large.resize(size);
        m_nextLarge ^= 1;
    }
    BYTE* into = fits ? block->bytes.data() : large.data();
    const std::uint64_t from = fits ? start : at;
    const std::size_t want = fits ? span : size;
    std::size_t held = 0;
    while (held < want) {
        const ssize_t got = pread(m_file.m_fd, into + held, want - held, static_cast<off_t>(from + held));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // The read may have overwritten part of the block, so its old start would now describe
            // the wrong bytes; the marker takes it out of the lookup. Nothing after the failed
            // pread may change errno, which Read reports.
            if (block)
                block->start = ~std::uint64_t{0};
            return nullptr;
        }
        if (got == 0)
            break;
        held += static_cast<std::size_t>(got);
    }
    // A span that reaches past the end of the file is kept with the bytes it did get; the lookup
    // compares with size, not with the vector's length.
    if (block) {
        block->start = start;
        block->size = held;
        block->used = ++m_clock;
    }
    m_lastEnd = from + held;
    if (onward)
        m_onwardEnd = m_lastEnd;
    // The file ended before the range did. This is what separates a shortened file from a failed
    // read.
    if (from + held < at + size) {
        cut = true;
        return nullptr;
    }
    return into + (at - from);
}

CByteView CIndexedCaptureFile::CReader::Read(std::uint64_t place, std::uint32_t captured, std::uint32_t length,
                                             int frame, CString& error)
{
    CFrameIndexEntry entry;
    // The low 56 bits are the offset and the top 8 the record byte: 0x8200000000001000 is a
    // big-endian enhanced block with its data at 0x1000. Time and interface stay at their
    // defaults, as the read does not use them.
    entry.offset = place & ((std::uint64_t{1} << 56) - 1);
    entry.record = static_cast<std::uint8_t>(place >> 56);
    entry.captured = captured;
    entry.length = length;
    return Read(entry, frame, error);
}

CByteView CIndexedCaptureFile::CReader::Read(const CFrameIndexEntry& entry, int frame, CString& error)
{
    const int headerSize = HeaderSize(entry.record);
    bool cut = false;
    // Header and data are fetched as one range, so they lie next to each other and the check below
    // looks at the same read as the bytes returned.
    const BYTE* header = Fetch(entry.offset - static_cast<std::uint64_t>(headerSize), headerSize + entry.captured, cut);
    if (!header) {
        if (cut)
            error.Format("frame %d can no longer be read: the file was cut short after it was opened", frame + 1);
        else
            error.Format("frame %d cannot be read: %s", frame + 1, std::strerror(errno));
        return {};
    }
    // The record's own header must still say what the index says.
    const bool big = entry.record & kBigEndian;
    const std::uint8_t kind = entry.record & ~kBigEndian;
    // A record keeps its wire length as at least its captured length and at most 2^31 - 1: compare them so.
    const auto wire = [&entry](std::uint32_t length) {
        // A header saying 40 with 60 captured and an index entry of 60 both come out as 60, so
        // they match.
        return std::max(std::min<std::uint32_t>(length, 0x7FFFFFFF), entry.captured);
    };
    bool same = wire(get32(header + headerSize - 4, big)) == wire(entry.length);
    // A simple block has no captured length; the word at this place is its total length, so it is
    // left out of the comparison.
    if (kind != kSimpleBlock)
        same = same && get32(header + headerSize - 8, big) == entry.captured;
    // A pcap record has no type word; it starts with the seconds.
    if (kind != kPcapRecord) {
        const std::uint32_t type = kind == kEnhancedBlock ? kEnhancedPacketBlock
                                   : kind == kObsoleteBlock ? kObsoletePacketBlock : kSimplePacketBlock;
        same = same && get32(header, big) == type;
    }
    if (!same) {
        error.Format("frame %d can no longer be read: the file was changed after it was opened", frame + 1);
        return {};
    }
    // Error is left as it was on success. A frame of 0 captured bytes also gives an empty view, so
    // a caller must look at error to tell the two apart.
    return {header + headerSize, entry.captured};
}
