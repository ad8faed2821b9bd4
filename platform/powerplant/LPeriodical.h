// Periodical tasks: idlers run when the event loop has nothing to do (null
// events); repeaters run on every pass of the loop, also during nested modal
// loops. Starting twice or stopping a task that is not running is harmless,
// and a task may stop itself or others from inside SpendTime.
#pragma once

#include "platform/powerplant/Events.h"

class LPeriodical {
public:
    LPeriodical() = default;
    LPeriodical(const LPeriodical&) {}  // a copy starts stopped
    LPeriodical& operator=(const LPeriodical&) = delete;
    virtual ~LPeriodical();

    virtual void SpendTime(const EventRecord& event) = 0;

    void StartIdling();
    void StopIdling();
    bool IsIdling() const;
    void StartRepeating();
    void StopRepeating();
    bool IsRepeating() const;

    static void DevoteTimeToIdlers(const EventRecord& event);
    static void DevoteTimeToRepeaters(const EventRecord& event);
};
