// The process-wide log and its channels.
#include <vrex/Log.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every channel appends "<name>:<text>" to one shared record.
std::vector<std::string> record;
// Counts RecordingChannel destructor runs. SetUp resets it, and the tests compare it to tell
// whether the log dropped the last reference to a channel.
int destroyedChannels = 0;

// Each write appends "name:text" to the shared record and keeps the priority, file and line it was
// given, so a test can check what Log::write passed on. close appends "name:closed", so the
// closing order shows in the same record as the writes.
struct RecordingChannel : vrex::LogChannel {
    explicit RecordingChannel(std::string name) : name(std::move(name)) {}
    ~RecordingChannel() override { ++destroyedChannels; }
    void write(const std::string& text, vrex::Log::Priority priority, const char* file,
               int line) override {
        record.push_back(name + ":" + text);
        lastPriority = priority;
        lastFile = file;
        lastLine = line;
    }
    void close() override { record.push_back(name + ":closed"); }

    std::string name;
    // Stays Debug until the first write; the tests read these fields only after a write has
    // reached the channel.
    vrex::Log::Priority lastPriority = vrex::Log::Debug;
    std::string lastFile;
    int lastLine = 0;
};

// Appends "thrower" before it throws, so the record shows which channels ran before the throw and
// which never got the message.
struct ThrowingChannel : vrex::LogChannel {
    void write(const std::string&, vrex::Log::Priority, const char*, int) override {
        record.push_back("thrower");
        throw std::runtime_error("channel failed");
    }
};

// Adds a further channel from inside its own write, once.
struct AddingChannel : vrex::LogChannel {
    void write(const std::string& text, vrex::Log::Priority, const char*, int) override {
        record.push_back("adder:" + text);
        if (!added) {
            added = true;
            // The late channel joins the list while the log is still walking it. The test expects
            // "late:1" for this same message, so entries appended during a write are reached. The
            // flag limits this to one late channel; without it every write would append another.
            vrex::Log::addChannel(vrex::Pointer<vrex::LogChannel>(new RecordingChannel("late")));
        }
    }
    bool added = false;
};

// Removes itself while it writes; it must survive its own call.
struct SelfRemovingChannel : vrex::LogChannel {
    void write(const std::string& text, vrex::Log::Priority, const char*, int) override {
        // removeChannel matches by object, so a fresh Pointer to this finds the log's entry for
        // it. The push_back after it uses only the text argument.
        vrex::Log::removeChannel(vrex::Pointer<vrex::LogChannel>(this));
        record.push_back("leaver:" + text);
    }
};

// SetUp closes whatever log an earlier test or the process left, clears the shared record and
// counter, then starts an empty log. TearDown closes it, so every test's channels are closed and
// released before the next test starts.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This must come before init, because init on a live log keeps it together with its
        // channels (see InitTwiceKeepsTheLog).
        vrex::Log::close();
        record.clear();
        destroyedChannels = 0;
        vrex::Log::init();
    }
    void TearDown() override { vrex::Log::close(); }

    // Always sends Error with a fixed file and line, and returns Log::write's result. Every test
    // here expects that result to be false, with or without channels.
    static bool write(const std::string& text) {
        return vrex::Log::write(text, vrex::Log::Error, "source.cpp", 121);
    }
};

TEST_F(LogTest, ChannelsGetEveryMessageInTheOrderTheyWereAdded) {
    vrex::Pointer<RecordingChannel> first(new RecordingChannel("first"));
    vrex::Log::addChannel(first);
    vrex::Log::addChannel(vrex::Pointer<vrex::LogChannel>(new RecordingChannel("second")));
    EXPECT_FALSE(write("one"));
    EXPECT_FALSE(write("two"));
    EXPECT_EQ(record, (std::vector<std::string>{"first:one", "second:one", "first:two", "second:two"}));
    // Log::Error compares equal to 3, so this checks that the priority reached the channel
    // unchanged.
    EXPECT_EQ(first->lastPriority, 3);
    EXPECT_EQ(first->lastFile, "source.cpp");
    EXPECT_EQ(first->lastLine, 121);
}

TEST_F(LogTest, WithoutLogOrChannelsMessagesAreDropped) {
    EXPECT_FALSE(write("nobody listens"));
    vrex::Log::close();
    // After close the static log pointer is null, so the next write must return false without
    // touching a log.
    ASSERT_EQ(vrex::Log::log, nullptr);
    EXPECT_FALSE(write("no log"));
    EXPECT_TRUE(record.empty());
}

TEST_F(LogTest, InitTwiceKeepsTheLog) {
    vrex::Log* log = vrex::Log::log;
    ASSERT_NE(log, nullptr);
    vrex::Log::addChannel(vrex::Pointer<vrex::LogChannel>(new RecordingChannel("kept")));
    // A second init while a log exists keeps the same object and its "kept" channel.
    vrex::Log::init();
    EXPECT_EQ(vrex::Log::log, log);
    write("x");
    EXPECT_EQ(record, (std::vector<std::string>{"kept:x"}));
}

