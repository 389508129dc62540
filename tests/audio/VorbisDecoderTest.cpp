// vrex::VorbisDecoder on generated music: against oggdec byte for byte and
// against the synthesised signal, seeks, the end of the stream, damaged and
// foreign input, read failures and the error table.
#include "AudioTestSupport.h"

#include <vrex/Exception.h>
#include <vrex/File.h>
#include <vrex/VorbisDecoder.h>

#include <ogg/ogg.h>

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>

namespace {

using audiotest::TempDir;

// The length the generator is asked for and the length getDuration must report exactly; at 4 bytes
// per 16-bit stereo frame the decoded stream is 176400 * 4 = 705600 bytes.
constexpr double musicSeconds = 4.0;
constexpr long long musicFrames = 176400;  // 4 s at 44.1 kHz

// Every test shares one generated file: the suite setup makes it, oggdec's decode of it and its
// encoded bytes once, and the statics hold them until the suite's teardown.
class VorbisDecoderTest : public ::testing::Test {
protected:
    // Order matters: dir gives the path, and makeMusic must write music.ogg before oggdec decodes
    // it into music.raw and before its bytes are read back.
    static void SetUpTestSuite() {
        dir = new TempDir;
        music = dir->file("music.ogg");
        synthesised = new std::vector<float>(audiotest::makeMusic(music, musicSeconds));
        reference = new std::vector<char>(audiotest::oggdecRaw(music, dir->file("music.raw")));
        encoded = new std::vector<char>(audiotest::readBytes(music));
    }
    // Freed in the reverse order of creation, the folder last.
    static void TearDownTestSuite() {
        delete encoded;
        delete reference;
        delete synthesised;
        delete dir;
    }

    static vrex::Pointer<vrex::File> openFile(const std::string& path) {
        return vrex::File::open(boost::filesystem::path(path), vrex::File::Read);
    }

    // Each call opens the file afresh, so every decoder starts at time 0 with its own file
    // position.
    static vrex::Pointer<vrex::VorbisDecoder> openMusic() {
        return new vrex::VorbisDecoder(openFile(music));
    }

    // Reads to the end in requests of `piece` bytes.
    static std::vector<char> decodeAll(vrex::AudioFile& decoder, unsigned long piece) {
        // Any AudioFile works here; the loop stops at the first read that returns 0 bytes, which
        // is where AtEnd must first appear.
        std::vector<char> out;
        std::vector<char> buffer(piece);
        for (;;) {
            int n = decoder.readData(buffer.data(), piece);
            if (n == 0) {
                break;
            }
            // While reads still return data AtEnd stays clear, so a decoder that raises it along
            // with its last filled request fails here.
            EXPECT_EQ(decoder.getState() & vrex::IODevice::AtEnd, 0);
            out.insert(out.end(), buffer.begin(), buffer.begin() + n);
        }
        // After the empty read the state must be exactly Open with AtEnd, no other bit.
        EXPECT_EQ(decoder.getState(), vrex::IODevice::Open | vrex::IODevice::AtEnd);
        return out;
    }

    // Writes `bytes` to a file of the test's folder and returns its path.
    static std::string store(const std::string& name, const std::vector<char>& bytes) {
        std::string path = dir->file(name);
        audiotest::writeBytes(path, bytes);
        return path;
    }

    // Set in SetUpTestSuite and only read by the tests: synthesised holds the generator's float
    // samples, reference oggdec's raw output, encoded the .ogg file's bytes.
    static TempDir* dir;
    static std::string music;
    static std::vector<float>* synthesised;
    static std::vector<char>* reference;
    static std::vector<char>* encoded;
};

// The definitions the static members need; they stay null until SetUpTestSuite runs.
TempDir* VorbisDecoderTest::dir;
std::string VorbisDecoderTest::music;
std::vector<float>* VorbisDecoderTest::synthesised;
std::vector<char>* VorbisDecoderTest::reference;
std::vector<char>* VorbisDecoderTest::encoded;

TEST_F(VorbisDecoderTest, ReportsTheStreamFormatAndDuration) {
    vrex::Pointer<vrex::VorbisDecoder> decoder = openMusic();
    vrex::AudioFormat format = decoder->getFormat();
    EXPECT_EQ(format.sampleType, vrex::PCM16);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.rate, 44100);
    EXPECT_DOUBLE_EQ(decoder->getDuration(), musicSeconds);
    EXPECT_EQ(decoder->getTime(), 0.0);
    EXPECT_EQ(decoder->getState(), vrex::IODevice::Open);
    // The decoder only reads, so a write takes no bytes.
    EXPECT_EQ(decoder->writeData("x", 1), 0);
}

