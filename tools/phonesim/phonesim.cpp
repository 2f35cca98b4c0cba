// tarnivel-phonesim: plays a mobile phone's end (the audio gateway) of the
// hands-free AT dialogue on a file descriptor it is handed, one end of a
// socket pair or a terminal.
//
// It answers the set-up (AT+BRSF, AT+BAC, AT+CIND=?, AT+CIND?, AT+CMER,
// AT+CHLD=?), a dial (ATD...;), AT+CHUP and AT+VTS, in the mode its options
// choose, and logs every line it receives, with its time, to a log file. It
// ends when the other end closes the link, or on SIGTERM, SIGINT or SIGHUP.
//
// A dial it accepts goes as an Android phone's does: OK once the call is
// dialing, then +CIEV callsetup 2 (dialing) and 3 (alerting); no RING. At
// dialing Android opens the call's audio to the hands-free unit that placed
// it (bta_ag_sco_open in bta_ag_hfp_result, BTA_AG_OUT_CALL_ORIG_RES): the
// log says AUDIO there. --ring NUMBER plays an incoming call from NUMBER
// once the indicators are on (+CIEV callsetup 1, RING, +CLIP).

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Longest line kept; further characters are dropped until the line ends, so endless input cannot
// grow m_line.
constexpr std::size_t MaxLine = 1024;

// The ways dial() can react. All but Garbage give one fixed answer; Garbage starts a stream that
// lasts until the link ends.
enum class DialAnswer
{
    Accept,
    Refuse,
    Cme,
    Busy,
    NoCarrier,
    Garbage,
};

struct Options
{
    int fd = -1;
    std::string logPath;
    unsigned features = 0x49; // three-way calling, in-band ring, enhanced call status
    DialAnswer dial = DialAnswer::Accept;
    int cme = 0;
    std::string dropAfter; // closes the link on a line that starts with this
    std::string ignore;    // answers nothing to a line that starts with this
    bool silent = false;
    int dialDelayMs = 0; // the answer to a dial is held this long
    bool chatty = false;
    std::string ring; // an incoming call from this number after AT+CMER
};

volatile std::sig_atomic_t stopRequested = 0;

void onStop(int)
{
    stopRequested = 1;
}

void usage()
{
    std::fprintf(
        stderr,
        "usage: tarnivel-phonesim --fd N [--log FILE] [--features N]\n"
        "                         [--refuse | --cme N | --busy | --no-carrier | --garbage]\n"
        "                         [--drop-after COMMAND] [--ignore COMMAND] [--slow-dial MS]\n"
        "                         [--silent] [--chatty] [--ring NUMBER]\n"
        "Plays a phone's end of the hands-free dialogue on file descriptor N.\n");
}

// Accepts a whole argument only: empty text, trailing characters and values out of range give
// false. Base 0 lets "73" and "0x49" mean the same, but also reads "010" as 8. The target is
// written even on failure.
bool number(const char* text, long& target)
{
    char* end = nullptr;
    errno = 0;
    target = std::strtol(text, &end, 0);
    return errno == 0 && end != text && *end == '\0';
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        long value = 0;
        if (arg == "--fd" && hasValue && number(argv[i + 1], value) && value >= 0) {
            o.fd = int(value);
            ++i;
        } else if (arg == "--log" && hasValue) {
            o.logPath = argv[++i];
        } else if (arg == "--features" && hasValue && number(argv[i + 1], value) && value >= 0) {
            o.features = unsigned(value);
            ++i;
        } else if (arg == "--cme" && hasValue && number(argv[i + 1], value)) {
            o.dial = DialAnswer::Cme;
            o.cme = int(value);
            ++i;
        } else if (arg == "--drop-after" && hasValue) {
            o.dropAfter = argv[++i];
            for (char& c : o.dropAfter)
                c = char(std::toupper(static_cast<unsigned char>(c)));
        } else if (arg == "--ignore" && hasValue) {
            o.ignore = argv[++i];
            for (char& c : o.ignore)
                c = char(std::toupper(static_cast<unsigned char>(c)));
        } else if (arg == "--refuse") {
            o.dial = DialAnswer::Refuse;
        } else if (arg == "--busy") {
            o.dial = DialAnswer::Busy;
        } else if (arg == "--no-carrier") {
            o.dial = DialAnswer::NoCarrier;
        } else if (arg == "--garbage") {
            o.dial = DialAnswer::Garbage;
        } else if (arg == "--slow-dial" && hasValue && number(argv[i + 1], value) && value >= 0) {
            o.dialDelayMs = int(std::min(value, 600000L));
            ++i;
        } else if (arg == "--silent") {
            o.silent = true;
        } else if (arg == "--chatty") {
            o.chatty = true;
        } else if (arg == "--ring" && hasValue) {
            o.ring = argv[++i];
            // Only what a number holds: it goes out in +CLIP as it is.
            if (o.ring.empty() || o.ring.size() > 32 ||
                o.ring.find_first_not_of("+0123456789*#") != std::string::npos)
                return false;
        } else {
            return false;
        }
    }
    return o.fd >= 0;
}

