// vrex::File against real files, devices and FIFOs. Built once per back-end:
// the shared cases expect the same outcome from both, the explicit ones
// state where the back-ends differ.
#include <vrex/Exception.h>
#include <vrex/File.h>
#include <vrex/VersionInfo.h>

#ifdef VREX_TEST_WIN32
#include "win32/Win32File.h"
#else
#include "posix/POSIXFile.h"
#endif

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vrex::File;
using vrex::FileException;
using vrex::IODevice;
using vrex::Pointer;

#ifdef VREX_TEST_WIN32
// A constant rather than only the preprocessor, so shared cases choose their expected reason with
// ?: while both branches still compile.
const bool win32 = true;
typedef vrex::Win32File BackEnd;
#else
const bool win32 = false;
typedef vrex::POSIXFile BackEnd;
#endif

// Registered as a global environment through AddGlobalTestEnvironment, so googletest runs this
// SetUp once, before any test.
struct StartModules : ::testing::Environment {
    void SetUp() override {
        vrexUtilityInit();
        vrexSystemInit();  // UTF-8 paths in the Windows flavour
    }
};
::testing::Environment* const startModules = ::testing::AddGlobalTestEnvironment(new StartModules);

// Returned by reasonOf and openReasonAsNobody when nothing was thrown.
const int noException = -1;

// The reason f throws, or noException.
template <class F>
int reasonOf(F f) {
    // Only FileException is caught; any other exception passes out to googletest and fails the
    // test.
    try {
        f();
    } catch (const FileException& e) {
        return e.reason;
    }
    return noException;
}

class FileTest : public ::testing::Test {
protected:
    // Resolves the name inside the test's temporary folder and throws on failure; it does not
    // report a reason.
    Pointer<File> open(const std::string& name, int mode) { return File::open(dir / name, mode); }
    int openReason(const boost::filesystem::path& path, int mode) {
        return reasonOf([&] { File::open(path, mode); });
    }

    // googletest builds a fresh fixture for each test, so each test gets its own temporary folder.
    TempDir dir;
};

