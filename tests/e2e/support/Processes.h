// Programs an end-to-end scenario starts (Xvfb, the application, xdotool,
// sox): each dies with the test program, even when a watchdog ends it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

struct StartOptions {
    std::vector<std::string> environment;  // NAME=value entries added to (or replacing) ours
    std::string outputFile;                // standard output and error go here (empty: ours)
    int passFd = -1;                       // a descriptor the program gets as descriptor 3
    std::string workingFolder;             // empty: ours
};

// Starts a program; its process ID, or -1.
pid_t Start(const std::vector<std::string>& argv, const StartOptions& options = {});

// Whether the program still runs; `status` gets its exit status once it ended
// (128 + the signal when a signal ended it).
bool StillRuns(pid_t pid, int* status = nullptr);

// Waits up to `seconds` for the program to end; its exit status, or -1 when
// it did not end (then it is killed).
int WaitForEnd(pid_t pid, double seconds);

// Runs a program to its end; its exit status, -1 when it overran `seconds`.
int Run(const std::vector<std::string>& argv, double seconds);

}  // namespace e2e
