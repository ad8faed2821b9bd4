// The plug-ins' MIDI queue: packets the host delivered for the buffer being
// rendered (or a later one), each with its frame, handed to the engine slice
// by slice in arrival order.
//
// No allocation after construction: the host's MIDI calls write a fixed ring
// (one writer thread at a time, which may differ from the render thread), and
// the render thread moves what arrived into its own fixed list. When either
// is full, new packets are dropped. Packets of a buffer that was not rendered
// are dropped at its end instead of waiting, ever later, for a frame that
// never comes.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

#include "engine/DorvuMIDIPacket.h"
#include "engine/SystemLimits.h"

class TPluginMIDIQueue {
public:
    static constexpr std::size_t kCapacity = kRingSlots;  // as many as the engine's ring holds

    // MIDI side. False when the packet was dropped for want of room.
    bool Append(const DorvuMIDIPacket& packet) noexcept;

    // Render side: takes what arrived since the last call (and honours a Clear).
    void TakeArrived() noexcept;
    // Hands every packet whose frame lies in [first, last] to `give`, in queue
    // order, and removes it; the others keep their order.
    template <class Give>
    void TakeDue(UInt32 first, UInt32 last, Give&& give) noexcept {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < mCount; ++i) {
            DorvuMIDIPacket& p = mPending[i];
            if (p.frame >= first && p.frame <= last) give(p);
            else mPending[kept++] = p;
        }
        mCount = kept;
    }
    // The end of a buffer of `frames` frames: packets due in it that were not
    // taken are dropped; every other packet moves `frames` earlier.
    void EndBuffer(UInt32 frames) noexcept;
    std::size_t PendingCount() const noexcept { return mCount; }

    // Any thread: everything queued so far is dropped at the next render.
    void Clear() noexcept;

private:
    std::array<DorvuMIDIPacket, kCapacity> mRing{};
    std::atomic<UInt32> mRingHead{0};  // next to read (render side)
    std::atomic<UInt32> mRingTail{0};  // next to write (MIDI side)
    std::atomic<bool> mClearRequested{false};
    std::atomic<UInt32> mDropBefore{0};  // ring packets before this index go with a clear
    std::array<DorvuMIDIPacket, kCapacity> mPending{};
    std::size_t mCount = 0;
};
