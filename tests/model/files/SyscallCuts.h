// Cutting work off between two system calls: the work runs in a child
// process traced by the test, which counts the child's calls that can change
// files and, at the n-th, either kills the child before the call runs (a crash
// at that instant) or makes that one call fail with EIO (a failing disk) and
// lets the child go on. A test may instead look at each such call (what it
// is, which file it names, what it writes) and make the ones it picks fail
// with an error of its choice: a disk that fills up, a flush that loses the
// written pages. Nothing in the product is changed for it.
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
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace syscallcuts {

enum class Cut { Crash, Fail };

// The cuts a walk over the work makes: every call in the optimised build.
// Under the sanitizers each cut costs several times as much (every fork
// copies a far larger process), so the walk there cuts at every eighth call,
// spread over the whole work, and stays within its time on a busy machine.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr long kCutStride = 8;
#else
inline constexpr long kCutStride = 1;
#endif

struct CutOutcome {
    bool cut = false;       // the work reached the n-th call
    bool exited = false;    // the child ended by itself (else it was killed)
    int exitCode = -1;      // the work's result when it exited
    bool timedOut = false;  // the watchdog had to end it
    bool traced = true;     // false when the child could not be traced
    long cutCall = 0;       // the cut call's number (SYS_...), when the work reached it
};

// The calls that can change what is on disk (or open what then is changed).
inline const std::vector<long>& FileChangingCalls() {
    static const std::vector<long> calls = {
        SYS_open,     SYS_openat,   SYS_creat,  SYS_write,     SYS_pwrite64, SYS_writev,   SYS_pwritev,
        SYS_ftruncate, SYS_truncate, SYS_fsync, SYS_fdatasync, SYS_rename,   SYS_renameat, SYS_renameat2,
        SYS_unlink,   SYS_unlinkat, SYS_mkdir,  SYS_mkdirat,   SYS_rmdir,    SYS_link,     SYS_linkat,
        SYS_fallocate, SYS_symlink, SYS_symlinkat,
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

// A file-changing call as the tracer sees it before it runs.
struct Call {
    long number = 0;   // SYS_...
    std::string path;  // the file it names: the descriptor's file, the path, or a rename's or link's new name
    std::string from;  // a rename's or link's old name
    std::string data;  // the first bytes a write hands over (at most 1 MiB)
};

// What the tracer does with a call: let it run, kill the child before it
// runs, or skip it and make it fail with an errno.
struct Verdict {
    enum Kind { Run, Kill, Fail } kind = Run;
    int error = 0;
};

namespace detail {

inline std::string ReadChildBytes(pid_t child, unsigned long long address, std::size_t size) {
    std::string bytes(size, '\0');
    iovec local{bytes.data(), size};
    iovec remote{reinterpret_cast<void*>(address), size};
    const ssize_t n = ::process_vm_readv(child, &local, 1, &remote, 1, 0);
    bytes.resize(n > 0 ? std::size_t(n) : 0);
    return bytes;
}

inline std::string ReadChildString(pid_t child, unsigned long long address) {
    std::string text = ReadChildBytes(child, address, 4096);
    return text.substr(0, text.find('\0'));
}

inline std::string FileOfDescriptor(pid_t child, unsigned long long fd) {
    char target[4096];
    const std::string link = "/proc/" + std::to_string(child) + "/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, std::size_t(n)) : std::string();
}

inline Call Describe(pid_t child, const user_regs_struct& r) {
    Call call;
    call.number = static_cast<long>(r.orig_rax);
    switch (call.number) {
        case SYS_write:
        case SYS_pwrite64:
            call.path = FileOfDescriptor(child, r.rdi);
            call.data = ReadChildBytes(child, r.rsi, std::min<unsigned long long>(r.rdx, 1u << 20));
            break;
        case SYS_writev: case SYS_pwritev: case SYS_ftruncate: case SYS_fsync: case SYS_fdatasync: case SYS_fallocate:
            call.path = FileOfDescriptor(child, r.rdi);
            break;
        case SYS_rename: case SYS_link:
            call.from = ReadChildString(child, r.rdi);
            call.path = ReadChildString(child, r.rsi);
            break;
        case SYS_renameat: case SYS_renameat2: case SYS_linkat:
            call.from = ReadChildString(child, r.rsi);
            call.path = ReadChildString(child, r.r10);
            break;
        case SYS_openat: case SYS_unlinkat: case SYS_mkdirat: case SYS_symlink:
            call.path = ReadChildString(child, r.rsi);
            break;
        case SYS_symlinkat:
            call.path = ReadChildString(child, r.rdx);
            break;
        default:
            call.path = ReadChildString(child, r.rdi);
            break;
    }
    return call;
}

}  // namespace detail

// Runs work(arm) in a child and asks judge about each file-changing call it
// makes after it called arm. The work's int result is the child's exit code;
// the child ends with _exit, so nothing of the parent's runs twice. cut in
// the outcome tells whether judge ever answered other than Run.
inline CutOutcome RunJudged(const std::function<Verdict(const Call& call)>& judge,
                            const std::function<int(const Arm& arm)>& work) {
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
            user_regs_struct regs{};
            ::ptrace(PTRACE_GETREGS, child, nullptr, &regs);
            const Verdict verdict = judge(detail::Describe(child, regs));
            if (verdict.kind != Verdict::Run) outcome.cut = true;
            if (verdict.kind == Verdict::Kill) {
                ::kill(child, SIGKILL);
                continue;  // reaped by the next wait
            }
            if (verdict.kind == Verdict::Fail) {
                regs.orig_rax = static_cast<unsigned long long>(-1);                // skipped...
                regs.rax = static_cast<unsigned long long>(-verdict.error);         // ...failing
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

inline bool IsRename(const Call& call) {
    return call.number == SYS_rename || call.number == SYS_renameat || call.number == SYS_renameat2;
}

// False for a write to a pipe or socket: no file changes (the sanitizers
// probe memory by writing to a pipe of their own, and stop the program when
// that write fails otherwise than they expect).
inline bool OnAFile(const Call& call) {
    for (const char* kind : {"pipe:", "socket:", "anon_inode:"})
        if (call.path.starts_with(kind)) return false;
    return true;
}

// Runs work(arm) in a child and cuts it at its n-th file-changing call on a
// file (1-based) after the work called arm: killed before it runs (Crash), or
// that one call failing with EIO (Fail).
inline CutOutcome RunCutAt(long n, Cut how, const std::function<int(const Arm& arm)>& work) {
    long counted = 0, cutCall = 0;
    CutOutcome outcome = RunJudged(
        [&](const Call& call) {
            if (!OnAFile(call) || ++counted != n) return Verdict{};
            cutCall = call.number;
            return how == Cut::Crash ? Verdict{Verdict::Kill} : Verdict{Verdict::Fail, EIO};
        },
        work);
    outcome.cutCall = cutCall;
    return outcome;
}

}  // namespace syscallcuts
