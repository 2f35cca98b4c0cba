// Start-up to the first shown window, and peak memory, of the program with a
// directory of 32,767 entries, side by side with a minimal Qt program that
// loads the same file into a sorted list and shows it (goal: within 1.2 times
// its time and its memory).
//
// Runs under an X server without a window manager (scripts/bench uses
// xvfb-run), so that each program's window is mapped straight onto the root
// window and the map can be seen as it happens.

#include <X11/Xlib.h>

#include <algorithm>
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
    long peakKb = 0;
};

// Starts argv in folder and waits for the first window it maps.
Run measure(Display* display, const std::string& folder, const std::vector<std::string>& args)
{
    XSync(display, True); // forget earlier events
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        std::vector<char*> argv;
        for (const std::string& a : args)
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
                    attributes.width > 50)
                    run.startupMs =
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
        }
        if (run.startupMs < 0)
            usleep(200);
    }
    usleep(300 * 1000); // let it settle after showing, as a user would see it
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.peakKb = usage.ru_maxrss;
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_startup TARNIVEL MINIMAL_LIST\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_startup needs an X server (run it under xvfb-run)\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    char folderTemplate[] = "/tmp/tarnivel-startup-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    {
        std::ofstream dir(folder + "/TARNIVEL.DIR", std::ios::binary);
        unsigned seed = 7;
        for (int i = 0; i < 32767; ++i) {
            std::string name;
            for (int j = 0; j < 12; ++j) {
                seed = seed * 1103515245 + 12345;
                name += char((j == 0 ? 'A' : 'a') + (seed >> 16) % 26);
            }
            name.resize(45, ' ');
            dir << name << std::string(25, ' ') << 5550000 + i << "\r\n";
        }
        std::ofstream ini(folder + "/TARNIVEL.INI", std::ios::binary);
        ini << "[Tarnivel]\r\n";
    }
    // A runtime folder of its own, so that no running copy refuses this one.
    const std::string runtime = folder + "/runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string program = folder + "/tarnivel";
    if (std::system(("cp '" + std::string(argv[1]) + "' '" + program + "'").c_str()) != 0)
        return 1;

    char minimal[PATH_MAX];
    if (!realpath(argv[2], minimal))
        return 1;
    std::vector<double> ours, theirs, oursKb, theirsKb;
    for (int round = 0; round < 7; ++round) {
        const Run a = measure(display, folder, {program});
        const Run b = measure(display, folder, {minimal, folder + "/TARNIVEL.DIR"});
        if (a.startupMs < 0 || b.startupMs < 0) {
            std::fprintf(stderr, "a window did not show\n");
            return 1;
        }
        ours.push_back(a.startupMs);
        theirs.push_back(b.startupMs);
        oursKb.push_back(double(a.peakKb));
        theirsKb.push_back(double(b.peakKb));
    }
    const double t = median(ours), u = median(theirs);
    const double m = median(oursKb), n = median(theirsKb);
    std::printf("start-up to the first shown window, 32,767 entries: tarnivel %.0f ms, minimal "
                "list %.0f ms: %.2f times (goal: within 1.2)\n",
                t, u, t / u);
    std::printf("peak memory in the same runs: tarnivel %.1f MB, minimal list %.1f MB: %.2f times "
                "(goal: within 1.2)\n",
                m / 1024, n / 1024, m / n);
    std::system(("rm -rf '" + folder + "'").c_str());
    XCloseDisplay(display);
    return 0;
}
