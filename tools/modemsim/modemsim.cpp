// tarnivel-modemsim: plays a Hayes-compatible modem on a pseudo-terminal.
//
// It prints the device to open, echoes what it receives, answers "OK" CR LF
// to each AT command line, answers a voice dial ("ATD...;") only after a dial
// time that grows with the number's length (or with NO DIALTONE, BUSY or ERROR
// instead, when asked to), recognises "+++" and "ATH", and logs every byte it
// receives, with its time, to a log file.

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Filled once by parse() and then only read; Modem keeps a reference to it, so it must outlive the
// Modem.
struct Options
{
    std::string link;
    std::string logPath;
    int digitMs = 60;       // dial time for each character of the number
    // A negative value means "not set"; 0 is a real setting and makes the answer due at once.
    int answerDelayMs = -1; // a fixed dial time instead, when set
    bool neverAnswer = false;
    std::string dialResult; // a dial's answer instead of the usual one, when set
    bool echo = true;
    int noisePerSecond = 0; // bytes of noise a second, none by default
};

// An answer waiting for its time: later() queues it with an absolute due time, and runDue() sends
// and erases it.
struct Pending
{
    Clock::time_point due;
    std::string text;
};

volatile std::sig_atomic_t stopRequested = 0;

// Sets a flag and nothing more, since very little is allowed inside a signal handler; the loop in
// main() tests the flag on each round.
void onStop(int)
{
    stopRequested = 1;
}

void usage()
{
    std::fprintf(stderr,
                 "usage: tarnivel-modemsim [--link PATH] [--log FILE] [--digit-ms MS]\n"
                 "                         [--answer-delay MS] [--never-answer] [--no-echo]\n"
                 "                         [--noise BYTES_PER_SECOND]\n"
                 "                         [--no-dialtone | --busy | --error]\n"
                 "Prints the device to open, then plays a modem on it until stopped.\n");
}

// Stops with false at the first option that is unknown or lacks its value. The options
// --no-dialtone, --busy and --error write the same field, so the last one given wins.
bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the value and moves i past it, so that the loop does not read
        // it again as an option.
        auto value = [&](int& target) {
            if (i + 1 >= argc)
                return false;
            target = std::atoi(argv[++i]);
            return true;
        };
        if (arg == "--link" && i + 1 < argc)
            o.link = argv[++i];
        else if (arg == "--log" && i + 1 < argc)
            o.logPath = argv[++i];
        else if (arg == "--digit-ms") {
            if (!value(o.digitMs))
                return false;
        } else if (arg == "--answer-delay") {
            if (!value(o.answerDelayMs))
                return false;
        } else if (arg == "--noise") {
            if (!value(o.noisePerSecond))
                return false;
        } else if (arg == "--never-answer")
            o.neverAnswer = true;
        else if (arg == "--no-echo")
            o.echo = false;
        else if (arg == "--no-dialtone")
            o.dialResult = "NO DIALTONE";
        else if (arg == "--busy")
            o.dialResult = "BUSY";
        else if (arg == "--error")
            o.dialResult = "ERROR";
        else
            return false;
    }
    return true;
}

// Turns received bytes into commands and queues the answers. Apart from echo and noise, nothing is
// written until runDue() finds it due, so the owner has to keep calling runDue() and sleep no
// longer than it says.
class Modem
{
public:
    Modem(int master, const Options& options, std::FILE* log)
        : m_master(master), m_options(options), m_log(log), m_start(Clock::now())
    {}

    void received(const char* data, std::size_t size)
    {
        logBytes("RX", data, size);
        // The echo goes out here, ahead of any answer to the same bytes, because answers wait for
        // the next runDue().
        if (m_options.echo)
            send(std::string(data, size));
        for (std::size_t i = 0; i < size; ++i)
            take(data[i]);
    }

