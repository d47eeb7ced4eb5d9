#include "app/PacterraDoc.h"

#include "app/PacketObj.h"
#include "framework/Archive.h"

#include <memory>
#include <new>

CPacterraDoc::~CPacterraDoc()
{
    RemoveAllPackets();
}

bool CPacterraDoc::AddPacket(int number, const BYTE* bytes, int length, CString time, int captured,
                             const std::optional<CTimeStamp>& stamp)
{
    SetModifiedFlag(true);
    try {
        auto packet = std::make_unique<CPacketObj>(&m_arena);
        packet->SetPacket(number, bytes, length, std::move(time), captured);
        if (stamp)
            packet->SetTimeStamp(*stamp);
        m_packets.AddTail(packet.get());
        try {
            m_index.Add(packet.get());
        } catch (const std::bad_alloc&) {
            m_packets.RemoveTail();
            throw;
        }
        packet.release();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CPacterraDoc::GetPacketData(int number, CWordArray* target) const
{
    const CPacketObj* packet = FindPacket(number);
    if (!packet)
        return false;
    packet->CopyData(target);
    return true;
}

void CPacterraDoc::RemoveAllPackets()
{
    UpdateAllViews(nullptr, kHintDeletingContents);
    m_index.Clear();
    for (int n = m_packets.GetCount(); n > 0; --n)
        delete m_packets.RemoveHead();
    m_arena.Release();
}

void CPacterraDoc::IndexPackets()
{
    // Rebuilt from the head, so that the first of a repeated number wins as it does when appending.
    m_index.Clear();
    for (const CObject* object : m_packets)
        if (object)
            m_index.Add(static_cast<const CPacketObj*>(object));
}

bool CPacterraDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    RemoveAllPackets();
    m_format = m_saveFormat = CCaptureFormat::Cap;
    m_recordDay.reset();
    UpdateAllViews(nullptr, 0);
    return true;
}

void CPacterraDoc::DeleteContents()
{
    RemoveAllPackets();
    CDocument::DeleteContents();
}

void CPacterraDoc::Serialize(CArchive& ar)
{
    ar.m_pLoadMemory = &m_arena;
    try {
        m_packets.Serialize(ar, RUNTIME_CLASS(CPacketObj));
    } catch (...) {
        ar.m_pLoadMemory = nullptr;
        if (ar.IsLoading())
            IndexPackets();
        throw;
    }
    ar.m_pLoadMemory = nullptr;
    if (ar.IsLoading())
        IndexPackets();
}

bool CPacterraDoc::SavePackets(const std::vector<const CPacketObj*>& records, const CString& path,
                               const CString& type) const
{
    CPacterraDoc copy;
    copy.OnNewDocument();
    std::vector<BYTE> bytes;
    for (const CPacketObj* record : records) {
        const CWordArray& data = record->GetData();
        bytes.resize(static_cast<std::size_t>(data.GetSize()));
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<BYTE>(data.GetData()[i]);
        // The full time, dated by this document, so that pcap and pcapng copies keep the day.
        if (!copy.AddPacket(record->GetId(), bytes.data(), record->GetLength(), record->GetTime(), data.GetSize(),
                            GetRecordTime(*record)))
            return false;
    }
    return copy.OnSaveDocumentAs(path, type);
}