TEST_F(VorbisDecoderTest, DecodesLikeOggdecWhateverTheRequestSize) {
    // 176400 frames of 2 channels at 2 bytes each make 705600 bytes; without this the byte
    // comparisons below would mean nothing.
    ASSERT_EQ(reference->size(), static_cast<size_t>(musicFrames) * 4);
    // 8192 is a whole number of frames, 4 is a single frame, 1001 is not a multiple of 4, and 1
    // MiB exceeds the whole stream so one read returns it all; each must give oggdec's bytes.
    for (unsigned long piece : {8192ul, 4ul, 1001ul, 1ul << 20}) {
        vrex::Pointer<vrex::VorbisDecoder> decoder = openMusic();
        std::vector<char> decoded = decodeAll(*decoder, piece);
        EXPECT_TRUE(decoded == *reference) << "requests of " << piece << " bytes";
        EXPECT_DOUBLE_EQ(decoder->getTime(), musicSeconds);
    }
}

TEST_F(VorbisDecoderTest, MatchesTheSynthesisedSignal) {
    // toPCM16 turns the floats into interleaved 16-bit samples, 176400 * 2 = 352800 of them, and
    // oggdec's output is twice that in bytes.
    std::vector<int16_t> expected = musicgen::toPCM16(*synthesised);
    ASSERT_EQ(expected.size(), static_cast<size_t>(musicFrames) * 2) << "same frame count";
    ASSERT_EQ(reference->size(), expected.size() * 2);
    vrex::Pointer<vrex::VorbisDecoder> decoder = openMusic();
    std::vector<char> decoded = decodeAll(*decoder, 8192);
    ASSERT_EQ(decoded.size(), expected.size() * 2);
    double signal = 0;
    double noise = 0;
    // i counts interleaved samples; sample i sits at byte i * 2 of the decoded stream.
    for (size_t i = 0; i < expected.size(); ++i) {
        int16_t got;
        std::memcpy(&got, decoded.data() + i * 2, 2);  // little-endian, as here
        double e = expected[i];
        signal += e * e;
        noise += (got - e) * (got - e);
    }
    // The ratio of summed signal energy to summed error energy in decibels; 25 dB means the error
    // energy is under about 1/316 of the signal's.
    double snr = 10 * std::log10(signal / noise);
    EXPECT_GT(snr, 25.0) << "signal-to-noise ratio " << snr << " dB";
}

TEST_F(VorbisDecoderTest, RequestsAreFilledWithWholeFrames) {
    vrex::Pointer<vrex::VorbisDecoder> decoder = openMusic();
    std::vector<char> buffer(8192);
    // 3 bytes hold no whole 4-byte frame, so nothing is read.
    EXPECT_EQ(decoder->readData(buffer.data(), 3), 0);
    EXPECT_EQ(decoder->getState(), vrex::IODevice::Open) << "room for no frame is not the end";
    // 4098 bytes fit 1024 whole frames, 4096 bytes; the 2 spare bytes stay unused and the next
    // read goes on at byte 4096 of the stream.
    EXPECT_EQ(decoder->readData(buffer.data(), 4098), 4096);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 4096, reference->begin()));
    EXPECT_EQ(decoder->readData(buffer.data(), 4), 4);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 4, reference->begin() + 4096));
}

