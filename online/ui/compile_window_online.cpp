/*
 * The online side of the compile window: it hooks the link's reply, block, data, status,
 * controller-info, RAM-image and cursor events, decodes what the link reads into the node list,
 * the variable list and the drawn rack, and sends forcing, value writes, clock, password and
 * control commands. The element lists are rebuilt from the compiled program or from an applied
 * layout, always between BeginRebuild and EndRebuild, mostly when a status reply arrives while a
 * rebuild is pending. Work that must not run inside a link callback or while a window is still
 * being made is queued to the event loop through Post or PostGuarded, behind a QPointer, so it is
 * dropped once this object is gone. The commands check RequireOpen first, which reports a closed
 * link to the user.
 */
#include "online/ui/compile_window_online.h"

#include "link/access_password.h"
#include "link/net_commands.h"
#include "model/base/errors.h"
#include "model/base/message_boxes.h"
#include "online/builtin_elements.h"
#include "online/logging.h"
#include "platform/clock.h"

#include "model/ui/window_utils.h"
#include "online/ui/controller_dialogs.h"
#include "online/ui/hmi_variables_dialog.h"
#include "online/ui/rack_view.h"
#include "service/ui/memory_card_window.h"

#include <QAction>
#include <QMenu>
#include <QMetaObject>

#include <algorithm>
#include <vector>

namespace {

// The error RequireOpen shows when there is no link or it is not open.
const QString kNotOpen = QStringLiteral("O comunicador não está aberto.");

// Little-endian 16-bit read: the low byte is at `byte`, the high byte follows, so bytes 0x34, 0x12
// give 0x1234. There is no bounds check here; DecodeValues checks the range before it calls this.
std::uint16_t WordAt(const std::array<std::uint8_t, TZkNetComm::kBlockAreaSize>& a, int byte) {
    return std::uint16_t(a[std::size_t(byte)] | (a[std::size_t(byte + 1)] << 8));
}

} // namespace

// Wires the monitor's callbacks and builds the menus before anything else, so they exist even
// without a link; with no link the event hooks stay null.
TCplOnline::TCplOnline(TCplProgramSession* session, TZkNetCommVexa* link, TCplZlkElementList* nodes,
                       TCplZlkElementList* variables, QObject* parent)
    : QObject(parent), m_session(session), m_link(link), m_nodes(nodes), m_vars(variables), m_monitor(link) {
    // Each time the monitor builds a cycle it takes the node, variable and display-read input from
    // the current lists.
    m_monitor.ScheduleSource = [this] { return ScheduleInput(); };
    m_monitor.OnSendPassword = [this] { SendProgPassword(); };
    m_monitor.OnPauseNotice = [this] {
        // The pause comes while the window that asks for it is being made, before it shows (a
        // modal one blocks every window but its own): the notice opens once the event loop runs,
        // over the window then on top.
        if (!m_noticeQueued) {
            // The flag keeps a single queued call however many pause notices arrive before the
            // loop runs; OpenAutoStopNotice clears it.
            m_noticeQueued = true;
            QMetaObject::invokeMethod(this, &TCplOnline::OpenAutoStopNotice, Qt::QueuedConnection);
        }
        return false; // the answer arrives when the notice closes
    };
    // A stopped monitoring cycle marks the lists for a rebuild, done by OnReply on the next status
    // reply.
    m_monitor.OnStopped = [this] {
        if (m_session) m_session->SetRebuildPending(true);
    };
    BuildMenus();
    if (!link) return;
    // Each hook puts this object's handler on the link's event and, when destroyed, puts the
    // previous handler back.
    m_replyHook = std::make_unique<ScopedEventHook<void(TZkNetComm*, TZkNetRequest&)>>(
        link->OnReply, [this](TZkNetComm* c, TZkNetRequest& r) { OnReply(c, r); });
    m_blockHook =
        std::make_unique<ScopedEventHook<void(TZkNetComm*)>>(link->OnBlockRead, [this](TZkNetComm*) { DecodeValues(); });
    m_dataHook = std::make_unique<ScopedEventHook<void(TZkNetComm*, int)>>(
        link->OnDataRead, [this](TZkNetComm*, int area) { ShowZLKLeds(area); });
    m_statusHook = std::make_unique<ScopedEventHook<void(TZkNetComm*, TZkNetStatus)>>(link->OnStatus,
                                                                                      [this](TZkNetComm* c, TZkNetStatus) {
                                                                                          // Outside monitoring, every status report resets the
                                                                                          // link's controller information.
                                                                                          if (!m_monitor.IsMonitoring())
                                                                                              c->ResetControllerInfo(true);
                                                                                      });
    // A change of the CRC state rebuilds the lists on the next status reply, or at once while
    // no status is held.
    m_infoHook = std::make_unique<ScopedEventHook<void(TZkNetComm*)>>(link->OnControllerInfo, [this](TZkNetComm*) {
        // Modules added or removed on the controller: the cycle is built again (once the reply
        // that told it has been handled), so the new modules are read and forced points read back.
        if (m_monitor.ScheduleOutdated()) Post(&TCplOnline::RestartOutdatedMonitoring);
        if (!m_session) return;
        // Only a change of the CRC state against the last one seen marks a rebuild; without a held
        // status the rebuild runs now and leaves both lists empty.
        m_session->RefreshCrcState();
        if (m_session->CrcState() == m_lastCrcState) return;
        m_lastCrcState = m_session->CrcState();
        m_session->SetRebuildPending(true);
        if (!m_session->HaveStatus()) RebuildElementLists();
    });
    m_ramHook = std::make_unique<ScopedEventHook<void(TZkNetComm*)>>(link->OnRamImage, [this](TZkNetComm* c) {
        // The display image goes to the front panel only when the rack has one.
        if (TClpZlkFront201ExpIHM* ihm = m_rack ? m_rack->IHMFront() : nullptr)
            ihm->SetDisplayImage(c->DisplayImage().data(), int(c->DisplayImage().size()));
    });
    m_cursorHook = std::make_unique<ScopedEventHook<void(TZkNetComm*, TZkNetStatus&)>>(
        link->OnIHMCursor, [this](TZkNetComm* c, TZkNetStatus&) {
            if (TClpZlkFront201ExpIHM* ihm = m_rack ? m_rack->IHMFront() : nullptr)
                ihm->SetCursorValues(c->DisplayCursor(0), c->DisplayCursor(1));
        });
}

