#include "capture/CaptureEngine.h"

#include "capture/CaptureRun.h"
#include "capture/DeviceListSource.h"
#include "capture/UiThreadQueue.h"
#include "framework/MessageBox.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

namespace {
// THREAD_PRIORITY_HIGHEST: a few steps above the process. Needs CAP_SYS_NICE; a refusal is ignored.
void RaiseThreadPriority()
{
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, tid);
    if (errno == 0)
        (void)setpriority(PRIO_PROCESS, tid, nice - 5);
}
}

CCaptureEngine::CCaptureEngine()
    : m_pUiQueue(std::make_unique<CUiThreadQueue>()), m_pDeviceSource(&CDeviceListSource::Library())
{
}

CCaptureEngine::~CCaptureEngine()
{
    // The receiver may be half gone already: deliver nothing more, then end the run before anything the
    // thread uses goes away.
    m_pReceiver.store(nullptr);
    Stop();
    JoinEndedRuns(true);
    FreeAdapters();
}

// ---- Adapter list ----

bool CCaptureEngine::EnumerateAdapters()
{
    FreeAdapters();
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    pcap_if_t* devices = nullptr;
    if (m_pDeviceSource->FindAllDevs(&devices, errbuf) == -1) {
        AfxMessageBox(errbuf, MB_OK);
        return false;
    }
    for (const pcap_if_t* device = devices; device; device = device->next) {
        // The library describes only pseudo-devices here: an adapter without a description is offered
        // under its device name rather than hidden.
        const bool described = device->description && *device->description;
        auto* info = new CAdapterInfo;
        info->SetDescription(described ? device->description : device->name);
        info->SetName(device->name);
        m_adapters.AddTail(info);
    }
    m_pDeviceSource->FreeAllDevs(devices);
    if (m_adapters.IsEmpty()) {
        AfxMessageBox("No Interfaces found!", MB_OK);
        return false;
    }
    return true;
}

void CCaptureEngine::FreeAdapters()
{
    for (CObject* adapter : m_adapters)
        delete adapter;
    m_adapters.RemoveAll();
}

void CCaptureEngine::GetAdapterDescriptions(CStringArray& target) const
{
    for (const CObject* adapter : m_adapters)
        target.Add(static_cast<const CAdapterInfo*>(adapter)->GetDescription());
}

CString CCaptureEngine::GetAdapterName(CString description) const
{
    CString name;
    for (const CObject* adapter : m_adapters) {
        const auto* info = static_cast<const CAdapterInfo*>(adapter);
        if (info->GetDescription() == description)
            name = info->GetName();
    }
    return name;
}

void CCaptureEngine::SetDeviceListSource(CDeviceListSource* source)
{
    m_pDeviceSource = source ? source : &CDeviceListSource::Library();
}

// ---- Capture ----

CString CCaptureEngine::CheckKernelFilter(const CString& expression)
{
    return CString(CaptureDevice::CheckFilter(expression.str()));
}

void CCaptureEngine::SetNotifyWindow(CPacketReceiver* receiver)
{
    m_pReceiver.store(receiver, std::memory_order_release);
}

bool CCaptureEngine::Start(CString adapterName)
{
    if (IsCapturing())
        Stop(); // a thread left running could never be joined
    if (m_pRun)
        m_earlierRuns.push_back(std::move(m_pRun));
    JoinEndedRuns(false);

    std::unique_ptr<CCaptureSource> source;
    if (CRemoteTarget::IsUrl(adapterName.str()))
        source = std::make_unique<CSshSource>(
            adapterName.str(), m_remoteSettings,
            m_remoteSettings.filter.empty() ? m_strKernelFilter.str() : m_remoteSettings.filter, kStopWaitMs);
    else if (CPipeSource::IsPipeName(adapterName))
        source = std::make_unique<CPipeSource>(adapterName, m_strKernelFilter);
    else if (m_programPlaces.empty())
        source = std::make_unique<CDeviceSource>(adapterName, m_strKernelFilter);
    else
        source = std::make_unique<CProgramSource>(adapterName, m_strKernelFilter, m_programPlaces, kStopWaitMs);
    auto run = std::make_shared<CCaptureRun>(std::move(adapterName), std::move(source), m_openHook);
    try {
        run->m_thread = std::thread(&CCaptureEngine::CaptureThreadProc, this, run);
    } catch (const std::system_error&) {
        return false;
    }
    m_pRun = std::move(run);
    return true;
}

bool CCaptureEngine::Stop()
{
    AfxBeginWaitCursor();
    if (m_pRun) {
        m_pRun->RequestStop();
        // From inside the receiver the thread waits for us: it ends once the receiver returns.
        if (m_pRun->m_bCapturing.load() && !m_pRun->m_handOver.IsInHandler()
            && !m_pRun->m_handOver.WaitForEnd(std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs)))
            m_pRun->m_pSource->Abandon();
        m_pRun->m_bCapturing.store(false);
    }
    AfxEndWaitCursor();
    return true;
}

