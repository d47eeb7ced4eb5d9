#include "capture/ProgramStream.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {
constexpr std::size_t kBufferSize = 1 << 20;       // well above one record of the 65536-byte snapshot
constexpr std::size_t kRecordHeader = 16;          // pcap record header: seconds, fraction, caplen, len
constexpr std::size_t kErrorLimit = 4096;          // a reason is one line; the rest is dropped
constexpr const char* kProgramPrefix = "pacterra-dump: ";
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
    // Unbuffered: every read of the library comes to our buffer, which therefore knows what it has taken.
    if (file)
        setvbuf(file, nullptr, _IONBF, 0);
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
    while (self->m_nBegin == self->m_nEnd) {
        if (self->m_bEnded)
            return 0;
        if (!self->Pump(nullptr, true)) {
            errno = EINTR;
            return -1; // stopped: the library sees a read error
        }
    }
    const std::size_t count = std::min(size, self->m_nEnd - self->m_nBegin);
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
                return true;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got == 0 || errno != EAGAIN) {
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
    for (;;) {
        const ssize_t got = read(m_nErrorFd, chunk, sizeof chunk);
        if (got > 0) {
            m_errors.append(chunk, std::min(static_cast<std::size_t>(got), kErrorLimit - std::min(kErrorLimit, m_errors.size())));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0) {
            // The end: no more polling on it.
            close(m_nErrorFd);
            m_nErrorFd = -1;
        }
        return;
    }
}

int CProgramStream::CountRecords(int max) const
{
    int count = 0;
    std::size_t at = m_nBegin;
    while (count < max && m_nEnd - at >= kRecordHeader) {
        std::uint32_t caplen = 0;
        std::memcpy(&caplen, m_buffer.data() + at + 8, sizeof caplen);
        if (m_bSwapped)
            caplen = __builtin_bswap32(caplen);
        // A record that can never fit is left to the library, which reads it the slow way or rejects it.
        if (caplen > kBufferSize / 2)
            return count > 0 ? count : 1;
        if (m_nEnd - at - kRecordHeader < caplen)
            break;
        at += kRecordHeader + caplen;
        ++count;
    }
    return count;
}

int CProgramStream::WaitForRecords(int max)
{
    for (;;) {
        const int ready = CountRecords(max);
        if (ready > 0)
            return ready;
        if (m_bEnded || !Pump(nullptr, true))
            return 0;
    }
}

void CProgramStream::ReadToEnd(std::chrono::steady_clock::time_point deadline, const std::function<void()>& overdue)
{
    // Both streams to their ends: the program's end closes both.
    bool late = false;
    while (!m_bEnded || m_nErrorFd >= 0) {
        m_nBegin = m_nEnd = 0; // dropped
        if (!Pump(late ? nullptr : &deadline, false)) {
            late = true;
            overdue();
        }
    }
    m_nBegin = m_nEnd = 0;
}

std::string CProgramStream::GetReason() const
{
    std::size_t at = 0;
    while (at < m_errors.size()) {
        const std::size_t end = std::min(m_errors.find('\n', at), m_errors.size());
        const std::string line = m_errors.substr(at, end - at);
        if (line.rfind(kProgramPrefix, 0) == 0)
            return line.substr(std::strlen(kProgramPrefix));
        at = end + 1;
    }
    return std::string();
}
