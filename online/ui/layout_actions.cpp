/*
 * Holds the applied layout and replaces it only through Apply. Apply pauses monitoring, hands the
 * layout to OnApply and to the online object, rebuilds the online element lists, emits
 * LayoutChanged and resumes monitoring if it was running. Loading and editing always start from a
 * fresh TZLGFile tied to the compiler's program CRC and program, so the applied layout changes
 * only once the new one is complete.
 */
#include "online/ui/layout_actions.h"

#include "model/base/errors.h"
#include "model/base/file_filters.h"
#include "model/base/message_boxes.h"
#include "online/logging.h"
#include "online/ui/compile_window_online.h"
#include "online/ui/layout_editor_window.h"

TCplLayoutActions::TCplLayoutActions(TCplProgramSession& session, TCplOnline* online, QObject* parent)
    : QObject(parent), m_session(session), m_online(online) {
    // The default editor is modal and parented to this object's parent when that parent is a
    // widget; anything but "Ok" yields nullptr.
    RunEditor = [this](std::unique_ptr<TZLGFile> layout) -> std::unique_ptr<TZLGFile> {
        TFormCplLayOut editor(std::move(layout), qobject_cast<QWidget*>(this->parent()));
        if (editor.exec() != QDialog::Accepted) return nullptr;
        return editor.TakeLayout();
    };
}

TCplLayoutActions::~TCplLayoutActions() = default;

bool TCplLayoutActions::Enabled() const {
    return m_session.Compiler() && CplProgramValid(m_session.ProgramState()) && m_session.CrcState() == crcEqual;
}

// Needs a compiler; every caller checks Enabled first.
std::unique_ptr<TZLGFile> TCplLayoutActions::FreshLayout() const {
    const TCplAeeCompiler* c = m_session.Compiler();
    return std::make_unique<TZLGFile>(c->GetProgramCRC(), ZLGProgramOf(c));
}

bool TCplLayoutActions::LayoutLoad() {
    if (!Enabled()) return false;
    FileRequest request;
    request.caption = QStringLiteral("Carregar layout");
    request.filter = DialogFilter(FileFilter::Layout);
    request.defaultSuffix = QStringLiteral("zlg");
    const QString path = CurrentPrompter().openFileName(request);
    if (path.isEmpty()) return false;
    std::unique_ptr<TZLGFile> loaded = FreshLayout();
    bool isNew = false;
    // A failed load leaves the applied layout untouched.
    if (!loaded->LoadFromFile(path, true, isNew)) return false;
    m_layout = std::move(loaded);
    Apply();
    return true;
}

bool TCplLayoutActions::Edit(bool fresh) {
    if (!Enabled()) return false;
    // The editor works on this copy, so cancelling or a build error leaves m_layout as it was; a
    // new layout, or a modify with none applied, is built from the program.
    std::unique_ptr<TZLGFile> working = FreshLayout();
    try {
        if (fresh || !m_layout)
            working->BuildFromProgram();
        else
            working->Assign(*m_layout);
    } catch (const EZkError& e) {
        qCWarning(lcOnline) << "layout not built from the program:" << e.message();
        ShowError(e.message());
        return false;
    } catch (const std::exception& e) {
        qCWarning(lcOnline) << "layout not built from the program:" << e.what();
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
    std::unique_ptr<TZLGFile> edited = RunEditor ? RunEditor(std::move(working)) : nullptr;
    if (!edited) return false;
    m_layout = std::move(edited);
    Apply();
    return true;
}

void TCplLayoutActions::LayoutEmpty() {
    if (!m_layout) return;
    m_layout.reset();
    Apply();
}

void TCplLayoutActions::Apply() {
    // Monitoring is stopped while the layout and lists change, and restarted only if it was
    // running before.
    const bool ran = m_online && m_online->IsMonitoring();
    if (ran) m_online->StopMonitoring();
    if (OnApply) OnApply(m_layout.get());
    if (m_online) m_online->SetLayout(m_layout ? ZLGLayoutProvider(*m_layout) : nullptr);
    if (m_online) m_online->RebuildElementLists();
    emit LayoutChanged();
    if (ran && m_online) m_online->StartMonitoring(true);
}

QString TCplLayoutActions::IndicatorText() const {
    if (!m_layout) return QString();
    const QString d = m_layout->Description();
    return d.isEmpty() ? QStringLiteral("(layout sem descrição)") : d;
}
