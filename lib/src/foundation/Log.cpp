#include <vrex/Log.h>

namespace vrex {

Log* Log::log = nullptr;

void Log::init() {
    if (log == nullptr)
        log = new Log();
}

bool Log::write(const std::string& text, Priority priority, const char* file, int line) {
    Log* self = log;
    if (self == nullptr)
        return false;
    struct Restore {
        Log* self;
        bool was;
        ~Restore() {
            if (Log::log == self)
                self->writing = was;
        }
    } restore{self, self->writing};
    self->writing = true;
    // The count is read again before every call: a channel added while the
    // message goes out gets it too. The local Pointer keeps a channel alive
    // that removes itself while writing.
    for (std::size_t i = 0; log == self && i < self->channels.size(); ++i) {
        Pointer<LogChannel> channel = self->channels[i];
        channel->write(text, priority, file, line);
    }
    return false;
}

void Log::addChannel(Pointer<LogChannel> channel) {
    if (log == nullptr)
        return;
    log->channels.push_back(channel);
}

void Log::removeChannel(Pointer<LogChannel> channel) {
    if (log == nullptr)
        return;
    auto& channels = log->channels;
    for (auto i = channels.begin(); i != channels.end(); ++i) {
        if (i->get() == channel.get()) {
            channels.erase(i);
            return;
        }
    }
}

void Log::close() {
    Log* self = log;
    if (self == nullptr)
        return;
    for (std::size_t i = 0; i < self->channels.size(); ++i) {
        Pointer<LogChannel> channel = self->channels[i];
        channel->close();
    }
    log = nullptr;
    delete self;
}

LogChannel::~LogChannel() = default;

void LogChannel::close() {}

}  // namespace vrex
