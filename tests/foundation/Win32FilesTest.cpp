// The stand-in's Win32 file functions: results, error codes and the last
// error as the Windows back-end relies on them.
#include <windows.h>

#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each byte becomes one wide code unit, with no UTF-8 decoding; wide names beyond ASCII are
// therefore written as wide literals instead.
std::wstring wide(const boost::filesystem::path& path) {
    std::wstring text;
    for (unsigned char c : path.string())
        text += static_cast<wchar_t>(c);  // the temporary folder's name is ASCII
    return text;
}

class Win32Files : public ::testing::Test {
protected:
    // Every open shares read and write and passes no security attributes and no template.
    HANDLE create(const std::wstring& path, DWORD access, DWORD disposition) {
        return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    HANDLE create(const std::string& name, DWORD access, DWORD disposition) {
        return create(wide(dir / name), access, disposition);
    }
    // The last error of a CreateFileW that must fail.
    DWORD createError(const std::wstring& path, DWORD access, DWORD disposition) {
        HANDLE handle = create(path, access, disposition);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            // If the open wrongly succeeds, the handle is closed and a value that no case expects
            // is returned, so the check fails.
            return 0xDEAD;
        }
        return GetLastError();
    }

    TempDir dir;
};

// Cases: a missing file versus a missing folder, a file used as a folder, a folder opened as a
// file, truncation without write access, creating an existing file, disposition 0, an empty path,
// a lone high surrogate, and a code point above 0x10FFFF.
TEST_F(Win32Files, CreateFileErrors) {
    writeText(dir / "plain.txt", "x");
    boost::filesystem::create_directory(dir / "folder");
    const struct {
        std::wstring path;
        DWORD access;
        DWORD disposition;
        DWORD error;
    } cases[] = {
        {wide(dir / "absent"), GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {wide(dir / "absent"), GENERIC_WRITE, TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND},
        {wide(dir / "no-folder/absent"), GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {wide(dir / "no-folder/absent"), GENERIC_WRITE, OPEN_ALWAYS, ERROR_PATH_NOT_FOUND},
        {wide(dir / "plain.txt/below"), GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {wide(dir / "folder"), GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {wide(dir / "folder"), GENERIC_WRITE, OPEN_ALWAYS, ERROR_ACCESS_DENIED},
        {wide(dir / "plain.txt"), GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
        {wide(dir / "plain.txt"), GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
        {wide(dir / "plain.txt"), GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
        {L"", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {wide(dir / "bad") + L"\xD800", GENERIC_WRITE, OPEN_ALWAYS, ERROR_INVALID_NAME},
        {wide(dir / "bad") + wchar_t(0x110000), GENERIC_WRITE, OPEN_ALWAYS, ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        // Clearing first means an error left over from the previous case cannot pass.
        SetLastError(0);
        EXPECT_EQ(createError(c.path, c.access, c.disposition), c.error)
            << std::string(c.path.begin(), c.path.end()) << " disposition " << c.disposition;
    }
    // None of the failing calls changed the file, not even the ones with TRUNCATE_EXISTING or
    // CREATE_NEW.
    EXPECT_EQ(readText(dir / "plain.txt"), "x");
}

TEST_F(Win32Files, DispositionsAndWidePaths) {
    HANDLE handle = create("new.bin", GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // OPEN_ALWAYS that creates the file leaves the last error at 0. On an existing file it
    // succeeds, sets ERROR_ALREADY_EXISTS and keeps the content.
    EXPECT_EQ(GetLastError(), 0u);
    DWORD count = 0;
    ASSERT_TRUE(WriteFile(handle, "content", 7, &count, nullptr));
    EXPECT_EQ(count, 7u);
    EXPECT_TRUE(CloseHandle(handle));

    handle = create("new.bin", GENERIC_WRITE, OPEN_ALWAYS);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(handle);
    EXPECT_EQ(readText(dir / "new.bin"), "content");

    // Truncation needs write access; with it, the file shrinks to zero bytes.
    handle = create("new.bin", GENERIC_READ | GENERIC_WRITE, TRUNCATE_EXISTING);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    EXPECT_EQ(readText(dir / "new.bin"), "");

    // Code points beyond ASCII, beyond the BMP included, become UTF-8.
    const std::wstring name = wide(dir.path) + L"/\u00FC\u0444\u2713\U0001F3B5";
    handle = create(name, GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    struct stat info;
    // stat finds the file under the narrow UTF-8 spelling of the wide name.
    EXPECT_EQ(stat((dir.path.string() + "/\xC3\xBC\xD1\x84\xE2\x9C\x93\xF0\x9F\x8E\xB5").c_str(), &info), 0);
}

// A HANDLE of some other kind.
struct NotAFile : win32::HandleObject {};

// Four kinds of bad handle: INVALID_HANDLE_VALUE, null, a closed file, and a HandleObject that is
// not a file. Each file function fails on each of them with ERROR_INVALID_HANDLE.
TEST_F(Win32Files, InvalidHandles) {
    HANDLE closed = create("closed.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(closed, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(closed));
    NotAFile other;
    char buffer[4];
    for (HANDLE handle : {INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr), closed,
                          static_cast<HANDLE>(&other)}) {
        DWORD count = 99;
        SetLastError(0);
        EXPECT_FALSE(ReadFile(handle, buffer, 1, &count, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        // ReadFile sets the count to 0 (it starts at 99) even though it fails.
        EXPECT_EQ(count, 0u);
        SetLastError(0);
        EXPECT_FALSE(WriteFile(handle, buffer, 1, &count, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(0);
        LONG high = 0;
        EXPECT_EQ(SetFilePointer(handle, 0, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(0);
        EXPECT_EQ(GetFileSize(handle, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(0);
        EXPECT_FALSE(SetEndOfFile(handle));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(0);
        EXPECT_FALSE(FlushFileBuffers(handle));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

// A handle already closed, null, INVALID_HANDLE_VALUE and the address of a local int are all
// refused with ERROR_INVALID_HANDLE.
TEST_F(Win32Files, CloseHandleRefusesWhatItDoesNotHold) {
    HANDLE file = create("twice.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CloseHandle(file));
    int word = 0;
    const struct {
        const char* name;
        HANDLE handle;
    } cases[] = {
        {"closed before", file},
        {"null", nullptr},
        {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE},
        {"made up", reinterpret_cast<HANDLE>(&word)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(c.handle));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    // A handle that is not a file still closes once.
    HANDLE other = new NotAFile;
    EXPECT_TRUE(CloseHandle(other));
    EXPECT_FALSE(CloseHandle(other));
}

// 200 handles to one file. Both threads try to close every one of them, and each handle may
// succeed only once, so the successes must add up to exactly 200.
TEST_F(Win32Files, TwoThreadsClosingOneHandleCloseItOnce) {
    const int count = 200;
    std::vector<HANDLE> handles;
    for (int i = 0; i < count; ++i) {
        handles.push_back(create("shared.bin", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS));
        ASSERT_NE(handles.back(), INVALID_HANDLE_VALUE);
    }
    // Each thread adds only to its own slot, so the two counters are never shared.
    int closed[2] = {0, 0};
    auto closeAll = [&](int who) {
        for (HANDLE handle : handles)
            closed[who] += CloseHandle(handle) ? 1 : 0;
    };
    std::thread first(closeAll, 0), second(closeAll, 1);
    first.join();
    second.join();
    EXPECT_EQ(closed[0] + closed[1], count);
}

// The reader cannot write, truncate or flush, and the writer cannot read: each gives
// ERROR_ACCESS_DENIED. Flushing through the writer succeeds.
TEST_F(Win32Files, AccessIsChecked) {
    writeText(dir / "data.bin", "abc");
    HANDLE reader = create("data.bin", GENERIC_READ, OPEN_EXISTING);
    HANDLE writer = create("data.bin", GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    char buffer[4];
    DWORD count = 0;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SetEndOfFile(reader));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(FlushFileBuffers(reader));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(ReadFile(writer, buffer, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(FlushFileBuffers(writer));
    EXPECT_FALSE(ReadFile(reader, buffer, 1, nullptr, nullptr));  // the count is required
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Reading at the end succeeds with 0 bytes.
    EXPECT_TRUE(ReadFile(reader, buffer, 4, &count, nullptr));
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(ReadFile(reader, buffer, 4, &count, nullptr));
    EXPECT_EQ(count, 0u);
    CloseHandle(reader);
    CloseHandle(writer);
}

TEST_F(Win32Files, PointerAndSizeSetTheLastError) {
    HANDLE handle = create("pos.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    // The file starts with 10 bytes; the first seek below goes far beyond that.
    WriteFile(handle, "0123456789", 10, &count, nullptr);

    // Success resets a stale error to 0: callers test it when the low half
    // looks like INVALID_SET_FILE_POINTER.
    SetLastError(ERROR_ACCESS_DENIED);
    LONG high = 1;
    // Trace: low -1 is 0xFFFFFFFF, and high 1 makes the position 0x1FFFFFFFF. The returned low
    // half equals INVALID_SET_FILE_POINTER, so only the reset last error shows success.
    EXPECT_EQ(SetFilePointer(handle, -1, &high, FILE_BEGIN), 0xFFFFFFFFu);  // 0x1FFFFFFFF
    EXPECT_EQ(high, 1);
    EXPECT_EQ(GetLastError(), 0u);
    // The file is extended to that position, so GetFileSize reports a low half of 0xFFFFFFFF and a
    // high half of 1.
    EXPECT_TRUE(SetEndOfFile(handle));
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(handle, &sizeHigh), 0xFFFFFFFFu);
    EXPECT_EQ(sizeHigh, 1u);
    EXPECT_EQ(GetLastError(), 0u);

    const struct {
        LONG low;
        bool withHigh;
        LONG high;
        DWORD method;
        DWORD result;
        DWORD error;
    } cases[] = {
        {4, false, 0, FILE_BEGIN, 4, 0},
        {-1, false, 0, FILE_CURRENT, 3, 0},  // a negative 32-bit distance
        {-1, false, 0, FILE_BEGIN, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
        {-5, false, 0, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
        {0, true, -1, FILE_BEGIN, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
        {0, false, 0, 3, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER},
        // Without the high part a position beyond 32 bits fails.
        {0, false, 0, FILE_END, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER},
        {0, true, 0, FILE_CURRENT, 3, 0},  // the failures left the position
    };
    // Back to 0; with no high part, 0 fits in 32 bits.
    SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
    // Trace from 0: begin+4 gives 4, then current-1 gives 3. A low part alone is signed, so
    // begin-1 is negative, and current-5 would be -2. High -1 makes -2^32. Method 3 is unknown.
    // End (0x1FFFFFFFF) does not fit without a high part. The failures left the position at 3.
    for (const auto& c : cases) {
        // A stale ERROR_SEEK makes every success prove that it reset the error to 0.
        SetLastError(ERROR_SEEK);
        LONG h = c.high;
        EXPECT_EQ(SetFilePointer(handle, c.low, c.withHigh ? &h : nullptr, c.method), c.result)
            << c.low << " method " << c.method;
        EXPECT_EQ(GetLastError(), c.error) << c.low << " method " << c.method;
    }
    CloseHandle(handle);
}

// Only regular files and the NUL device open: anything else is refused as a
// folder is, at once, even a FIFO that no one writes to (opening it for
// reading would wait for a writer, reading a device might never end).
TEST_F(Win32Files, DevicesAndFifosAreRefusedWithoutBlocking) {
    // A FIFO with no writer, plus a link to /dev/zero, to check that the link is refused rather
    // than opened.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir / "zero-link").c_str()), 0);
    const struct {
        std::wstring path;
        DWORD access;
        DWORD disposition;
    } cases[] = {
        {wide(dir / "fifo"), GENERIC_READ, OPEN_EXISTING},
        {wide(dir / "fifo"), GENERIC_WRITE, OPEN_EXISTING},
        {wide(dir / "fifo"), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS},
        {wide(dir / "fifo"), GENERIC_WRITE, CREATE_ALWAYS},
        {wide(dir / "zero-link"), GENERIC_READ, OPEN_EXISTING},
        {L"/dev/zero", GENERIC_READ, OPEN_EXISTING},
        {L"/dev/full", GENERIC_WRITE, OPEN_EXISTING},
        {L"/dev/tty", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING},
    };
    for (const auto& c : cases) {
        const std::string name(c.path.begin(), c.path.end());
        // Each open runs on its own thread, so a blocking open shows up as a timeout after 5
        // seconds instead of stopping the test.
        auto result = std::async(std::launch::async, [&] {
            return createError(c.path, c.access, c.disposition);
        });
        if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << name << " blocks in CreateFileW";
            // Let a blocked open go on: a peer for the FIFO.
            int peer = ::open((dir / "fifo").c_str(), O_RDWR | O_NONBLOCK);
            // The peer opened without blocking lets a blocked FIFO open finish, so this wait
            // returns. continue then skips the error check.
            result.wait();
            ::close(peer);
            continue;
        }
        EXPECT_EQ(result.get(), static_cast<DWORD>(ERROR_ACCESS_DENIED))
            << name << " access " << c.access << " disposition " << c.disposition;
    }
    struct stat info;
    // Even CREATE_ALWAYS left the FIFO in place, rather than replacing it with a regular file.
    ASSERT_EQ(::stat((dir / "fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    // NUL takes every write.
    HANDLE sink = create(L"/dev/null", GENERIC_WRITE, OPEN_EXISTING);
    // /dev/null opens and reports the full count for a write.
    ASSERT_NE(sink, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    EXPECT_TRUE(WriteFile(sink, "abc", 3, &count, nullptr));
    EXPECT_EQ(count, 3u);
    CloseHandle(sink);
}

// errno to Win32 codes, also those that only devices and pipes give now that
// CreateFileW opens neither.
TEST(Win32ErrorCodes, FromErrno) {
    // EACCES and EPERM both map to ERROR_ACCESS_DENIED, and ESPIPE maps to ERROR_SEEK.
    const struct {
        int err;
        DWORD code;
    } cases[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND}, {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},  {EPERM, ERROR_ACCESS_DENIED},
        {EBADF, ERROR_INVALID_HANDLE},  {ENOSPC, ERROR_DISK_FULL},
        {ESPIPE, ERROR_SEEK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win32::errorFromErrno(c.err), c.code) << "errno " << c.err;
}

// An open handle holds exactly one descriptor, and closing the handle gives it back. The counts
// are compared with the earlier count, so descriptors held by the rest of the process cancel out.
TEST_F(Win32Files, CloseHandleReleasesTheDescriptor) {
    const int before = countOpenDescriptors();
    HANDLE handle = create("fd.bin", GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(countOpenDescriptors(), before + 1);
    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_EQ(countOpenDescriptors(), before);
}

// A file closed on one thread while others read, seek and size it: every
// call either finds the handle closed or runs to its end on the file it
// holds (under the address sanitizer a file destroyed under a call shows).
TEST_F(Win32Files, FileClosedDuringCallsOutlivesThem) {
    // 64 KiB of 'r', so any other byte in a read means the data came from somewhere other than the
    // file.
    writeText(dir / "shared.bin", std::string(1 << 16, 'r'));
    for (int round = 0; round < 50; ++round) {
        HANDLE shared = create("shared.bin", GENERIC_READ, OPEN_EXISTING);
        ASSERT_NE(shared, INVALID_HANDLE_VALUE);
        std::atomic<bool> go{false};
        std::atomic<int> wrongBytes{0};
        std::vector<std::thread> users;
        for (int i = 0; i < 4; ++i) {
            users.emplace_back([&] {
                // Spinning until go lets all four users start close to the moment of the close.
                while (!go)
                    std::this_thread::yield();
                char buffer[256];
                for (int j = 0; j < 300; ++j) {
                    DWORD done = 0;
                    // After the close, ERROR_INVALID_HANDLE is the only accepted failure; a
                    // foreign byte or any other error counts as wrong.
                    if (ReadFile(shared, buffer, sizeof buffer, &done, nullptr)) {
                        for (DWORD k = 0; k < done; ++k)
                            wrongBytes += buffer[k] != 'r';
                    } else if (GetLastError() != ERROR_INVALID_HANDLE) {
                        ++wrongBytes;
                    }
                    // The results are ignored: these calls are only there to race the close.
                    SetFilePointer(shared, 0, nullptr, FILE_BEGIN);
                    GetFileSize(shared, nullptr);
                }
            });
        }
        go = true;
        // Waits 0, 100, 200, 300 and 400 microseconds in turn, so the close lands at different
        // points in the users' loops.
        std::this_thread::sleep_for(std::chrono::microseconds(100 * (round % 5)));
        EXPECT_TRUE(CloseHandle(shared));
        for (std::thread& t : users)
            t.join();
        EXPECT_EQ(wrongBytes, 0) << "round " << round;
        // The one successful close released the handle; a second close after the joins is refused.
        EXPECT_FALSE(CloseHandle(shared));
    }
}

// The new thread starts with a last error of 0, and its own SetLastError leaves the main thread's
// ERROR_DISK_FULL alone.
TEST(Win32LastError, BelongsToTheThread) {
    SetLastError(ERROR_DISK_FULL);
    DWORD seen = 1;
    std::thread([&] {
        seen = GetLastError();
        SetLastError(ERROR_SEEK);
    }).join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
}

}  // namespace