TEST_F(VorbisDecoderTest, AtEndComesWithTheFirstEmptyRead) {
    vrex::Pointer<vrex::VorbisDecoder> decoder = openMusic();
    // 16 spare bytes give the last read below room, so it can only come back empty because the
    // stream ended.
    std::vector<char> buffer(reference->size() + 16);
    // A request that ends exactly with the stream is filled, AtEnd still clear.
    EXPECT_EQ(decoder->readData(buffer.data(), reference->size()),
              static_cast<int>(reference->size()));
    EXPECT_EQ(decoder->getState(), vrex::IODevice::Open);
    EXPECT_EQ(decoder->readData(buffer.data(), 0), 0);
    EXPECT_EQ(decoder->getState(), vrex::IODevice::Open) << "a read of 0 bytes sets nothing";
    // The first non-empty request after the end returns 0 and sets AtEnd; a later read of 0 bytes
    // leaves it set.
    EXPECT_EQ(decoder->readData(buffer.data(), buffer.size()), 0);
    EXPECT_EQ(decoder->getState(), vrex::IODevice::Open | vrex::IODevice::AtEnd);
    EXPECT_EQ(decoder->readData(buffer.data(), 0), 0);
    EXPECT_EQ(decoder->getState(), vrex::IODevice::Open | vrex::IODevice::AtEnd);
}

TEST_F(VorbisDecoderTest, TimeSeeksAreClampedAndClearAtEnd) {
    struct Case {
        double seconds;
        long long frame;  // libvorbisfile truncates to the frame before
    };
    // Frames are seconds times 44100, truncated: 0.5 gives 22050, 1.25 gives 55125, 3.999 gives
    // 176355.9 and so 176355; -1.0 lands on frame 0.
    const Case cases[] = {{-1.0, 0}, {0.0, 0}, {0.5, 22050}, {1.25, 55125}, {3.999, 176355}};
    vrex::Pointer<vrex::VorbisDecoder> decoder = openMusic();
    std::vector<char> buffer(8192);
    for (const Case& c : cases) {
        // Each seek starts from the end of the stream, so setTime must clear the AtEnd that this
        // read-through sets.
        decodeAll(*decoder, 1 << 20);
        decoder->setTime(c.seconds);
        EXPECT_EQ(decoder->getState(), vrex::IODevice::Open) << "setTime " << c.seconds;
        EXPECT_DOUBLE_EQ(decoder->getTime(), c.frame / 44100.0) << "setTime " << c.seconds;
        size_t offset = static_cast<size_t>(c.frame) * 4;
        // Near the end less than a buffer remains: after frame 176355 only 45 frames, 180 bytes,
        // are left, and the read must return exactly those.
        size_t expected = std::min(buffer.size(), reference->size() - offset);
        ASSERT_EQ(decoder->readData(buffer.data(), buffer.size()), static_cast<int>(expected))
            << "setTime " << c.seconds;
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + expected, reference->begin() + offset))
            << "setTime " << c.seconds << ": the samples oggdec gives there";
    }
    // At or past the duration the seek lands at the end: the next read sets AtEnd.
    for (double seconds : {musicSeconds, musicSeconds + 10.0}) {
        // Seeking to 0 first moves off the end, so the seek to or past the duration itself has to
        // put the decoder there.
        decoder->setTime(0.0);
        decoder->setTime(seconds);
        EXPECT_DOUBLE_EQ(decoder->getTime(), musicSeconds);
        EXPECT_EQ(decoder->getState(), vrex::IODevice::Open);
        EXPECT_EQ(decoder->readData(buffer.data(), buffer.size()), 0);
        EXPECT_EQ(decoder->getState(), vrex::IODevice::Open | vrex::IODevice::AtEnd);
    }
}

TEST_F(VorbisDecoderTest, RawSeeksMoveThroughThePhysicalStream) {
    vrex::Pointer<vrex::VorbisDecoder> decoder = openMusic();
    std::vector<char> buffer(8192);
    decodeAll(*decoder, 1 << 20);
    // Once everything is decoded, the raw position equals the encoded file's length in bytes.
    EXPECT_EQ(decoder->getRawPosition(), static_cast<long long>(encoded->size()));

    decoder->setRawPosition(0);
    EXPECT_EQ(decoder->getState(), vrex::IODevice::Open) << "a raw seek clears AtEnd";
    EXPECT_EQ(decoder->getTime(), 0.0);
    ASSERT_EQ(decoder->readData(buffer.data(), buffer.size()), 8192);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), reference->begin()));

    // From the middle of the file, decoding goes on to the stream's end.
    long long middle = static_cast<long long>(encoded->size() / 2);
    // Halfway through the .ogg bytes, which need not be a page start; afterwards the raw position
    // is at or past it and the time lies inside the stream.
    decoder->setRawPosition(middle);
    EXPECT_GE(decoder->getRawPosition(), middle);
    double landed = decoder->getTime();
    EXPECT_GT(landed, 0.5);
    EXPECT_LT(landed, 3.5);
    std::vector<char> rest = decodeAll(*decoder, 8192);
    // getTime is in seconds, so it is turned back into a frame count, rounded, and then into a
    // byte offset into oggdec's output.
    size_t offset = static_cast<size_t>(std::llround(landed * 44100)) * 4;
    // Decoding from the landed time runs to the end, so the length must be exactly the rest of
    // oggdec's output; the first 8192 bytes are left out of the sample comparison below.
    ASSERT_EQ(rest.size(), reference->size() - offset);
    EXPECT_TRUE(std::equal(rest.begin() + 8192, rest.end(), reference->begin() + offset + 8192))
        << "past the first block the samples are oggdec's";
}

