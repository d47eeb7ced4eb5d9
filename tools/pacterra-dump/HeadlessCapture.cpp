#include "tools/pacterra-dump/HeadlessCapture.h"

#include "framework/AtomicFile.h"

#include "tools/pacterra-dump/LineSink.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ostream>

namespace {
// The write end of the pipe that turns SIGINT and SIGTERM into an event of the loop.
volatile std::sig_atomic_t g_signalFd = -1;

extern "C" void onStopSignal(int)
{
    const int saved = errno;
    const int fd = g_signalFd;
    if (fd >= 0)
        (void)!write(fd, "s", 1);
    errno = saved;
}

// While it exists, SIGINT and SIGTERM call `stop` from the event loop instead of ending the process.
class CStopSignals {
public:
    explicit CStopSignals(const std::function<void()>& stop)
    {
        if (pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            m_fds[0] = m_fds[1] = -1;
            return;
        }
        m_notifier = std::make_unique<QSocketNotifier>(m_fds[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this, stop] {
            char bytes[16];
            while (read(m_fds[0], bytes, sizeof bytes) > 0) {
            }
            stop();
        });
        g_signalFd = m_fds[1];
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &m_oldInt);
        sigaction(SIGTERM, &action, &m_oldTerm);
        m_installed = true;
    }

    ~CStopSignals()
    {
        if (m_installed) {
            sigaction(SIGINT, &m_oldInt, nullptr);
            sigaction(SIGTERM, &m_oldTerm, nullptr);
        }
        g_signalFd = -1;
        m_notifier.reset();
        for (int fd : m_fds)
            if (fd >= 0)
                close(fd);
    }

    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    bool IsInstalled() const { return m_installed; }

private:
    int m_fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
    bool m_installed = false;
};

// Whether the file can be saved there, found out the way the save itself writes, leaving nothing behind.
bool CanSave(const std::string& path, std::string& reason)
{
    CAtomicFile probe(path);
    if (!probe.open(QIODevice::WriteOnly)) {
        reason = probe.errorString().toStdString();
        return false;
    }
    probe.cancelWriting(); // the new file goes with the probe
    return true;
}
}

CHeadlessCapture::CHeadlessCapture(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

CHeadlessCapture::~CHeadlessCapture()
{
    m_engine.SetNotifyWindow(nullptr);
    m_engine.Stop();
    CloseStream();
}

int CHeadlessCapture::Fail(const std::string& message)
{
    m_err << "pacterra-dump: " << message << '\n';
    m_err.flush();
    return 1;
}

int CHeadlessCapture::Run(const CSettings& settings)
{
    if (!QCoreApplication::instance())
        return Fail("capturing needs an application object");
    const bool toStdout = settings.output == "-";
    std::string reason;
    if (!toStdout && !CanSave(settings.output, reason))
        return Fail("cannot write " + settings.output + ": " + reason);

    m_filter = settings.filter;
    m_count = settings.count;
    m_strOutput = settings.output;
    m_arrival.SetBufferSize(settings.bufferMb.value_or(1) - 1);
    m_doc.OnNewDocument();
    if (settings.format != CCaptureFormat::Cap) {
        m_streamFormat = settings.format;
        if (settings.ring.IsSet())
            m_pRing = std::make_unique<CRingOutput>(settings.output, settings.format, settings.ring,
                                                    CCaptureEngine::kSnapshotLength);
        m_arrival.SetBufferLimited(settings.bufferMb.has_value());
        m_arrival.SetFrameSink([this](const pcap_pkthdr* header, const BYTE* data) { return StreamFrame(header, data); });
    }
    // The counters go where they cannot mix with the frames.
    std::ostream& report = toStdout ? m_err : m_out;
    // A reader that goes away ends the run with a message instead of killing the process.
    struct sigaction ignorePipe {}, oldPipe {};
    ignorePipe.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignorePipe, &oldPipe);
    struct CRestorePipe {
        struct sigaction& old;
        ~CRestorePipe() { sigaction(SIGPIPE, &old, nullptr); }
    } restorePipe{oldPipe};

    QEventLoop loop;
    m_pLoop = &loop;
    const CStopSignals stopSignals([this] { Finish(); });
    if (!stopSignals.IsInstalled())
        return Fail(std::string("cannot watch for signals: ") + std::strerror(errno));
    QTimer timer;
    if (settings.seconds) {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] { Finish(); });
        timer.start(static_cast<int>(*settings.seconds * 1000));
    }
    m_engine.SetNotifyWindow(this);
    m_engine.SetCaptureProgram(settings.programPlaces);
    m_engine.SetKernelFilter(CString(settings.kernelFilter));
    m_engine.SetRemoteSettings(settings.remote);
    if (!m_engine.Start(CString(settings.device)))
        return Fail("cannot start the capture thread");
    if (!m_bFinished)
        loop.exec();
    m_pLoop = nullptr;
    m_engine.Stop();
    m_engine.SetNotifyWindow(nullptr);

    // A run that never opened has nothing to save and leaves any file there as it was.
    if (m_failure && m_arrival.GetCaptured() == 0)
        return Fail(*m_failure);

    int status = 0;
    if (m_streamFormat) {
        if (!CloseStream() && !m_failure)
            status = Fail(m_pRing ? m_pRing->GetError()
                          : m_pWriter ? "cannot write " + settings.output + ": " + m_pWriter->GetError()
                                      : "cannot write " + settings.output);
    } else {
        CLineSink sink;
        if (!m_doc.OnSaveDocument(CString(settings.output)))
            status = Fail(sink.GetMessage().empty() ? "cannot write " + settings.output : sink.GetMessage());
    }
    report << "Captured: " << m_arrival.GetCaptured() << '\n'
           << "Filtered: " << m_arrival.GetFiltered() << '\n'
           << "Buffer: " << m_arrival.GetBufferUsage() << " %\n";
    if (m_pRing) {
        report << "Files: " << m_pRing->GetWritten().size() << " written, " << m_pRing->GetDeleted().size()
               << " deleted\n";
        for (const std::string& path : m_pRing->GetWritten())
            report << "Written: " << path << '\n';
        for (const std::string& path : m_pRing->GetDeleted())
            report << "Deleted: " << path << '\n';
    }
    report.flush();
    if (m_failure)
        status = Fail(*m_failure);
    if (!report)
        status = Fail("cannot write the output");
    return status;
}