    // Sends what is due and returns the milliseconds until the next event.
    int runDue()
    {
        const auto now = Clock::now();
        // Due answers go out in the order they were queued; erase() returns the following entry,
        // so the loop skips none.
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (it->due <= now) {
                send(it->text);
                // A dial's own answer is logged, so that a test knows it went out.
                if (!m_options.dialResult.empty() &&
                    it->text == "\r\n" + m_options.dialResult + "\r\n")
                    event("ANSWERED " + m_options.dialResult);
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
        // Whatever is still queued lies after now, so ms is never negative and -1 is free to mean
        // "nothing waiting". Fractions are cut off: with 0.4 ms left the result is 0, and the
        // caller comes straight back until the answer is due.
        int wait = -1;
        for (const Pending& p : m_pending) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(p.due - now).count();
            wait = wait < 0 ? int(ms) : std::min(wait, int(ms));
        }
        // Noise has no entry in the queue, so the wait is capped at 10 ms to bring the caller back
        // often enough to keep it flowing.
        if (m_options.noisePerSecond > 0) {
            sendNoise(now);
            wait = wait < 0 ? 10 : std::min(wait, 10);
        }
        return wait < 0 ? -1 : std::max(wait, 0);
    }

private:
    void take(char c)
    {
        // The count is a member, so three pluses are recognised even when they arrive in separate
        // reads; any other byte resets it. A '+' never enters m_line: "ATD+123;" reaches command()
        // as "ATD123;".
        if (c == '+') {
            if (++m_pluses == 3) {
                m_pluses = 0;
                m_line.clear();
                event("ESCAPE");
                later(0, "\r\nOK\r\n");
            }
            return;
        }
        m_pluses = 0;
        // Only CR ends a line. LF is skipped, so it does not end up at the start of the next line,
        // and characters beyond 256 are dropped until the CR.
        if (c == '\r') {
            command(m_line);
            m_line.clear();
        } else if (c != '\n' && m_line.size() < 256) {
            m_line += c;
        }
    }

    void command(std::string line)
    {
        for (char& c : line)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        // "AT" may stand anywhere in the line, so stray characters before it do no harm. A line
        // without it gets no answer at all, not even ERROR.
        const std::size_t at = line.find("AT");
        if (at == std::string::npos)
            return;
        line = line.substr(at + 2);
        if (!line.empty() && line[0] == 'D') {
            // For "ATDT123;" this starts as "T123;", loses the T, then the semicolon that marks a
            // voice call, and ends as "123". At 60 ms a character the answer is due after 180 ms.
            std::string number = line.substr(1);
            if (!number.empty() && (number[0] == 'T' || number[0] == 'P'))
                number.erase(0, 1);
            const bool voice = !number.empty() && number.back() == ';';
            if (voice)
                number.pop_back();
            event("DIAL " + number + (voice ? " (voice)" : ""));
            // The dial is already in the log at this point, so a test can see that it arrived
            // although no answer follows. Other commands are still answered.
            if (m_options.neverAnswer)
                return;
            const int delay = m_options.answerDelayMs >= 0 ? m_options.answerDelayMs
                                                           : m_options.digitMs * int(number.size());
            if (!m_options.dialResult.empty())
                later(delay, "\r\n" + m_options.dialResult + "\r\n");
            else
                later(delay, voice ? "\r\nOK\r\n" : "\r\nNO CARRIER\r\n");
            return;
        }
        // A hang-up is logged and then falls through to the same OK as other commands.
        if (line.rfind('H', 0) == 0)
            event("HANGUP");
        later(0, "\r\nOK\r\n");
    }

    void later(int ms, const std::string& text)
    {
        // Entries are not sorted by time; runDue() looks through all of them on each call.
        m_pending.push_back({Clock::now() + std::chrono::milliseconds(ms), text});
    }

    void send(const std::string& text)
    {
        // The program may not be listening; what the terminal cannot take is dropped.
        [[maybe_unused]] const auto written = ::write(m_master, text.data(), text.size());
    }

    void sendNoise(Clock::time_point now)
    {
        // The time of the last noise moves only when bytes are sent, so fractions add up. At 20
        // bytes a second, 10 ms is worth 0.2 bytes and sends nothing, but after 50 ms one byte is
        // due. Resetting the time on each call would keep such low rates silent for good.
        const double seconds = std::chrono::duration<double>(now - m_lastNoise).count();
        const auto count = std::size_t(seconds * m_options.noisePerSecond);
        if (count == 0)
            return;
        m_lastNoise = now;
        std::string noise(std::min<std::size_t>(count, 4096), ' ');
        // Anything but "O", so that noise never reads as "OK".
        std::uniform_int_distribution<int> byte(0, 254);
        // Values from 'O' upwards move up by one, so 79 becomes 80 and 254 becomes 255, which
        // leaves out 79 alone.
        for (char& c : noise) {
            const int b = byte(m_random);
            c = char(b >= 'O' ? b + 1 : b);
        }
        send(noise);
    }

