// Cutting work off between two system calls: the work runs in a child
// process traced by the test, which counts the child's calls that can change
// files and, at the n-th, either kills the child before the call runs (a crash
// at that instant) or makes that one call fail with EIO (a failing disk) and
// lets the child go on. Nothing in the product is changed for it.
//
// Once armed, the child stops only at those calls: a seccomp filter hands
// them to the tracer (SECCOMP_RET_TRACE) and lets every other call run.
#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace syscallcuts {

enum class Cut { Crash, Fail };

struct CutOutcome {
    bool cut = false;       // the work reached the n-th call
    bool exited = false;    // the child ended by itself (else it was killed)
    int exitCode = -1;      // the work's result when it exited
    bool timedOut = false;  // the watchdog had to end it
    bool traced = true;     // false when the child could not be traced
};

// The calls that can change what is on disk (or open what then is changed).
inline const std::vector<long>& FileChangingCalls() {
    static const std::vector<long> calls = {
        SYS_open,     SYS_openat,   SYS_creat,  SYS_write,     SYS_pwrite64, SYS_writev,   SYS_pwritev,
        SYS_ftruncate, SYS_truncate, SYS_fsync, SYS_fdatasync, SYS_rename,   SYS_renameat, SYS_renameat2,
        SYS_unlink,   SYS_unlinkat, SYS_mkdir,  SYS_mkdirat,   SYS_rmdir,    SYS_link,     SYS_linkat,
        SYS_fallocate,
    };
    return calls;
}

// In the child: from here on the file-changing calls stop for the tracer.
inline bool TraceFileChangingCalls() {
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (long call : FileChangingCalls()) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(call), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) == 0;
}

// Arms the cut: the calls after this one are counted.
using Arm = std::function<void()>;

// Runs work(arm) in a child and cuts it at its n-th file-changing call
// (1-based) after the work called arm. The work's int result is the child's
// exit code; the child ends with _exit, so nothing of the parent's runs twice.
inline CutOutcome RunCutAt(long n, Cut how, const std::function<int(const Arm& arm)>& work) {
    constexpr int kNotTraced = 125;
    CutOutcome outcome;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(kNotTraced);
        ::_exit(work([] {
            if (!TraceFileChangingCalls()) ::_exit(kNotTraced);
            ::raise(SIGSTOP);  // the tracer sets its options here
        }));
    }
    if (child < 0) return outcome;

    // A child that hangs ends here, and so does the tracer's wait.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(120), [&] { return finished; })) {
            outcome.timedOut = true;
            ::kill(child, SIGKILL);
        }
    });

    long counted = 0;
    int status = 0;
    int signal = 0;
    bool optionsSet = false;
    while (::waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status)) {
            outcome.exited = true;
            outcome.exitCode = WEXITSTATUS(status);
            outcome.traced = outcome.exitCode != kNotTraced;
            break;
        }
        if (WIFSIGNALED(status)) break;
        signal = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_SECCOMP << 8))) {
            if (++counted == n) {
                outcome.cut = true;
                if (how == Cut::Crash) {
                    ::kill(child, SIGKILL);
                    continue;  // reaped by the next wait
                }
                user_regs_struct regs{};
                ::ptrace(PTRACE_GETREGS, child, nullptr, &regs);
                regs.orig_rax = static_cast<unsigned long long>(-1);  // skipped...
                regs.rax = static_cast<unsigned long long>(-EIO);     // ...failing with EIO
                ::ptrace(PTRACE_SETREGS, child, nullptr, &regs);
            }
        } else if (WSTOPSIG(status) == SIGSTOP && !optionsSet) {
            ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESECCOMP | PTRACE_O_EXITKILL);
            optionsSet = true;
        } else {
            signal = WSTOPSIG(status);  // another signal: passed on
        }
        ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(long(signal)));
    }
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_all();
    watchdog.join();
    return outcome;
}

}  // namespace syscallcuts