TCplOnline::~TCplOnline() {
    // The menus are created without a parent, so they are freed here; QPointer::data() is null if
    // they are already gone.
    delete m_varMenu.data();
    delete m_nodeMenu.data();
    if (m_link) {
        m_link->Stop();
        return; // the hooks put the link's previous handlers back
    }
    // The link is gone with its slots: nothing to restore.
    (void)m_replyHook.release();
    (void)m_blockHook.release();
    (void)m_dataHook.release();
    (void)m_statusHook.release();
    (void)m_infoHook.release();
    (void)m_ramHook.release();
    (void)m_cursorHook.release();
}

void TCplOnline::OpenAutoStopNotice() {
    // Cleared first so that a pause arriving after this call can queue another notice.
    m_noticeQueued = false;
    if (!m_notice) {
        // The notice may outlive this object; its callback goes through the QPointer and does
        // nothing then.
        QPointer<TCplOnline> self(this);
        auto* notice = new TFormWarnAutoStopMonitor(
            [self] {
                TCplOnline* online = self;
                if (!online) return;
                // Ticking the notice's option stops further auto-stop warnings and tells the owner
                // through OnHideAutoStopWarning.
                online->m_monitor.HideAutoStopWarning = true;
                if (online->OnHideAutoStopWarning) online->OnHideAutoStopWarning();
            },
            DialogOwner());
        notice->setObjectName(QStringLiteral("FormWarnAutoStopMonitor"));
        m_notice = notice;
    }
    // An existing notice is reused: shown again, raised and activated.
    m_notice->show();
    m_notice->raise();
    m_notice->activateWindow();
}

QWidget* TCplOnline::DialogParent() const {
    // Dialogs go over the owner window when there is one, else over the variable list.
    if (QWidget* owner = DialogOwner()) return owner;
    return m_vars;
}

bool TCplOnline::RequireOpen() const {
    if (m_link && m_link->IsOpen()) return true;
    ShowError(kNotOpen);
    return false;
}

void TCplOnline::Post(void (TCplOnline::*method)()) {
    // The queued lambda holds only a QPointer, so a call posted just before destruction is
    // skipped.
    QPointer<TCplOnline> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, method] {
            if (self) (self.data()->*method)();
        },
        Qt::QueuedConnection);
}

// ---- link ----

bool TCplOnline::CommOpen() {
    if (!m_link) return false;
    // Activating starts the open; the wait ends when the link is open or destroyed, bounded by
    // 1500 clock units.
    m_link->SetActive(true);
    // The local QPointer lets the wait and the check after it see a link destroyed meanwhile.
    QPointer<TZkNetCommVexa> link = m_link;
    ClockWaitUntil([&] { return !link || link->IsOpen(); }, 1500);
    if (!link || !link->IsOpen()) return false;
    if (Options.SendPasswordOnOpen) {
        ClockWaitFor(50);
        // The password goes out on a later event-loop turn, after a short pause, not inside this
        // call.
        Post(&TCplOnline::SendProgPassword);
    }
    return true;
}

void TCplOnline::SendProgPassword() {
    if (!RequireOpen()) return;
    // The send and the waits below can outlast this object; `self` is checked after each of them.
    QPointer<TCplOnline> self(this);
    // The constant argument is passed to the link as it stands.
    m_link->SendPassword(0xAC);
    if (!self || !m_link) return;
    if (Options.StatusAfterPassword) {
        // Ten short waits, stopping early if this object is destroyed.
        for (int i = 0; i < 10 && self; ++i) ClockWaitFor(10);
        if (!self) return;
        // The rebuild is marked before asking, so the status reply that answers rebuilds the lists
        // in OnReply.
        if (m_session) m_session->SetRebuildPending(true);
        RequestStatus();
    } else if (Options.AutoMonitor && !m_monitor.Paused()) {
        m_monitor.StartMonitoring(false);
    }
}

void TCplOnline::RequestStatus() {
    if (!RequireOpen()) return;
    m_link->SendRequest(StatusRequest(), 0);
}

void TCplOnline::RefreshSystemNodes() {
    if (!RequireOpen()) return;
    // The reply reaches the lists through the link's read-data event and ShowZLKLeds.
    m_link->SendRequest(ReadDataRequest(4, 0, 5), 0);
}

bool TCplOnline::SendControl(std::uint8_t subCommand) {
    if (!RequireOpen()) return false;
    // The sub-command byte is cast to a control command without a range check.
    return m_link->SendRequest(ControlRequest(TZkControlCommand(subCommand)), 0);
}

bool TCplOnline::SetControllerClock(std::optional<QDateTime> when) {
    if (!RequireOpen()) return false;
    // With no time given the controller is set to the clock in use's current time.
    return m_link->SendRequest(SetClockRequest(when.value_or(SystemClockInUse().now())), 0);
}

void TCplOnline::ChangeNetAddress(std::uint16_t address) {
    if (!m_link) return;
    // Monitoring is stopped around the address change; it comes back through the password only
    // when both options are set, otherwise OnReply may start it again under automatic monitoring.
    const bool was = m_monitor.IsMonitoring();
    if (was) m_monitor.StopMonitoring();
    m_link->SetNetAddress(address);
    if (m_rack) m_rack->SetNetAddress(address);
    if (was && Options.SendPasswordOnOpen && Options.StatusAfterPassword) SendProgPassword();
}

