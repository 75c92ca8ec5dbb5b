#pragma once

// The compile window's online monitoring: the schedule of reads the link cycles through (a pure
// builder), start and stop, and the pause protocol that other tool windows use around their own
// use of the link.

#include "link/net_comm.h"
#include "model/base/data_types.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// What the schedule depends on.
struct TCplScheduleInput {
    int ExpansionCount = 0;   // status byte 34, low six bits
    TZkModel Model = mdl201;  // the controller's model
    int HighestNodeBit = 0;   // highest bit address in the node list (0 when empty)
    int VariableWords = 0;    // words of data to read (see CplVariableWords)
    bool HasIHM = false;      // the status reports an HMI module
    bool DisplayRead = false; // read the display image as well
};

// A monitored variable as the schedule sees it: byte address and size as the item stores it.
struct TCplVarExtent {
    int Address = 0;
    int Size = 0;
};

// Words of the data area to read for the variables, in list order: the end of the variable with
// the highest address seen so far, in words, at most 1600.
int CplVariableWords(std::span<const TCplVarExtent> variables);

// Modules the expansion images hold, as the schedule reads them: the status's count, odd raised
// by one and, on controllers other than model 3, at least 2. Output bits come first, then the
// input bits of the same number of modules.
int CplImageModules(int expansionCount, TZkModel model);

// Bit address of expansion point `point` (1..8) of module `position` (from 1): outputs (side 1)
// from 30000 on, inputs (side 0) after the outputs of all `imageModules` modules.
int CplExpansionBitAddress(int position, int point, int side, int imageModules);

// The monitoring schedule, in cycle order. Every read stays inside the link's areas: data blocks
// inside the 3200-byte block area, node blocks inside the 252-byte node images.
std::vector<TZkNetRequest> CplBuildMonitorSchedule(const TCplScheduleInput& input);

// Start, stop, pause and resume of monitoring on a link. The pause is counted: the first pause
// remembers whether monitoring ran and stops it; the last resume restarts it when it ran.
class TCplMonitor {
public:
    explicit TCplMonitor(TZkNetComm* link);

    // The schedule's inputs other than the controller's status (the element lists).
    std::function<TCplScheduleInput()> ScheduleSource;
    // Shows the notice of the first pause; returns true when "don't show again" was ticked.
    std::function<bool()> OnPauseNotice;
    // Sends the programming password (the window's SendProgPassword).
    std::function<void()> OnSendPassword;
    // Monitoring stopped (the window sets RebuildPending).
    std::function<void()> OnStopped;

    // Option "hide the auto-stop warning".
    bool HideAutoStopWarning = false;

    bool IsMonitoring() const;
    void SetMonitoring(bool on);
    // Builds the schedule from the held status and starts the link's cycle. With `checkStatus`
    // and no status held, shows the error and does nothing.
    bool StartMonitoring(bool checkStatus);
    void StopMonitoring();
    void PauseMonitoring();
    void ResumeMonitoring(bool sendPassword);
    int PauseCount() const { return m_pauseCount; }
    bool Paused() const { return m_pauseCount > 0; }

    // Cycle time measured between status replies of the cycle (0 while unknown).
    std::uint32_t CycleInterval() const { return m_cycleInterval; }
    // The reply handler's first step: a status reply of the cycle measures the cycle.
    void NoteCycleStatus(std::uint32_t nowTick);

    TZkNetComm* Link() const { return m_link; }
    // The input of the schedule as it stands (status plus ScheduleSource).
    TCplScheduleInput CurrentInput() const;

    // The running schedule reads another set of modules than the controller now reports (its
    // expansion count or HMI module changed): the images would miss modules and forced points.
    bool ScheduleOutdated() const;

private:
    QPointer<TZkNetComm> m_link;
    int m_scheduledModules = 0;
    bool m_scheduledIHM = false;
    int m_pauseCount = 0;
    bool m_wasMonitoring = false;
    std::uint32_t m_lastStatusTick = 0;
    std::uint32_t m_cycleInterval = 0;
};