bool CCaptureEngine::IsCapturing() const
{
    return m_pRun && m_pRun->m_bCapturing.load();
}

CString CCaptureEngine::GetLastError() const
{
    return m_pRun ? m_pRun->GetFailure() : CString();
}

DWORD CCaptureEngine::GetFramesRead() const
{
    return m_pRun ? m_pRun->m_nFramesRead.load() : 0;
}

bool CCaptureEngine::GetCaptureStats(DWORD& received, DWORD& dropped) const
{
    received = dropped = 0;
    return m_pRun && m_pRun->m_pSource->GetStats(received, dropped);
}

bool CCaptureEngine::IsThreadRunning() const
{
    return m_pRun && !m_pRun->m_handOver.HasEnded();
}

void CCaptureEngine::JoinEndedRuns(bool all)
{
    for (auto it = m_earlierRuns.begin(); it != m_earlierRuns.end();) {
        CCaptureRun& run = **it;
        // Only a thread that has finished its run is joined here: one stopped from inside its receiver
        // waits for that receiver to return, and one that outlived Stop's wait may be held for long. It is
        // joined at a later start once it has ended, or at the latest by the destructor.
        if (!all && !run.m_handOver.HasEnded()) {
            ++it;
            continue;
        }
        if (run.m_thread.joinable())
            run.m_thread.join();
        it = m_earlierRuns.erase(it);
    }
    if (all && m_pRun && m_pRun->m_thread.joinable())
        m_pRun->m_thread.join();
}

void CCaptureEngine::CaptureThreadProc(CCaptureEngine* engine, std::shared_ptr<CCaptureRun> run)
{
    engine->CaptureLoop(run);
}

void CCaptureEngine::CaptureLoop(const std::shared_ptr<CCaptureRun>& run)
{
    RaiseThreadPriority();
    if (run->m_openHook)
        run->m_openHook(run->m_strAdapterName);

    CString reason;
    CCaptureSource& source = *run->m_pSource;
    pcap_t* handle = source.Open(reason);
    if (!handle) {
        EndRun(run, reason);
        return;
    }

    CPacketBatch batch;
    const auto post = [this, run] {
        m_pUiQueue->Post([this, run] { run->m_handOver.Drain(m_pReceiver); });
    };
    // The counters are brought up to date this often while frames come; an idle capture drops nothing.
    constexpr auto kStatsEvery = std::chrono::milliseconds(200);
    auto nextStats = std::chrono::steady_clock::now();
    while (!run->m_handOver.IsStopSignalled()) {
        // Copies the frames that are ready: at least one, or none when a stop broke the wait off or the
        // stream ended. The device's read waits for frames itself; the stream's source first waits until
        // whole records are there, so that the read never waits in the middle of a batch.
        const int wanted = source.Ready(batch.GetRoom());
        const int result = wanted == 0 ? 0
            : pcap_dispatch(handle, wanted, &CPacketBatch::OnFrame, reinterpret_cast<u_char*>(&batch));
        if (result == PCAP_ERROR) {
            // The interface went down or away: end the run instead of spinning on the error.
            reason = pcap_geterr(handle);
            break;
        }
        if (batch.IsEmpty()) {
            if (source.AtEnd())
                break;
            continue;
        }
        run->m_nFramesRead.fetch_add(static_cast<DWORD>(batch.GetCount()), std::memory_order_relaxed);
        if (m_pReceiver.load(std::memory_order_acquire))
            run->m_handOver.Deliver(batch, post);
        batch.Clear();
        if (const auto now = std::chrono::steady_clock::now(); now >= nextStats) {
            source.UpdateStats();
            nextStats = now + kStatsEvery;
        }
    }
    source.Close(reason);
    EndRun(run, reason);
}

void CCaptureEngine::EndRun(const std::shared_ptr<CCaptureRun>& run, const CString& reason)
{
    // Only a run that ends by itself reports; a stopped run ends silently.
    const bool byItself = !run->m_handOver.IsStopSignalled();
    if (byItself)
        run->SetFailure(reason);
    run->m_bCapturing.store(false);
    if (byItself)
        m_pUiQueue->Post([this, run] { OnRunEnded(run); });
    run->m_handOver.MarkEnded();
}

void CCaptureEngine::OnRunEnded(const std::shared_ptr<CCaptureRun>& run)
{
    // A notice of an earlier run is of no interest once another run started.
    if (run != m_pRun)
        return;
    if (CPacketReceiver* receiver = m_pReceiver.load())
        receiver->OnCaptureEnded(run->GetFailure());
}
