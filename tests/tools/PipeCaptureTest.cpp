// pacterra-dump --capture from a stream another program writes: standard input, a FIFO or a file, in pcap or
// pcapng, through the same filter, output and ring as a device. No capture rights are needed.
#include "formats/CaptureWriter.h"
#include "tools/pacterra-dump/DumpCommand.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pcap/pcap.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <thread>

namespace {
struct Result {
    int status;
    std::string out;
    std::string err;
};

Result RunDump(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = CDumpCommand(out, err).Run(args);
    return {status, out.str(), err.str()};
}

// Frame i: 60 + i bytes that begin with its number.
std::string Capture(CCaptureFormat format, int frames)
{
    struct CStringSink : CByteSink {
        std::string bytes;
        bool Write(const char* data, std::size_t size, std::size_t& written, std::string&) override
        {
            bytes.append(data, size);
            written = size;
            return true;
        }
    } sink;
    const auto writer = CCaptureWriter::Create(format, sink);
    writer->WriteHeader();
    for (int i = 0; i < frames; ++i) {
        std::vector<BYTE> data(static_cast<std::size_t>(60 + i));
        std::memcpy(data.data(), &i, sizeof i);
        writer->WriteFrame(CTimeStamp{1700000000 + i, 0}, data.data(), static_cast<std::uint32_t>(data.size()),
                           static_cast<std::uint32_t>(data.size()));
    }
    writer->Flush();
    return sink.bytes;
}

// The frame numbers of a capture file; nullopt when libpcap cannot read it to its end.
std::optional<std::vector<int>> FramesIn(const std::string& path)
{
    char errbuf[PCAP_ERRBUF_SIZE];
    pcap_t* handle = pcap_open_offline(path.c_str(), errbuf);
    if (!handle)
        return std::nullopt;
    std::vector<int> numbers;
    pcap_pkthdr* header;
    const u_char* data;
    int result;
    while ((result = pcap_next_ex(handle, &header, &data)) == 1) {
        int number;
        std::memcpy(&number, data, sizeof number);
        numbers.push_back(number);
    }
    pcap_close(handle);
    return result == PCAP_ERROR_BREAK ? std::optional(numbers) : std::nullopt;
}

bool WriteAll(int fd, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::vector<int> Numbers(int from, int to, int step = 1)
{
    std::vector<int> numbers;
    for (int i = from; i < to; i += step)
        numbers.push_back(i);
    return numbers;
}
}

class PipeCapture : public testing::Test {
protected:
    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }

    QTemporaryDir m_dir;
};

// Every frame arrives once and in order, whatever the stream's format and wherever it comes from; a record cut
// by the stream's end is left out and the run still ends cleanly.
TEST_F(PipeCapture, TakesEveryFrameOfTheStream)
{
    struct Case {
        const char* name;
        CCaptureFormat format;
        bool fifo;
        std::size_t cut; // bytes off the end
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"pcap file", CCaptureFormat::Pcap, false, 0, Numbers(0, 200)},
        {"pcapng file", CCaptureFormat::Pcapng, false, 0, Numbers(0, 200)},
        {"pcap FIFO", CCaptureFormat::Pcap, true, 0, Numbers(0, 200)},
        {"pcapng FIFO", CCaptureFormat::Pcapng, true, 0, Numbers(0, 200)},
        {"cut pcap FIFO", CCaptureFormat::Pcap, true, 5, Numbers(0, 199)},
        {"cut pcapng file", CCaptureFormat::Pcapng, false, 5, Numbers(0, 199)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = Capture(c.format, 200);
        bytes.resize(bytes.size() - c.cut);
        const std::string input = Path(c.fifo ? "in.fifo" : "in.capture");
        QFile::remove(QString::fromStdString(input));
        std::thread writer;
        if (c.fifo) {
            ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
            // The writer comes after the capture has opened the FIFO, and writes in pieces.
            writer = std::thread([&input, bytes] {
                usleep(200000);
                const int fd = open(input.c_str(), O_WRONLY | O_CLOEXEC);
                for (std::size_t at = 0; fd >= 0 && at < bytes.size(); at += 1000) {
                    WriteAll(fd, bytes.substr(at, 1000));
                    usleep(1000);
                }
                if (fd >= 0)
                    close(fd);
            });
        } else {
            QFile file(QString::fromStdString(input));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()));
        }
        const std::string out = Path("out.pcapng");
        const Result result = RunDump({"--capture", input, "-w", out, "--keep-others"});
        if (writer.joinable())
            writer.join();
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(FramesIn(out), c.expected);
    }
}

