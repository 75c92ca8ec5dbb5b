/*
 * Builds the request list the link repeats while monitoring, and drives that monitoring through
 * TCplMonitor. One pass reads the status, the images with the system nodes, the variable blocks
 * and the node words, then the same reads again with forced images and node words, and on an IHM
 * the display. TCplMonitor remembers the module count and IHM flag it scheduled with, so
 * ScheduleOutdated can spot a change, and it nests pauses with a counter.
 */
#include "online/monitoring_schedule.h"

#include "link/net_commands.h"
#include "model/base/message_boxes.h"
#include "online/logging.h"
#include "platform/clock.h"

#include <algorithm>

namespace {

// 1600 variable words fill exactly 100 blocks of 16; 126 node words fill the 252-byte node image.
constexpr int kMaxVariableWords = 1600;
constexpr int kMaxNodeWords = 126;
constexpr int kBlockWords = 16;
constexpr int kBlockAreaBlocks = TZkNetComm::kBlockAreaSize / (2 * kBlockWords); // 100
constexpr std::uint16_t kExpansionBase = 30000;

// Steps b and e: the expansion images in groups of up to 16 modules' words, then the system nodes.
// The system nodes are read even without expansions, or the built-in nodes would never update.
void AppendImages(std::vector<TZkNetRequest>& out, int m, int p, bool forced) {
    // Forced reads add 0x40 to the count byte and use the other tag of each pair.
    const std::uint8_t mark = forced ? 0x40 : 0;
    // Groups hold at most 16 modules, and each count is stored as g - 1. Example: p = 20 gives
    // counts 15 and 3.
    for (int left = p; left > 0; left -= 16) {
        const int g = std::min(left, 16);
        out.push_back(ReadDataRequest(std::uint8_t(mark + g - 1), kExpansionBase, forced ? 4 : 2));
        out.push_back(ReadDataRequest(std::uint8_t(mark + g - 1), std::uint16_t(kExpansionBase + m / 2), forced ? 3 : 1));
    }
    out.push_back(ReadDataRequest(forced ? 0x44 : 4, 0, forced ? 6 : 5));
}

// Block i reads 16 words at word 16*i; a single block carries both the first and the last mark.
void AppendDataBlocks(std::vector<TZkNetRequest>& out, int vb) {
    for (int i = 0; i < vb; ++i) {
        std::uint8_t sub = 0;
        if (i == 0) sub |= subTagBlockFirst;
        if (i == vb - 1) sub |= subTagBlockLast;
        out.push_back(ReadBlockRequest(kBlockWords, std::uint16_t(kBlockWords * i), tagDataBlock, sub));
    }
}

// Node words from word 2 on, into a 252-byte image (126 words); the last block reads the 14
// words left at its offset, so node word 125 is read as well.
std::uint8_t NodeBlockCount(int k) {
    // Example: k = 0 gives 15; k = 7, at byte offset 224, gives min(15, 13) = 13.
    const int offset = 32 * k;
    return std::uint8_t(std::min(15, (252 - offset) / 2 - 1));
}

void AppendNodeBlocks(std::vector<TZkNetRequest>& out, int nb, bool forced) {
    for (int k = 0; k < nb; ++k)
        out.push_back(ReadDataRequest(std::uint8_t((forced ? 0x40 : 0) | NodeBlockCount(k)), std::uint16_t(2 + 16 * k),
                                      forced ? 8 : 7));
}

} // namespace

int CplVariableWords(std::span<const TCplVarExtent> variables) {
    int v = 0;
    // v becomes the end of the extent that starts highest and is then rounded up to words.
    // Example: extents (0, 4) and (10, 3) give v = 13, so 7 words.
    for (const TCplVarExtent& e : variables)
        if (e.Address > v) v = e.Address + e.Size;
    return std::min((v + 1) / 2, kMaxVariableWords);
}

int CplImageModules(int expansionCount, TZkModel model) {
    // Takes the low six bits and rounds up to even; models other than mdl300 get at least 2.
    // Example: 5 gives 6, and 0 gives 2, but stays 0 on mdl300.
    int m = std::max(expansionCount & 0x3F, 0);
    if (m % 2) ++m;
    if (m < 2 && model != mdl300) m = 2;
    return m;
}

int CplExpansionBitAddress(int position, int point, int side, int imageModules) {
    // Example: position 2, point 3 gives 30010 on side 1, and 30042 on side 0 with 4 image
    // modules.
    int address = kExpansionBase + 8 * (position - 1) + (point - 1);
    if (side == 0) address += 8 * imageModules;
    return address;
}