TEST_F(VorbisDecoderTest, FailedSeeksThrowAndLeaveAtEndAlone) {
    vrex::Pointer<vrex::VorbisDecoder> decoder = openMusic();
    decodeAll(*decoder, 1 << 20);
    // One position before the file and one 1000 bytes past its end; both must throw IOError
    // without clearing the AtEnd the full decode above set.
    for (long long position : {-1LL, static_cast<long long>(encoded->size()) + 1000}) {
        try {
            decoder->setRawPosition(position);
            ADD_FAILURE() << "setRawPosition " << position << " did not throw";
        } catch (const vrex::FileException& e) {
            EXPECT_EQ(e.reason, vrex::FileException::IOError) << position;
        }
        EXPECT_EQ(decoder->getState(), vrex::IODevice::Open | vrex::IODevice::AtEnd) << position;
    }
}

// Rewrites the identification header on the first page and fixes its CRC.
std::vector<char> withIdentification(std::vector<char> bytes, size_t offset, uint8_t value) {
    // In an Ogg page header byte 26 holds the segment count and the segment table follows the 27
    // fixed bytes, so a first page with one segment has a 28-byte header.
    const size_t headerLength = 27 + static_cast<uint8_t>(bytes[26]);
    // With a single segment the body's length is that segment's lacing value, byte 27.
    const size_t bodyLength = static_cast<uint8_t>(bytes[27]);  // one segment
    // offset counts from the identification packet's first byte; in that Vorbis header the version
    // starts at byte 7 and the channel count is byte 11.
    bytes[headerLength + offset] = static_cast<char>(value);
    ogg_page page;
    page.header = reinterpret_cast<unsigned char*>(bytes.data());
    page.header_len = static_cast<long>(headerLength);
    page.body = reinterpret_cast<unsigned char*>(bytes.data() + headerLength);
    page.body_len = static_cast<long>(bodyLength);
    // Recomputes the page CRC so the page passes its checksum and the decoder refuses the header
    // itself rather than dropping the page.
    ogg_page_checksum_set(&page);
    return bytes;
}

TEST_F(VorbisDecoderTest, StreamsThatCannotOpenThrowTheTableReason) {
    // A fixed seed gives the same noise bytes on every run.
    std::mt19937 random(6);
    std::vector<char> noise(10000);
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    // These check what withIdentification relies on: the Ogg capture pattern at the start and
    // "vorbis" at byte 29, after a 28-byte page header and the packet type byte.
    ASSERT_EQ(std::string(encoded->data(), 4), "OggS");
    ASSERT_EQ(std::string(encoded->data() + 29, 6), "vorbis");
    struct Case {
        const char* name;
        std::vector<char> bytes;
        int reason;
    };
    const Case cases[] = {
        {"random bytes", noise, vrex::DataException::UnknownFormat},
        {"empty file", {}, vrex::DataException::UnknownFormat},
        {"cut inside the headers", std::vector<char>(encoded->begin(), encoded->begin() + 3000),
         vrex::DataException::UnknownFormat},
        // libvorbisfile reports every refused identification header as a bad header.
        {"version 1", withIdentification(*encoded, 7, 1), vrex::DataException::DataCorrupt},
        {"no channels", withIdentification(*encoded, 11, 0), vrex::DataException::DataCorrupt},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case gets its own file name, bad0, bad1 and so on.
        vrex::Pointer<vrex::File> file = openFile(store("bad" + std::to_string(index++), c.bytes));
        try {
            vrex::Pointer<vrex::VorbisDecoder> decoder = new vrex::VorbisDecoder(file);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const vrex::DataException& e) {
            EXPECT_EQ(e.reason, c.reason) << c.name << ": " << e.what();
        }
        // After the constructor throws, only this test's Pointer holds the file, and the decoder
        // has not closed it.
        EXPECT_EQ(file->refCount.load(), 1) << c.name << ": the reference is given back";
        EXPECT_EQ(file->getState() & vrex::IODevice::Open, vrex::IODevice::Open) << c.name;
    }
}

