// Content files over real temporary data files: call order, block layout,
// alignment and the failure paths.
#include "RecordingContent.h"
#include "EngineTestSupport.h"

#include <vrex/Exception.h>
#include <vrex/InlineFile.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace enginetest;

namespace {

// Checks the address modulo 16, the alignment these tests require of the block and file data
// buffers.
bool aligned16(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

// Resources of sizes 4, 12 and 8, then classes with 8 and 20 bytes of data.
const ResourceDesc kResources[] = {
    {"a", ValueType::Texture2D, 4, recordInit<0>, recordDestroy<0>, recordLink<4>},
    {"b", ValueType::array(3, ValueType::Texture2D), 12, recordInit<1>, recordDestroy<1>, recordLink<12>},
    {"c", ValueType::Texture2D, 8, recordInit<2>, recordDestroy<2>, recordLink<4>},
};

// Starts from a value-initialised ClassDesc, so every member not set here is null or zero.
ClassDesc makeClass(const char* name, int dataSize, ClassInitFunc init, ClassDestroyFunc destroy)
{
    ClassDesc c = {};
    c.name = name;
    c.classDataSize = dataSize;
    c.initClass = init;
    c.destroyClass = destroy;
    return c;
}

// Class data follows the 24 bytes of resources, so these land at offsets 24 and 24 + 8 = 32.
const ClassDesc kClasses[] = {
    makeClass("first", 8, recordInitClass<0>, recordDestroyClass<0>),
    makeClass("second", 20, recordInitClass<1>, recordDestroyClass<1>),
};

// The trailing 64 is the file size this content needs; the highest byte any resource init reads is
// 48 + 3 = 51, which lies inside it.
const ContentDesc kContent = {kResources, 3, kClasses, 2, 64};

class InlineFileTest : public ::testing::Test {
protected:
    // The recorder is a process-wide static, so each test clears both the calls and any throwing
    // row that an earlier test set.
    void SetUp() override { recorder().reset(); }
    void TearDown() override { recorder().reset(); }

    TempDir dir;
};

TEST_F(InlineFileTest, CallsEveryInitThenEveryDestroyInTableOrder)
{
    const auto path = dir.write("content.dat", patternBytes(100));
    {
        // Building the file runs all the inits; the destroys are expected once the last Pointer
        // leaves this scope.
        vrex::Pointer<vrex::InlineFile> file(new vrex::InlineFile(path, &kContent));
        EXPECT_EQ(recorder().names(),
                  (std::vector<std::string>{"init 0", "init 1", "init 2", "initClass 0", "initClass 1"}));
        // Only the calls are cleared, so the next check sees destruction alone.
        recorder().calls.clear();
    }
    EXPECT_EQ(recorder().names(), (std::vector<std::string>{"destroy 0", "destroy 1", "destroy 2",
                                                            "destroyClass 0", "destroyClass 1"}));
}

TEST_F(InlineFileTest, PacksResourcesThenClassDataWithoutPadding)
{
    const std::vector<unsigned char> bytes = patternBytes(100);
    const auto path = dir.write("content.dat", bytes);
    vrex::Pointer<vrex::InlineFile> file(new vrex::InlineFile(path, &kContent));

    // Sizes 4, 12 and 8 plus 8 and 20 sum to 52: rows follow each other with no padding, even
    // though 12 and 20 are not multiples of 16.
    ASSERT_EQ(file->block.size, 4 + 12 + 8 + 8 + 20);
    ASSERT_EQ(file->fileData.size, 100);
    EXPECT_TRUE(aligned16(file->block.data));
    EXPECT_TRUE(aligned16(file->fileData.data));
    EXPECT_EQ(std::memcmp(file->fileData.data, bytes.data(), bytes.size()), 0);

    const unsigned char* block = static_cast<const unsigned char*>(file->block.data);
    // Running sums of the sizes: 0, 4, then 4 + 12 = 16, 16 + 8 = 24 and 24 + 8 = 32.
    const int expectedOffsets[] = {0, 4, 16, 24, 32};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(file->getResource(i), block + expectedOffsets[i]) << "resource " << i;
        // Each init saw the file data: it copied 4 bytes from offset 16 (i + 1).
        EXPECT_EQ(std::memcmp(file->getResource(i), bytes.data() + 16 * (i + 1), 4), 0);
    }
    for (int j = 0; j < 2; ++j)
        EXPECT_EQ(file->getClassData(j), block + expectedOffsets[3 + j]) << "class " << j;
    // The bytes no init wrote are still zero.
    for (int k = 8; k < 16; ++k)
        EXPECT_EQ(block[k], 0) << k;

    // Only inits have run by now, and each must have been given the very buffer the file holds.
    for (const Call& call : recorder().calls)
        EXPECT_EQ(call.fileData, file->fileData.data) << call.what;

    // These are pointer comparisons: the tables handed back must be the arrays of kContent
    // themselves.
    const vrex::ResourceTable resources = file->getResources();
    EXPECT_EQ(resources.table, kResources);
    EXPECT_EQ(resources.count, 3);
    const vrex::ClassTable classes = file->getClasses();
    EXPECT_EQ(classes.table, kClasses);
    EXPECT_EQ(classes.count, 2);
}

TEST_F(InlineFileTest, IndexOutsideTheTablesThrows)
{
    const auto path = dir.write("content.dat", patternBytes(64));
    vrex::Pointer<vrex::InlineFile> file(new vrex::InlineFile(path, &kContent));
    // Both ends are probed: one past the last row, and -1.
    EXPECT_THROW(file->getResource(3), std::out_of_range);
    EXPECT_THROW(file->getResource(-1), std::out_of_range);
    EXPECT_THROW(file->getClassData(2), std::out_of_range);
    EXPECT_THROW(file->getClassData(-1), std::out_of_range);
}

TEST_F(InlineFileTest, EmptyContentCallsNothing)
{
    const ContentDesc empty = {nullptr, 0, nullptr, 0, 0};
    // With nothing to read, an empty file passes the size check.
    const auto path = dir.write("empty.dat", {});
    vrex::Pointer<vrex::InlineFile> file(new vrex::InlineFile(path, &empty));
    EXPECT_EQ(file->block.size, 0);
    EXPECT_EQ(file->block.data, nullptr);
    EXPECT_EQ(file->fileData.size, 0);
    EXPECT_EQ(file->getResources().count, 0);
    EXPECT_EQ(file->getClasses().count, 0);
    EXPECT_TRUE(recorder().calls.empty());
}

TEST_F(InlineFileTest, MissingFileThrowsBeforeAnyInit)
{
    try {
        // Built on the stack so the exception comes from the constructor itself; FAIL runs only if
        // it returns.
        vrex::InlineFile file(dir.path() / "missing.dat", &kContent);
        FAIL() << "no exception";
    } catch (const vrex::FileException& e) {
        EXPECT_EQ(e.reason, vrex::FileException::FileNotFound);
        EXPECT_STREQ(e.what(), "file not found");
    }
    EXPECT_TRUE(recorder().calls.empty());
}

TEST_F(InlineFileTest, ShortFileIsRefusedBeforeAnyInit)
{
    // The content reads 64 bytes: 63 are refused, 64 and more are accepted.
    const auto shortPath = dir.write("short.dat", patternBytes(63));
    try {
        vrex::InlineFile file(shortPath, &kContent);
        FAIL() << "no exception";
    } catch (const vrex::DataException& e) {
        EXPECT_EQ(e.reason, vrex::DataException::UnexpectedEndOfFile);
        EXPECT_STREQ(e.what(), "unexpected end of file");
    }
    EXPECT_TRUE(recorder().calls.empty());

    const auto emptyPath = dir.write("none.dat", {});
    // A zero-byte file is short too, and it is refused the same way.
    EXPECT_THROW(vrex::InlineFile(emptyPath, &kContent), vrex::DataException);
    EXPECT_TRUE(recorder().calls.empty());

    const auto exactPath = dir.write("exact.dat", patternBytes(64));
    // The temporary dies at the end of this statement, so its five destroys are already recorded
    // when the count is read.
    EXPECT_NO_THROW(vrex::InlineFile(exactPath, &kContent));
    EXPECT_EQ(recorder().calls.size(), 10u); // five inits, five destroys
}

TEST_F(InlineFileTest, FileTooLargeForTheBufferIsRefused)
{
    // A sparse file one byte past the largest signed 32-bit size.
    const auto path = dir.write("huge.dat", {});
    // No init runs, so the size is refused before any content is built.
    boost::filesystem::resize_file(path, 0x80000000ull);
    try {
        vrex::InlineFile file(path, &kContent);
        FAIL() << "no exception";
    } catch (const vrex::DataException& e) {
        EXPECT_EQ(e.reason, vrex::DataException::FormatNotSupported);
    }
    EXPECT_TRUE(recorder().calls.empty());
}

TEST_F(InlineFileTest, DirectoryIsRefused)
{
    // The folder exists, yet it is refused as a file error rather than read.
    EXPECT_THROW(vrex::InlineFile(dir.path(), &kContent), vrex::FileException);
    EXPECT_TRUE(recorder().calls.empty());
}

TEST_F(InlineFileTest, FailedResourceInitUndoesTheResourcesMadeBefore)
{
    const auto path = dir.write("content.dat", patternBytes(64));
    // Row 2 records its init before throwing, so 'init 2' appears without 'destroy 2': only
    // finished rows are undone, and in table order rather than in reverse.
    recorder().throwingResource = 2;
    EXPECT_THROW(vrex::InlineFile(path, &kContent), std::runtime_error);
    EXPECT_EQ(recorder().names(),
              (std::vector<std::string>{"init 0", "init 1", "init 2", "destroy 0", "destroy 1"}));
}

TEST_F(InlineFileTest, FailedClassInitUndoesEverythingMadeBefore)
{
    const auto path = dir.write("content.dat", patternBytes(64));
    // Every resource and class 0 are undone, resources first, which is the same order as a normal
    // teardown.
    recorder().throwingClass = 1;
    EXPECT_THROW(vrex::InlineFile(path, &kContent), std::runtime_error);
    EXPECT_EQ(recorder().names(),
              (std::vector<std::string>{"init 0", "init 1", "init 2", "initClass 0", "initClass 1",
                                        "destroy 0", "destroy 1", "destroy 2", "destroyClass 0"}));
}

TEST(AlignedBuffer, AlignedZeroFilledAndMovable)
{
    // Sizes on both sides of 16, and one that is not a multiple of it.
    for (int size : {1, 15, 16, 17, 1000}) {
        vrex::AlignedBuffer buffer(size);
        ASSERT_NE(buffer.data, nullptr);
        EXPECT_TRUE(aligned16(buffer.data)) << size;
        EXPECT_EQ(buffer.size, size);
        const unsigned char* bytes = static_cast<const unsigned char*>(buffer.data);
        for (int i = 0; i < size; ++i)
            ASSERT_EQ(bytes[i], 0) << size << " at " << i;
        // A move leaves the source empty, with null data and size 0.
        vrex::AlignedBuffer moved(std::move(buffer));
        EXPECT_EQ(buffer.data, nullptr);
        EXPECT_EQ(buffer.size, 0);
        EXPECT_EQ(moved.size, size);
    }
    // Zero bytes give null data, and a negative size is refused with bad_alloc.
    vrex::AlignedBuffer empty(0);
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_THROW(vrex::AlignedBuffer(-1), std::bad_alloc);
}

} // namespace
