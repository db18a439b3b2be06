// SPDX-License-Identifier: GPL-3.0-or-later
// The byte cursor: fields in order, and a read past the end that gives zero,
// leaves the cursor at the end and marks it failed.
#include "platform/machine/byte_cursor.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(ByteCursor, ReadsFieldsInOrderAndFailsSoftlyAtTheEnd) {
    const std::array<std::uint8_t, 12> d = {0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF,
                                            0x01, 0x02, 0x03, 0xAA, 0xBB, 0xCC};
    vpc::ByteCursor c(d);
    EXPECT_EQ(c.be16(), 0x1234);
    EXPECT_EQ(c.be32(), 0xDEADBEEFu);
    EXPECT_EQ(c.be24(), 0x010203u);
    EXPECT_EQ(c.le16(), 0xBBAA);
    EXPECT_TRUE(c.ok());
    EXPECT_EQ(c.remaining(), 1u);
    EXPECT_EQ(c.be16(), 0);  // one byte left: nothing read
    EXPECT_FALSE(c.ok());
    EXPECT_TRUE(c.atEnd());
    EXPECT_TRUE(c.bytes(1).empty());

    vpc::ByteCursor b(d, 10);
    const auto two = b.bytes(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1], 0xCC);
    EXPECT_TRUE(b.ok() && b.atEnd());
    EXPECT_TRUE(b.bytes(0).empty());
    EXPECT_TRUE(b.ok());

    vpc::ByteCursor past(d, 20);  // a start past the end is a failed cursor at the end
    EXPECT_FALSE(past.ok());
    EXPECT_EQ(past.pos(), d.size());
}

}  // namespace