// Read alone fails on a missing file, and so does mode 0, while Read | Write creates it. A path
// below a regular file is an IOError whichever mode is asked.
TEST_F(FileTest, OpenFailuresBothBackEndsAgreeOn) {
    writeText(dir / "plain.txt", "x");
    const struct {
        const char* name;
        int mode;
        int reason;
    } cases[] = {
        {"absent.bin", File::Read, FileException::FileNotFound},
        {"absent.bin", 0, FileException::FileNotFound},
        {"absent.bin", File::Read | File::Write, noException},  // created
        {"plain.txt/below", File::Read, FileException::IOError},
        {"plain.txt/below", File::Write, FileException::IOError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(openReason(dir / c.name, c.mode), c.reason) << c.name << " mode " << c.mode;
}

TEST_F(FileTest, MissingFolderAndFolders) {
    // Linux says ENOENT for a missing folder; Windows says ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(openReason(dir / "no-folder/file.bin", File::Read),
              win32 ? FileException::IOError : FileException::FileNotFound);
    EXPECT_EQ(openReason(dir / "no-folder/file.bin", File::Write),
              win32 ? FileException::IOError : FileException::FileNotFound);
    boost::filesystem::create_directory(dir / "folder");
    if (win32) {
        EXPECT_EQ(openReason(dir / "folder", File::Read), FileException::AccessDenied);
    } else {
        // The POSIX back-end opens a folder for reading, and the failure shows only at the first
        // read.
        Pointer<File> folder = open("folder", File::Read);
        char byte;
        EXPECT_EQ(reasonOf([&] { folder->readData(&byte, 1); }), FileException::IOError);  // EISDIR
    }
    EXPECT_EQ(openReason(dir / "folder", File::Write),
              win32 ? FileException::AccessDenied : FileException::IOError);  // EISDIR
}

// Runs File::open as an unprivileged user in a child process (the tests run
// as root, who may open anything) and returns the reason.
int openReasonAsNobody(const boost::filesystem::path& path, int mode) {
    // The open runs in a forked child that drops its ids and reports through its exit status, so
    // the test process keeps its own ids.
    const pid_t child = fork();
    if (child == 0) {
        // The groups and gid are dropped before the uid, because once setuid leaves root the
        // process can no longer change its groups. Exit code 100 means the drop failed.
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        // 101 means the open succeeded and 102 means some other exception. Any other code is the
        // reason, which survives the exit status only if it lies in 0–255.
        int code;
        try {
            File::open(path, mode);
            code = 101;
        } catch (const FileException& e) {
            code = e.reason;
        } catch (...) {
            code = 102;
        }
        _exit(code);
    }
    // 200 covers a failed fork, a failed wait and a child that did not exit normally.
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 200;
    const int code = WEXITSTATUS(status);
    return code == 101 ? noException : code;
}

TEST_F(FileTest, AccessDenied) {
    writeText(dir / "secret.bin", "s");
    // Mode 0 gives no access at all. Mode 0555 on locked lets nothing new be created inside it.
    // Mode 0444 on open.bin allows reading only, so Read passes but Read | Write is denied.
    chmod((dir / "secret.bin").c_str(), 0);
    boost::filesystem::create_directory(dir / "locked");
    chmod((dir / "locked").c_str(), 0555);
    writeText(dir / "open.bin", "o");
    chmod((dir / "open.bin").c_str(), 0444);
    const struct {
        const char* name;
        int mode;
        int reason;
    } cases[] = {
        {"secret.bin", File::Read, FileException::AccessDenied},
        {"secret.bin", File::Write, FileException::AccessDenied},
        {"locked/new.bin", File::Write, FileException::AccessDenied},
        {"open.bin", File::Read, noException},
        {"open.bin", File::Read | File::Write, FileException::AccessDenied},
    };
    for (const auto& c : cases)
        EXPECT_EQ(openReasonAsNobody(dir / c.name, c.mode), c.reason) << c.name << " mode " << c.mode;
}

TEST_F(FileTest, DiskFull) {
#ifdef VREX_TEST_WIN32
    // The Windows back-end opens no device but NUL.
    EXPECT_EQ(openReason("/dev/full", File::Write), FileException::AccessDenied);
#else
    // Opening /dev/full succeeds; only the write fails, with ENOSPC, which maps to DiskFull.
    Pointer<File> full = File::open("/dev/full", File::Write);
    EXPECT_EQ(reasonOf([&] { full->writeData("x", 1); }), FileException::DiskFull);
#endif
    // The message text is checked on both back-ends.
    EXPECT_EQ(std::string(FileException(FileException::DiskFull).what()), "disk full");
}

TEST_F(FileTest, SeekOnAFifo) {
    // The FIFO is made with mkfifo in both flavours, so the Win32 branch is tried against the same
    // file.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
#ifdef VREX_TEST_WIN32
    // Refused as a folder is, before it could wait for a peer.
    EXPECT_EQ(openReason(dir / "fifo", File::Read), FileException::AccessDenied);
    EXPECT_EQ(openReason(dir / "fifo", File::Read | File::Write), FileException::AccessDenied);
    return;
#endif
    // Read and write: opening a FIFO so does not wait for a peer.
    Pointer<File> fifo = open("fifo", File::Read | File::Write);
    // Three bytes fit in the pipe's buffer, so the write returns without a reader, and the read
    // that follows gets them back from the same handle.
    EXPECT_EQ(fifo->writeData("abc", 3), 3);
    char buffer[3];
    EXPECT_EQ(fifo->readData(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    // A FIFO refuses every seek, even the zero move used to read the position.
    EXPECT_EQ(reasonOf([&] { fifo->setPosition(0, IODevice::Current); }), FileException::SeekError);
    EXPECT_EQ(reasonOf([&] { fifo->setPosition(10, IODevice::Begin); }), FileException::SeekError);
}

TEST_F(FileTest, EveryOperationAfterCloseSaysClosed) {
    Pointer<File> file = open("closed.bin", File::Read | File::Write);
    file->writeData("data", 4);
    file->close();
    // State 0 means neither Open nor AtEnd is set.
    EXPECT_EQ(file->getState(), 0);
    char byte = 0;
    const struct {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"read", [&] { file->readData(&byte, 1); }},
        {"write", [&] { file->writeData(&byte, 1); }},
        {"setPosition", [&] { file->setPosition(0, IODevice::Begin); }},
        {"setSize", [&] { file->setSize(0); }},
        {"getSize", [&] { file->getSize(); }},
        {"close", [&] { file->close(); }},
    };
    // Each call runs on its own, so a single wrong reason is reported under that call's name and
    // the loop goes on.
    for (const auto& c : cases) {
        const int reason = reasonOf(c.call);
        EXPECT_EQ(reason, FileException::Closed) << c.name;
        if (reason == FileException::Closed) {
            EXPECT_STREQ(FileException(reason).what(), "closed");
        }
    }
    EXPECT_EQ(file->getState(), 0);
    // Closing keeps the bytes written before it.
    EXPECT_EQ(readText(dir / "closed.bin"), "data");
}

TEST_F(FileTest, ClosedFileDifferences) {
    Pointer<File> file = open("closed.bin", File::Read | File::Write);
    file->close();
    char byte = 0;
    if (win32) {
        // Zero bytes make no platform call; flush does.
        EXPECT_EQ(file->readData(&byte, 0), 0);
        EXPECT_EQ(file->writeData(&byte, 0), 0);
        EXPECT_EQ(reasonOf([&] { file->flush(); }), FileException::Closed);
    } else {
        EXPECT_EQ(reasonOf([&] { file->readData(&byte, 0); }), FileException::Closed);
        EXPECT_EQ(reasonOf([&] { file->writeData(&byte, 0); }), FileException::Closed);
        // The POSIX flush on a closed file does not throw.
        EXPECT_EQ(reasonOf([&] { file->flush(); }), noException);  // fsync's result is ignored
    }
    EXPECT_EQ(file->getState(), 0);
}

TEST_F(FileTest, AtEndIsSetAndCleared) {
    writeText(dir / "abc.txt", "abc");
    Pointer<File> file = open("abc.txt", File::Read);
    EXPECT_EQ(file->getState(), IODevice::Open);
    char buffer[16];
    // A short read returns what was there but does not yet set AtEnd. Only a read that finds no
    // bytes sets it.
    EXPECT_EQ(file->readData(buffer, sizeof(buffer)), 3);  // fewer than asked: the end came
    EXPECT_EQ(file->getState(), IODevice::Open);
    EXPECT_EQ(file->readData(buffer, 1), 0);
    EXPECT_EQ(file->getState(), IODevice::Open | IODevice::AtEnd);
    EXPECT_EQ(file->readData(buffer, 1), 0);
    EXPECT_EQ(file->getState(), IODevice::Open | IODevice::AtEnd);
    // A zero-byte read clears AtEnd.
    EXPECT_EQ(file->readData(buffer, 0), 0);
    EXPECT_EQ(file->getState(), IODevice::Open);
    // From position 1, the first read gets "bc" and the second gets nothing, which sets AtEnd
    // again.
    file->setPosition(1, IODevice::Begin);
    file->readData(buffer, 5);
    file->readData(buffer, 5);
    ASSERT_TRUE(file->getState() & IODevice::AtEnd);
    // Once a seek to 0 and a read that returns data have run, AtEnd is no longer set.
    file->setPosition(0, IODevice::Begin);
    EXPECT_EQ(file->readData(buffer, 2), 2);
    EXPECT_EQ(file->getState(), IODevice::Open);
    EXPECT_EQ(std::string(buffer, 2), "ab");
}

TEST_F(FileTest, PositionsPastFourGibibytesOnASparseFile) {
    // 9 GiB + 3 is 9663676419, above the 32-bit range. setSize extends the file without writing,
    // so it stays sparse.
    const long long size = (9LL << 30) + 3;
    Pointer<File> file = open("sparse.bin", File::Read | File::Write | File::Truncate);
    file->setSize(size);
    EXPECT_EQ(file->getSize(), size);
    EXPECT_EQ(file->setPosition(0, IODevice::Current), 0);
    EXPECT_EQ(file->setPosition(0, IODevice::End), size);
    EXPECT_EQ(file->setPosition(-1, IODevice::End), size - 1);

    // Low half all ones: a valid position, not a failure.
    const long long allOnes = 0x1FFFFFFFFLL;
#ifdef VREX_TEST_WIN32
    SetLastError(ERROR_ACCESS_DENIED);  // a stale error must not count
#endif
    // The write moves the position 2 bytes past allOnes, so seeking -2 from Current lands on
    // allOnes again and the read returns "XY".
    EXPECT_EQ(file->setPosition(allOnes, IODevice::Begin), allOnes);
    EXPECT_EQ(file->writeData("XY", 2), 2);
    EXPECT_EQ(file->setPosition(-2, IODevice::Current), allOnes);
    char buffer[4] = {};
    EXPECT_EQ(file->readData(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "XY");
    // 4294967297 lies in a hole that was never written, so the read gives four zero bytes.
    EXPECT_EQ(file->setPosition((4LL << 30) + 1, IODevice::Begin), (4LL << 30) + 1);
    EXPECT_EQ(file->readData(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
    EXPECT_EQ(file->getSize(), size);

    // Before the start: IOError on both (EINVAL, ERROR_NEGATIVE_SEEK).
    EXPECT_EQ(reasonOf([&] { file->setPosition(-1, IODevice::Begin); }), FileException::IOError);
    // An offset of -(size + 1) from the end is position -1.
    EXPECT_EQ(reasonOf([&] { file->setPosition(-(size + 1), IODevice::End); }),
              FileException::IOError);

    // A size whose low half is all ones.
    file->setSize(0xFFFFFFFFLL);
#ifdef VREX_TEST_WIN32
    SetLastError(ERROR_ACCESS_DENIED);
#endif
    // 0xFFFFFFFF is 4294967295, and getSize must report it as a size, not as a failure.
    EXPECT_EQ(file->getSize(), 0xFFFFFFFFLL);
    struct stat info;
    ASSERT_EQ(stat((dir / "sparse.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0xFFFFFFFFLL);
    // st_blocks counts 512-byte units, so under 1 MiB allocated for a 4 GiB file shows the holes
    // were never filled.
    EXPECT_LT(info.st_blocks * 512LL, 1LL << 20);  // still sparse
}

TEST_F(FileTest, SetSizeKeepsThePosition) {
    Pointer<File> file = open("sized.bin", File::Read | File::Write);
    const std::string hundred(100, 'h');
    // Writing 100 bytes leaves the position at 100. Shrinking to 10 keeps it at 100, past the end.
    // Growing to 1000 fills bytes 10–999 with zeros, and "Z" then lands at byte 100.
    ASSERT_EQ(file->writeData(hundred.data(), 100), 100);
    file->setSize(10);
    EXPECT_EQ(file->getSize(), 10);
    EXPECT_EQ(file->setPosition(0, IODevice::Current), 100);  // beyond the end now
    file->setSize(1000);
    EXPECT_EQ(file->setPosition(0, IODevice::Current), 100);
    EXPECT_EQ(file->writeData("Z", 1), 1);
    EXPECT_EQ(file->getSize(), 1000);
    file->close();
    const std::string content = readText(dir / "sized.bin");
    ASSERT_EQ(content.size(), 1000u);
    EXPECT_EQ(content.substr(0, 10), std::string(10, 'h'));
    EXPECT_EQ(content.substr(10, 90), std::string(90, '\0'));
    EXPECT_EQ(content[100], 'Z');
    // A negative size is refused as IOError; the file is reopened with Write only, which keeps its
    // content.
    EXPECT_EQ(reasonOf([&] { File::open(dir / "sized.bin", File::Write)->setSize(-1); }),
              FileException::IOError);
}

TEST_F(FileTest, TransfersOfMoreThanOneGibibyte) {
    // A piece is 1 GiB (1073741824 bytes); size is 1073745920, one piece plus 4096 bytes.
    const unsigned long piece = 0x40000000ul;
    const unsigned long size = piece + 0x1000;
    {
        Pointer<File> file = open("big.bin", File::Read | File::Write | File::Truncate);
        file->setSize(size);
        const struct {
            unsigned long at;
            char mark;
        } marks[] = {{0, 'A'}, {piece - 1, 'B'}, {piece, 'C'}, {size - 1, 'D'}};
        // The marks sit at the first byte, on either side of the 1 GiB boundary and at the last
        // byte, which are the places where a transfer split into pieces could go wrong.
        for (const auto& m : marks) {
            file->setPosition(static_cast<long long>(m.at), IODevice::Begin);
            file->writeData(&m.mark, 1);
        }
    }
    // 2147487744 bytes, above INT_MAX (2147483647). The mapping is private, anonymous and
    // MAP_NORESERVE, so untouched pages need no memory.
    const size_t mapped = 0x80001000ul;  // above INT_MAX
    char* buffer = static_cast<char*>(
        mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    ASSERT_NE(buffer, MAP_FAILED);

    Pointer<File> file = open("big.bin", File::Read);
#ifdef VREX_TEST_WIN32
    win32::fileCallCounts() = {};
#endif
    // Asking for 100 more bytes than the file holds returns the file's size. As in
    // AtEndIsSetAndCleared, the short read leaves AtEnd unset.
    EXPECT_EQ(file->readData(buffer, size + 100), static_cast<int>(size));
    EXPECT_EQ(buffer[0], 'A');
    EXPECT_EQ(buffer[piece - 1], 'B');
    EXPECT_EQ(buffer[piece], 'C');
    EXPECT_EQ(buffer[size - 1], 'D');
    EXPECT_EQ(file->getState(), IODevice::Open);
#ifdef VREX_TEST_WIN32
    // 1 GiB, the rest, then the call that finds the end.
    EXPECT_EQ(win32::fileCallCounts().reads, 3u);
    EXPECT_EQ(win32::fileCallCounts().largestRead, piece);
#endif

    // A count above INT_MAX cannot be returned: the device moves less and
    // says how much.
    Pointer<File> sink = File::open("/dev/null", File::Write);
    // writeData returns an int, so a count larger than INT_MAX cannot be reported in full.
    const int written = sink->writeData(buffer, mapped);
    EXPECT_GT(written, 0);
#ifdef VREX_TEST_WIN32
    // INT_MAX is 1 GiB plus (1 GiB - 1), which is why two calls are made with the largest at 1
    // GiB.
    EXPECT_EQ(written, INT_MAX);
    EXPECT_EQ(win32::fileCallCounts().largestWrite, piece);
    EXPECT_EQ(win32::fileCallCounts().writes, 2u);
#endif
    munmap(buffer, mapped);
}

TEST_F(FileTest, NonAsciiPath) {
    // Each byte is spelled as an escape; the string is passed to File::open unchanged.
    const std::string name = "gr\xC3\xBC\xC3\x9F" "e-\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB-\xE2\x9C\x93-\xF0\x9F\x8E\xB5.bin";
    {
        Pointer<File> file = File::open(dir.path / name, File::Write);
        EXPECT_EQ(file->writeData("hello", 5), 5);
    }
    // The name on disk is the UTF-8 text.
    struct stat info;
    // The path is built from the raw bytes, not through the path class, so stat finds the file
    // only if it was created under exactly these bytes.
    ASSERT_EQ(stat((dir.path.string() + "/" + name).c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 5);
    Pointer<File> file = File::open(dir.path / name, File::Read);
    char buffer[8];
    EXPECT_EQ(file->readData(buffer, sizeof(buffer)), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
}

TEST_F(FileTest, OpenModes) {
    const struct {
        int mode;
        const char* after;  // content after opening and writing "XY"
    } cases[] = {
        {File::Write, "XYntent"},
        {File::Read | File::Write, "XYntent"},
        {File::Write | File::Truncate, "XY"},
        {File::Read | File::Write | File::Truncate, "XY"},
    };
    // Without Truncate, an open starts at position 0 and overwrites in place, so "content" becomes
    // "XYntent". With Truncate, only "XY" remains.
    for (const auto& c : cases) {
        writeText(dir / "modes.txt", "content");
        {
            Pointer<File> file = open("modes.txt", c.mode);
            EXPECT_EQ(file->setPosition(0, IODevice::Current), 0) << c.mode;
            EXPECT_EQ(file->writeData("XY", 2), 2) << c.mode;
        }
        EXPECT_EQ(readText(dir / "modes.txt"), c.after) << "mode " << c.mode;
    }

    // Write creates a missing file; the umask applies to 0666.
    const mode_t mask = umask(022);
    umask(mask);
    // The returned pointer is a temporary that is dropped at once, so the file is created and
    // released in this statement.
    open("created.bin", File::Write);
    struct stat info;
    ASSERT_EQ(stat((dir / "created.bin").c_str(), &info), 0);
    // With a mask of 022, for example, the mode is 0644.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_F(FileTest, ReadOnlyFileDifferences) {
    writeText(dir / "ro.txt", "content");
    Pointer<File> file = open("ro.txt", File::Read);
    // Windows refuses the access; POSIX has a descriptor without write (EBADF).
    EXPECT_EQ(reasonOf([&] { file->writeData("x", 1); }),
              win32 ? FileException::AccessDenied : FileException::InvalidHandle);
    EXPECT_EQ(reasonOf([&] { file->flush(); }), win32 ? FileException::AccessDenied : noException);
    EXPECT_EQ(reasonOf([&] { file->setSize(1); }),
              win32 ? FileException::AccessDenied : FileException::IOError);  // EINVAL
    // Dropping the last pointer releases the handle before the file is reopened below.
    file = nullptr;

    // Truncate without Write: Windows refuses TRUNCATE_EXISTING without
    // write access; the POSIX back-end opens and keeps the content.
    EXPECT_EQ(openReason(dir / "ro.txt", File::Read | File::Truncate),
              win32 ? FileException::IOError : noException);
    EXPECT_EQ(readText(dir / "ro.txt"), "content");
    // Mode Truncate alone asks for neither Read nor Write.
    EXPECT_EQ(openReason(dir / "ro.txt", File::Truncate), win32 ? FileException::IOError : noException);
    EXPECT_EQ(readText(dir / "ro.txt"), "content");
}

TEST_F(FileTest, FlushWritesThrough) {
    Pointer<File> file = open("flushed.bin", File::Write);
    file->writeData("abc", 3);
    // The flush does not throw, and the bytes can be read back through another path while the file
    // is still open.
    EXPECT_EQ(reasonOf([&] { file->flush(); }), noException);
    EXPECT_EQ(readText(dir / "flushed.bin"), "abc");
}

TEST_F(FileTest, LastPointerClosesTheFile) {
    const int before = countOpenDescriptors();
    {
        Pointer<File> file = open("held.bin", File::Write);
        EXPECT_EQ(countOpenDescriptors(), before + 1);
        // The second pointer keeps the file open after the first is reset.
        Pointer<IODevice> device = file;
        file = nullptr;
        EXPECT_EQ(countOpenDescriptors(), before + 1);
        // The back-end's type is reachable through the device.
        EXPECT_EQ(Pointer<BackEnd>::cast(device)->getState(), IODevice::Open);
        // The count includes the pointer the cast returns as well as device.
        EXPECT_EQ(Pointer<File>::cast(device)->refCount.load(), 2);
    }
    // Once both pointers have gone out of scope, the file has been closed.
    EXPECT_EQ(countOpenDescriptors(), before);
    {
        Pointer<File> file = open("held.bin", File::Write);
        // close releases the descriptor at once, and the later destruction of the pointer closes
        // nothing more.
        file->close();
        EXPECT_EQ(countOpenDescriptors(), before);
    }
    EXPECT_EQ(countOpenDescriptors(), before);
}

TEST(ThrowException, PlatformErrorToReason) {
#ifdef VREX_TEST_WIN32
    const struct {
        DWORD error;
        int reason;
    } cases[] = {
        {0, FileException::IOError},  // a failure is never reported as success
        {ERROR_FILE_NOT_FOUND, FileException::FileNotFound},
        {ERROR_PATH_NOT_FOUND, FileException::IOError},
        {ERROR_ACCESS_DENIED, FileException::AccessDenied},
        {ERROR_SHARING_VIOLATION, FileException::AccessDenied},
        {ERROR_LOCK_VIOLATION, FileException::AccessDenied},
        {ERROR_INVALID_HANDLE, FileException::InvalidHandle},
        {ERROR_HANDLE_DISK_FULL, FileException::DiskFull},
        {ERROR_DISK_FULL, FileException::DiskFull},
        {ERROR_SEEK, FileException::SeekError},
        {ERROR_NEGATIVE_SEEK, FileException::IOError},
        {ERROR_INVALID_PARAMETER, FileException::IOError},
    };
    for (const auto& c : cases) {
        // The error is set just before the call, so throwException reads this value and nothing
        // set earlier.
        SetLastError(c.error);
        EXPECT_EQ(reasonOf([] { File::throwException(); }), c.reason) << "last error " << c.error;
    }
#else
    const struct {
        int error;
        int reason;
    } cases[] = {
        {0, noException},
        {ENOENT, FileException::FileNotFound},
        {EACCES, FileException::AccessDenied},
        {EROFS, FileException::AccessDenied},
        {ENOLCK, FileException::AccessDenied},
        {EPERM, FileException::IOError},
        {EBADF, FileException::InvalidHandle},
        {ENOSPC, FileException::DiskFull},
        {ESPIPE, FileException::SeekError},
        {EINVAL, FileException::IOError},
        {ENOTDIR, FileException::IOError},
    };
    for (const auto& c : cases) {
        // errno is set just before the call, so no other library call can overwrite it first.
        errno = c.error;
        EXPECT_EQ(reasonOf([] { File::throwException(); }), c.reason) << "errno " << c.error;
    }
#endif
}

}  // namespace
