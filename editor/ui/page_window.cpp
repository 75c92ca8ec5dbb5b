/*
 * Implements the child window for one page or macro page, with its editor as the only widget.
 * Loading and saving go through the editor's controller; failures, including thrown errors, are
 * logged and only a successful call changes the stored file name. The caption and icon are rebuilt
 * from the page kind and file name after each such call. Messages to the main window go through
 * Send, which does nothing without a host. The close path runs CloseQuery first and sends the
 * release only when the close goes ahead.
 */
#include "editor/ui/page_window.h"

#include "editor/logging.h"
#include "editor/ui/control_props.h"
#include "editor/ui/form_edit_macro_props.h"
#include "editor/ui/form_edit_source_props.h"
#include "model/base/errors.h"
#include "model/base/file_filters.h"
#include "model/base/message_boxes.h"
#include "model/base/prompter.h"
#include "model/files/macro.h"
#include "model/stream/class_registry.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <exception>

namespace {

// The provider is empty until SetSourcePageDefaultsProvider installs one, so every use checks it
// before calling.
std::function<TSourcePageDefaults()>& DefaultsProvider() {
    static std::function<TSourcePageDefaults()> provider;
    return provider;
}

const QString kPageFilter = DialogFilter(FileFilter::Page);
const QString kMacroPageFilter = DialogFilter(FileFilter::MacroPage);
const QString kMacroFilter = DialogFilter(FileFilter::Macro);
const QString kReplaceQuestion = QStringLiteral("O arquivo indicado já existe.\r\n\r\nDeseja substituí-lo?");

// The window icons of a page and a macro page ("ICO_VexaZKG", "ICO_VexaZKM"), drawn here.
QIcon PageIcon(std::uint8_t kind) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(kind == TZkPageSource::KindMacroPage ? QColor(255, 255, 210) : QColor(255, 255, 255));
    painter.drawRect(2, 0, 11, 15);
    painter.setPen(kind == TZkPageSource::KindMacroPage ? QColor(160, 0, 0) : QColor(0, 0, 160));
    painter.drawRect(5, 4, 5, 4);
    painter.drawLine(4, 11, 11, 11);
    return QIcon(pixmap);
}

} // namespace

void SetSourcePageDefaultsProvider(std::function<TSourcePageDefaults()> provider) {
    DefaultsProvider() = std::move(provider);
}

QString PageKindTitle(std::uint8_t kind) {
    if (kind == TZkPageSource::KindPage) return QStringLiteral("Página Zlk");
    if (kind == TZkPageSource::KindMacroPage) return QStringLiteral("Página Macro");
    return QStringLiteral("Página");
}