// The kernel filter is compiled for the stream and applied to it; the ring of files takes the stream too.
TEST_F(PipeCapture, FilterAndRingApplyToTheStream)
{
    const std::string bytes = Capture(CCaptureFormat::Pcap, 100);
    const std::string input = Path("in.pcap");
    QFile file(QString::fromStdString(input));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()));
    file.close();
    // Frames 0..99 are 60..159 bytes long.
    const Result result = RunDump({"--capture", input, "-w", Path("ring.pcap"), "--keep-others", "--bpf", "len >= 140",
                               "-b", "packets:8"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Captured: 20\n"), std::string::npos) << result.out;
    const QStringList files = QDir(m_dir.path()).entryList({"ring_*.pcap"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3);
    std::vector<int> all;
    for (const QString& name : files) {
        const auto frames = FramesIn(m_dir.filePath(name).toStdString());
        ASSERT_TRUE(frames);
        all.insert(all.end(), frames->begin(), frames->end());
    }
    EXPECT_EQ(all, Numbers(80, 100));
}

// Standard input, as a shell pipe gives it to the real program; and what is no stream is refused at once.
TEST_F(PipeCapture, StandardInputAndRefusals)
{
    const std::string input = Path("in.pcapng");
    {
        const std::string bytes = Capture(CCaptureFormat::Pcapng, 30);
        QFile file(QString::fromStdString(input));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()));
    }
    QProcess process;
    process.setStandardInputFile(QString::fromStdString(input));
    process.start(PACTERRA_DUMP_PATH, {"--capture", "-", "-w", "-", "--keep-others"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const std::string piped = Path("piped.pcap");
    QFile out(QString::fromStdString(piped));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(process.readAllStandardOutput());
    out.close();
    EXPECT_EQ(FramesIn(piped), Numbers(0, 30));

    struct Case {
        std::string source;
        std::string message;
    };
    const std::string text = Path("text.txt");
    {
        QFile file(QString::fromStdString(text));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("not a capture at all\n") > 0);
    }
    const Case cases[] = {
        {"/dev/zero", "pacterra-dump: /dev/zero is not a pipe, FIFO or capture file\n"},
        {Path("missing.pcap"), "pacterra-dump: " + Path("missing.pcap") + ": No such file or directory\n"},
        {text, "pacterra-dump: unknown file format\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const Result result = RunDump({"--capture", c.source, "-w", Path("none.pcap")});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.message);
        EXPECT_FALSE(QFile::exists(m_dir.filePath("none.pcap")));
        // Nor a ring's first file.
        EXPECT_EQ(RunDump({"--capture", c.source, "-w", Path("none.pcap"), "-b", "packets:5"}).status, 1);
        EXPECT_TRUE(QDir(m_dir.path()).entryList({"none*"}, QDir::Files).isEmpty());
    }
}

// A FIFO nobody writes to does not hold the run: a stop ends it at once.
TEST_F(PipeCapture, AStopEndsTheWaitForAWriter)
{
    const std::string fifo = Path("idle.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    QProcess process;
    process.start(PACTERRA_DUMP_PATH, {"--capture", QString::fromStdString(fifo), "-w", m_dir.filePath("idle.pcap")});
    ASSERT_TRUE(process.waitForStarted());
    usleep(500000);
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(FramesIn(m_dir.filePath("idle.pcap").toStdString()), std::vector<int>{});
}
