#include "NetSupport.h"

#include <vrex/DataReader.h>
#include <vrex/Exception.h>
#include <vrex/File.h>
#include <vrex/Socket.h>

#include <gtest/gtest.h>

#include <random>

namespace {

// A real file that counts the reads and moves that reach it.
class CountingFile : public vrex::File {
public:
    explicit CountingFile(const std::string& path) : file(vrex::File::open(path, vrex::File::Read)) {}
    int readData(void* buffer, unsigned long size) override {
        ++reads;
        return file->readData(buffer, size);
    }
    int writeData(const void* data, unsigned long size) override { return file->writeData(data, size); }
    void close() override { file->close(); }
    int getState() override { return file->getState(); }
    long long setPosition(long long offset, PositionMode mode) override {
        if (!(offset == 0 && mode == Current))
            ++seeks;
        return file->setPosition(offset, mode);
    }
    void setSize(long long size) override { file->setSize(size); }
    long long getSize() override { return file->getSize(); }

    int reads = 0;
    int seeks = 0;

private:
    vrex::Pointer<vrex::File> file;
};

class DataReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        bytes = nettest::pattern(100);
        path = dir / "data.bin";
        nettest::writeFile(path, bytes);
        counting = new CountingFile(path);
        device = counting;
    }

    std::string readBytes(vrex::DataReader& reader, int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += reader.readByte();
        return text;
    }

    nettest::TempDir dir;
    std::string bytes;
    std::string path;
    CountingFile* counting = nullptr;
    vrex::Pointer<vrex::File> device;
};

TEST_F(DataReaderTest, RefillKeepsTheUnreadBytes) {
    vrex::DataReader reader(device, 8);
    char out[5];
    ASSERT_EQ(reader.readData(out, 5), 5u);
    EXPECT_EQ(std::string(out, 5), bytes.substr(0, 5));
    EXPECT_EQ(counting->reads, 1);

    reader.readBuffer();  // 3 unread bytes move to the front, 5 more come
    EXPECT_EQ(counting->reads, 2);
    EXPECT_EQ(readBytes(reader, 8), bytes.substr(5, 8));
    EXPECT_EQ(counting->reads, 2);
    EXPECT_EQ(reader.getPosition(), 13);
}

TEST_F(DataReaderTest, SmallReadsComeFromTheBuffer) {
    vrex::DataReader reader(device, 16);
    EXPECT_EQ(reader.readByte(), bytes[0]);
    EXPECT_EQ(counting->reads, 1);
    char out[10];
    ASSERT_EQ(reader.readData(out, 10), 10u);
    EXPECT_EQ(std::string(out, 10), bytes.substr(1, 10));
    EXPECT_EQ(counting->reads, 1);
    // Exactly the rest of the buffer: still no device read.
    ASSERT_EQ(reader.readData(out, 5), 5u);
    EXPECT_EQ(counting->reads, 1);
}

TEST_F(DataReaderTest, LargeReadsGoStraightToTheDevice) {
    vrex::DataReader reader(device, 8);
    reader.readByte();  // 7 bytes stay buffered
    char out[64];
    // 7 buffered + 40 more, larger than the buffer: one direct read.
    ASSERT_EQ(reader.readData(out, 47), 47u);
    EXPECT_EQ(std::string(out, 47), bytes.substr(1, 47));
    EXPECT_EQ(counting->reads, 2);
    EXPECT_EQ(reader.getPosition(), 48);
    // The buffer is empty: the next byte needs a refill.
    EXPECT_EQ(reader.readByte(), bytes[48]);
    EXPECT_EQ(counting->reads, 3);
}

TEST_F(DataReaderTest, StepBackAfterADirectReadFindsTheRightByte) {
    vrex::DataReader reader(device, 8);
    reader.readByte();
    char out[64];
    ASSERT_EQ(reader.readData(out, 47), 47u);
    // The old buffer holds bytes 0..7; a step back must not land in them.
    reader.setPosition(-1, vrex::IODevice::Current);
    EXPECT_EQ(reader.getPosition(), 47);
    EXPECT_EQ(reader.readByte(), bytes[47]);
}

