#include "platform/powerplant/LBroadcaster.h"

#include <algorithm>
#include <iterator>

namespace {
// Entries are unique (adding is idempotent); searched from the back, where
// the latest links are, so that a table's cells unlink in constant time.
template <class T>
void Erase(std::vector<T*>& list, const T* item) {
    const auto it = std::find(list.rbegin(), list.rend(), item);
    if (it != list.rend()) list.erase(std::next(it).base());
}
template <class T>
bool Holds(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}
}  // namespace

LBroadcaster::LBroadcaster() : mAlive(std::make_shared<bool>(true)) {}

LBroadcaster::LBroadcaster(const LBroadcaster& original)
    : mIsBroadcasting(original.mIsBroadcasting), mAlive(std::make_shared<bool>(true)) {}

LBroadcaster::~LBroadcaster() {
    *mAlive = false;
    // Listeners are only unlinked, not told: during a window's teardown they
    // may be half destroyed already.
    const auto listeners = mListeners;
    for (LListener* listener : listeners) {
        Erase(listener->mBroadcasters, static_cast<const LBroadcaster*>(this));
        Erase(mListeners, static_cast<const LListener*>(listener));
    }
}

void LBroadcaster::AddListener(LListener* listener) {
    if (listener == nullptr || HasListener(listener)) return;
    mListeners.push_back(listener);
    listener->mBroadcasters.push_back(this);
}

void LBroadcaster::RemoveListener(LListener* listener) {
    Erase(mListeners, static_cast<const LListener*>(listener));
    if (listener) Erase(listener->mBroadcasters, static_cast<const LBroadcaster*>(this));
}

bool LBroadcaster::HasListener(const LListener* listener) const { return Holds(mListeners, listener); }

void LBroadcaster::BroadcastMessage(MessageT message, void* param) {
    if (!mIsBroadcasting) return;
    const auto alive = mAlive;  // keeps the flag while this object may die below
    const auto listeners = mListeners;
    for (LListener* listener : listeners) {
        if (!*alive) return;
        if (HasListener(listener) && listener->IsListening()) listener->ListenToMessage(message, param);
    }
}

LListener::LListener(const LListener& original) : mIsListening(original.mIsListening) {}

LListener::~LListener() {
    const auto broadcasters = mBroadcasters;
    for (LBroadcaster* b : broadcasters) b->RemoveListener(this);
}

bool LListener::HasBroadcaster(const LBroadcaster* broadcaster) const { return Holds(mBroadcasters, broadcaster); }
