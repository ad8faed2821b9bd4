// The process-wide sample store: one load per file identity and form, shared
// by every reference; released with the last one; a failed load keeps
// nothing; a file replaced or rewritten on disk has a key of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <fstream>
#include <string>
#include <vector>

#include "engine/SampleStore.h"
#include "platform/carbon/MacMemory.h"
#include "tests/engine/SampleStoreKit.h"

using namespace storetest;

namespace {

std::string TempPath(const char* name) {
    return std::string(::testing::TempDir()) + "/dorvu-store-" + std::to_string(::getpid()) + "-" + name;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

TEST(SampleStore, OneKeyIsLoadedOnceAndSharedUntilTheLastReferenceGoes) {
    TSampleStore store;
    int loads = 0;
    auto load = [&](TSampleBlock& b) {
        ++loads;
        return FillBlock(b, 1000, 7);
    };
    TSampleRef first = store.Acquire(KeyNumber(1), load);
    TSampleRef second = store.Acquire(KeyNumber(1), load);
    ASSERT_TRUE(first);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(first.SameSample(second));
    EXPECT_EQ(first.Data(), second.Data());
    EXPECT_EQ(first.Facts().frames, 500u);
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_EQ(store.Bytes(), 1004u);

    TSampleRef copy = second;  // a copy is one more holder
    first.Reset();
    second.Reset();
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_EQ(copy.Data()[10], 7);
    copy.Reset();
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.Bytes(), 0u);

    // Nobody holds it any more: the next ask reads it again.
    TSampleRef again = store.Acquire(KeyNumber(1), load);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(store.Loads(), 2u);
}

TEST(SampleStore, EveryPartOfTheKeyTellsSamplesApart) {
    const TSampleKey base = KeyNumber(1);
    struct Case {
        const char* what;
        void (*change)(TSampleKey&);
    };
    const Case cases[] = {
        {"device", [](TSampleKey& k) { k.data.device = 2; }},
        {"inode", [](TSampleKey& k) { k.data.inode = 2; }},
        {"size", [](TSampleKey& k) { k.data.size = 101; }},
        {"modified", [](TSampleKey& k) { k.data.modified = 50; }},
        {"changed", [](TSampleKey& k) { k.data.changed = 60; }},
        {"resource fork", [](TSampleKey& k) { k.sidecar.size = 3; }},
        {"reader", [](TSampleKey& k) { k.form = 128; }},
        {"stream head", [](TSampleKey& k) { k.frameLimit = 65536; }},
    };
    for (const Case& c : cases) {
        TSampleStore store;
        int loads = 0;
        auto load = [&](TSampleBlock& b) {
            ++loads;
            return FillBlock(b, 8, char(loads));
        };
        TSampleKey other = base;
        c.change(other);
        TSampleRef a = store.Acquire(base, load);
        TSampleRef b = store.Acquire(other, load);
        EXPECT_EQ(loads, 2) << c.what;
        EXPECT_FALSE(a.SameSample(b)) << c.what;
        EXPECT_EQ(store.Count(), 2u) << c.what;
    }
}

TEST(SampleStore, AFailedOrThrowingLoadKeepsNothing) {
    TSampleStore store;
    EXPECT_FALSE(store.Acquire(KeyNumber(1), [](TSampleBlock&) { return false; }));
    // A loader that made its block and then failed gives the block back too.
    EXPECT_FALSE(store.Acquire(KeyNumber(1), [](TSampleBlock& b) { return FillBlock(b, 8, 1) && false; }));
    EXPECT_THROW(store.Acquire(KeyNumber(1), [](TSampleBlock&) -> bool { throw std::runtime_error("bad"); }),
                 std::runtime_error);
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_TRUE(store.Acquire(KeyNumber(1), [](TSampleBlock& b) { return FillBlock(b, 8, 1); }));
}

TEST(SampleStore, FramesReadByAHelperAreThereOnceTheSampleIsReady) {
    TSampleStore store;
    int loads = 0;
    auto load = [&](TSampleBlock& b) {
        ++loads;
        b.block = NewHandle(4 + 4000);
        b.facts.frames = 2000;
        b.fill = [](Handle h) {  // on a helper thread
            for (int i = 0; i < 4000; ++i) (*h)[4 + i] = char(i % 100);
            return true;
        };
        return true;
    };
    TSampleRef first = store.Acquire(KeyNumber(1), load);
    TSampleRef second = store.Acquire(KeyNumber(1), load);  // while it may still be read
    ASSERT_TRUE(first.WaitReady());
    EXPECT_TRUE(second.WaitReady());
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(first.SameSample(second));
    for (int i = 0; i < 4000; i += 333) ASSERT_EQ(first.Data()[4 + i], char(i % 100)) << i;
}

TEST(SampleStore, FramesThatCannotBeReadAreNeverServedAgain) {
    TSampleStore store;
    bool readable = false;
    auto load = [&](TSampleBlock& b) {
        FillBlock(b, 64, 0);
        b.fill = [readable](Handle) { return readable; };
        return true;
    };
    TSampleRef failed = store.Acquire(KeyNumber(1), load);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed.WaitReady());
    EXPECT_EQ(store.Count(), 0u);  // no key finds it; its holders still have it
    readable = true;
    TSampleRef again = store.Acquire(KeyNumber(1), load);
    EXPECT_TRUE(again.WaitReady());
    EXPECT_FALSE(again.SameSample(failed));
    EXPECT_EQ(store.Loads(), 2u);
    failed.Reset();
    EXPECT_EQ(store.Count(), 1u);  // letting the failed one go leaves the new one found
    EXPECT_TRUE(store.Acquire(KeyNumber(1), load).SameSample(again));
    EXPECT_FALSE(TSampleRef().WaitReady());
}

