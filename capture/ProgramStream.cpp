#include "capture/ProgramStream.h"

#include "capture/CaptureDevice.h"

#include <poll.h>
#include <stdio_ext.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {
constexpr std::size_t kBufferSize = 1 << 20;       // well above one record of the 65536-byte snapshot
constexpr std::size_t kFileHeader = 24;            // pcap file header
constexpr std::uint32_t kSectionHeader = 0x0a0d0d0a; // pcapng: the block that begins a section
constexpr std::uint32_t kInterfaceBlock = 1;       // pcapng: interface description
constexpr std::uint32_t kByteOrderMagic = 0x1a2b3c4d;
constexpr std::size_t kBlockHeader = 8;            // pcapng: type and total length
constexpr std::size_t kRecordHeader = 16;          // pcap record header: seconds, fraction, caplen, len
constexpr std::size_t kFileBuffer = 64 * 1024;     // the FILE's own buffer
constexpr std::size_t kErrorLimit = 4096;          // of a line; the rest of a longer one is dropped
constexpr const char* kProgramPrefix = "pacterra-capture: ";
}

CProgramStream::CProgramStream(int outputFd, int errorFd)
    : m_nOutputFd(outputFd), m_nErrorFd(errorFd), m_nWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_buffer(kBufferSize)
{
}

CProgramStream::~CProgramStream()
{
    for (int fd : {m_nOutputFd, m_nErrorFd, m_nWakeFd})
        if (fd >= 0)
            close(fd);
}

FILE* CProgramStream::OpenFile()
{
    cookie_io_functions_t functions{};
    functions.read = &CProgramStream::ReadCookie;
    FILE* file = fopencookie(this, "r", functions);
    if (!file)
        return nullptr;
    // Buffered: an unbuffered stream of this kind reads byte by byte. The buffer holds only bytes the
    // library was allowed, so it never holds a frame back.
    setvbuf(file, nullptr, _IOFBF, kFileBuffer);
    // The capture thread alone reads it: no lock per read of a record.
    __fsetlocking(file, FSETLOCKING_BYCALLER);
    m_pFile = file;
    return file;
}

void CProgramStream::Wake()
{
    m_bStopped.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    (void)!write(m_nWakeFd, &one, sizeof one);
}

ssize_t CProgramStream::ReadCookie(void* cookie, char* buffer, size_t size)
{
    auto* self = static_cast<CProgramStream*>(cookie);
    std::size_t count;
    if (!self->m_bHeaderKnown || self->m_nHeaderLeft > 0) {
        // The open waits for the file header, and takes nothing past it.
        while (!self->FindHeaderLength()) {
            if (self->m_bEnded) {
                // Cut before its header ends: the library gets what there is, and says what is wrong.
                self->m_bHeaderKnown = true;
                self->m_nHeaderLeft = self->m_nEnd - self->m_nBegin;
                break;
            }
            if (!self->Pump(nullptr, true)) {
                errno = EINTR;
                return -1; // stopped: the library sees a read error
            }
        }
        count = std::min(size, self->m_nHeaderLeft);
        self->m_nHeaderLeft -= count;
        self->m_nAllowed = self->m_nBegin + count;
    } else {
        // The batch's records, then the end: the library's read returns without waiting.
        count = std::min(size, self->m_nAllowed - self->m_nBegin);
    }
    std::memcpy(buffer, self->m_buffer.data() + self->m_nBegin, count);
    self->m_nBegin += count;
    return static_cast<ssize_t>(count);
}