TEST_F(DataReaderTest, EndOfData) {
    vrex::DataReader reader(device, 32);
    char out[200];
    ASSERT_EQ(reader.readData(out, 200), 100u);
    EXPECT_EQ(reader.readData(out, 10), 0u);  // no exception
    EXPECT_EQ(reader.getPosition(), 100);
    try {
        reader.readByte();
        FAIL() << "readByte at the end must throw";
    } catch (const vrex::DataException& e) {
        EXPECT_EQ(e.reason, vrex::DataException::UnexpectedEndOfFile);
        EXPECT_STREQ(e.what(), "unexpected end of file");
    }
}

TEST_F(DataReaderTest, RefillThatReachesTheEndStillCountsItsBytes) {
    vrex::DataReader reader(device, 64);
    char out[90];
    ASSERT_EQ(reader.readData(out, 90), 90u);  // 64 direct... then 26 from a refill
    // 10 bytes remain in the file; the refill that gets them does not see the
    // end yet, the one after does.
    EXPECT_EQ(readBytes(reader, 10), bytes.substr(90, 10));
    EXPECT_THROW(reader.readByte(), vrex::DataException);
}

TEST_F(DataReaderTest, MovesInsideTheBufferTouchNoDevice) {
    vrex::DataReader reader(device, 16);
    readBytes(reader, 6);
    const int reads = counting->reads;
    reader.setPosition(0, vrex::IODevice::Current);
    EXPECT_EQ(reader.readByte(), bytes[6]);
    reader.setPosition(-7, vrex::IODevice::Current);  // back to the first buffered byte
    EXPECT_EQ(reader.readByte(), bytes[0]);
    reader.setPosition(14, vrex::IODevice::Current);  // the last buffered byte
    EXPECT_EQ(reader.readByte(), bytes[15]);
    EXPECT_EQ(counting->reads, reads);
    EXPECT_EQ(counting->seeks, 0);
}

TEST_F(DataReaderTest, MovesOutsideTheBuffer) {
    vrex::DataReader reader(device, 16);
    for (int i = 0; i < 20; ++i)
        reader.readByte();  // position 4 of the second block [16, 32)
    // Just before the first buffered byte: the file seeks.
    reader.setPosition(-5, vrex::IODevice::Current);
    EXPECT_EQ(counting->seeks, 1);
    EXPECT_EQ(reader.readByte(), bytes[15]);
    EXPECT_EQ(reader.getPosition(), 16);

    // Buffer now [15, 31) at position 1: u = 15. u + 1 refills once and
    // skips one byte of the new block.
    const int reads = counting->reads;
    reader.setPosition(16, vrex::IODevice::Current);
    EXPECT_EQ(counting->reads, reads + 1);
    EXPECT_EQ(counting->seeks, 1);
    EXPECT_EQ(reader.readByte(), bytes[32]);

    // u + buffer size + 1 is too far for a refill: the file seeks.
    reader.setPosition(15 + 16 + 1, vrex::IODevice::Current);
    EXPECT_EQ(counting->seeks, 2);
    EXPECT_EQ(reader.getPosition(), 33 + 32);
    EXPECT_EQ(reader.readByte(), bytes[65]);

    reader.setPosition(-3, vrex::IODevice::End);
    EXPECT_EQ(readBytes(reader, 3), bytes.substr(97));
    reader.setPosition(10, vrex::IODevice::Begin);
    EXPECT_EQ(reader.readByte(), bytes[10]);
}

TEST_F(DataReaderTest, ShortForwardMovePastTheEndStopsAtTheLastByte) {
    vrex::DataReader reader(device, 16);
    reader.setPosition(90, vrex::IODevice::Begin);
    reader.readByte();  // buffer [90, 100), 9 unread
    reader.setPosition(9 + 5, vrex::IODevice::Current);  // 5 past the buffered bytes, no data there
    EXPECT_EQ(reader.getPosition(), 100);
    char out[4];
    EXPECT_EQ(reader.readData(out, 4), 0u);
}