// ---- replies ----

void TCplOnline::OnReply(TZkNetComm*, TZkNetRequest& r) {
    // Failed replies change nothing.
    if (r.Status != 0) return;
    // Cycle status replies give the monitor the tick of their arrival.
    if (r.Command == kCmdStatus && r.Tag == tagCycleStatus) m_monitor.NoteCycleStatus(SystemClockInUse().tickCount());
    const bool monitoring = m_monitor.IsMonitoring();
    // Outside monitoring, a successful reply to any other command (not RAM, memory card, status or
    // flash reads, not tagged as no-dispatch) queues a status request, so the view follows the
    // command's effect; that status reply then comes back through here.
    if (r.Command != kCmdReadRam && r.Command != kCmdMemoryCard && r.Command != kCmdStatus && r.Command != kCmdReadFlash &&
        r.SubTag != subTagNoDispatch && !monitoring) {
        Post(&TCplOnline::RequestStatus);
        return;
    }
    const bool busy = m_session && m_session->Busy();
    // A pending rebuild is done only on a status reply and only while the session is not busy; a
    // running cycle is started again so it is built from the new lists.
    if (m_session && m_session->RebuildPending() && r.Command == kCmdStatus && !busy) {
        RebuildElementLists();
        if (m_monitor.IsMonitoring() && Options.AutoMonitor && !m_monitor.Paused()) m_monitor.StartMonitoring(true);
        m_session->SetRebuildPending(false);
    }
    // Automatic monitoring starts on any handled reply once the link is open, the session idle and
    // the monitor neither running nor paused.
    if (!busy && Options.AutoMonitor && !m_monitor.IsMonitoring() && m_link && m_link->IsOpen() && !m_monitor.Paused())
        m_monitor.StartMonitoring(true);
}

// ---- element lists ----

TCplScheduleInput TCplOnline::ScheduleInput() const {
    // HighestNodeBit ends as the largest node address in the list; the variable words come from
    // every variable's address and size.
    TCplScheduleInput in;
    if (const TCplZlkElementList* nodes = m_nodes)
        for (int i = 0; i < nodes->Count(); ++i)
            if (auto* n = dynamic_cast<TCplNode*>(nodes->GetElement(i)))
                in.HighestNodeBit = std::max(in.HighestNodeBit, n->Address);
    std::vector<TCplVarExtent> extents;
    for (int i = 0; i < VariableCount(); ++i) extents.push_back({VariableAt(i)->Address, VariableAt(i)->Size});
    in.VariableWords = CplVariableWords(extents);
    in.DisplayRead = m_displayRead;
    return in;
}

void TCplOnline::BeginRebuild() {
    // The graphic monitors let go of the items before they are freed.
    emit MonitoringListsRebuilt();
    m_nodes->ClearElements();
    m_vars->ClearElements();
    // The system counts start again; AddBuiltIns or the layout entries count them afresh.
    m_systemNodes = m_systemVariables = 0;
}

void TCplOnline::EndRebuild() {
    m_nodes->Refresh();
    m_vars->Refresh();
    emit ListsRebuilt();
    // Emitted again after the refill so the monitors take up the new items.
    emit MonitoringListsRebuilt();
}

void TCplOnline::AddBuiltIns() {
    // Every built-in node is a system node, so ShowZLKLeds reads them from the system areas.
    for (const TCplBuiltInNode& b : kCplBuiltInNodes) {
        m_nodes->AddElement(std::make_unique<TCplNode>(QString::fromLatin1(b.name), b.bit));
        ++m_systemNodes;
    }
    for (int i = 0; i < kCplBuiltInVariableCount; ++i) {
        auto v = std::make_unique<TCplVar>();
        v->ShortLabel = QStringLiteral("V%1").arg(i);
        v->Caption = CplBuiltInVariableName(i);
        // Built-in variables lie two bytes apart: V3 is at byte 6; the one at index 16 is a 4-byte
        // long integer of two words, every other one a 2-byte integer.
        v->Address = 2 * i;
        v->Value.DataType = i == 16 ? dtLongInt : dtInteger;
        v->Size = i == 16 ? 4 : 2;
        v->WordLength = i == 16 ? 2 : 1;
        m_vars->AddElement(std::move(v));
        ++m_systemVariables;
    }
}

void TCplOnline::RebuildElementLists() {
    // An applied layout decides the lists instead of the program.
    if (m_layout) {
        RebuildElementLists(*m_layout);
        return;
    }
    TCplZlkElementList* nodes = m_nodes;
    TCplZlkElementList* vars = m_vars;
    if (!nodes || !vars) return;
    BeginRebuild();
    // Without a session the link's status time decides whether a status is held; without one both
    // lists stay empty.
    const bool have = m_session ? m_session->HaveStatus() : (m_link && m_link->StatusTime().isValid());
    if (have) {
        AddBuiltIns();
        TCplAeeCompiler* c = m_session ? m_session->Compiler() : nullptr;
        // Program items are added only for a valid program whose CRC equals the controller's.
        if (c && CplProgramValid(m_session->ProgramState()) && m_session->CrcState() == crcEqual) {
            // This enumeration fills the variable list; the short label is the word index, so
            // address 10 gives V5.
            c->EnumNodes([&](const QString& name, int address, TZkDataType type) {
                // Past kMaxVariables further entries are dropped without notice.
                if (vars->Count() >= kMaxVariables) return;
                auto v = std::make_unique<TCplVar>();
                v->ShortLabel = QStringLiteral("V%1").arg(address / 2);
                v->Caption = name;
                v->Address = address;
                v->Value.DataType = type;
                v->WordLength = v->Size = GetZlkWordLenForKind(type);
                vars->AddElement(std::move(v));
            });
            // This enumeration fills the node list, capped at kMaxNodes the same way.
            c->EnumVariables([&](const QString& name, int index) {
                if (nodes->Count() >= kMaxNodes) return;
                nodes->AddElement(std::make_unique<TCplNode>(name, index));
            });
        }
    }
    EndRebuild();
}

