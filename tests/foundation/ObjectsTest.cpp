// Reference counts, Pointer, cast, exception texts and the version list.
#include <vrex/Exception.h>
#include <vrex/Object.h>
#include <vrex/VersionInfo.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Atomic, because in the thread test the last reference, and with it the destructor, can be
// dropped on any of the threads.
std::atomic<int> destroyed{0};

// Counts destructor runs, so a test can tell that an object was destroyed exactly once and not
// while still referenced.
struct Counted : vrex::Object {
    ~Counted() override { ++destroyed; }
};
// The member with the known value 7 shows that a cast yields the full Derived object.
struct Derived : Counted {
    int value = 7;
};
// A type unrelated to Counted and Derived; casting to it must fail.
struct Other : vrex::Object {};

class ObjectTest : public ::testing::Test {
protected:
    // The counter is global, so each test starts it from zero.
    void SetUp() override { destroyed = 0; }
};

TEST_F(ObjectTest, LastPointerDestroysExactlyOnce) {
    Counted* raw = new Counted();
    // A new object starts at 0; only Pointers take references, so the first one brings the count
    // to 1.
    EXPECT_EQ(raw->refCount.load(), 0);
    {
        vrex::Pointer<Counted> a(raw);
        EXPECT_EQ(raw->refCount.load(), 1);
        {
            vrex::Pointer<Counted> b(a);
            EXPECT_EQ(raw->refCount.load(), 2);
            // The base-typed Pointer shares the same count. When the inner scope ends, b and base
            // release, taking the count from 3 back to 1.
            vrex::Pointer<vrex::Object> base(b);  // conversion to a base Pointer
            EXPECT_EQ(raw->refCount.load(), 3);
        }
        EXPECT_EQ(raw->refCount.load(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

// Release of null, a default Pointer, a copy of an empty one, one built from nullptr, and
// assignment between empty Pointers must all leave every count alone.
TEST_F(ObjectTest, NullPointersTouchNothing) {
    vrex::release(nullptr);
    vrex::Pointer<Counted> a;
    vrex::Pointer<Counted> b(a);
    vrex::Pointer<Counted> c(nullptr);
    c = b;
    EXPECT_FALSE(a);
    EXPECT_TRUE(c == nullptr);
    EXPECT_EQ(destroyed, 0);
}

// Assignment must take the new reference before releasing the old one. With a single reference,
// releasing first would destroy the object being kept.
TEST_F(ObjectTest, SelfAssignmentKeepsTheObject) {
    vrex::Pointer<Counted> a(new Counted());
    vrex::Pointer<Counted>& alias = a;
    a = alias;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(a->refCount.load(), 1);
    // Trace: assigning the raw pointer takes the count to 2, and releasing the old value brings it
    // back to 1.
    a = a.get();  // from its own raw pointer
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(a->refCount.load(), 1);
}

TEST_F(ObjectTest, AssignmentReleasesTheOldObject) {
    vrex::Pointer<Counted> a(new Counted());
    vrex::Pointer<Counted> b(new Counted());
    // a's first object drops to 0 and is destroyed; b's object is now shared, with a count of 2.
    a = b;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(b->refCount.load(), 2);
    a = nullptr;
    // Assigning an empty Pointer releases just as assigning nullptr does, so the second object
    // dies here.
    b = vrex::Pointer<Counted>();
    EXPECT_EQ(destroyed, 2);
}

TEST_F(ObjectTest, ReleaseDestroysAtZeroThroughTheVirtualDestructor) {
    // The count is set directly, with no Pointer. Each release takes one off, and the object is
    // destroyed at zero through Object*. Counted's destructor running shows the destructor is
    // virtual.
    vrex::Object* object = new Derived();
    object->refCount = 2;
    vrex::release(object);
    EXPECT_EQ(destroyed, 0);
    vrex::release(object);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ObjectTest, CastChecksTheDynamicType) {
    vrex::Pointer<vrex::Object> base(new Derived());
    // The cast to the full type and the cast to the intermediate Counted both succeed and point to
    // one object. Each result holds its own reference.
    vrex::Pointer<Derived> derived = vrex::Pointer<Derived>::cast(base);
    EXPECT_EQ(derived->value, 7);
    EXPECT_EQ(derived->refCount.load(), 2);  // the result holds its own reference
    vrex::Pointer<Counted> middle = vrex::Pointer<Counted>::cast(base);
    EXPECT_EQ(middle.get(), derived.get());

    // A wrong type and an empty source both throw BadCast. The count stays at 3: base, derived and
    // middle.
    EXPECT_THROW(vrex::Pointer<Other>::cast(base), vrex::BadCast);
    EXPECT_THROW(vrex::Pointer<Derived>::cast(vrex::Pointer<vrex::Object>()), vrex::BadCast);
    EXPECT_EQ(derived->refCount.load(), 3);  // a failed cast takes no reference
    try {
        vrex::Pointer<Other>::cast(base);
        FAIL() << "no exception";
    } catch (const std::bad_cast& e) {
        EXPECT_STREQ(e.what(), "bad cast");
    }
    // The object goes only when the last of the three Pointers is cleared.
    base = nullptr;
    derived = nullptr;
    middle = nullptr;
    EXPECT_EQ(destroyed, 1);
}

// Eight threads each capture their own copy and run 20000 rounds of taking and dropping references
// through a derived and a base Pointer. shared is cleared before the joins, so the final release
// happens on whichever thread lets go last.
TEST_F(ObjectTest, PointersSharedAcrossThreadsDestroyOnce) {
    vrex::Pointer<Counted> shared(new Counted());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([copy = shared]() {
            for (int i = 0; i < 20000; ++i) {
                vrex::Pointer<Counted> a(copy);
                vrex::Pointer<vrex::Object> b(a);
            }
        });
    }
    shared = nullptr;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(destroyed, 1);
}

// Reasons are numbered from 0 in table order: seven file reasons (0 to 6) and five data reasons (0
// to 4). The loops check both the numbering and each text.
TEST(ExceptionTest, ReasonTexts) {
    const struct {
        int reason;
        const char* text;
    } fileCases[] = {
        {vrex::FileException::IOError, "input/output error"},
        {vrex::FileException::FileNotFound, "file not found"},
        {vrex::FileException::AccessDenied, "access denied"},
        {vrex::FileException::InvalidHandle, "invalid handle"},
        {vrex::FileException::DiskFull, "disk full"},
        {vrex::FileException::SeekError, "seek error"},
        {vrex::FileException::Closed, "closed"},
    }, dataCases[] = {
        {vrex::DataException::UnknownFormat, "unknown format"},
        {vrex::DataException::FormatNotSupported, "format not supported"},
        {vrex::DataException::UnknownVersion, "unknown version"},
        {vrex::DataException::DataCorrupt, "data corrupt"},
        {vrex::DataException::UnexpectedEndOfFile, "unexpected end of file"},
    };
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(fileCases[i].reason, i);
        EXPECT_STREQ(vrex::FileException(i).what(), fileCases[i].text) << "file reason " << i;
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dataCases[i].reason, i);
        EXPECT_STREQ(vrex::DataException(i).what(), dataCases[i].text) << "data reason " << i;
    }
}

// A FileException thrown and caught as std::exception keeps its text. A copy of either exception
// type keeps its reason and text.
TEST(ExceptionTest, CopiesKeepTheReasonAndReasonsOutsideTheTableAreSafe) {
    try {
        throw vrex::FileException(6);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "closed");
        const vrex::FileException copy = dynamic_cast<const vrex::FileException&>(e);
        EXPECT_EQ(copy.reason, 6);
        EXPECT_STREQ(copy.what(), "closed");
    }
    const vrex::DataException data(vrex::DataException::UnexpectedEndOfFile);
    const vrex::DataException dataCopy(data);
    EXPECT_STREQ(dataCopy.what(), "unexpected end of file");
    // Here 7 is one past the last file reason and beyond the last data reason (4). Negative and
    // large values are included too.
    for (int reason : {-1, 7, 1000}) {
        EXPECT_STREQ(vrex::FileException(reason).what(), "unknown error");
        EXPECT_STREQ(vrex::DataException(reason).what(), "unknown error");
    }
}

