// The process-wide log. vrexSystemInit creates it; every message goes, with
// its priority, source file and line, to each registered channel in the order
// they were added. With no log or no channel a message is dropped.
// No lock: callers that write or add channels from several threads serialise
// those calls themselves. A channel that throws stops the message there; the
// exception reaches the writer.
#pragma once

#include <vrex/Object.h>

#include <string>
#include <vector>

namespace vrex {

class LogChannel;

class Log {
public:
    enum Priority {
        Debug = 0,
        Info = 1,
        Warning = 2,
        Error = 3  // a shader that fails to compile
    };

    // Creates the log when there is none.
    static void init();
    // Hands the message to every channel; always returns false.
    static bool write(const std::string& text, Priority priority, const char* file, int line);
    static void addChannel(Pointer<LogChannel> channel);
    // Removes the first entry holding the same object.
    static void removeChannel(Pointer<LogChannel> channel);
    // Closes every channel and destroys the log.
    static void close();

    // The instance; null before init() and after close().
    static Log* log;

private:
    Log() = default;

    std::vector<Pointer<LogChannel>> channels;
    bool writing = false;
};

class LogChannel : public Object {
public:
    ~LogChannel() override;
    virtual void write(const std::string& text, Log::Priority priority, const char* file,
                       int line) = 0;
    // Called when the log closes; does nothing by default.
    virtual void close();
};

}  // namespace vrex
