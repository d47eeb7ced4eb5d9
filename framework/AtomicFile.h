#pragma once
// CAtomicFile: a file that is replaced whole or not at all. Every writer of a file the user keeps (capture
// files of any format, printed PDF files) goes through it:
//
//     CAtomicFile file(path);
//     if (!file.open(QIODevice::WriteOnly)) ...    // a new file beside the target
//     file.write(...);                              // unbuffered: each write reaches the kernel and is checked
//     if (!file.commit()) ...                       // flush to the disk, check, then rename over the target
//
// After any failure (a full disk, a file-size limit, an I/O error) the target stays as it was and
// errorString() says why. A file destroyed without commit() is cancelled: its new file is removed.
// Paths are bytes, as the file system keeps them, so names that are not UTF-8 work too.
#include <QIODevice>

#include <string>

class CAtomicFile : public QIODevice {
public:
    explicit CAtomicFile(std::string target, QObject* parent = nullptr);
    ~CAtomicFile() override;

    // Only WriteOnly is supported. Refuses a target that exists but is not a regular file (a device, a
    // pipe, a folder): replacing it with a file would not be what the user asked for.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    // The new file, for a writer that opens it by name itself; what it writes is checked by commit().
    const std::string& GetTempPath() const { return m_tempPath; }
    // The new file's descriptor, for a writer that needs one (it must not close it).
    int handle() const { return m_fd; }

    // Flushes the new file to the disk, checks every step, and puts it in place of the target.
    bool commit();
    // Removes the new file; the target stays as it was. close() without commit() does the same.
    void cancelWriting();
    void close() override { cancelWriting(); }

    // Whether a write or the commit failed; errorString() then says why.
    bool failed() const { return m_bFailed; }
    // The file the new file replaces (a symbolic link's destination).
    const std::string& GetTarget() const { return m_target; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void Fail(const QString& reason);
    void Discard();

    std::string m_target;
    std::string m_tempPath;
    int m_fd = -1;
    bool m_bFailed = false;
    // The permission bits of the file replaced, kept by its replacement; -1 for a new file.
    int m_targetMode = -1;
};