void TCplOnline::RebuildElementLists(const ICplLayoutProvider& layout) {
    TCplZlkElementList* nodes = m_nodes;
    TCplZlkElementList* vars = m_vars;
    if (!nodes || !vars) return;
    BeginRebuild();
    const bool have = m_session ? m_session->HaveStatus() : (m_link && m_link->StatusTime().isValid());
    // Hidden entries and entries past the caps are skipped; node entries of kind 0 and variable
    // entries of kind 2 count as system items, and ShowZLKLeds treats the first m_systemNodes
    // nodes as the system ones.
    if (have) {
        for (const TCplLayoutEntry& e : layout.NodeEntries()) {
            if (e.Hidden || nodes->Count() >= kMaxNodes) continue;
            nodes->AddElement(std::make_unique<TCplNode>(e.Name, e.Address));
            if (e.Kind == 0) ++m_systemNodes;
        }
        for (const TCplLayoutEntry& e : layout.VariableEntries()) {
            if (e.Hidden || vars->Count() >= kMaxVariables) continue;
            auto v = std::make_unique<TCplVar>();
            v->ShortLabel = e.ShortName;
            v->Caption = e.Name;
            v->Address = e.Address;
            v->Size = e.Size;
            v->Value.DataType = e.DataType;
            // Words of the type; a type the controller cannot show is read as one word.
            try {
                v->WordLength = GetZlkWordLenForKind(e.DataType);
            } catch (const std::exception& err) {
                // The failing name and type are logged, and the variable is kept at one word.
                qCWarning(lcOnline) << "layout variable" << e.Name << "of type" << e.DataType << ":" << err.what();
                v->WordLength = 1;
            }
            vars->AddElement(std::move(v));
            if (e.Kind == 2) ++m_systemVariables;
        }
    }
    EndRebuild();
}

int TCplOnline::VariableCount() const {
    const TCplZlkElementList* vars = m_vars;
    return vars ? vars->Count() : 0;
}

TCplVar* TCplOnline::VariableAt(int index) const {
    return m_vars ? dynamic_cast<TCplVar*>(m_vars->GetElement(index)) : nullptr;
}

TCplNode* TCplOnline::NodeAt(int index) const {
    return m_nodes ? dynamic_cast<TCplNode*>(m_nodes->GetElement(index)) : nullptr;
}

TCplVar* TCplOnline::SelectedVariable() const { return m_vars ? dynamic_cast<TCplVar*>(m_vars->FirstSelected()) : nullptr; }

TCplNode* TCplOnline::SelectedNode() const { return m_nodes ? dynamic_cast<TCplNode*>(m_nodes->FirstSelected()) : nullptr; }

void TCplOnline::ListVariables(QStringList& lines) const {
    // Builds a plain-text listing: a 53-dash line, the node captions sorted, then the variables as
    // the caption padded to 25 characters plus the type name, sorted.
    QStringList nodes, vars;
    if (const TCplZlkElementList* list = m_nodes)
        for (int i = 0; i < list->Count(); ++i)
            if (auto* n = dynamic_cast<TCplNode*>(list->GetElement(i))) nodes << n->Caption;
    for (int i = 0; i < VariableCount(); ++i)
        vars << VariableAt(i)->Caption.leftJustified(25, QLatin1Char(' ')) + QLatin1Char(' ') +
                    ZkDataTypeName(VariableAt(i)->Value.DataType);
    nodes.sort();
    vars.sort();
    lines << QString() << QString(53, QLatin1Char('-')) << QStringLiteral("* NODOS *") << nodes << QString() << QString()
          << QString(53, QLatin1Char('-')) << QStringLiteral("* VARIÁVEIS *") << vars;
}

void TCplOnline::DecodeValues() {
    if (!m_link || !m_vars) return;
    // The link's block area, read by byte address; each variable's address is a byte offset into
    // it.
    const auto& area = m_link->BlockArea();
    // Rows are repainted only where the value changed (or was shown as stale): monitoring reads
    // the same values over and over.
    std::vector<int> changed;
    for (int i = 0; i < VariableCount(); ++i) {
        TCplVar* v = VariableAt(i);
        const int a = v->Address;
        // Long integers and reals take four bytes, every other type two.
        const int bytes = v->Value.DataType == dtLongInt || v->Value.DataType == dtReal ? 4 : 2;
        // Addresses come from the program or a layout: a value outside the area keeps its old value.
        if (a < 0 || a + bytes > TZkNetComm::kBlockAreaSize) continue;
        const TCplVarValue before = v->Value;
        switch (v->Value.DataType) {
        case dtWord:
        case dtInteger: v->Value.Word = WordAt(area, a); break;
        case dtLongInt:
        case dtReal: {
            // Four-byte values put the high word first: words 0x0001 at `a` and 0x0002 at `a + 2`
            // give 0x00010002.
            const std::uint32_t x = (std::uint32_t(WordAt(area, a)) << 16) | WordAt(area, a + 2);
            if (v->Value.DataType == dtLongInt)
                v->Value.Long = std::int32_t(x);
            else
                v->Value.Real = ZkFloatToReal(x);
            break;
        }
        default:
            // A type that cannot be shown repaints the rows changed so far, stops the link,
            // reports it and returns without emitting MonitoredValuesChanged.
            for (int row : changed) m_vars->RefreshElement(row);
            m_link->Stop();
            ShowError(QStringLiteral("O dispositivo Zlk informa um tipo de variável não suportado para exibição."));
            return;
        }
        if (!CplSameValue(before, v->Value)) changed.push_back(i);
    }
    // Rows marked stale by ClearLiveState are repainted once and unmarked, even when the value
    // read back is the same.
    for (int i = 0; i < VariableCount(); ++i) {
        TCplVar* v = VariableAt(i);
        if (!v->Stale) continue;
        v->Stale = false;
        changed.push_back(i);
    }
    // The front panel's cursor readouts follow their source variables' new values.
    RefreshCursorReadouts();
    for (int row : changed) m_vars->RefreshElement(row);
    emit MonitoredValuesChanged();
}