TEST(SampleStore, AdoptedDataBelongToTheirReferencesAlone) {
    TSampleStore& shared = TSampleStore::Shared();
    const std::size_t before = shared.Count();
    TSampleBlock block;
    FillBlock(block, 16, 3);
    TSampleRef owner = TSampleStore::Adopt(std::move(block));
    EXPECT_EQ(block.block, nullptr);
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner.Data()[4], 3);
    EXPECT_EQ(shared.Count(), before);
    TSampleRef copy = owner;
    owner.Reset();
    EXPECT_EQ(copy.Data()[19], 3);  // ASan: still alive with one holder
    EXPECT_FALSE(TSampleStore::Adopt(TSampleBlock{}));
}

TEST(SampleStore, AFileReplacedOrRewrittenOnDiskHasANewKey) {
    const std::string path = TempPath("sample"), beside = TempPath("beside");
    WriteFile(path, "first contents");
    TSampleKey original;
    ASSERT_TRUE(TSampleStore::KeyOf(path, -3, 100, &original));
    TSampleKey same;
    ASSERT_TRUE(TSampleStore::KeyOf(path, -3, 100, &same));
    EXPECT_EQ(original, same);

    // Replaced as a save does: written beside, renamed over it.
    WriteFile(beside, "first contents");
    ASSERT_EQ(std::rename(beside.c_str(), path.c_str()), 0);
    TSampleKey replaced;
    ASSERT_TRUE(TSampleStore::KeyOf(path, -3, 100, &replaced));
    EXPECT_NE(replaced, original);

    // Rewritten in place with other contents.
    WriteFile(path, "other, longer contents");
    TSampleKey rewritten;
    ASSERT_TRUE(TSampleStore::KeyOf(path, -3, 100, &rewritten));
    EXPECT_NE(rewritten, replaced);

    // A resource fork written beside it changes the key too.
    const std::string sidecar = std::string(::testing::TempDir()) + "/._dorvu-store-" +
                                std::to_string(::getpid()) + "-sample";
    WriteFile(sidecar, "fork");
    TSampleKey forked;
    ASSERT_TRUE(TSampleStore::KeyOf(path, -3, 100, &forked));
    EXPECT_NE(forked, rewritten);

    std::remove(sidecar.c_str());
    std::remove(path.c_str());
    TSampleKey gone;
    EXPECT_FALSE(TSampleStore::KeyOf(path, -3, 100, &gone));
}
