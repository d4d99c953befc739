#pragma once
// A virtual X server for the tests that need a real X11 window (repaints, hover and
// button states that Qt's offscreen platform hides). The server picks a free display
// number itself, so parallel test runs and other servers on the machine never clash;
// it is stopped with the object, or by the system when the test process dies.

#include <sys/types.h>

#include <string>

class XvfbServer {
public:
    XvfbServer(int screenWidth, int screenHeight);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool IsRunning() const { return pid > 0 && !display.empty(); }
    // ":N", for DISPLAY.
    const std::string& Display() const { return display; }
    pid_t Pid() const { return pid; }
    // Why the server did not start.
    const std::string& Error() const { return error; }

    // The server the test process runs on; null before main started one.
    static const XvfbServer* Current() { return current; }

private:
    void Start(int screenWidth, int screenHeight);
    void Stop();

    pid_t pid = -1;
    std::string display;
    std::string error;
    static inline const XvfbServer* current = nullptr;
};

// User and system CPU time a process has used so far, in seconds (its /proc entry);
// negative when it cannot be read.
double ProcessCpuSeconds(pid_t pid);