bool CProgramStream::Pump(const std::chrono::steady_clock::time_point* deadline, bool stoppable)
{
    // Room at the end: move the unread rest to the front.
    if (m_nBegin > 0 && m_buffer.size() - m_nEnd < kBufferSize / 2) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_nBegin, m_nEnd - m_nBegin);
        m_nEnd -= m_nBegin;
        m_nAllowed -= m_nBegin;
        m_nBegin = 0;
    }
    // Never a read into no room, which would look like the end: cannot happen while every record fits in
    // half the buffer, but costs nothing to rule out.
    if (m_nEnd == m_buffer.size())
        m_buffer.resize(m_buffer.size() * 2);
    for (;;) {
        if (!m_bEnded) {
            const ssize_t got = read(m_nOutputFd, m_buffer.data() + m_nEnd, m_buffer.size() - m_nEnd);
            if (got > 0) {
                m_nEnd += static_cast<std::size_t>(got);
                m_bAwaitWriter = false;
                return true;
            }
            if (got < 0 && errno == EINTR)
                continue;
            // A FIFO reads as ended until its first writer opens it: the wait below sees the writer come.
            const bool noWriterYet = got == 0 && m_bAwaitWriter;
            if (!noWriterYet && (got == 0 || errno != EAGAIN)) {
                m_bEnded = true;
                return true;
            }
        } else if (m_nErrorFd < 0) {
            return true; // nothing left to wait for
        }
        if (stoppable && m_bStopped.load(std::memory_order_acquire))
            return false;
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            timeout = static_cast<int>(std::min<long long>(left.count(), 1000000));
        }
        // The wake descriptor is never read: once signalled it stays so.
        pollfd fds[3] = {{m_bEnded ? -1 : m_nOutputFd, POLLIN, 0}, {m_nErrorFd, POLLIN, 0},
                         {stoppable ? m_nWakeFd : -1, POLLIN, 0}};
        const int ready = poll(fds, 3, timeout);
        if (ready == 0)
            return false;
        if (ready < 0 && errno != EINTR) {
            m_bEnded = true;
            return true;
        }
        if (fds[0].revents & POLLHUP)
            m_bAwaitWriter = false; // a writer came and went

        if (fds[1].revents) {
            TakeErrors();
            if (m_bEnded)
                return true;
        }
    }
}

void CProgramStream::TakeErrors()
{
    char chunk[4096];
    while (m_nErrorFd >= 0) {
        const ssize_t got = read(m_nErrorFd, chunk, sizeof chunk);
        if (got > 0) {
            for (const char c : std::string_view(chunk, static_cast<std::size_t>(got))) {
                if (c == '\n') {
                    TakeErrorLine(m_errorLine);
                    m_errorLine.clear();
                } else if (m_errorLine.size() < kErrorLimit) {
                    m_errorLine += c;
                }
            }
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0) {
            // The end: a last line without its line end counts too, and no more polling on it.
            if (!m_errorLine.empty())
                TakeErrorLine(m_errorLine);
            m_errorLine.clear();
            close(m_nErrorFd);
            m_nErrorFd = -1;
        }
        return;
    }
}

void CProgramStream::TakeErrorLine(std::string line)
{
    // ssh ends its lines with a carriage return too.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (m_onLine) {
        m_onLine(line);
        return;
    }
    DWORD received = 0, dropped = 0;
    if (CaptureDevice::ParseCountersLine(line, received, dropped)) {
        if (m_onCounters)
            m_onCounters(received, dropped);
    } else if (m_reason.empty() && line.rfind(kProgramPrefix, 0) == 0) {
        m_reason = line.substr(std::strlen(kProgramPrefix));
    }
}

namespace {
std::uint32_t Read32(const char* at, bool swapped)
{
    std::uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return swapped ? __builtin_bswap32(value) : value;
}
}

