/*
 * Checks the archive's byte format in both directions, mostly against bytes written out in hex.
 * The store helper runs a lambda against a storing archive over a memory buffer and hands back
 * what was written; the tests then open a loading archive on those bytes, or on hand-made ones,
 * and compare what it reads. Truncated input has to end in a CArchiveException.
 */
#include "framework/Archive.h"

#include <QBuffer>
#include <QByteArray>

#include <gtest/gtest.h>

namespace {
template <typename Fn>
QByteArray store(Fn fn)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    fn(ar);
    // The return value may be formed before ar is destroyed, so whatever the archive still holds
    // must reach bytes here.
    ar.Flush();
    return bytes;
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}
}

TEST(CArchiveTest, CountFormsAroundTheEscape)
{
    // Below 0xFFFF a count is one little-endian word. From there on, the word FFFF announces a
    // 32-bit count: 70000 is 0x00011170, stored as FFFF 70110100.
    struct Case { std::uint64_t count; const char* bytes; } cases[] = {
        {0, "0000"}, {0xFFFE, "FEFF"}, {0xFFFF, "FFFFFFFF0000"}, {70000, "FFFF70110100"},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = store([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(bytes, hex(c.bytes)) << c.count;
        QBuffer buffer(const_cast<QByteArray*>(&bytes));
        buffer.open(QIODevice::ReadOnly);
        CArchive ar(&buffer, CArchive::load);
        EXPECT_EQ(ar.ReadCount(), c.count);
    }
}

TEST(CArchiveTest, StringFormsBothWays)
{
    struct Case { int length; const char* prefix; } cases[] = {
        {0, "00"}, {13, "0D"}, {254, "FE"}, {255, "FFFF00"}, {0xFFFD, "FFFDFF"}, {0xFFFE, "FFFFFFFEFF0000"},
    };
    for (const auto& c : cases) {
        const CString text(std::string(static_cast<std::size_t>(c.length), 'x'));
        const QByteArray bytes = store([&](CArchive& ar) { ar << text; });
        const QByteArray prefix = hex(c.prefix);
        EXPECT_EQ(bytes.left(prefix.size()), prefix) << c.length;
        EXPECT_EQ(bytes.size(), prefix.size() + c.length);
        QBuffer buffer(const_cast<QByteArray*>(&bytes));
        buffer.open(QIODevice::ReadOnly);
        CArchive ar(&buffer, CArchive::load);
        EXPECT_EQ(ar.ReadString(), text);
    }
}

TEST(CArchiveTest, ReadsTheLongFormsOfShortStrings)
{
    // Other writers may use a longer form than needed; a reader takes all three for any length.
    for (const char* form : {"FF0300616263", "FFFFFF03000000616263"}) {
        QByteArray bytes = hex(form);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        CArchive ar(&buffer, CArchive::load);
        EXPECT_EQ(ar.ReadString(), "abc") << form;
    }
}

TEST(CArchiveTest, LengthsPastTheEndAreRefusedBeforeAllocating)
{
    // Lengths claimed against bytes present: 4294967295 against one, 5 against one, 16 against
    // none.
    for (const char* form : {"FFFFFFFFFFFFFF61", "0561", "FF1000"}) {
        QByteArray bytes = hex(form);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        CArchive ar(&buffer, CArchive::load);
        EXPECT_THROW(ar.ReadString(), CArchiveException) << form;
    }
}

TEST(CArchiveTest, LargeBlocksCrossTheBuffer)
{
    std::vector<char> block(1 << 20);
    // Neighbouring bytes differ, so a slip of a few bytes at a buffer boundary shows in the
    // comparison.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7);
    const QByteArray bytes = store([&](CArchive& ar) {
        ar << static_cast<BYTE>(1);
        ar.Write(block.data(), block.size());
        ar << static_cast<DWORD>(0xDEADBEEF);
    });
    // One BYTE before the block and a four-byte DWORD after it.
    ASSERT_EQ(bytes.size(), static_cast<int>(block.size() + 5));
    QBuffer buffer(const_cast<QByteArray*>(&bytes));
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    BYTE first;
    ar >> first;
    std::vector<char> back(block.size());
    ar.Read(back.data(), back.size());
    DWORD last;
    ar >> last;
    EXPECT_EQ(back, block);
    EXPECT_EQ(last, 0xDEADBEEFu);
    EXPECT_EQ(ar.BytesLeft(), 0u);
    EXPECT_THROW(ar >> first, CArchiveException);
}