    double seconds() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }

    void event(const std::string& what)
    {
        if (!m_log)
            return;
        std::fprintf(m_log, "%.3f %s\n", seconds(), what.c_str());
        // Flushed after each entry, so that a test can follow the log while the simulator runs.
        std::fflush(m_log);
    }

    void logBytes(const char* kind, const char* data, std::size_t size)
    {
        if (!m_log)
            return;
        std::string hex;
        std::string text;
        // Two hex digits and the closing NUL need three bytes. "AT" and a CR are logged as "41 54
        // 0D |AT.|".
        char buffer[4];
        for (std::size_t i = 0; i < size; ++i) {
            const auto b = static_cast<unsigned char>(data[i]);
            std::snprintf(buffer, sizeof buffer, "%02X", b);
            hex += (i ? " " : "") + std::string(buffer);
            text += (b >= 32 && b < 127) ? char(b) : '.';
        }
        std::fprintf(m_log, "%.3f %s %s |%s|\n", seconds(), kind, hex.c_str(), text.c_str());
        std::fflush(m_log);
    }

    int m_master;
    const Options& m_options;
    std::FILE* m_log;
    Clock::time_point m_start;
    Clock::time_point m_lastNoise = Clock::now();
    // The fixed seed repeats the same noise on each run with the same standard library.
    std::mt19937 m_random{12345};
    std::vector<Pending> m_pending;
    std::string m_line;
    int m_pluses = 0;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        usage();
        return 2;
    }

    // The other end can be opened only after grantpt() and unlockpt() have succeeded, so both come
    // before the open() below.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("tarnivel-modemsim: pseudo-terminal");
        return 1;
    }
    const std::string device = ptsname(master);
    // Holding the terminal's other end open keeps it alive while the program
    // opens and closes it; raw mode, so nothing is echoed or translated.
    const int keep = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    // These settings belong to the terminal, not to this descriptor, so they still hold when the
    // program opens the device itself.
    if (keep >= 0 && tcgetattr(keep, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(keep, TCSANOW, &raw);
    }
    // Without this, a write to a full terminal would block the loop when nobody reads the other
    // end.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    if (!options.link.empty()) {
        ::unlink(options.link.c_str());
        if (::symlink(device.c_str(), options.link.c_str()) != 0) {
            std::perror("tarnivel-modemsim: link");
            return 1;
        }
    }
    std::FILE* log = options.logPath.empty() ? nullptr : std::fopen(options.logPath.c_str(), "a");
    // Printed only once the link exists, and flushed because output to a pipe is buffered: whoever
    // reads this line can open the path right away.
    std::printf("%s\n", options.link.empty() ? device.c_str() : options.link.c_str());
    std::fflush(stdout);

    std::signal(SIGTERM, onStop);
    std::signal(SIGINT, onStop);
    std::signal(SIGHUP, onStop);
    std::signal(SIGPIPE, SIG_IGN);

    Modem modem(master, options, log);
    char buffer[4096];
    while (!stopRequested) {
        pollfd fd{master, POLLIN, 0};
        const int wait = modem.runDue();
        // With nothing queued, poll() still returns after a second, so a signal that lands just
        // before the call is noticed then.
        const int ready = ::poll(&fd, 1, wait < 0 ? 1000 : wait);
        if (ready > 0 && (fd.revents & POLLIN)) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got > 0)
                modem.received(buffer, std::size_t(got));
        }
        // A signal interrupts poll() with EINTR; that goes back to the loop's own test, which ends
        // it in order and lets the link be removed.
        if (ready < 0 && errno != EINTR)
            break;
    }
    if (!options.link.empty())
        ::unlink(options.link.c_str());
    if (log)
        std::fclose(log);
    return 0;
}