std::vector<TZkNetRequest> CplBuildMonitorSchedule(const TCplScheduleInput& in) {
    const int m = CplImageModules(in.ExpansionCount, in.Model);
    const int p = m > 0 ? std::max(m / 2, 1) : 0;

    // Example: highest bit 100 gives (100 - 32) / 16 + 1 = 5 node words and nb = 5 / 16 + 1 = 1
    // block.
    int n = std::max(in.HighestNodeBit, 32);
    n = std::min((n - 32) / 16 + 1, kMaxNodeWords);
    const int nb = n / 16 + 1;

    const int v = std::clamp(in.VariableWords, 0, kMaxVariableWords);
    // The block area holds 100 blocks: a 101st (1600 words exactly) would lie past its end.
    const int vb = std::min(v / 16 + 1, kBlockAreaBlocks);

    std::vector<TZkNetRequest> out;
    out.push_back(StatusRequest(tagCycleStatus));
    AppendImages(out, m, p, false);
    AppendDataBlocks(out, vb);
    AppendNodeBlocks(out, nb, false);
    AppendImages(out, m, p, true);
    AppendImages(out, m, p, false);
    AppendDataBlocks(out, vb);
    AppendNodeBlocks(out, nb, false);
    AppendNodeBlocks(out, nb, true);
    // The display walk needs DisplayRead as well; the cursor is read on every IHM, at an address
    // that depends on the model.
    if (in.HasIHM && in.DisplayRead) out.push_back(DisplayWalkRequest());
    if (in.HasIHM) out.push_back(ReadRamRequest(2, in.Model == mdl300 ? 0x2AB0 : 0x2BB0, tagDisplayCursor));
    return out;
}

// ---- TCplMonitor ----

TCplMonitor::TCplMonitor(TZkNetComm* link) : m_link(link) {}

bool TCplMonitor::IsMonitoring() const {
    const TZkNetComm* link = m_link;
    return link && link->Monitoring();
}

void TCplMonitor::SetMonitoring(bool on) {
    // Turning monitoring on while paused does nothing; the restart is left to ResumeMonitoring.
    if (!on)
        StopMonitoring();
    else if (!Paused())
        StartMonitoring(true);
}

TCplScheduleInput TCplMonitor::CurrentInput() const {
    // The source supplies the program's part; the link's controller status then overrides the
    // expansion count, model and IHM.
    TCplScheduleInput in = ScheduleSource ? ScheduleSource() : TCplScheduleInput{};
    const TZkNetComm* link = m_link;
    if (!link) return in;
    const TZkControllerStatus& s = link->ControllerStatus();
    in.ExpansionCount = s[csExpansion] & 0x3F;
    const TZkModel model = ZkModelFromId(s[csHardwareCode]);
    in.Model = model == 0xFFFF ? TZkModel(link->Model()) : model;
    in.HasIHM = link->DisplayExpansion();
    return in;
}

bool TCplMonitor::StartMonitoring(bool checkStatus) {
    if (!m_link || !m_link->IsOpen()) return false;
    if (checkStatus && !m_link->StatusTime().isValid()) {
        ShowError(
            QStringLiteral("O status atual do Zlk é desconhecido.\r\n"
                           "Antes de iniciar a monitação, coloque o Zlk no modo programação.\r\n"
                           "Se necessário envie a senha de programação."));
        return false;
    }
    m_link->Stop();
    m_link->ClearMonitorList();
    m_lastStatusTick = 0;
    m_cycleInterval = 0;
    const TCplScheduleInput input = CurrentInput();
    m_scheduledModules = CplImageModules(input.ExpansionCount, input.Model);
    m_scheduledIHM = input.HasIHM;
    const std::vector<TZkNetRequest> schedule = CplBuildMonitorSchedule(input);
    // A schedule too long for the link is refused with only a log line, leaving the link stopped
    // with an empty list.
    if (schedule.size() > std::size_t(TZkNetComm::kMonitorListSize)) {
        qCWarning(lcOnline) << "monitoring schedule of" << schedule.size() << "entries is too long for the link";
        return false;
    }
    for (const TZkNetRequest& r : schedule) m_link->AddMonitorRequest(r);
    return m_link->StartMonitoring();
}

bool TCplMonitor::ScheduleOutdated() const {
    if (!IsMonitoring()) return false;
    const TCplScheduleInput input = CurrentInput();
    return CplImageModules(input.ExpansionCount, input.Model) != m_scheduledModules || input.HasIHM != m_scheduledIHM;
}

void TCplMonitor::StopMonitoring() {
    if (m_link) m_link->Stop();
    m_lastStatusTick = 0;
    m_cycleInterval = 0;
    if (OnStopped) OnStopped();
}

void TCplMonitor::PauseMonitoring() {
    // Only the first of nested pauses records the state and may show the notice; a true answer
    // hides the notice from then on.
    if (m_pauseCount == 0) m_wasMonitoring = IsMonitoring();
    ++m_pauseCount;
    if (m_pauseCount == 1 && !HideAutoStopWarning && OnPauseNotice && OnPauseNotice()) HideAutoStopWarning = true;
    StopMonitoring();
}

void TCplMonitor::ResumeMonitoring(bool sendPassword) {
    if (m_pauseCount == 0) return;
    if (--m_pauseCount > 0) return;
    // Only the last resume restarts, and only if monitoring was on at the first pause and the link
    // is open with a known status.
    if (!m_wasMonitoring || !m_link || !m_link->IsOpen() || !m_link->StatusTime().isValid()) return;
    if (sendPassword && OnSendPassword) {
        QPointer<TZkNetComm> guard = m_link;
        OnSendPassword();
        ClockWaitFor(40);
        if (!guard || m_pauseCount > 0) return; // closed or paused again meanwhile
    }
    SetMonitoring(true);
}

void TCplMonitor::NoteCycleStatus(std::uint32_t nowTick) {
    if (!IsMonitoring()) return;
    // The first status after a start or stop only records the tick; intervals are measured from
    // the second status on.
    if (m_lastStatusTick != 0) m_cycleInterval = nowTick - m_lastStatusTick;
    m_lastStatusTick = nowTick;
}
