// Text and number fields of a bank's data fork: the bytes they are, and the
// alert that a field cut short or a failed write shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/DataForkFields.h"
#include "platform/carbon/Files.h"
#include "tests/foundation/AlertsScriptedHost.h"
#include "tests/platform/carbon/FilesFixture.h"

namespace {

std::string Text(ConstStr255Param p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

class DataForkFields : public CarbonFilesFixture {
protected:
    SInt16 OpenDataFork(const std::string& name, const std::vector<UInt8>& bytes) {
        WriteBytes(name, bytes);
        FSSpec spec = Spec(name);
        SInt16 ref = 0;
        EXPECT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &ref), noErr);
        return ref;
    }

    testhost::ScriptedHost host;
};

TEST_F(DataForkFields, NumberFieldIsDecimalText) {
    SInt16 ref = OpenDataFork("fields", {});
    ASSERT_TRUE(WriteLong(ref, -42));
    SInt32 eof = 0;
    GetEOF(ref, &eof);
    EXPECT_EQ(eof, 4);  // 0x03 and "-42"
    SetFPos(ref, fsFromStart, 0);
    UInt8 bytes[4];
    SInt32 count = 4;
    FSRead(ref, &count, bytes);
    EXPECT_EQ(std::vector<UInt8>(bytes, bytes + 4), (std::vector<UInt8>{3, '-', '4', '2'}));
    SetFPos(ref, fsFromStart, 0);
    SInt32 value = 0;
    EXPECT_TRUE(ReadLong(ref, &value));
    EXPECT_EQ(value, -42);
    FSClose(ref);
}

TEST_F(DataForkFields, TextFields) {
    SInt16 ref = OpenDataFork("fields", {0, 3, 'a', 'b', 'c', 9, 'x'});
    Str255 s{};
    EXPECT_TRUE(ReadText(ref, s));  // a zero-length field
    EXPECT_EQ(s[0], 0);
    SInt32 position = 0;
    GetFPos(ref, &position);
    EXPECT_EQ(position, 1);
    EXPECT_TRUE(ReadText(ref, s));
    EXPECT_EQ(Text(s), "abc");
    EXPECT_TRUE(host.alerts.empty());

    SInt32 value = 77;
    EXPECT_FALSE(ReadLong(ref, &value));  // says 9 bytes, has 1
    EXPECT_EQ(value, 77);
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_NE(host.alerts[0].message.find("Error reading file"), std::string::npos);
    // A field cut short leaves the string as it was, not half read.
    SetFPos(ref, fsFromStart, 5);
    EXPECT_FALSE(ReadText(ref, s));
    EXPECT_EQ(Text(s), "abc");
    EXPECT_EQ(host.alerts.size(), 2u);
    FSClose(ref);

    FSSpec spec = Spec("fields");
    FSpOpenDF(&spec, fsRdPerm, &ref);
    EXPECT_FALSE(WriteText(ref, "hi"_p));
    ASSERT_EQ(host.alerts.size(), 3u);
    EXPECT_NE(host.alerts[2].message.find("Error writing file"), std::string::npos);
    FSClose(ref);
}

}  // namespace