TEST_F(VorbisDecoderTest, ADamagedPageIsAHoleAndDecodingGoesOn) {
    std::vector<char> bytes = *encoded;
    // Flip a byte inside a page in the middle: its checksum fails, the page is lost.
    size_t page = bytes.size() / 2;
    // Walks forward from the file's middle to the next "OggS" capture pattern, the start of a
    // page.
    while (std::memcmp(bytes.data() + page, "OggS", 4) != 0) {
        ++page;
    }
    // XOR with a non-zero value always changes the byte.
    bytes[page + 100] ^= 0x5a;
    vrex::Pointer<vrex::VorbisDecoder> decoder = new vrex::VorbisDecoder(openFile(store("hole.ogg", bytes)));
    std::vector<char> buffer(8192);
    size_t delivered = 0;
    int holes = 0;
    for (;;) {
        try {
            // A read that meets the lost page throws DataCorrupt; the loop counts a hole and reads
            // again, and the decoder must carry on from there.
            int n = decoder->readData(buffer.data(), buffer.size());
            if (n == 0) {
                break;
            }
            delivered += static_cast<size_t>(n);
        } catch (const vrex::DataException& e) {
            EXPECT_EQ(e.reason, vrex::DataException::DataCorrupt);
            EXPECT_STREQ(e.what(), "data corrupt");
            EXPECT_EQ(decoder->getState() & vrex::IODevice::Open, vrex::IODevice::Open);
            ++holes;
        }
        // Bounds the loop should the decoder keep throwing instead of moving past the hole.
        ASSERT_LT(holes, 10);
    }
    EXPECT_EQ(holes, 1);
    // The damaged page lies at or past the file's middle; more than half the samples must come
    // out, yet fewer than oggdec's full output since that page's samples are missing.
    EXPECT_GT(delivered, reference->size() / 2);
    EXPECT_LT(delivered, reference->size());
}

TEST_F(VorbisDecoderTest, AFileCutInsideTheAudioEndsEarlyLikeOggdec) {
    // The first half of the encoded bytes; oggdec's decode of the same cut file is the expected
    // output.
    std::string cut = store("cut.ogg", std::vector<char>(encoded->begin(),
                                                         encoded->begin() + encoded->size() / 2));
    std::vector<char> expected = audiotest::oggdecRaw(cut, dir->file("cut.raw"));
    vrex::Pointer<vrex::VorbisDecoder> decoder = new vrex::VorbisDecoder(openFile(cut));
    std::vector<char> decoded = decodeAll(*decoder, 8192);
    EXPECT_FALSE(decoded.empty());
    EXPECT_LT(decoded.size(), reference->size());
    // The decoder must stop where oggdec stops, with the same bytes, rather than throw at the cut.
    EXPECT_TRUE(decoded == expected);
}

TEST_F(VorbisDecoderTest, AReadFailureOfTheFileBecomesIOError) {
    vrex::Pointer<vrex::File> file = openFile(music);
    vrex::Pointer<vrex::VorbisDecoder> decoder = new vrex::VorbisDecoder(file);
    std::vector<char> buffer(8192);
    ASSERT_EQ(decoder->readData(buffer.data(), buffer.size()), 8192);
    file->close();  // every further read of the file throws Closed
    try {
        // Up to 1000 reads leave the decoder room to return what it already holds before it needs
        // the file again; the first failing read must throw IOError.
        for (int i = 0; i < 1000; ++i) {
            decoder->readData(buffer.data(), buffer.size());
        }
        ADD_FAILURE() << "reading on from a closed file did not fail";
    } catch (const vrex::FileException& e) {
        EXPECT_EQ(e.reason, vrex::FileException::IOError) << "the file's own reason is lost";
    }
    try {
        decoder->setRawPosition(0);
        ADD_FAILURE() << "seeking a closed file did not fail";
    } catch (const vrex::FileException& e) {
        EXPECT_EQ(e.reason, vrex::FileException::IOError);
    }
}