class Phone
{
public:
    Phone(const Options& options, std::FILE* log)
        : m_options(options), m_log(log), m_start(Clock::now())
    {}

    void received(const char* data, std::size_t size)
    {
        // The test of m_closing drops the rest of a chunk once a line has asked for the link to be
        // closed.
        for (std::size_t i = 0; i < size && !m_closing; ++i) {
            const char c = data[i];
            // CR and LF both end a line and empty lines are skipped, so CR LF gives one command,
            // not two.
            if (c == '\r' || c == '\n') {
                if (!m_line.empty())
                    command(m_line);
                m_line.clear();
            } else if (m_line.size() < MaxLine) {
                m_line += c;
            }
        }
    }

    bool closing() const { return m_closing; }
    bool streaming() const { return m_streaming; }

    // Sends what is still to go; false once the link no longer takes it.
    bool flush()
    {
        // While streaming, the buffer is topped up by 4096 bytes whenever it holds less than that,
        // so the other end's speed sets the pace and the buffer stays bounded.
        if (m_streaming && m_out.size() < 4096)
            m_out += garbage();
        while (!m_out.empty()) {
            // The descriptor is non-blocking, so a write may take only part. What was taken is
            // removed from the front; when the link is full, the rest stays for a later call and
            // the result is still true.
            const ssize_t written = ::write(m_options.fd, m_out.data(), m_out.size());
            if (written < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            m_out.erase(0, std::size_t(written));
        }
        return true;
    }

    // Streaming counts as output even while m_out is empty, since flush() makes the bytes itself.
    bool pending() const { return !m_out.empty() || m_streaming; }

    void event(const std::string& what)
    {
        if (!m_log)
            return;
        std::fprintf(m_log, "%.3f %s\n", seconds(), what.c_str());
        std::fflush(m_log);
    }

private:
    void command(const std::string& received)
    {
        logLine("RX", received);
        std::string line = received;
        for (char& c : line)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (!m_options.dropAfter.empty() && line.rfind(m_options.dropAfter, 0) == 0) {
            event("CLOSE");
            m_closing = true;
            return;
        }
        if (m_options.silent || m_streaming ||
            (!m_options.ignore.empty() && line.rfind(m_options.ignore, 0) == 0))
            return;
        if (m_options.chatty)
            reply("\r\nRING\r\n\r\n+BSIR: 0\r\n\r\n+VGS: 9\r\n\r\n+CIEV: 5,3\r\n");

        if (line.rfind("AT+BRSF=", 0) == 0) {
            reply("\r\n+BRSF: " + std::to_string(m_options.features) + "\r\n\r\nOK\r\n");
        } else if (line == "AT+CIND=?") {
            reply("\r\n+CIND: (\"service\",(0,1)),(\"call\",(0,1)),(\"callsetup\",(0-3)),"
                  "(\"callheld\",(0-2)),(\"signal\",(0-5)),(\"roam\",(0,1)),(\"battchg\",(0-5))"
                  "\r\n\r\nOK\r\n");
        } else if (line == "AT+CIND?") {
            reply("\r\n+CIND: 1," + std::to_string(m_inCall) + "," + std::to_string(m_callSetup) +
                  ",0,4,0,3\r\n\r\nOK\r\n");
        } else if (line == "AT+CHLD=?") {
            reply("\r\n+CHLD: (0,1,2,3)\r\n\r\nOK\r\n");
        } else if (line.rfind("AT+CMER=", 0) == 0) {
            reply("\r\nOK\r\n");
            if (!m_options.ring.empty() && m_callSetup == 0 && m_inCall == 0) {
                m_callSetup = 1;
                event("RING " + m_options.ring);
                reply("\r\n+CIEV: 3,1\r\n\r\nRING\r\n\r\n+CLIP: \"" + m_options.ring +
                      "\",145\r\n");
            }
        } else if (line.rfind("AT+BAC=", 0) == 0 || line.rfind("AT+VTS=", 0) == 0) {
            reply("\r\nOK\r\n");
        } else if (line.rfind("ATD", 0) == 0 && line.back() == ';') {
            dial(line.substr(3, line.size() - 4));
        } else if (line == "AT+CHUP") {
            reply("\r\nOK\r\n");
            if (m_callSetup != 0 || m_inCall != 0) {
                m_callSetup = 0;
                m_inCall = 0;
                reply("\r\n+CIEV: 3,0\r\n");
                event("HANGUP");
            }
        } else {
            reply("\r\nERROR\r\n");
        }
    }

    void dial(const std::string& number)
    {
        event("DIAL " + number);
        switch (m_options.dial) {
        case DialAnswer::Accept:
            m_callSetup = 3;
            if (m_options.dialDelayMs > 0) {
                m_held = "\r\nOK\r\n\r\n+CIEV: 3,2\r\n\r\n+CIEV: 3,3\r\n";
                m_heldUntil = Clock::now() + std::chrono::milliseconds(m_options.dialDelayMs);
                return;
            }
            reply("\r\nOK\r\n\r\n+CIEV: 3,2\r\n\r\n+CIEV: 3,3\r\n");
            event("AUDIO");
            return;
        case DialAnswer::Refuse:
            reply("\r\nERROR\r\n");
            return;
        case DialAnswer::Cme:
            reply("\r\n+CME ERROR: " + std::to_string(m_options.cme) + "\r\n");
            return;
        case DialAnswer::Busy:
            reply("\r\nBUSY\r\n");
            return;
        case DialAnswer::NoCarrier:
            reply("\r\nNO CARRIER\r\n");
            return;
        case DialAnswer::Garbage:
            event("GARBAGE");
            m_streaming = true;
            return;
        }
    }

public:
    // Milliseconds until a held answer is due; -1 when none is held. One that
    // is due goes out.
    int releaseHeld()
    {
        if (m_held.empty())
            return -1;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_heldUntil - Clock::now());
        if (left.count() > 0)
            return int(left.count());
        reply(m_held);
        m_held.clear();
        // The held answer was the dial's: the call is dialing now.
        event("AUDIO");
        return -1;
    }

private:
    void reply(const std::string& text)
    {
        // Logged when queued, not when written, so a TX entry does not prove that the bytes left.
        logLine("TX", text);
        m_out += text;
    }

