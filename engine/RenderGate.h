// The render gate keeps the render call away from tables that a load, an
// unload or a reset is rewriting. Closing it waits until a render call that
// is already inside has left; while it is closed the render call outputs
// silence without touching the tables. The render side never waits.
#pragma once

#include <atomic>
#include <thread>

class TRenderGate {
public:
    // Render side: true when the tables may be used; then LeaveRender must follow.
    bool EnterRender() noexcept {
        rendering.store(true, std::memory_order_seq_cst);
        if (closers.load(std::memory_order_seq_cst) != 0) {
            rendering.store(false, std::memory_order_release);
            return false;
        }
        return true;
    }
    void LeaveRender() noexcept { rendering.store(false, std::memory_order_release); }

    // Writer side; closes nest, so a load may hold the gate around engine
    // calls that close it again themselves.
    void Close() noexcept {
        closes.fetch_add(1, std::memory_order_relaxed);
        closers.fetch_add(1, std::memory_order_seq_cst);
        while (rendering.load(std::memory_order_seq_cst)) std::this_thread::yield();
    }
    void Open() noexcept { closers.fetch_sub(1, std::memory_order_seq_cst); }
    int Depth() const noexcept { return closers.load(std::memory_order_acquire); }
    bool IsClosed() const noexcept { return closers.load(std::memory_order_acquire) != 0; }
    // Render side: how often the gate was closed; the tables may have changed
    // whenever the count moved.
    unsigned Closes() const noexcept { return closes.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> rendering{false};
    std::atomic<int> closers{0};
    std::atomic<unsigned> closes{0};
};

// Holds a gate closed for the length of a block (the engine's own resets).
class StGateHold {
public:
    explicit StGateHold(TRenderGate& gate) : mGate(gate) { mGate.Close(); }
    ~StGateHold() { mGate.Open(); }
    StGateHold(const StGateHold&) = delete;
    StGateHold& operator=(const StGateHold&) = delete;

private:
    TRenderGate& mGate;
};