TEST_F(VorbisDecoderTest, CloseAlsoClosesTheFileAndKeepsAtEnd) {
    vrex::Pointer<vrex::File> file = openFile(music);
    {
        vrex::Pointer<vrex::VorbisDecoder> decoder = new vrex::VorbisDecoder(file);
        // The decoder holds a second reference to the file besides this test's.
        EXPECT_EQ(file->refCount.load(), 2);
        decodeAll(*decoder, 1 << 20);
        // Closing the decoder closes the file too, whose state drops to 0, and gives back its
        // reference, while the AtEnd from the decode stays on.
        decoder->close();
        EXPECT_EQ(decoder->getState(), vrex::IODevice::AtEnd);
        EXPECT_EQ(file->getState(), 0);
        EXPECT_EQ(file->refCount.load(), 1);
        // A second close changes nothing.
        decoder->close();
        EXPECT_EQ(decoder->getState(), vrex::IODevice::AtEnd);
        EXPECT_LT(decoder->getTime(), 0.0) << "libvorbisfile's code passes through";
    }
    // Dropping a decoder without close leaves the file to its other owners.
    file = openFile(music);
    {
        vrex::Pointer<vrex::VorbisDecoder> decoder = new vrex::VorbisDecoder(file);
        std::vector<char> buffer(100);
        decoder->readData(buffer.data(), buffer.size());
    }
    // Dropping the decoder released its reference without closing the file.
    EXPECT_EQ(file->refCount.load(), 1);
    EXPECT_EQ(file->getState(), vrex::IODevice::Open);
}

// Only the five codes marked data map to a DataException with its own reason and text; every other
// listed code, and the unlisted -1000, falls to FileException IOError.
TEST(ThrowVorbisError, MapsEveryCodeToItsException) {
    struct Case {
        int code;
        bool data;  // DataException, else FileException
        int reason;
        const char* text;
    };
    const Case cases[] = {
        {OV_ENOTAUDIO, true, vrex::DataException::FormatNotSupported, "format not supported"},
        {OV_EVERSION, true, vrex::DataException::UnknownVersion, "unknown version"},
        {OV_EBADHEADER, true, vrex::DataException::DataCorrupt, "data corrupt"},
        {OV_ENOTVORBIS, true, vrex::DataException::UnknownFormat, "unknown format"},
        {OV_EREAD, false, vrex::FileException::IOError, "input/output error"},
        {OV_HOLE, true, vrex::DataException::DataCorrupt, "data corrupt"},
        {OV_FALSE, false, vrex::FileException::IOError, "input/output error"},
        {OV_EOF, false, vrex::FileException::IOError, "input/output error"},
        {OV_EIMPL, false, vrex::FileException::IOError, "input/output error"},
        {OV_EINVAL, false, vrex::FileException::IOError, "input/output error"},
        {OV_EBADPACKET, false, vrex::FileException::IOError, "input/output error"},
        {OV_EBADLINK, false, vrex::FileException::IOError, "input/output error"},
        {OV_ENOSEEK, false, vrex::FileException::IOError, "input/output error"},
        {-1000, false, vrex::FileException::IOError, "input/output error"},
    };
    // Each code passes through both handlers; the data flag says which one must catch it, and the
    // reason and message must match the row.
    for (const Case& c : cases) {
        try {
            vrex::throwVorbisError(c.code);
        } catch (const vrex::DataException& e) {
            EXPECT_TRUE(c.data) << c.code;
            EXPECT_EQ(e.reason, c.reason) << c.code;
            EXPECT_STREQ(e.what(), c.text) << c.code;
        } catch (const vrex::FileException& e) {
            EXPECT_FALSE(c.data) << c.code;
            EXPECT_EQ(e.reason, c.reason) << c.code;
            EXPECT_STREQ(e.what(), c.text) << c.code;
        }
    }
    try {
        // OV_EFAULT is kept out of the table because it throws std::logic_error rather than a vrex
        // exception.
        vrex::throwVorbisError(OV_EFAULT);
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(),
                     "logic fault in vorbis decoder: indicates a bug or heap/stack corruption");
    }
}

}  // namespace