    // Printable bytes and no line end, so that no line ever completes.
    std::string garbage()
    {
        std::string bytes(4096, ' ');
        for (char& c : bytes) {
            // The seed carries over, so each block continues the sequence and each run repeats it.
            // The upper bits are used because the low bits of such a generator repeat quickly; the
            // result lies between '!' (33) and '~' (126).
            m_seed = m_seed * 1103515245U + 12345U;
            c = char('!' + (m_seed >> 16) % 94);
        }
        return bytes;
    }

    double seconds() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }

    void logLine(const char* kind, const std::string& text)
    {
        if (!m_log)
            return;
        std::string shown;
        char buffer[8];
        for (const char c : text) {
            const auto b = static_cast<unsigned char>(c);
            // The backslash is escaped as well, so that "\x0D" in the log can only mean a real CR.
            if (b >= 32 && b < 127 && b != '\\') {
                shown += c;
            } else {
                std::snprintf(buffer, sizeof buffer, "\\x%02X", b);
                shown += buffer;
            }
        }
        std::fprintf(m_log, "%.3f %s %s\n", seconds(), kind, shown.c_str());
        std::fflush(m_log);
    }

    const Options& m_options;
    std::FILE* m_log;
    Clock::time_point m_start;
    std::string m_line;
    std::string m_out;
    bool m_closing = false;
    bool m_streaming = false;
    int m_callSetup = 0;
    int m_inCall = 0;
    unsigned m_seed = 12345;
    std::string m_held;
    Clock::time_point m_heldUntil;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        usage();
        return 2;
    }
    if (::fcntl(options.fd, F_GETFD) < 0) {
        std::fprintf(stderr, "tarnivel-phonesim: no file descriptor %d\n", options.fd);
        return 2;
    }
    ::fcntl(options.fd, F_SETFL, ::fcntl(options.fd, F_GETFL) | O_NONBLOCK);
    std::FILE* log = options.logPath.empty() ? nullptr : std::fopen(options.logPath.c_str(), "a");

    std::signal(SIGTERM, onStop);
    std::signal(SIGINT, onStop);
    std::signal(SIGHUP, onStop);
    // Writing to a closed link then fails with an error instead of killing the process, and
    // flush() reports it as false.
    std::signal(SIGPIPE, SIG_IGN);

    Phone phone(options, log);
    phone.event("START");
    char buffer[4096];
    bool open = true;
    while (open && !stopRequested && !phone.closing()) {
        // Has to come before the pollfd is built: an answer released here makes pending() true,
        // and only then is POLLOUT asked for.
        const int held = phone.releaseHeld();
        pollfd fd{options.fd, short(POLLIN | (phone.pending() ? POLLOUT : 0)), 0};
        // The extra millisecond makes up for the fraction cut off by releaseHeld(): 5.7 ms left is
        // returned as 5, and poll() waits 6.
        const int ready = ::poll(&fd, 1, held >= 0 ? std::min(held + 1, 1000) : 1000);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        // A hang-up or error is read as well, so that remaining input is taken first and read()
        // itself tells when the link has ended.
        if (fd.revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = ::read(options.fd, buffer, sizeof buffer);
            if (got > 0)
                phone.received(buffer, std::size_t(got));
            else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                open = false;
        }
        if (open && !phone.closing() && (fd.revents & POLLOUT))
            open = phone.flush();
        // Sends answers to the lines just read without another poll(). A garbage stream is left
        // out and moves only on POLLOUT.
        if (open && !phone.closing() && phone.pending() && !phone.streaming())
            open = phone.flush();
    }
    // After --drop-after, open is still true, so the log shows CLOSE and then STOP; LINK CLOSED
    // means that a read or write found the link gone.
    phone.event(open ? "STOP" : "LINK CLOSED");
    ::close(options.fd);
    if (log)
        std::fclose(log);
    return 0;
}
