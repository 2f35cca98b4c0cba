// Start-up to the first shown window, and peak memory, of five programs run
// side by side in one run, interleaved round by round:
//
//   tarnivel, 32,767 entries   the program with a full directory
//   tarnivel, one entry        the program with a directory of one line
//   list view, 32,767 entries  the tightest Qt program that reads, sorts and
//                              shows the same file (list_view.cpp)
//   empty window               a Qt window with the same title that reads
//                              nothing (empty_window.cpp)
//   window with text           the empty window with one line of text
//                              (text_window.cpp, found beside empty_window):
//                              what showing any text costs
//
// Goals, as ratios of the medians of the same rounds: a full directory within
// 1.5 times the start-up with one entry; one entry within 1.3 times the empty
// window; a full directory within 1.1 times the list view's peak memory.
//
// Runs under an X server without a window manager (scripts/bench uses
// xvfb-run), so that each program's window is mapped straight onto the root
// window and the map can be seen as it happens. Each round starts the
// programs one after the other, in an order that turns by one every round, so
// that a change of the machine's load falls on all alike.

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run
{
    double startupMs = -1;
    // The main thread's processor time up to the map, and its time spent
    // runnable but waiting for a processor that other work held.
    double cpuToMapMs = 0;
    double waitMs = 0;
    double startupLessWaitMs = 0;
    double peakMb = 0;
};

// The scheduler's account of a thread: time on a processor and time waiting
// in the run queue, in nanoseconds.
bool readSchedstat(pid_t pid, double& cpuMs, double& waitMs)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long cpu = 0, wait = 0;
    if (!(in >> cpu >> wait))
        return false;
    cpuMs = cpu / 1e6;
    waitMs = wait / 1e6;
    return true;
}

struct Program
{
    const char* name;
    std::string folder;
    std::vector<std::string> args;
    std::vector<Run> runs;
};

// Starts argv in folder, waits for the first window it maps, lets it settle
// and ends it.
Run measure(Display* display, const Program& program)
{
    XSync(display, True); // forget earlier events
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(program.folder.c_str()) != 0)
            _exit(127);
        std::vector<char*> argv;
        for (const std::string& a : program.args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Run run;
    const auto deadline = start + std::chrono::seconds(30);
    while (Clock::now() < deadline && run.startupMs < 0) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && run.startupMs < 0) {
                XWindowAttributes attributes;
                // The program's own window, not a one-pixel helper.
                if (XGetWindowAttributes(display, event.xmap.window, &attributes) &&
                    attributes.width > 50) {
                    run.startupMs =
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                    readSchedstat(child, run.cpuToMapMs, run.waitMs);
                    run.startupLessWaitMs = run.startupMs - run.waitMs;
                }
            }
        }
        if (run.startupMs < 0)
            usleep(200);
    }
    usleep(300 * 1000); // let it paint and settle, as a user would see it
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.peakMb = usage.ru_maxrss / 1024.0;
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double quartile(std::vector<double> values, int which)
{
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) * which / 4];
}

