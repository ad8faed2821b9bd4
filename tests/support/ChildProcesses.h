// Programs a test starts (servers such as jackd and Xvfb, the application,
// tools): each dies with the test program, even when a watchdog or a
// SIGKILL ends that, so no server of a test run outlives it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace child {

struct StartOptions {
    std::vector<std::string> environment;  // NAME=value entries added to (or replacing) ours
    std::string outputFile;                // standard output and error go here (empty: ours)
    int outputFd = -1;                     // standard output goes here (-1: as outputFile says)
    int passFd = -1;                       // a descriptor the program gets as descriptor 3
    std::string workingFolder;             // empty: ours
};

// Starts a program; its process ID, or -1. The program gets SIGKILL when the
// thread that started it ends, so start long-lived programs from the main
// thread (GoogleTest runs the cases there).
pid_t Start(const std::vector<std::string>& argv, const StartOptions& options = {});

// Whether the program still runs; `status` gets its exit status once it ended
// (128 + the signal when a signal ended it).
bool StillRuns(pid_t pid, int* status = nullptr);

// Waits up to `seconds` for the program to end; its exit status, or -1 when
// it did not end (then it is killed and reaped).
int WaitForEnd(pid_t pid, double seconds);

// Asks the program to end (SIGTERM) and waits up to `graceSeconds` for it,
// then kills it; its exit status, or -1 when it had to be killed.
int Stop(pid_t pid, double graceSeconds);

// Runs a program to its end; its exit status, -1 when it overran `seconds`.
int Run(const std::vector<std::string>& argv, double seconds);

// The process ID of a process that has ended (a child that exits at once):
// what a leftover of a process that is gone carries.
pid_t EndedProcessID();

}  // namespace child