void TCplOnline::RestartOutdatedMonitoring() {
    // Queued from the controller-info hook; checked again here because the schedule may have been
    // rebuilt meanwhile.
    if (m_monitor.ScheduleOutdated() && !m_monitor.Paused()) m_monitor.StartMonitoring(false);
}

void TCplOnline::ClearLiveState() {
    // Monitoring is stopped only when the link reports it running.
    if (const TZkNetCommVexa* link = m_link; link && link->Monitoring()) StopMonitoring();
    if (TCplZlkElementList* nodes = m_nodes) {
        for (int i = 0; i < nodes->Count(); ++i)
            if (TCplNode* n = NodeAt(i)) {
                // Lamps go back to 0 and forced marks are cleared; ShowZLKLeds later sets 1 for
                // off and 2 for on.
                n->LampState = 0;
                n->Forced = false;
            }
        nodes->Refresh();
    }
    if (m_vars) {
        // Stale variables are repainted by the next DecodeValues even when their value does not
        // change.
        for (int i = 0; i < VariableCount(); ++i) VariableAt(i)->Stale = true;
        m_vars->Refresh();
    }
    if (m_rack) {
        // Thirty-two zero bytes clear every module image, and the first four the system LEDs.
        const std::array<std::uint8_t, 32> none{};
        m_rack->SetModuleInputs(none);
        m_rack->SetModuleOutputs(none);
        m_rack->SetModuleInputsForced(none);
        m_rack->SetModuleOutputsForced(none);
        m_rack->SetModulesActive(false);
        if (TClpZlkFront201ExpIHM* ihm = m_rack->IHMFront()) ihm->SetLedNodosSys(std::span(none).first(4));
        m_rack->update();
    }
}

void TCplOnline::RefreshCursorReadouts() {
    TClpZlkFront201ExpIHM* ihm = m_rack ? m_rack->IHMFront() : nullptr;
    if (!ihm) return;
    for (TCplIHMVar* readout : {ihm->CursorVarX(), ihm->CursorVarY()}) {
        // A readout follows a variable by its id; a variable no longer in the list leaves the
        // readout with id 0, so it stops following it.
        const auto* source =
            readout->SourceId && m_vars ? dynamic_cast<TCplVar*>(m_vars->FindElement(readout->SourceId)) : nullptr;
        // The readout is redrawn only when TakeFrom reports a change.
        if (readout->TakeFrom(source)) ihm->UpdateElement(*readout);
        if (!source) readout->SourceId = 0;
    }
}

void TCplOnline::ShowZLKLeds(int area) {
    TCplZlkElementList* nodes = m_nodes;
    if (!m_link || !nodes) return;
    // Areas 1 to 4 are the rack's module images (inputs, outputs, forced inputs, forced outputs,
    // one byte per module); 5 to 8 are node bits: 5 system states, 6 system forced marks, 7
    // program node states, 8 program forced marks.
    if (area < 1 || area > 8) {
        qCWarning(lcOnline) << "unsupported read-data area" << area;
        return;
    }
    const std::span<const std::uint8_t> image = m_link->ReadDataArea(area);
    if (area <= 4) {
        // One byte per expansion module.
        if (!m_rack) return;
        if (area == 1) m_rack->SetModuleInputs(image);
        if (area == 2) m_rack->SetModuleOutputs(image);
        if (area == 3) m_rack->SetModuleInputsForced(image);
        if (area == 4) m_rack->SetModuleOutputsForced(image);
        return;
    }
    // Area 5 also lights the front panel's system LEDs.
    if (area == 5 && m_rack && m_rack->IHMFront()) m_rack->IHMFront()->SetLedNodosSys(image);
    // Node areas need the system nodes in place; with none, or fewer nodes than counted, nothing
    // is drawn.
    if (nodes->Count() < m_systemNodes || m_systemNodes == 0) return;
    const bool system = area <= 6;
    const bool forced = area == 6 || area == 8;
    const int from = system ? 0 : m_systemNodes;
    const int to = system ? m_systemNodes : nodes->Count();
    for (int i = from; i < to; ++i) {
        TCplNode* n = NodeAt(i);
        if (!n) continue;
        // Program node bits start at 32: address 45 gives bit 13, tested as byte 1, mask 1 << 5.
        const int bit = system ? n->Address : n->Address - 32;
        if (bit < 0 || bit / 8 >= int(image.size())) {
            qCWarning(lcOnline) << "node" << n->Caption << "lies outside read-data area" << area;
            continue;
        }
        const bool on = image[std::size_t(bit / 8)] & (1u << (bit % 8));
        const std::uint8_t lamp = on ? 2 : 1;
        // Only a node whose lamp or forced mark changes is repainted.
        if (forced ? n->Forced == on : n->LampState == lamp) continue;
        if (forced)
            n->Forced = on;
        else
            n->LampState = lamp;
        nodes->RefreshElement(i);
    }
}

// ---- forcing and writing ----