void CHeadlessCapture::OnPacketArrived(const pcap_pkthdr* header, const BYTE* data)
{
    // Frames the engine still hands over while it stops are not taken: the count is exact.
    if (m_bFinished)
        return;
    m_arrival.OnPacketArrived(header, data);
    if (m_count && m_arrival.GetCaptured() >= *m_count)
        Finish();
    if (m_frameHook)
        m_frameHook(*this);
}

void CHeadlessCapture::OnBatchHandled()
{
    FlushStream();
}

bool CHeadlessCapture::StreamFrame(const pcap_pkthdr* header, const BYTE* data)
{
    if (m_pRing) {
        if (m_pRing->WriteFrame(header, data))
            return true;
        m_failure = m_pRing->GetError();
        Finish();
        return false;
    }
    if (!OpenStream())
        return false;
    const CTimeStamp stamp{header->ts.tv_sec, static_cast<std::uint32_t>(header->ts.tv_usec) * 1000};
    m_pWriter->WriteFrame(stamp, data, header->caplen, header->len);
    return !m_pWriter->HasFailed();
}

bool CHeadlessCapture::OpenStream()
{
    if (m_pWriter)
        return !m_pWriter->HasFailed();
    if (m_strOutput == "-") {
        m_streamFd = STDOUT_FILENO;
    } else {
        m_streamFd = open(m_strOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_streamFd < 0) {
            m_failure = "cannot write " + m_strOutput + ": " + std::strerror(errno);
            Finish();
            return false;
        }
    }
    m_pSink = std::make_unique<CDescriptorSink>(m_streamFd);
    // Live times have microseconds: the microsecond magic reaches every reader.
    m_pWriter = CCaptureWriter::Create(*m_streamFormat, *m_pSink, false, CCaptureEngine::kSnapshotLength);
    m_pWriter->WriteHeader();
    return true;
}

void CHeadlessCapture::FlushStream()
{
    if (m_pRing) {
        if (!m_pRing->Flush() && !m_failure) {
            m_failure = m_pRing->GetError();
            Finish();
        }
        return;
    }
    if (!m_pWriter || m_pWriter->HasFailed())
        return;
    if (!m_pWriter->Flush()) {
        // A full disk: what is written stays whole; the run ends here.
        m_failure = "cannot write " + m_strOutput + ": " + m_pWriter->GetError();
        Finish();
    }
}

bool CHeadlessCapture::CloseStream()
{
    if (!m_streamFormat)
        return true;
    if (m_pRing) {
        // A run that never started leaves no file.
        if (m_failure && m_arrival.GetCaptured() == 0 && m_pRing->GetWritten().empty())
            return true;
        m_streamFormat.reset();
        return m_pRing->Close();
    }
    // A run without frames still leaves a valid, empty capture; a run that never started leaves nothing.
    if (!m_pWriter && !(m_failure && m_arrival.GetCaptured() == 0) && !OpenStream())
        return false;
    bool ok = true;
    if (m_pWriter) {
        FlushStream();
        ok = !m_pWriter->HasFailed();
    }
    if (m_streamFd >= 0 && m_streamFd != STDOUT_FILENO && close(m_streamFd) != 0)
        ok = false;
    m_streamFd = -1;
    m_streamFormat.reset();
    return ok;
}

void CHeadlessCapture::OnCaptureEnded(const CString& reason)
{
    // A stream that came to its end ends the run as a stop does.
    if (!reason.IsEmpty())
        m_failure = reason.str();
    Finish();
}

void CHeadlessCapture::ShowBufferFull()
{
    m_err << CPacketArrival::kBufferFull << '\n';
    m_err.flush();
}

void CHeadlessCapture::Finish()
{
    if (m_bFinished)
        return;
    m_bFinished = true;
    // From inside the receiver this returns at once; the thread ends after the handler.
    m_engine.Stop();
    if (m_pLoop)
        m_pLoop->quit();
}
