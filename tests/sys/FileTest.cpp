// The file handle: the one way to learn a length, reads that stop where the file ends,
// and writes of several parts in order.
#include "File.h"
#include "LittleEndian.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives CFile and the little-endian helpers over real files in a temporary folder. Content is
// planted and read back through standard streams, so that CFile is not checked against itself. The
// calls that open, write or close give 1 when done; ReadUpTo gives a byte count instead, with -1
// for a failure.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(File, LengthOfIsSixtyFourBitAndZeroForAnythingButAReadableFile)
{
    CTempFolder folder;
    WriteText(folder.File("five"), "12345");
    WriteText(folder.File("empty"), "");
    // A sparse file past 4 GiB: its length must not wrap.
    const uint64_t big = (uint64_t(5) << 30) + 7;
    const int fd = open(folder.File("big").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate sets the length without writing data. 5 GiB + 7 is 5368709127, which 32 bits would
    // turn into 1073741831.
    ASSERT_EQ(0, ftruncate(fd, off_t(big)));
    close(fd);
    // An ordinary open for reading blocks until a pipe has a writer, and none ever comes here.
    ASSERT_EQ(0, mkfifo(folder.File("pipe").c_str(), 0644));   // never waited for
    const struct
    {
        const char* name;
        uint64_t length;
    } cases[] = {{"five", 5}, {"empty", 0}, {"big", big}, {"missing", 0}, {"", 0}, {"pipe", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.length, CFile::LengthOf(folder.File(c.name)));   // "" names the folder
    }
}

TEST(File, ReadUpToStopsAtTheEndAndReadAtDemandsEveryByte)
{
    CTempFolder folder;
    WriteText(folder.File("f"), "abcdef");
    CFile file;
    ASSERT_EQ(1, file.OpenRead(folder.File("f")));
    char buffer[8] = {};
    EXPECT_EQ(4, file.ReadUpTo(2, buffer, 8));
    EXPECT_EQ("cdef", std::string(buffer, 4));
    // Offset 6 is exactly the end: that is 0 bytes, not the -1 that a closed handle gives below.
    EXPECT_EQ(0, file.ReadUpTo(6, buffer, 8));
    EXPECT_EQ(1, file.ReadAt(1, buffer, 3));
    EXPECT_EQ("bcd", std::string(buffer, 3));
    EXPECT_EQ(0, file.ReadAt(4, buffer, 3));   // one byte short is a failure
    file.Close();
    EXPECT_EQ(-1, file.ReadUpTo(0, buffer, 1));
}

TEST(File, WriteAllPartsWritesEveryPartInOrderSkippingEmptyOnes)
{
    CTempFolder folder;
    CFile file;
    ASSERT_EQ(1, file.CreateNew(folder.File("f"), 0644));
    // The 3 MiB part stands between small ones, so a write that stopped short or resumed at the
    // wrong part would spoil the comparison.
    std::string head = "head", empty, body(3 << 20, 'x'), tail = "tail";
    iovec parts[] = {
        {head.data(), head.size()}, {empty.data(), 0}, {body.data(), body.size()}, {tail.data(), tail.size()}};
    EXPECT_EQ(1, file.WriteAllParts(parts, 4));
    EXPECT_EQ(1, file.WriteAll("!", 1));
    EXPECT_EQ(1, file.Close());
    EXPECT_EQ(head + body + tail + "!", ReadText(folder.File("f")));
    EXPECT_EQ(0, file.CreateNew(folder.File("f"), 0644));   // the name is taken
    EXPECT_EQ(EEXIST, errno);
}

TEST(LittleEndian, ReadsAndStoresLowByteFirst)
{
    // The last byte has its top bit set, so a sign-extended byte would show in the 64-bit value.
    const uint8_t bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
    EXPECT_EQ(0x0201u, ReadU16(bytes));
    EXPECT_EQ(0x030201u, ReadU24(bytes));
    EXPECT_EQ(0x04030201u, ReadU32(bytes));
    EXPECT_EQ(0x8807060504030201u, ReadU64(bytes));
    uint8_t out[8] = {};
    WriteU32(out, 0xA1B2C3D4u);
    EXPECT_EQ(0xA1B2C3D4u, ReadU32(out));
    StoreLittleEndian(out, uint64_t(0x8807060504030201u));
    EXPECT_EQ(0, std::memcmp(out, bytes, 8));
}

}   // namespace