// Random reads and moves against a model of the position.
TEST_F(DataReaderTest, AgreesWithAModelOverMixedOperations) {
    std::mt19937 random(7);
    for (int bufferSize : {1, 3, 8, 33, 128}) {
        vrex::Pointer<vrex::File> file = vrex::File::open(path, vrex::File::Read);
        vrex::DataReader reader(file, bufferSize);
        long long model = 0;
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE(testing::Message() << "buffer " << bufferSize << " step " << step);
            switch (random() % 4) {
            case 0:
                if (model < 100) {
                    ASSERT_EQ(reader.readByte(), bytes[static_cast<std::size_t>(model)]);
                    ++model;
                }
                break;
            case 1: {
                char out[150];
                const unsigned long want = random() % 150;
                const unsigned long got = reader.readData(out, want);
                ASSERT_LE(got, want);
                ASSERT_EQ(std::string(out, got), bytes.substr(static_cast<std::size_t>(model), got));
                model += static_cast<long long>(got);
                break;
            }
            case 2: {
                const long long target = random() % 101;
                reader.setPosition(target - model, vrex::IODevice::Current);
                model = target;
                break;
            }
            default:
                ASSERT_EQ(reader.getPosition(), model);
            }
        }
    }
}

TEST(DataReaderPath, OpensTheFileItself) {
    nettest::TempDir dir;
    nettest::writeFile(dir / "a.txt", "abc");
    vrex::DataReader reader(dir / "a.txt", true, 2);
    EXPECT_EQ(reader.readByte(), 'a');
    EXPECT_EQ(reader.readByte(), 'b');
    EXPECT_EQ(reader.readByte(), 'c');
    EXPECT_EQ(reader.getPosition(), 3);
    try {
        vrex::DataReader missing(dir / "missing", false, 16);
        FAIL() << "a missing file must throw";
    } catch (const vrex::FileException& e) {
        EXPECT_EQ(e.reason, vrex::FileException::FileNotFound);
    }
}

class DataReaderSocket : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
        socket = new vrex::POSIXSocket(fds[0]);
        peer = fds[1];
    }
    void TearDown() override {
        if (peer != -1)
            ::close(peer);
    }
    vrex::Pointer<vrex::IODevice> socket;
    int peer = -1;
};

TEST_F(DataReaderSocket, PositionsNeedAFile) {
    ASSERT_EQ(::send(peer, "abcdef", 6, 0), 6);
    vrex::DataReader reader(socket, 16);
    EXPECT_EQ(reader.readByte(), 'a');
    EXPECT_THROW(reader.getPosition(), vrex::BadCast);
    // Inside the buffer the socket is fine.
    reader.setPosition(2, vrex::IODevice::Current);
    EXPECT_EQ(reader.readByte(), 'd');
    // Begin empties the buffer before the cast fails.
    EXPECT_THROW(reader.setPosition(0, vrex::IODevice::Begin), vrex::BadCast);
    ASSERT_EQ(::send(peer, "XY", 2, 0), 2);
    EXPECT_EQ(reader.readByte(), 'X');
}

TEST_F(DataReaderSocket, NothingWaitingIsNoByte) {
    vrex::DataReader reader(socket, 16);
    ASSERT_EQ(::send(peer, "q", 1, 0), 1);
    EXPECT_EQ(reader.readByte(), 'q');
    // Nothing waits and the peer is still there: no stale byte, no endless wait.
    EXPECT_THROW(reader.readByte(), vrex::DataException);
    EXPECT_EQ(socket->getState() & vrex::IODevice::AtEnd, 0);
    ASSERT_EQ(::send(peer, "r", 1, 0), 1);
    EXPECT_EQ(reader.readByte(), 'r');
    ::close(peer);
    peer = -1;
    EXPECT_THROW(reader.readByte(), vrex::DataException);
    EXPECT_NE(socket->getState() & vrex::IODevice::AtEnd, 0);
}

}  // namespace
