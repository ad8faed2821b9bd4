// Broadcasters send messages to their listeners. Adding a listener twice keeps
// one entry; a listener or broadcaster deleted while a broadcast runs is
// skipped safely (the broadcast stops when the broadcaster itself dies).
#pragma once

#include <memory>
#include <vector>

#include "platform/powerplant/PP_Types.h"

class LListener;

class LBroadcaster {
public:
    LBroadcaster();
    LBroadcaster(const LBroadcaster& original);  // copies the broadcasting state, not the listeners
    LBroadcaster& operator=(const LBroadcaster&) = delete;
    virtual ~LBroadcaster();

    void AddListener(LListener* listener);
    void RemoveListener(LListener* listener);
    bool HasListener(const LListener* listener) const;
    std::size_t CountListeners() const { return mListeners.size(); }

    void StartBroadcasting() { mIsBroadcasting = true; }
    void StopBroadcasting() { mIsBroadcasting = false; }
    bool IsBroadcasting() const { return mIsBroadcasting; }

    virtual void BroadcastMessage(MessageT message, void* param = nullptr);

private:
    friend class LListener;
    std::vector<LListener*> mListeners;
    bool mIsBroadcasting = true;
    std::shared_ptr<bool> mAlive;  // false once destroyed; broadcasts in progress check it
};

class LListener {
public:
    LListener() = default;
    LListener(const LListener&);  // a copy listens to nothing
    LListener& operator=(const LListener&) = delete;
    virtual ~LListener();

    virtual void ListenToMessage(MessageT message, void* param) = 0;

    bool HasBroadcaster(const LBroadcaster* broadcaster) const;
    void StartListening() { mIsListening = true; }
    void StopListening() { mIsListening = false; }
    bool IsListening() const { return mIsListening; }

private:
    friend class LBroadcaster;
    std::vector<LBroadcaster*> mBroadcasters;
    bool mIsListening = true;
};