bool TCplOnline::ForceNode(TCplNode* node, int mode) {
    if (!node || !RequireOpen() || !m_session || !m_session->HaveStatus()) return false;
    // The node must still be in the list, since a rebuild frees the old items.
    if (m_nodes && m_nodes->IndexOf(node) < 0) return false;
    // Mode 2 toggles the forced mark and sends what the new mark means, so the controller and
    // the list agree (the lamp alone says nothing about forcing).
    const bool on = mode == 2 ? !node->Forced : mode == 1;
    // 0x41 is sent for on and 0x40 for off; the forced mark and list change only when the send
    // succeeds.
    if (!m_link->SendRequest(ForceRequest(on ? 0x41 : 0x40, std::uint16_t(node->Address)), 0)) return false;
    node->Forced = on;
    if (m_nodes) m_nodes->Refresh();
    return true;
}

bool TCplOnline::ForceExpansionIO(int position, int point, int side, int mode) {
    // Side 1 reads its bit from area 2 (outputs), side 0 from area 1 (inputs); positions count
    // from 1 and points run 1 to 8.
    if (side != 0 && side != 1) return false;
    if (!RequireOpen() || !m_session || !m_session->HaveStatus()) return false;
    if (position < 1 || point < 1 || point > 8) return false;
    // Inputs lie after the outputs of every module the images hold, the count monitoring reads
    // them with (the status's count rounded up), so a forced input is the one read back.
    const TCplScheduleInput in = m_monitor.CurrentInput();
    const int address = CplExpansionBitAddress(position, point, side, CplImageModules(in.ExpansionCount, in.Model));
    // Modes 0 and 1 send 0x40 or 0x41 directly.
    std::uint8_t p1 = std::uint8_t(0x40 + mode);
    if (mode == 2) {
        // The point's bit in the module image the link read.
        const std::span<const std::uint8_t> image = m_link->ReadDataArea(side == 1 ? 2 : 1);
        // Position 3, point 5 tests byte 2 with mask 0x10; a set bit sends 0x40, a clear or
        // missing one 0x41.
        const int byte = position - 1;
        const bool set = byte < int(image.size()) && (image[std::size_t(byte)] & (1u << (point - 1)));
        p1 = set ? 0x40 : 0x41;
    }
    return m_link->SendRequest(ForceRequest(p1, std::uint16_t(address)), 0);
}

bool TCplOnline::WriteValue(const TCplVar* variable, int wordCount, const std::uint8_t* bytes) {
    if (!variable || !RequireOpen()) return false;
    // The request must fit 128 bytes with three bytes beside the value: 62 words (127 bytes) pass,
    // 63 (129) are refused.
    if (wordCount < 1 || 2 * wordCount + 3 > 128) return false;
    const QByteArrayView value(bytes, 2 * wordCount);
    // The controller takes a word address: byte address 10 is written as word 5.
    const bool ok = m_link->SendRequest(WriteValueRequest(std::uint16_t(variable->Address / 2), value), 0);
    // The list is refreshed whether or not the send succeeded.
    if (m_vars) m_vars->Refresh();
    return ok;
}

// ---- user actions ----

void TCplOnline::BuildMenus() {
    // No parent: the destructor deletes this menu and the node menu.
    m_varMenu = new QMenu();
    m_varMenu->setObjectName(QStringLiteral("PopCplVarPresent"));
    const struct {
        const char* text;
        std::uint8_t presentation;
    } items[] = {{"Padrão", dfDefault},
                 {"Hexadecimal", dfHex},
                 {"Caractere", dfChars},
                 {"Expoente", dfExponent},
                 {"Fatores (equação 1º grau)", dfFactors}};
    for (const auto& it : items) {
        QAction* a = m_varMenu->addAction(QString::fromUtf8(it.text));
        a->setCheckable(true);
        // Each presentation item carries its format in its data, read back when the menu shows.
        a->setData(it.presentation);
        const std::uint8_t p = it.presentation;
        connect(a, &QAction::triggered, this, [this, p] { SetSelectedPresentation(p); });
    }
    m_varMenu->addSeparator();
    connect(m_varMenu->addAction(QStringLiteral("Opções de formato...")), &QAction::triggered, this,
            [this] { EditSelectedPresentation(); });
    connect(m_varMenu->addAction(QStringLiteral("Alterar valor...")), &QAction::triggered, this,
            [this] { EditSelectedValue(); });
    // Every item is disabled without a selected variable or an open link with a status; exponent
    // is only for reals, hex and characters only for non-reals, and the item matching the
    // variable's format is checked.
    connect(m_varMenu, &QMenu::aboutToShow, this, [this] {
        const TCplVar* v = SelectedVariable();
        const bool usable = v && m_link && m_link->IsOpen() && m_link->StatusTime().isValid();
        for (QAction* a : m_varMenu->actions()) {
            a->setEnabled(usable);
            if (!usable || !a->isCheckable()) continue;
            const auto p = std::uint8_t(a->data().toInt());
            const TZkDataType t = v->Value.DataType;
            if (p == dfExponent) a->setEnabled(t == dtReal);
            if (p == dfHex || p == dfChars) a->setEnabled(t != dtReal);
            a->setChecked(p == v->Format.DisplayFormat);
        }
    });
    m_nodeMenu = new QMenu();
    m_nodeMenu->setObjectName(QStringLiteral("PopCplForcar"));
    // The menu's "Tag" tells where it popped up: 1 the rack's lamp, 2 the node list.
    connect(m_nodeMenu->addAction(QStringLiteral("Forçar ligado")), &QAction::triggered, this,
            [this] { ForceRackPoint(1); });
    connect(m_nodeMenu->addAction(QStringLiteral("Não forçar ")), &QAction::triggered, this, [this] { ForceRackPoint(0); });
    connect(m_nodeMenu->addAction(QStringLiteral("Alternar forçado / não forçado")), &QAction::triggered, this,
            [this] { ForceRackPoint(2); });
    // The lists may be null; double-clicking a variable edits its value, double-clicking a node
    // toggles its forcing.
    if (m_vars) {
        m_vars->PopupMenu = m_varMenu;
        connect(m_vars, &QListView::doubleClicked, this, [this] { EditSelectedValue(); });
    }
    if (m_nodes) {
        m_nodes->PopupMenu = m_nodeMenu;
        connect(m_nodes, &QListView::doubleClicked, this, [this] { ForceSelectedNode(2); });
    }
}

