// Counts what a render thread asks of the system inside its render calls:
// heap calls (the allocator's hooks, or malloc interposed in this program)
// and system calls (a seccomp filter on that thread alone reports each of its
// calls to a supervisor thread, which lets the call go on and counts it while
// the thread is inside a marked span). Include it in one source file of a
// program: without a sanitizer it defines the program's malloc family.
#pragma once

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace realtime {

// Heap calls made on a thread while its flag is set.
inline thread_local bool tCountHeapCalls = false;
inline std::atomic<int> gHeapCalls{0};
inline void CountHeapCall() {
    if (tCountHeapCalls) gHeapCalls.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace realtime

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
namespace realtime {
inline bool InstallHeapHooks() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(
        [](const volatile void*, std::size_t) { CountHeapCall(); }, [](const volatile void*) { CountHeapCall(); });
    return installed;
}
}  // namespace realtime
#elif defined(__SANITIZE_THREAD__)
namespace realtime {
inline bool InstallHeapHooks() { return false; }  // the thread sanitizer owns malloc
}  // namespace realtime
#else
// This program's malloc family comes before the C library's for every module,
// the plug-in included.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
void* malloc(std::size_t n) {
    realtime::CountHeapCall();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    realtime::CountHeapCall();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    realtime::CountHeapCall();
    return __libc_realloc(p, n);
}
void* memalign(std::size_t alignment, std::size_t n) {
    realtime::CountHeapCall();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) { return memalign(alignment, n); }
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    void* p = memalign(alignment, n);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) {
    if (p != nullptr) realtime::CountHeapCall();
    __libc_free(p);
}
}
namespace realtime {
inline bool InstallHeapHooks() { return true; }
}  // namespace realtime
#endif

namespace realtime {

struct RealTimeCounts {
    bool heapCounted = false;     // false where the allocator cannot be watched (thread sanitizer)
    bool systemCounted = false;   // false when the system refused the filter
    int heapCalls = 0;
    int spans = 0;
    std::array<int, 512> systemCalls{};  // by call number

    int SystemCallTotal() const {
        int total = 0;
        for (int n : systemCalls) total += n;
        return total;
    }
    // Nothing counted inside the spans (heap calls where they can be seen).
    void ExpectNone(int spansWanted) const {
        EXPECT_EQ(spans, spansWanted);
        EXPECT_TRUE(systemCounted) << "the system refused the seccomp filter";
        if (heapCounted) {
            EXPECT_EQ(heapCalls, 0) << Describe();
        }
        EXPECT_EQ(SystemCallTotal(), 0) << Describe();
    }
    std::string Describe() const {
        std::ostringstream text;
        text << heapCalls << " heap calls; system calls by number:";
        for (std::size_t nr = 0; nr < systemCalls.size(); ++nr)
            if (systemCalls[nr] != 0) text << " " << nr << " x" << systemCalls[nr];
        return text.str();
    }
};

// What the watched thread's body uses to mark its render calls.
class RealTimeSpan {
public:
    void Enter() {
        mInside.store(true, std::memory_order_seq_cst);
        tCountHeapCalls = true;
        ++mSpans;
    }
    void Leave() {
        tCountHeapCalls = false;
        mInside.store(false, std::memory_order_seq_cst);
    }
    bool Inside() const { return mInside.load(std::memory_order_seq_cst); }
    int Spans() const { return mSpans; }

private:
    std::atomic<bool> mInside{false};
    int mSpans = 0;
};

namespace detail {

inline int Seccomp(unsigned operation, unsigned flags, void* args) {
    return static_cast<int>(::syscall(__NR_seccomp, operation, flags, args));
}

// Every system call of the calling thread (and of threads it starts) from now
// on goes to the returned listener; -1 when the system refuses.
inline int ReportThisThreadsCalls() {
    sock_filter filter[] = {BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF)};
    sock_fprog program{static_cast<unsigned short>(1), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
    return Seccomp(SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program);
}

constexpr int kUnknown = -2;

// Shared by the watched thread, the supervisor and the caller; the supervisor
// may outlive the call (see WatchRenderThread).
struct Watch {
    RealTimeSpan span;
    std::atomic<int> listener{kUnknown};
    std::atomic<int> watchedThread{kUnknown};
    std::array<std::atomic<int>, 512> systemCalls{};
};

// Answers the listener's reports until no thread is left under the filter:
// each call goes on as asked; the watched thread's calls inside a span are
// counted (it waits inside the call, so the span is the one it was in). The
// buffers are made before the listener is known: the watched thread may hold
// the allocator's lock inside a call that waits for this thread's answer.
inline void Supervise(const std::shared_ptr<Watch>& watch) {
    seccomp_notif_sizes sizes{};
    const bool sized = Seccomp(SECCOMP_GET_NOTIF_SIZES, 0, &sizes) == 0;
    std::vector<char> noteBytes(std::max<std::size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
    std::vector<char> replyBytes(std::max<std::size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
    int listener;
    while ((listener = watch->listener.load()) == kUnknown) {
    }
    if (listener < 0 || !sized) return;
    for (;;) {
        pollfd ready{listener, POLLIN, 0};
        if (::poll(&ready, 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready.revents & (POLLHUP | POLLERR)) break;
        auto* note = reinterpret_cast<seccomp_notif*>(noteBytes.data());
        std::memset(noteBytes.data(), 0, noteBytes.size());
        if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, note) != 0) continue;  // the caller went away
        if (int(note->pid) == watch->watchedThread.load() && watch->span.Inside()) {
            const int nr = note->data.nr;
            if (nr >= 0 && nr < int(watch->systemCalls.size())) ++watch->systemCalls[std::size_t(nr)];
        }
        auto* reply = reinterpret_cast<seccomp_notif_resp*>(replyBytes.data());
        std::memset(replyBytes.data(), 0, replyBytes.size());
        reply->id = note->id;
        reply->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, reply);
    }
    ::close(listener);
}

}  // namespace detail

// Runs body on a new thread whose heap and system calls inside the spans it
// marks are counted. A thread the body starts stays under the filter for its
// life, so the supervisor is left to answer it until it ends.
inline RealTimeCounts WatchRenderThread(const std::function<void(RealTimeSpan&)>& body) {
    RealTimeCounts counts;
    counts.heapCounted = InstallHeapHooks();
    auto watch = std::make_shared<detail::Watch>();
    std::thread(detail::Supervise, watch).detach();
    const int heapBefore = gHeapCalls.load();
    std::thread watched([&] {
        watch->watchedThread.store(int(::gettid()));
        // This thread's calls wait for the supervisor's answers from here on.
        watch->listener.store(detail::ReportThisThreadsCalls());
        body(watch->span);
    });
    watched.join();
    counts.heapCalls = gHeapCalls.load() - heapBefore;
    counts.systemCounted = watch->listener.load() >= 0;
    for (std::size_t nr = 0; nr < counts.systemCalls.size(); ++nr) counts.systemCalls[nr] = watch->systemCalls[nr];
    counts.spans = watch->span.Spans();
    return counts;
}

}  // namespace realtime
