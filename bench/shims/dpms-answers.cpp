// Loaded into a program ahead of libxcb (LD_PRELOAD) so that an X server without the DPMS
// extension (Xvfb) answers as a desktop's does: DPMS enabled, the monitors on. app-cost uses it
// so that what a program does to follow the screens' power state counts in its figures.
//
// Each question costs what it costs on a desktop: the extension is looked up once a connection
// (xcb asks the server), and each DPMS request is sent as a request Xvfb does answer
// (GetInputFocus), whose answer comes back over the socket as the real one would, and is taken
// whenever the program takes it: waited for, or picked up later without waiting. Only its
// contents are replaced by a DPMS answer. Every question answered is counted: with
// DPMS_ANSWERS_COUNT naming a file, the count so far is written there after each one.

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

template<typename Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool isDpms(const xcb_extension_t* extension)
{
    return extension && extension->name && std::strcmp(extension->name, "DPMS") == 0;
}

// The questions sent and not yet answered, by connection and sequence number, with their opcode.
struct Question {
    xcb_connection_t* connection;
    unsigned sequence;
    uint8_t minor;
};
std::mutex questionsLock;
std::vector<Question> questions;
unsigned long answered = 0;

bool take(xcb_connection_t* c, unsigned sequence, uint8_t* minor)
{
    const std::lock_guard lock(questionsLock);
    for (auto q = questions.begin(); q != questions.end(); ++q)
        if (q->connection == c && q->sequence == sequence) {
            *minor = q->minor;
            questions.erase(q);
            return true;
        }
    return false;
}

void count()
{
    unsigned long total = 0;
    {
        const std::lock_guard lock(questionsLock);
        total = ++answered;
    }
    static const int countFile = [] {
        const char* path = std::getenv("DPMS_ANSWERS_COUNT");
        return path && *path ? ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    }();
    if (countFile < 0)
        return;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lu\n", total);
    if (length > 0 && ::pwrite(countFile, text, size_t(length), 0) < 0)
        return; // a count lost is a figure missing, not a reason to disturb the program
}

// A desktop's answer to the DPMS request `minor`, in place of the GetInputFocus answer `stand`.
void* answer(void* stand, uint8_t minor)
{
    if (!stand)
        return nullptr;
    std::free(stand);
    auto* reply = static_cast<uint8_t*>(std::calloc(32, 1));
    reply[0] = 1; // a reply
    switch (minor) {
    case 0: // GetVersion: 1.1
        reply[8] = 1;
        reply[10] = 1;
        break;
    case 1: // Capable
        reply[8] = 1;
        break;
    case 7: // Info: the monitors on (power level 0), DPMS enabled
        reply[10] = 1;
        break;
    default:
        break;
    }
    count();
    return reply;
}

} // namespace

extern "C" {

const xcb_query_extension_reply_t* xcb_get_extension_data(xcb_connection_t* c, xcb_extension_t* extension)
{
    static const auto next = real<decltype(&xcb_get_extension_data)>("xcb_get_extension_data");
    const xcb_query_extension_reply_t* reply = next(c, extension); // the server is asked as for any
    if (!isDpms(extension))
        return reply;
    static xcb_query_extension_reply_t present = [] {
        xcb_query_extension_reply_t r{};
        r.response_type = 1;
        r.present = 1;
        return r;
    }();
    return &present;
}

unsigned int xcb_send_request(xcb_connection_t* c, int flags, struct iovec* vector, const xcb_protocol_request_t* request)
{
    static const auto next = real<decltype(&xcb_send_request)>("xcb_send_request");
    if (!request || !isDpms(request->ext))
        return next(c, flags, vector, request);
    const unsigned sequence = xcb_get_input_focus(c).sequence;
    const std::lock_guard lock(questionsLock);
    questions.push_back({c, sequence, request->opcode});
    return sequence;
}

void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int sequence, xcb_generic_error_t** e)
{
    static const auto next = real<decltype(&xcb_wait_for_reply)>("xcb_wait_for_reply");
    void* reply = next(c, sequence, e);
    uint8_t minor = 0;
    return take(c, sequence, &minor) ? answer(reply, minor) : reply;
}

int xcb_poll_for_reply(xcb_connection_t* c, unsigned int sequence, void** reply, xcb_generic_error_t** e)
{
    static const auto next = real<decltype(&xcb_poll_for_reply)>("xcb_poll_for_reply");
    const int done = next(c, sequence, reply, e);
    uint8_t minor = 0;
    if (done && take(c, sequence, &minor))
        *reply = answer(*reply, minor);
    return done;
}

void xcb_discard_reply(xcb_connection_t* c, unsigned int sequence)
{
    static const auto next = real<decltype(&xcb_discard_reply)>("xcb_discard_reply");
    uint8_t minor = 0;
    take(c, sequence, &minor);
    next(c, sequence);
}

} // extern "C"