bool TCplOnline::EditSelectedValue() {
    // Values can be edited only over an open link that has a status time.
    if (!m_link || !m_link->IsOpen() || !m_link->StatusTime().isValid()) return false;
    TCplVar* v = SelectedVariable();
    if (!v) return false;
    // The id outlives a rebuild during the modal dialog; the pointer may not.
    const std::uint64_t id = v->Id();
    TFormCplEditVar dialog(DialogParent());
    if (!dialog.Execute(v)) return false;
    // The lists may have been rebuilt while the dialog was open: find the item again.
    v = m_vars ? dynamic_cast<TCplVar*>(m_vars->FindElement(id)) : nullptr;
    if (!v) return false;
    return WriteValue(v, dialog.WordCount(), dialog.Bytes());
}

void TCplOnline::SetSelectedPresentation(std::uint8_t presentation) {
    TCplVar* v = SelectedVariable();
    if (!v) return;
    // Factors with factor A at zero are not applied; the format dialog opens preset to factors
    // instead.
    if (presentation == dfFactors && v->Format.FactorA == 0) {
        EditSelectedPresentation(dfFactors);
        return;
    }
    v->Format.DisplayFormat = presentation;
    if (m_vars) m_vars->Refresh();
}

bool TCplOnline::EditSelectedPresentation(std::uint8_t preset) {
    TCplVar* v = SelectedVariable();
    if (!v) return false;
    const std::uint64_t id = v->Id();
    TFormCplEditPresent dialog(DialogParent());
    dialog.Presentation = preset;
    if (!dialog.Execute(v)) return false;
    // Found again by id, as in EditSelectedValue, before the dialog's result is stored.
    v = m_vars ? dynamic_cast<TCplVar*>(m_vars->FindElement(id)) : nullptr;
    if (!v) return false;
    v->Format = dialog.Result();
    m_vars->Refresh();
    return true;
}

bool TCplOnline::EditNetAddress() {
    if (!m_link) return false;
    TFormCplEditZkNet dialog(m_link->NetAddress(), DialogParent());
    // The link is checked again: the QPointer is cleared if the link is destroyed while the dialog
    // runs.
    if (dialog.exec() != QDialog::Accepted || !m_link) return false;
    ChangeNetAddress(dialog.Address());
    return true;
}

bool TCplOnline::EditProgPassword(const std::function<void(const QString& password)>& remember) {
    if (!m_link) return false;
    TFormCplEditPrgPassword dialog(DefaultAccessPassword(), DialogParent());
    if (dialog.exec() != QDialog::Accepted || !m_link) return false;
    m_link->SetAccessPassword(dialog.Password());
    // The callback gets the password when the user asked to remember it, an empty QString
    // otherwise.
    if (remember) remember(dialog.Remember() ? dialog.Password() : QString());
    return true;
}

bool TCplOnline::EditControllerClock() {
    if (!RequireOpen()) return false;
    TFormCplSetZLKClock dialog(DialogParent());
    if (dialog.exec() != QDialog::Accepted) return false;
    // The dialog's optional result passes on; without a time SetControllerClock uses the clock's
    // current time.
    return SetControllerClock(dialog.Result());
}

void TCplOnline::ForceRackPoint(int mode) {
    // Tag 1 forces the rack point under the popup (module, index, kind); any other tag forces the
    // selected node.
    if (m_nodeMenu && m_nodeMenu->property("Tag").toInt() == 1) {
        const TCplZlkRack* rack = m_rack;
        if (!rack) return;
        const TCplZlkRack::TPopupTarget t = rack->PopupTarget;
        ForceExpansionIO(t.Module, t.Index, t.Kind, mode);
        return;
    }
    ForceSelectedNode(mode);
}

// ---- rack ----

void TCplOnline::SetRack(TCplZlkRack* rack) {
    m_rack = rack;
    if (!rack) return;
    // The rack's popup shares the node menu; ForceRackPoint tells the two apart by its Tag.
    rack->PopupMenu = m_nodeMenu;
    connect(rack, &TCplZlkRack::OnModuleLedDblClick, this,
            [this](TCplZlkRack*, int module, int kind, int index, int) { ForceExpansionIO(module, index, kind, 2); });
    connect(rack, &TCplZlkRack::OnCardDblClick, this, [this] { OpenMMCWindow(); });
    connect(rack, &TCplZlkRack::OnCaptionDblClick, this, [this] { EditNetAddress(); });
    connect(rack, &TCplZlkRack::OnIHMVarDblClick, this, [this] { EditIHMCursorVars(); });
    connect(rack, &TCplZlkRack::OnIHMDisplayDblClick, this,
            [this](TCplZlkRack*, int column, int row) { PostWriteCursor(column, row); });
    connect(rack, &TCplZlkRack::OnIHMLedDblClick, this, [this](TCplZlkRack*, int index) {
        // The update LED toggles the display read; every other front-panel LED is forced through a
        // posted call.
        if (index == ihmAtualizar)
            ToggleDisplayRead();
        else
            PostForceIHMIO(index);
    });
}

