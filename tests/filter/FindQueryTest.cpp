// What the find bar looks for: expressions, hex bytes in their spellings, and text with quotes and
// backslashes, against a frame whose bytes are known.
#include "FrameBuilder.h"
#include "filter/FindQuery.h"

#include <gtest/gtest.h>

// Each query is compiled once and matched against two buffers, the plain frame and the same frame
// with a tail, so a row shows both what is found and what is not.
TEST(FindQueryTest, QueriesFindTheirBytes)
{
    // The payload is "abcdefgh"; 08 00 is the EtherType.
    const auto frame = FrameBuilder::Tcp().withPayload(8).build();
    std::vector<BYTE> quoted = frame;
    // The bytes are say "hi\" with the quotes and the backslash as real characters, the two that
    // have a special meaning inside a quoted string of the expression language.
    const std::string tail = "say \"hi\\\"";
    // The tail goes after the finished frame and the headers are not rewritten, so finding it
    // shows that the search runs over all the bytes handed in.
    quoted.insert(quoted.end(), tail.begin(), tail.end());
    struct Case { FindMode mode; const char* query; bool inFrame; bool inQuoted; };
    // In "08 00 45" the last byte is the first of the IPv4 header. 61-62-63 is "abc" from the
    // payload. "CDEF" must fail where "cdef" succeeds, because text search minds the case.
    const Case cases[] = {
        {FindMode::Expression, "tcp.dstport == 80", true, true},
        {FindMode::HexBytes, "08 00 45", true, true},
        {FindMode::HexBytes, "08:00:45", true, true},
        {FindMode::HexBytes, "080045", true, true},
        {FindMode::HexBytes, "61-62-63", true, true},
        {FindMode::Text, "cdef", true, true},
        {FindMode::Text, "CDEF", false, false},
        {FindMode::Text, "\"hi\\", false, true},
    };
    for (const Case& c : cases) {
        CDisplayFilter filter;
        CFilterError error;
        // ASSERT, since matching with a filter that did not compile would say nothing about the
        // query.
        ASSERT_TRUE(CompileFindQuery(c.mode, c.query, filter, error)) << c.query << ": " << error.message;
        EXPECT_EQ(filter.Matches(frame.data(), static_cast<int>(frame.size()), 1, 0), c.inFrame) << c.query;
        EXPECT_EQ(filter.Matches(quoted.data(), static_cast<int>(quoted.size()), 1, 0), c.inQuoted) << c.query;
    }
}

TEST(FindQueryTest, WrongQueriesSayWhy)
{
    // Where a message has a column, it counts from 1 in the query as typed, spaces included: the
    // 'g' of "08 0g" is at 5. A query in expression mode keeps the compiler's own message.
    struct Case { FindMode mode; const char* query; const char* message; };
    const Case cases[] = {
        {FindMode::HexBytes, "08 0g", "'g' is not a hex digit at 5"},
        {FindMode::HexBytes, "080", "hex bytes need two digits each"},
        {FindMode::HexBytes, "  ", "no bytes to look for"},
        {FindMode::Text, "", "no text to look for"},
        {FindMode::Expression, "tcp.prot", "unknown field 'tcp.prot' at 1; did you mean tcp.port?"},
    };
    for (const Case& c : cases) {
        CDisplayFilter filter;
        CFilterError error;
        EXPECT_FALSE(CompileFindQuery(c.mode, c.query, filter, error)) << c.query;
        EXPECT_EQ(error.message, c.message) << c.query;
    }
}
