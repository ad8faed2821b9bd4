#include "platform/powerplant/LPeriodical.h"

#include <algorithm>
#include <vector>

#include "platform/powerplant/UHandlerErrors.h"

namespace {

// Stopped tasks are nulled in place while a pass runs and swept afterwards,
// so a pass never touches a task that stopped (or died) during it.
struct Queue {
    std::vector<LPeriodical*> tasks;
    int passes = 0;

    bool Has(const LPeriodical* t) const { return std::find(tasks.begin(), tasks.end(), t) != tasks.end(); }
    void Add(LPeriodical* t) {
        if (!Has(t)) tasks.push_back(t);
    }
    void Remove(const LPeriodical* t) {
        std::replace(tasks.begin(), tasks.end(), const_cast<LPeriodical*>(t), static_cast<LPeriodical*>(nullptr));
        if (passes == 0) Sweep();
    }
    void Sweep() { tasks.erase(std::remove(tasks.begin(), tasks.end(), nullptr), tasks.end()); }
    void Run(const EventRecord& event) {
        ++passes;
        const std::size_t count = tasks.size();  // tasks started during the pass wait for the next
        for (std::size_t i = 0; i < count && i < tasks.size(); ++i)
            if (LPeriodical* task = tasks[i]) PP::RunContained([&] { task->SpendTime(event); });
        if (--passes == 0) Sweep();
    }
};

Queue& Idlers() {
    static Queue q;
    return q;
}
Queue& Repeaters() {
    static Queue q;
    return q;
}

}  // namespace

LPeriodical::~LPeriodical() {
    Idlers().Remove(this);
    Repeaters().Remove(this);
}

void LPeriodical::StartIdling() { Idlers().Add(this); }
void LPeriodical::StopIdling() { Idlers().Remove(this); }
bool LPeriodical::IsIdling() const { return Idlers().Has(this); }
void LPeriodical::StartRepeating() { Repeaters().Add(this); }
void LPeriodical::StopRepeating() { Repeaters().Remove(this); }
bool LPeriodical::IsRepeating() const { return Repeaters().Has(this); }

void LPeriodical::DevoteTimeToIdlers(const EventRecord& event) { Idlers().Run(event); }
void LPeriodical::DevoteTimeToRepeaters(const EventRecord& event) { Repeaters().Run(event); }
