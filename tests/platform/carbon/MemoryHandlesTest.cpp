/*
 * Exercises the handle and pointer layer: a handle's master pointer stays fixed while its data may
 * move, and a locked handle refuses to grow but may shrink in place. Failures return null and set
 * MemError instead of throwing. The append and copy calls work even when the source lies inside
 * the destination handle. MemError reports the last call only, so each check follows directly
 * after the call it judges.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/carbon/MacMemory.h"

TEST(MemoryHandles, NewHandleIsZeroedAndSized) {
    Handle h = NewHandle(16);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetHandleSize(h), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ((*h)[i], 0);
    DisposeHandle(h);
}

TEST(MemoryHandles, MasterPointerStaysWhileDataMayMove) {
    Handle h = NewHandle(4);
    std::memcpy(*h, "abcd", 4);
    Handle same = h;
    SetHandleSize(h, 1 << 20);
    ASSERT_EQ(MemError(), noErr);
    EXPECT_EQ(same, h);
    EXPECT_EQ(std::memcmp(*h, "abcd", 4), 0);
    EXPECT_EQ((*h)[(1 << 20) - 1], 0);  // grown bytes are cleared
    DisposeHandle(h);
}

TEST(MemoryHandles, LockedHandleDoesNotMoveAndRefusesToGrow) {
    Handle h = NewHandle(64);
    HLock(h);
    Ptr data = *h;
    SetHandleSize(h, 128);
    EXPECT_EQ(MemError(), memLockedErr);
    EXPECT_EQ(GetHandleSize(h), 64);
    SetHandleSize(h, 32);  // shrinking in place is allowed
    EXPECT_EQ(MemError(), noErr);
    // Shrinking a locked handle leaves its data at the same address.
    EXPECT_EQ(*h, data);
    EXPECT_EQ(GetHandleSize(h), 32);
    HUnlock(h);
    SetHandleSize(h, 128);
    EXPECT_EQ(MemError(), noErr);
    // The 0x80 bit of the handle state is the lock bit; after HUnlock it is clear and the handle
    // may grow again.
    EXPECT_EQ(HGetState(h) & 0x80, 0);
    DisposeHandle(h);
}

TEST(MemoryHandles, AHandleToFillIsSizedAndAHandleLikeAnyOther) {
    Handle h = NewHandleToFill(1 << 20);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetHandleSize(h), 1 << 20);
    std::memset(*h, 7, 1 << 20);  // ASan: all of it is there
    SetHandleSize(h, 16);
    // Shrinking from 1 MiB to 16 bytes keeps the first 16 bytes, so byte 15 is still 7.
    EXPECT_EQ((*h)[15], 7);
    DisposeHandle(h);
    EXPECT_EQ(NewHandleToFill(-1), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
}

TEST(MemoryHandles, FailuresAreReportedNotThrown) {
    EXPECT_EQ(NewHandle(-1), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(NewPtr(-5), nullptr);
    EXPECT_EQ(MemError(), memFullErr);
    Handle h = NewHandle(8);
    // The failed resize leaves the handle at its old 8 bytes.
    SetHandleSize(h, -1);
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(GetHandleSize(h), 8);
    DisposeHandle(h);
    EXPECT_EQ(GetHandleSize(nullptr), 0);
    EXPECT_EQ(MemError(), nilHandleErr);
}

TEST(MemoryHandles, AppendingAndCopying) {
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand("abc", &h, 3), noErr);
    ASSERT_EQ(PtrAndHand("de", h, 2), noErr);
    // "abcde" appended to itself gives "abcdeabcde", 10 bytes.
    ASSERT_EQ(HandAndHand(h, h), noErr);  // a handle appended to itself
    ASSERT_EQ(GetHandleSize(h), 10);
    EXPECT_EQ(std::memcmp(*h, "abcdeabcde", 10), 0);
    // The source, bytes 1 to 3 ("bcd"), lies in the handle that grows; the result is 13 bytes
    // ending in "bcd".
    ASSERT_EQ(PtrAndHand(*h + 1, h, 3), noErr);  // source inside the handle itself
    EXPECT_EQ(std::memcmp(*h + 10, "bcd", 3), 0);
    Handle copy = h;
    // HandToHand swaps in a new handle holding the same 13 bytes while h stays valid, so both must
    // be disposed.
    ASSERT_EQ(HandToHand(&copy), noErr);
    EXPECT_NE(copy, h);
    EXPECT_EQ(std::memcmp(*copy, *h, 13), 0);
    DisposeHandle(copy);
    DisposeHandle(h);
}

TEST(MemoryPointers, SizeAndOverlappingMoves) {
    Ptr p = NewPtrClear(10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetPtrSize(p), 10);
    std::memcpy(p, "0123456789", 10);
    // The six bytes "012345" move two places right, over themselves, giving "0101234589"; the
    // overlap is copied as if read first.
    BlockMoveData(p, p + 2, 6);
    EXPECT_EQ(std::memcmp(p, "0101234589", 10), 0);
    DisposePtr(p);
}