// FormCreate.
TFormSourcePage::TFormSourcePage(TSrcWindowHost* host, QWidget* parent)
    : QMdiSubWindow(parent), m_host(host), m_editor(new TEditPage(nullptr, host)) {
    setObjectName(QStringLiteral("FormSourcePage"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Página Zlk"));
    setProperty("helpContext", 820);
    setWidget(m_editor);
    // The preferences are read once, when the window is created; later changes to them do not
    // reach an open page.
    const TSourcePageDefaults defaults = DefaultsProvider() ? DefaultsProvider()() : TSourcePageDefaults{};
    m_editor->SetShowSeal(defaults.ShowSeal);
    m_editor->SetShowDots(defaults.ShowDots);
    // Zooms outside 5 to 25 fall back to 10.
    m_editor->Controller().SetZoom(defaults.Zoom < 5 || defaults.Zoom > 25 ? 10 : defaults.Zoom);
    m_editor->ApplyZoom();
    // A new page can be undone back to empty.
    m_editor->Controller().StartHistory();
    m_editor->Controller().SetOnEditSelectedProps([this] { EditSelectedProps(); });
    connect(this, &QMdiSubWindow::aboutToActivate, this, &TFormSourcePage::PostActivated);
    UpdateCaption();
}

TFormSourcePage::~TFormSourcePage() = default;

std::intptr_t TFormSourcePage::Send(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    return m_host ? m_host->SrcMessage(message, wParam, lParam) : -1;
}

// The message is queued, so it arrives after the activation has finished. It captures only the
// host, so no pointer to this window travels with it.
void TFormSourcePage::PostActivated() {
    if (!m_host) return;
    TSrcWindowHost* host = m_host;
    // The main window reads the active window itself: nothing of this one travels.
    QMetaObject::invokeMethod(
        this, [host] { host->SrcMessage(WM_SRC_ACTIVATED, 0, 0); }, Qt::QueuedConnection);
}

void TFormSourcePage::UpdateCaption() {
    const std::uint8_t kind = m_editor->Controller().Page().Kind;
    const QString title = PageKindTitle(kind);
    QString name = QStringLiteral("Sem nome");
    if (!m_fileName.isEmpty()) {
        const QString file = QFileInfo(m_fileName).fileName();
        // The name stops at the first dot: "a.b.zkg" shows "a". A name that starts with a dot,
        // such as ".zkg", would be empty, so the whole file name is used instead.
        const qsizetype dot = file.indexOf(u'.');
        name = dot >= 0 ? file.left(dot) : file;
        if (name.isEmpty()) name = file;
    }
    setWindowTitle(title + QStringLiteral(" - ") + name);
    // Other kinds keep whatever icon the window already has.
    if (kind == TZkPageSource::KindPage || kind == TZkPageSource::KindMacroPage) setWindowIcon(PageIcon(kind));
}

void TFormSourcePage::SetFileName(const QString& name) {
    m_fileName = name;
    UpdateCaption();
}

bool TFormSourcePage::LoadPage(const QString& name) {
    bool ok = false;
    try {
        ok = m_editor->Controller().LoadFromFile(name);
    } catch (const EZkError& e) {
        qCWarning(lcEditor) << "Loading the page" << name << "failed:" << e.message();
    } catch (const std::exception& e) {
        qCWarning(lcEditor) << "Loading the page" << name << "failed:" << e.what();
    }
    if (ok) m_fileName = name;
    // The caption is refreshed even after a failed load, because the controller's page and its
    // kind may have changed.
    UpdateCaption();
    return ok;
}

bool TFormSourcePage::SavePageTo(const QString& name) {
    bool ok = false;
    try {
        ok = m_editor->Controller().SaveToFile(name);
    } catch (const EZkError& e) {
        qCWarning(lcEditor) << "Saving the page" << name << "failed:" << e.message();
    } catch (const std::exception& e) {
        qCWarning(lcEditor) << "Saving the page" << name << "failed:" << e.what();
    }
    if (ok) m_fileName = name;
    UpdateCaption();
    return ok;
}

bool TFormSourcePage::SavePageAs() {
    FileRequest request;
    request.fileName = m_fileName;
    // Only the two page kinds can be saved; any other kind returns false without opening the file
    // dialog.
    switch (m_editor->Controller().Page().Kind) {
    case TZkPageSource::KindPage:
        request.filter = kPageFilter;
        request.defaultSuffix = QStringLiteral("zkg");
        break;
    case TZkPageSource::KindMacroPage:
        request.filter = kMacroPageFilter;
        request.defaultSuffix = QStringLiteral("zkm");
        break;
    default: return false;
    }
    const QString name = CurrentPrompter().saveFileName(request);
    if (name.isEmpty()) return false;
    // Declining to replace an existing file ends the save, with the file name left unchanged.
    if (QFileInfo::exists(name) && !Ask(kReplaceQuestion, 0, false, false)) return false;
    return SavePageTo(name);
}

bool TFormSourcePage::SavePage() { return m_fileName.isEmpty() ? SavePageAs() : SavePageTo(m_fileName); }

void TFormSourcePage::CloseWithoutQuery() {
    SkipCloseQuery = true;
    close();
}

bool TFormSourcePage::CloseQuery() {
    // AskCancel's answer decides the close: 0 keeps the window open, a negative answer discards
    // the changes, and a positive one closes only if the save succeeds. That includes a Save As
    // the user may cancel.
    if (SkipCloseQuery || !m_editor->Controller().IsModified()) return true;
    const QString name = m_fileName.isEmpty() ? QStringLiteral("\"Sem nome\"") : m_fileName;
    const int answer = AskCancel(QStringLiteral("A página ") + name + QStringLiteral(" foi modificada.") +
                                 QStringLiteral("\r\n\r\n") + QStringLiteral("Deseja salvá-la ?"));
    if (answer == 0) return false;
    if (answer < 0) {
        // Setting the flag keeps a second close event from asking again about the discarded
        // changes.
        SkipCloseQuery = true;
        return true;
    }
    return SavePage();
}

void TFormSourcePage::closeEvent(QCloseEvent* event) {
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    // A float pending on this page ends now, while the page still exists.
    Send(WM_SRC_RELEASE, 0, 0);
    QMdiSubWindow::closeEvent(event);
}

bool TFormSourcePage::SaveAsMacro() {
    if (m_editor->Controller().Page().Kind != TZkPageSource::KindMacroPage) return false;
    try {
        TZkMacroFile macro;
        // A page whose macro cannot be built returns false here without the error message shown
        // below; only thrown errors reach that message.
        if (!macro.BuildFromPage(&m_editor->Controller().Page())) return false;
        FileRequest request;
        // The macro folder comes from the preferences at the moment of saving, and is empty
        // without a provider.
        request.directory = DefaultsProvider() ? DefaultsProvider()().MacroPath : QString();
        request.filter = kMacroFilter;
        request.defaultSuffix = QStringLiteral("dmb");
        const QString name = CurrentPrompter().saveFileName(request);
        if (name.isEmpty()) return false;
        if (QFileInfo::exists(name) && !Ask(kReplaceQuestion, 0, false, false)) return false;
        if (!macro.SaveToFile(name)) return false;
        QString macroName = m_editor->Controller().Page().MacroInfo.MacroName.trimmed();
        if (macroName.isEmpty()) macroName = QStringLiteral("(sem nome)");
        ShowInfo(QStringLiteral("Macro: ") + macroName + QStringLiteral("\r\n") + QStringLiteral("Compilada com sucesso.") +
                 QStringLiteral("\r\n") + QStringLiteral("Arquivo gerado: ") + name);
        return true;
    } catch (const EZkError& e) {
        qCWarning(lcEditor) << "Saving the macro failed:" << e.message();
    } catch (const std::exception& e) {
        qCWarning(lcEditor) << "Saving the macro failed:" << e.what();
    }
    ShowError(QStringLiteral("Um erro inesperado impede que o arquivo fonte seja compilado e gravado como macro."));
    return false;
}

void TFormSourcePage::LoadMacroFile(const QString& name) {
    QString file = name;
    if (file.isEmpty()) {
        FileRequest request;
        request.filter = kMacroFilter;
        request.defaultSuffix = QStringLiteral("dmb");
        file = CurrentPrompter().openFileName(request);
        if (file.isEmpty()) return;
    }
    // The macro file object is local and is destroyed when this returns, so the pickup is sent
    // while it still exists.
    TZkMacroFile macro;
    if (!macro.LoadFromFile(file)) return;
    if (TZkMacro* block = macro.GetMacro()) Send(WM_SRC_PICKUP, 0, reinterpret_cast<std::intptr_t>(block));
}

void TFormSourcePage::InsertComponent(const QByteArray& className) {
    // The kind check runs before the class is created, so a disallowed class is never
    // instantiated.
    if (m_editor && !m_editor->Controller().IsClassAllowed(className.constData())) {
        ShowError(QStringLiteral("Componente incompatível com esse tipo de fonte"));
        return;
    }
    RegisterSourceClasses();
    // Only registered classes can be created, which is why the registration is run first. A
    // registered class that is not a control is logged and dropped.
    std::unique_ptr<TZkSourceObject> object = TZkClassRegistry::Create(className, nullptr);
    auto* control = dynamic_cast<TZkControl*>(object.get());
    if (!control) {
        qCWarning(lcEditor) << "No control class is registered as" << className;
        return;
    }
    // The main window floats a copy; this one goes when the call returns.
    Send(WM_SRC_PICKUP, 0, reinterpret_cast<std::intptr_t>(control));
}

void TFormSourcePage::EditSelectedProps() { ::EditSelectedProps(*m_editor); }

void TFormSourcePage::SetPageHeader(const TZkPageHeader& header) {
    m_editor->Controller().Page().SetHeader(header);
    m_editor->ApplyZoom();
    // Restarting the history after the new header makes it the oldest state that undo can reach.
    m_editor->Controller().StartHistory();
    m_editor->Repaint();
}

bool TFormSourcePage::EditPageProps() {
    TZkPageSource& source = m_editor->Controller().Page();
    TPageCounts counts;
    // The object counts are taken before the dialog opens and are passed to it with the current
    // header.
    m_editor->Controller().CountObjects(counts.Blocks, counts.Primitives, counts.Hooks, counts.Conduits, counts.Labels);
    TFormEditSourceProps dialog(source.Header, &source, counts, true, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    source.SetHeader(dialog.Header());
    // The paper may have changed: extent, frame, title block and drop area follow at once.
    m_editor->ApplyZoom();
    // The new header is recorded as an undo step only after ApplyZoom has resized the editor for
    // it.
    m_editor->Controller().SaveUndoState();
    m_editor->Repaint();
    return true;
}

bool TFormSourcePage::EditMacroProps() {
    if (m_editor->Controller().Page().Kind != TZkPageSource::KindMacroPage) return false;
    TZkPageSource& source = m_editor->Controller().Page();
    TFormEditMacroProps dialog(source.MacroInfo, source.MacroExtra, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Both parts of the macro information are copied back only on Ok, then recorded as one undo
    // step.
    source.MacroInfo = dialog.Info();
    source.MacroExtra = dialog.Extra();
    m_editor->Controller().SaveUndoState();
    m_editor->Repaint();
    return true;
}
