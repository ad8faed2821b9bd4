/*
 * Packets pass from the MIDI side to the render thread through the ring: Append moves only the
 * tail, TakeArrived only the head, copying what arrived into the pending list that EndBuffer then
 * ages. Clear just marks the tail for TakeArrived to apply.
 */
#include "plugins/common/runtime/PluginMIDIQueue.h"

bool TPluginMIDIQueue::Append(const DorvuMIDIPacket& packet) noexcept {
    UInt32 tail = mRingTail.load(std::memory_order_relaxed);
    // Unsigned subtraction gives the fill even after the indices wrap.
    if (tail - mRingHead.load(std::memory_order_acquire) >= kCapacity) return false;
    mRing[tail % kCapacity] = packet;
    mRingTail.store(tail + 1, std::memory_order_release);
    return true;
}

void TPluginMIDIQueue::TakeArrived() noexcept {
    UInt32 head = mRingHead.load(std::memory_order_relaxed);
    UInt32 tail = mRingTail.load(std::memory_order_acquire);
    if (mClearRequested.exchange(false, std::memory_order_acq_rel)) {
        mCount = 0;
        UInt32 dropBefore = mDropBefore.load(std::memory_order_acquire);
        // Head 5, tail 9, dropBefore 7 skips packets 5 and 6; a dropBefore outside head..tail
        // leaves head where it is.
        if (dropBefore - head <= tail - head) head = dropBefore;
    }
    for (; head != tail; ++head)
        if (mCount < kCapacity) mPending[mCount++] = mRing[head % kCapacity];
    mRingHead.store(head, std::memory_order_release);
}

void TPluginMIDIQueue::EndBuffer(UInt32 frames) noexcept {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < mCount; ++i) {
        DorvuMIDIPacket p = mPending[i];
        if (p.frame < frames) continue;
        p.frame -= frames;
        mPending[kept++] = p;
    }
    mCount = kept;
}

void TPluginMIDIQueue::Clear() noexcept {
    mDropBefore.store(mRingTail.load(std::memory_order_acquire), std::memory_order_release);
    mClearRequested.store(true, std::memory_order_release);
}