// Trace: the list is [twice, other, twice]. Removing twice takes only its first entry, leaving
// [other, twice]. Removing "stranger" finds nothing. Removing other leaves [twice], and removing
// other again does nothing.
TEST_F(LogTest, RemovalTakesTheFirstEntryOfTheSameObject) {
    vrex::Pointer<vrex::LogChannel> twice(new RecordingChannel("twice"));
    vrex::Pointer<vrex::LogChannel> other(new RecordingChannel("other"));
    vrex::Log::addChannel(twice);
    vrex::Log::addChannel(other);
    vrex::Log::addChannel(twice);
    write("a");
    EXPECT_EQ(record, (std::vector<std::string>{"twice:a", "other:a", "twice:a"}));
    record.clear();
    vrex::Log::removeChannel(twice);
    write("b");
    EXPECT_EQ(record, (std::vector<std::string>{"other:b", "twice:b"}));
    record.clear();
    vrex::Log::removeChannel(vrex::Pointer<vrex::LogChannel>(new RecordingChannel("stranger")));
    vrex::Log::removeChannel(other);
    vrex::Log::removeChannel(other);
    write("c");
    EXPECT_EQ(record, (std::vector<std::string>{"twice:c"}));
    // "stranger" dies when its temporary Pointer goes away, because the log never held it.
    EXPECT_EQ(destroyedChannels, 1);  // only the stranger
    // The log released its reference to other exactly once, despite the two remove calls.
    EXPECT_EQ(other->refCount.load(), 1);
}

TEST_F(LogTest, AThrowingChannelStopsTheMessageThere) {
    vrex::Log::addChannel(vrex::Pointer<vrex::LogChannel>(new RecordingChannel("before")));
    vrex::Pointer<vrex::LogChannel> thrower(new ThrowingChannel());
    vrex::Log::addChannel(thrower);
    vrex::Log::addChannel(vrex::Pointer<vrex::LogChannel>(new RecordingChannel("after")));
    // The exception leaves Log::write, and "after" never sees the message.
    EXPECT_THROW(write("m"), std::runtime_error);
    EXPECT_EQ(record, (std::vector<std::string>{"before:m", "thrower"}));
    // The log keeps working afterwards.
    vrex::Log::removeChannel(thrower);
    record.clear();
    EXPECT_FALSE(write("n"));
    EXPECT_EQ(record, (std::vector<std::string>{"before:n", "after:n"}));
}

TEST_F(LogTest, ChannelsAddedOrRemovedWhileWriting) {
    vrex::Log::addChannel(vrex::Pointer<vrex::LogChannel>(new AddingChannel()));
    // Entries: [adder]. adder writes, appends late, and the same pass then reaches late with "1".
    write("1");
    EXPECT_EQ(record, (std::vector<std::string>{"adder:1", "late:1"}));

    // Close and init give the second half an empty list, free of adder and late.
    vrex::Log::close();
    vrex::Log::init();
    record.clear();
    // Reset again, because close released the first half's channels and counted them.
    destroyedChannels = 0;
    vrex::Log::addChannel(vrex::Pointer<vrex::LogChannel>(new SelfRemovingChannel()));
    vrex::Log::addChannel(vrex::Pointer<vrex::LogChannel>(new RecordingChannel("stays")));
    // Trace: the list is [leaver, stays]. On "2", leaver removes itself at the first slot and
    // stays moves into it, so the pass ends without stays. On "3", the list is [stays].
    write("2");
    write("3");
    // The channel that moved up into the freed slot is skipped once.
    EXPECT_EQ(record, (std::vector<std::string>{"leaver:2", "stays:3"}));
}

// close calls close on each channel in list order, then drops the log's references and nulls the
// log. "owned" is destroyed, and "held" keeps only the test's reference.
TEST_F(LogTest, CloseClosesEachChannelOnceAndReleasesThem) {
    vrex::Pointer<vrex::LogChannel> held(new RecordingChannel("held"));
    vrex::Log::addChannel(held);
    vrex::Log::addChannel(vrex::Pointer<vrex::LogChannel>(new RecordingChannel("owned")));
    vrex::Log::close();
    EXPECT_EQ(record, (std::vector<std::string>{"held:closed", "owned:closed"}));
    EXPECT_EQ(vrex::Log::log, nullptr);
    EXPECT_EQ(destroyedChannels, 1);  // the log held the only reference to "owned"
    EXPECT_EQ(held->refCount.load(), 1);

    record.clear();
    vrex::Log::addChannel(held);
    vrex::Log::removeChannel(held);
    // held was removed before this close, so close has no channel to close and the record stays
    // empty.
    vrex::Log::close();
    EXPECT_FALSE(write("gone"));
    EXPECT_TRUE(record.empty());
    EXPECT_EQ(held->refCount.load(), 1);

    // A log made after close starts with no channels, so nothing reaches "held".
    vrex::Log::init();  // a fresh, empty log
    write("fresh");
    EXPECT_TRUE(record.empty());
}

}  // namespace