bool CProgramStream::FindHeaderLength()
{
    if (m_bHeaderKnown)
        return true;
    const char* data = m_buffer.data() + m_nBegin;
    const std::size_t size = m_nEnd - m_nBegin;
    if (size < 4)
        return false;
    std::size_t length = 0;
    if (Read32(data, false) != kSectionHeader) {
        if (size < kFileHeader)
            return false;
        length = kFileHeader;
    } else {
        // pcapng: the section header, then blocks up to the first interface description, which the
        // library's open reads.
        if (size < 12)
            return false;
        m_bSwapped = Read32(data + 8, false) != kByteOrderMagic;
        for (std::size_t at = 0;;) {
            if (size - at < kBlockHeader)
                return false;
            const std::uint32_t type = Read32(data + at, m_bSwapped);
            const std::uint32_t total = Read32(data + at + 4, m_bSwapped);
            if (total < 12 || total % 4 != 0 || total > kBufferSize / 2) {
                length = at + kBlockHeader; // the library rejects the block
                break;
            }
            if (size - at < total)
                return false;
            at += total;
            if (type == kInterfaceBlock) {
                length = at;
                break;
            }
        }
        m_bPcapng = true;
    }
    m_nHeaderLeft = length;
    m_bHeaderKnown = true;
    return true;
}

int CProgramStream::CountRecords(std::size_t from, int max, std::size_t& end, bool& swapped) const
{
    int count = 0;
    std::size_t at = from;
    swapped = m_bSwapped;
    if (m_bPcapng) {
        // A block a record: the library reads a batch's blocks and stops at the end of the last.
        while (count < max && m_nEnd - at >= kBlockHeader) {
            const std::uint32_t type = Read32(m_buffer.data() + at, false);
            bool order = swapped;
            if (type == kSectionHeader) {
                if (m_nEnd - at < 12)
                    break;
                order = Read32(m_buffer.data() + at + 8, false) != kByteOrderMagic;
            }
            const std::uint32_t total = Read32(m_buffer.data() + at + 4, order);
            if (total < 12 || total % 4 != 0 || total > kBufferSize / 2) {
                if (count == 0) {
                    at += kBlockHeader;
                    ++count;
                }
                break;
            }
            if (m_nEnd - at < total)
                break;
            at += total;
            swapped = order;
            ++count;
        }
        end = at;
        return count;
    }
    while (count < max && m_nEnd - at >= kRecordHeader) {
        const std::uint32_t caplen = Read32(m_buffer.data() + at + 8, m_bSwapped);
        // A record that can never fit: the library gets its header alone, and rejects it.
        if (caplen > kBufferSize / 2) {
            if (count == 0) {
                at += kRecordHeader;
                ++count;
            }
            break;
        }
        if (m_nEnd - at - kRecordHeader < caplen)
            break;
        at += kRecordHeader + caplen;
        ++count;
    }
    end = at;
    return count;
}

bool CProgramStream::AtEnd() const
{
    std::size_t end = 0;
    bool swapped = false;
    return m_bEnded && CountRecords(m_nAllowed, 1, end, swapped) == 0;
}

int CProgramStream::WaitForRecords(int max)
{
    std::size_t end = 0;
    bool swapped = false;
    int ready = CountRecords(m_nAllowed, max, end, swapped);
    // What the pipe holds already joins the batch, without waiting: fewer, fuller hand-overs.
    if (ready < max && !m_bEnded) {
        const auto now = std::chrono::steady_clock::now();
        Pump(&now, false);
        ready = CountRecords(m_nAllowed, max, end, swapped);
    }
    while (ready == 0) {
        if (m_bEnded || !Pump(nullptr, true))
            return 0;
        ready = CountRecords(m_nAllowed, max, end, swapped);
    }
    m_nAllowed = end;
    m_bSwapped = swapped;
    // The end the previous batch met is not the stream's.
    clearerr(m_pFile);
    return ready;
}

void CProgramStream::ReadToEnd(std::chrono::steady_clock::time_point deadline, const std::function<void()>& overdue)
{
    // Both streams to their ends: the program's end closes both.
    bool late = false;
    while (!m_bEnded || m_nErrorFd >= 0) {
        m_nBegin = m_nAllowed = m_nEnd = 0; // dropped
        if (!Pump(late ? nullptr : &deadline, false)) {
            late = true;
            overdue();
        }
    }
    m_nBegin = m_nAllowed = m_nEnd = 0;
}