// The list is process-wide; each case starts from an empty one.
class VersionListTest : public ::testing::Test {
protected:
    // SetUp stores the process's list head and empties it; TearDown puts it back. The records
    // linked here then drop out of the list the process had.
    void SetUp() override {
        saved = vrex::VersionInfo::first;
        vrex::VersionInfo::first = nullptr;
    }
    void TearDown() override { vrex::VersionInfo::first = saved; }
    vrex::VersionInfo* saved = nullptr;
};

TEST_F(VersionListTest, NewestFirstAndEachRecordOnce) {
    // Static storage, so the records that add links by address stay valid while the list holds
    // them.
    static vrex::VersionInfo a = {"a", "1", nullptr};
    static vrex::VersionInfo b = {"b", "2:3", nullptr};
    static vrex::VersionInfo c = {"c", "4M", nullptr};
    EXPECT_EQ(vrex::VersionInfo::get(), "");
    // add puts a record at the head. get joins "name:version" entries from the head onward,
    // separated by ", ".
    vrex::VersionInfo::add(a);
    EXPECT_EQ(vrex::VersionInfo::get(), "a:1");
    vrex::VersionInfo::add(b);
    vrex::VersionInfo::add(c);
    const std::string expected = "c:4M, b:2:3, a:1";
    EXPECT_EQ(vrex::VersionInfo::get(), expected);
    // Adding a record already in the list changes neither the text nor the head. a.next staying
    // null shows that no loop was formed.
    for (vrex::VersionInfo* again : {&c, &b, &a}) {  // head, middle, last
        vrex::VersionInfo::add(*again);
        EXPECT_EQ(vrex::VersionInfo::get(), expected) << "re-adding " << again->name;
    }
    EXPECT_EQ(vrex::VersionInfo::first, &c);
    EXPECT_EQ(a.next, nullptr);
}

TEST(StringRefTest, FromAStringAndFromALiteralWithItsLength) {
    const std::string text = "cameraShape1.projection";
    const vrex::StringRef fromString(text);
    // The reference points into the string's own buffer, and its length is the string's 23
    // characters.
    EXPECT_EQ(fromString.data, text.data());
    EXPECT_EQ(fromString.length, 23u);
    // With an explicit length, only the first 4 characters of the literal count.
    const vrex::StringRef fromLiteral("time-and-more", 4);
    EXPECT_EQ(std::string(fromLiteral.data, fromLiteral.length), "time");
}

}  // namespace