void TCplOnline::OpenMMCWindow() {
    // The memory card window needs an open link with a status time.
    if (!m_link || !m_link->IsOpen() || !m_link->StatusTime().isValid()) return;
    QPointer<TCplOnline> self(this);
    // The window pauses and resumes monitoring and refreshes the system nodes through these hooks,
    // each a no-op once this object is gone.
    TFormCplMMC::MonitoringHooks hooks{[self] {
                                           if (self) self->m_monitor.PauseMonitoring();
                                       },
                                       [self] {
                                           if (self) self->m_monitor.ResumeMonitoring(true);
                                       },
                                       [self] {
                                           if (self) self->RefreshSystemNodes();
                                       }};
    TFormCplMMC window(m_link, hooks, DialogParent());
    window.setObjectName(QStringLiteral("FormCplMMC"));
    window.exec();
}

void TCplOnline::ToggleDisplayRead() {
    const bool was = m_monitor.IsMonitoring();
    // Monitoring is stopped and started again so the new cycle includes or drops the display read
    // that ScheduleInput reports.
    if (was) m_monitor.StopMonitoring();
    m_displayRead = !m_displayRead;
    if (TClpZlkFront201ExpIHM* ihm = m_rack ? m_rack->IHMFront() : nullptr) ihm->SetUpdateLed(m_displayRead);
    if (was) m_monitor.StartMonitoring(true);
}

void TCplOnline::PostGuarded(const std::function<void()>& handler) {
    QPointer<TCplOnline> self(this);
    // The handlers capture `this` directly; they run only while `self` is alive, and errors they
    // throw are logged and shown instead of reaching the event loop.
    QMetaObject::invokeMethod(
        this,
        [self, handler] {
            if (!self) return;
            try {
                handler();
            } catch (const EZkError& e) {
                qCWarning(lcOnline) << "window message failed:" << e.message();
                ShowError(e.message());
            } catch (const std::exception& e) {
                qCWarning(lcOnline) << "window message failed:" << e.what();
                ShowError(QString::fromUtf8(e.what()));
            }
        },
        Qt::QueuedConnection);
}

void TCplOnline::PostWriteCursor(int x, int y) {
    PostGuarded([this, x, y] { XMCplWriteCursor(x, y); });
}

void TCplOnline::PostSetCursorVars(std::uint64_t idX, std::uint64_t idY) {
    PostGuarded([this, idX, idY] { XMCplSetCursorVars(idX, idY); });
}

void TCplOnline::PostForceIHMIO(int tag) {
    PostGuarded([this, tag] { XMCplIHMForcaES(tag); });
}

bool TCplOnline::XMCplWriteCursor(int x, int y) {
    if (!m_link || !m_link->IsOpen() || !m_link->StatusTime().isValid()) return false;
    TClpZlkFront201ExpIHM* ihm = m_rack ? m_rack->IHMFront() : nullptr;
    if (!ihm) return false;
    bool sent = false;
    const int values[2] = {x, y};
    TCplIHMVar* readouts[2] = {ihm->CursorVarX(), ihm->CursorVarY()};
    for (int i = 0; i < 2; ++i) {
        const auto* target =
            readouts[i]->SourceId && m_vars ? dynamic_cast<TCplVar*>(m_vars->FindElement(readouts[i]->SourceId)) : nullptr;
        // An axis without a followed variable, or given 0xFFFF, is skipped.
        if (!target || values[i] == 0xFFFF) continue;
        std::array<std::uint8_t, 129> bytes{};
        int words = 0;
        // The decimal text is converted to the target's type; a failed conversion, or one outside
        // one to 64 words, throws, which PostGuarded reports.
        if (!ZkConstToWords(QString::number(values[i]), target->Value.DataType, bytes, false, words) || words < 1 ||
            2 * words > 128)
            throw EZkError(i == 0 ? QStringLiteral("Erro interno ao deteminar valor de cursor X em variável da IHM")
                                  : QStringLiteral("Erro interno ao deteminar valor de cursor Y em variável da IHM"));
        // The second write is tried even when the first fails; the result is true if either
        // succeeded.
        sent = WriteValue(target, words, bytes.data()) || sent;
    }
    return sent;
}

void TCplOnline::XMCplSetCursorVars(std::uint64_t idX, std::uint64_t idY) {
    TClpZlkFront201ExpIHM* ihm = m_rack ? m_rack->IHMFront() : nullptr;
    if (!ihm) return;
    ihm->CursorVarX()->SourceId = idX;
    ihm->CursorVarY()->SourceId = idY;
    // Redrawn at once from the newly followed variables.
    RefreshCursorReadouts();
}

bool TCplOnline::XMCplIHMForcaES(int tag) {
    if (!RequireOpen()) return false;
    TClpZlkFront201ExpIHM* ihm = m_rack ? m_rack->IHMFront() : nullptr;
    TCplLed* led = ihm ? ihm->LedByTag(tag) : nullptr;
    if (!led) throw EZkError(QStringLiteral("Erro interno - XMCplIHMForcaES"));
    // An LED whose lamp is on (2) is sent 0x40, any other 0x41, so the point toggles; an unknown
    // tag throws, reported by PostGuarded.
    return m_link->SendRequest(ForceRequest(led->LampState == 2 ? 0x40 : 0x41, led->Address), 0);
}

bool TCplOnline::EditIHMCursorVars() {
    TClpZlkFront201ExpIHM* ihm = m_rack ? m_rack->IHMFront() : nullptr;
    if (!ihm) return false;
    TFormCplIHMDiplayVars dialog(this, DialogParent());
    // The dialog opens on the variables each readout follows now; the choice is applied on a later
    // event-loop turn.
    dialog.Preset(ihm->CursorVarX()->SourceId, ihm->CursorVarY()->SourceId);
    if (dialog.exec() != QDialog::Accepted) return false;
    PostSetCursorVars(dialog.SelectedX(), dialog.SelectedY());
    return true;
}

TCplZlkRack* TCplOnline::Rack() const { return m_rack; }