template <typename Field> std::vector<double> column(const Program& program, Field field)
{
    std::vector<double> values;
    for (const Run& run : program.runs)
        values.push_back(run.*field);
    return values;
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void writeDirectory(const std::string& path, int entries)
{
    std::ofstream dir(path, std::ios::binary);
    unsigned seed = 7;
    for (int i = 0; i < entries; ++i) {
        std::string name;
        for (int j = 0; j < 12; ++j) {
            seed = seed * 1103515245 + 12345;
            name += char((j == 0 ? 'A' : 'a') + (seed >> 16) % 26);
        }
        name.resize(45, ' ');
        dir << name << std::string(25, ' ') << 5550000 + i << "\r\n";
    }
}

// A folder with its own copy of the program and its files.
std::string programFolder(const std::string& root, const char* name, const char* tarnivel,
                          int entries)
{
    const std::string folder = root + "/" + name;
    mkdir(folder.c_str(), 0700);
    writeDirectory(folder + "/TARNIVEL.DIR", entries);
    std::ofstream(folder + "/TARNIVEL.INI", std::ios::binary) << "[Tarnivel]\r\n";
    if (std::system(("cp '" + std::string(tarnivel) + "' '" + folder + "/tarnivel'").c_str()) != 0)
        std::exit(1);
    return folder;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_startup TARNIVEL LIST_VIEW EMPTY_WINDOW [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 15;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_startup needs an X server (run it under xvfb-run)\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    char folderTemplate[] = "/tmp/tarnivel-startup-XXXXXX";
    const std::string root = mkdtemp(folderTemplate);
    // A runtime folder of its own, so that no running copy refuses this one;
    // in memory, as a desktop session's is (a tmpfs), where it can be:
    // the single-copy lock is written there and synced to its disk.
    char runtimeTemplate[] = "/dev/shm/tarnivel-runtime-XXXXXX";
    std::string runtime;
    if (access("/dev/shm", W_OK) == 0 && mkdtemp(runtimeTemplate)) {
        runtime = runtimeTemplate;
    } else {
        runtime = root + "/runtime";
        mkdir(runtime.c_str(), 0700);
    }
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string full = programFolder(root, "full", argv[1], 32767);
    const std::string one = programFolder(root, "one", argv[1], 1);
    char listView[PATH_MAX], emptyWindow[PATH_MAX];
    if (!realpath(argv[2], listView) || !realpath(argv[3], emptyWindow))
        return 1;
    const std::string emptyPath = emptyWindow;
    const std::string textWindow = emptyPath.substr(0, emptyPath.rfind('/') + 1) + "text_window";

    std::array<Program, 5> programs = {{
        {"tarnivel, 32,767 entries", full, {full + "/tarnivel"}, {}},
        {"tarnivel, one entry", one, {one + "/tarnivel"}, {}},
        {"list view, 32,767 entries", full, {listView, full + "/TARNIVEL.DIR"}, {}},
        {"empty window", root, {emptyWindow}, {}},
        {"window with a line of text", root, {textWindow}, {}},
    }};
    const std::string loadBefore = loadAverage();
    // Round 0 only warms the file cache and is not counted.
    for (int round = 0; round <= rounds; ++round) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            Program& program = programs[(round + k) % programs.size()];
            const Run run = measure(display, program);
            if (run.startupMs < 0) {
                std::fprintf(stderr, "%s: no window showed\n", program.name);
                return 1;
            }
            if (round > 0)
                program.runs.push_back(run);
        }
    }
    const std::string loadAfter = loadAverage();

    std::printf("%d rounds; load average (1, 5, 15 min) %s before, %s after\n\n", rounds,
                loadBefore.c_str(), loadAfter.c_str());
    std::printf("%-27s %11s %16s %9s %9s %9s\n", "", "start-up", "(quartiles)", "waiting", "CPU",
                "peak MB");
    for (const Program& p : programs) {
        const std::vector<double> startup = column(p, &Run::startupMs);
        std::printf("%-27s %8.0f ms %7.0f to %4.0f %6.0f ms %6.0f ms %9.1f\n", p.name,
                    median(startup), quartile(startup, 1), quartile(startup, 3),
                    median(column(p, &Run::waitMs)), median(column(p, &Run::cpuToMapMs)),
                    median(column(p, &Run::peakMb)));
    }
    std::printf("(waiting: the main thread's time up to the map spent runnable but waiting for "
                "a processor;\n CPU: its processor time up to the map)\n");

    struct Ratio
    {
        const char* what;
        std::size_t a, b;
        double Run::*field;
        double goal; // 0: none
    };
    const Ratio ratios[] = {
        {"start-up, 32,767 entries / one entry", 0, 1, &Run::startupMs, 1.5},
        {"  the same less the waiting", 0, 1, &Run::startupLessWaitMs, 0},
        {"start-up, one entry / empty window", 1, 3, &Run::startupMs, 1.3},
        {"  the same less the waiting", 1, 3, &Run::startupLessWaitMs, 0},
        {"start-up, 32,767 entries / list view", 0, 2, &Run::startupMs, 0},
        {"peak memory, 32,767 entries / list view", 0, 2, &Run::peakMb, 1.1},
        {"peak memory, one entry / empty window", 1, 3, &Run::peakMb, 0},
        {"start-up, one entry / window with text", 1, 4, &Run::startupMs, 0},
        {"start-up, window with text / empty window", 4, 3, &Run::startupMs, 0},
    };
    std::printf("\n");
    for (const Ratio& r : ratios) {
        const double ratio =
            median(column(programs[r.a], r.field)) / median(column(programs[r.b], r.field));
        std::printf("%-41s %5.2f", r.what, ratio);
        if (r.goal > 0) {
            std::printf("   goal: within %.1f, %s", r.goal,
                        ratio <= r.goal ? "reached" : "NOT reached");
        }
        std::printf("\n");
    }
    std::system(("rm -rf '" + root + "' '" + runtime + "'").c_str());
    XCloseDisplay(display);
    return 0;
}
