#include "app/FileRecords.h"

#include "app/PacketObj.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

// A chunk: this head, then the records, then the places of their frames.
struct CFileRecords::Chunk {
    CFileRecords* owner;
    int first; // the index of the first frame in the chunk
    int pad[5];

    static constexpr std::size_t kHead = 32;
    static constexpr int kCapacity = static_cast<int>((kChunkSize - kHead) / (sizeof(CPacketObj) + sizeof(std::uint64_t)));

    BYTE* Records() { return reinterpret_cast<BYTE*>(this) + kHead; }
    std::uint64_t* Places() { return reinterpret_cast<std::uint64_t*>(Records() + kCapacity * sizeof(CPacketObj)); }
};

static_assert(sizeof(CPacketObj) == 32, "records in a chunk are placed every 32 bytes");

namespace {
std::atomic<std::uint64_t> g_nextId{1};

// A thread's readers, one per file it read lately: a pass may read two documents' records in turn.
struct ThreadReader {
    std::uint64_t id = 0;
    std::uint64_t used = 0;
    std::unique_ptr<CIndexedCaptureFile::CReader> reader;
};
thread_local ThreadReader t_readers[2];
thread_local std::uint64_t t_clock = 0;

CIndexedCaptureFile::CReader& ReaderFor(std::uint64_t id, const CIndexedCaptureFile& file)
{
    ThreadReader* pick = &t_readers[0];
    for (ThreadReader& r : t_readers) {
        if (r.id == id && r.reader) {
            r.used = ++t_clock;
            return *r.reader;
        }
        if (r.used < pick->used)
            pick = &r;
    }
    pick->reader = std::make_unique<CIndexedCaptureFile::CReader>(file);
    pick->id = id;
    pick->used = ++t_clock;
    return *pick->reader;
}
}

CFileRecords::CFileRecords(std::unique_ptr<CIndexedCaptureFile> file) : m_pFile(std::move(file)), m_id(g_nextId++)
{
    static_assert(sizeof(Chunk) == Chunk::kHead, "the records start right behind the head");
}

CFileRecords::~CFileRecords()
{
    // The records are trivially gone: the holder deleted them (without freeing) before.
    for (Chunk* chunk : m_chunks)
        std::free(chunk);
}

namespace {
// A wire length below the captured one (a broken record) counts as the captured one, as saving writes it; one past
// what the record holds counts as the most it holds.
int WireLength(const CFrameIndexEntry& entry)
{
    return static_cast<int>(std::max(std::min<std::uint32_t>(entry.length, 0x7FFFFFFF), entry.captured));
}
}

CPacketObj* CFileRecords::Add(int number, const CFrameIndexEntry& entry)
{
    const int slot = m_count % Chunk::kCapacity;
    if (slot == 0) {
        m_chunks.reserve(m_chunks.size() + 1);
        void* memory = std::aligned_alloc(kChunkSize, kChunkSize);
        if (!memory)
            throw std::bad_alloc();
        auto* chunk = new (memory) Chunk{this, m_count, {}};
        m_chunks.push_back(chunk);
    }
    Chunk* chunk = m_chunks.back();
    CPacketObj* record = CPacketObj::CreateInFile(chunk->Records() + slot * sizeof(CPacketObj), number,
                                                  entry.captured, WireLength(entry),
                                                  entry.GetTime());
    chunk->Places()[slot] = CIndexedCaptureFile::GetPlace(entry);
    ++m_count;
    return record;
}

CByteView CFileRecords::Read(const CPacketObj& record, std::uint32_t captured, CString* error)
{
    const auto address = reinterpret_cast<std::uintptr_t>(&record);
    auto* chunk = reinterpret_cast<Chunk*>(address & ~(kChunkSize - 1));
    const auto slot = static_cast<int>((address - reinterpret_cast<std::uintptr_t>(chunk->Records())) / sizeof(CPacketObj));
    const CFileRecords& owner = *chunk->owner;
    CString reason;
    const CByteView bytes = ReaderFor(owner.m_id, *owner.m_pFile)
                                .Read(chunk->Places()[slot], captured, static_cast<std::uint32_t>(record.GetLength()),
                                      chunk->first + slot, reason);
    if (error)
        *error = reason;
    return bytes;
}
