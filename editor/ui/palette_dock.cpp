/*
 * Builds a dockable palette of block and macro buttons, one tab per group, above a read-only
 * description panel. LoadDeviceLibraries clears the palette and loads each library of a model
 * through LoadLibrary. LoadLibrary keeps each library in Libraries and adds one button per
 * referenced block to the tab of its category. AddMacroFile and LoadMacroFolder put macro files on
 * a single tab. Each tab stores its button box as a dynamic property, so later lookups need only
 * the tab. Clicks record CurrentButton and hand the block or the macro file to the host, and
 * closing or Escape asks the host, on the next event-loop pass, to release the floating insertion.
 */
#include "editor/ui/palette_dock.h"

#include "controls/ui/palette_buttons.h"
#include "editor/logging.h"
#include "editor/palette_host.h"
#include "model/base/message_boxes.h"
#include "model/files/library_list.h"
#include "model/files/library_source.h"
#include "model/files/macro.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kMacroTab = QStringLiteral("Macro");
// Name of the dynamic property under which AddTab stores a tab's button box; BoxOf reads it back.
const char* const kBoxProperty = "vexaButtonBox";

} // namespace

// --- TFormDockComps -------------------------------------------------------------------------

TFormDockComps::TFormDockComps(QWidget* parent) : TVexaDockableForm(parent) {
    setObjectName(QStringLiteral("FormDockComps"));
    setWindowTitle(QStringLiteral("Componentes"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    Split = new QSplitter(Qt::Vertical, body);
    PgCtrl = new QTabWidget(Split);
    PgCtrl->setUsesScrollButtons(true);
    pnDescricao = new QWidget(Split);
    pnDescricao->setMinimumHeight(40);
    auto* description = new QVBoxLayout(pnDescricao);
    description->setContentsMargins(2, 2, 2, 2);
    lbDescBlkName = new QLabel(QStringLiteral("Bloco-Nome"), pnDescricao);
    QFont bold = lbDescBlkName->font();
    bold.setBold(true);
    lbDescBlkName->setFont(bold);
    mmDesc = new QPlainTextEdit(pnDescricao);
    mmDesc->setReadOnly(true);
    // Both the description and the tab widget are watched by eventFilter: the first so it passes
    // focus on, the second so the description is restored when the pointer leaves.
    mmDesc->installEventFilter(this);
    PgCtrl->installEventFilter(this);
    description->addWidget(lbDescBlkName);
    description->addWidget(mmDesc, 1);
    Split->addWidget(PgCtrl);
    Split->addWidget(pnDescricao);
    Split->setStretchFactor(0, 1);
    layout->addWidget(Split);
    setWidget(body);

    // Default discarded-blocks window: a modal dialog with the label, the list in a read-only memo
    // and one OK button. exec blocks until it is closed, and the dialog lives on the stack, so
    // nothing outlives the call.
    OnShowMemoWarning = [this](const QString& caption, const QString& label, const QString& text) {
        QDialog warning(this);
        warning.setWindowTitle(caption);
        auto* box = new QVBoxLayout(&warning);
        auto* message = new QLabel(label, &warning);
        message->setWordWrap(true);
        auto* memo = new QPlainTextEdit(text, &warning);
        memo->setReadOnly(true);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &warning);
        connect(buttons, &QDialogButtonBox::accepted, &warning, &QDialog::accept);
        box->addWidget(message);
        box->addWidget(memo, 1);
        box->addWidget(buttons);
        warning.exec();
    };
    // Starts from an empty palette with no tabs and no libraries.
    ClearPalette();
}

TFormDockComps::~TFormDockComps() {
    // Buttons refer to blocks of the libraries: the tabs go first.
    ClearPalette();
}

// CurrentButton is cleared first, then each tab is removed and deleted with its buttons, and only
// then are the libraries freed. This keeps every block alive for as long as some button still
// refers to it.
void TFormDockComps::ClearPalette() {
    CurrentButton = nullptr;
    while (PgCtrl->count() > 0) {
        QWidget* tab = PgCtrl->widget(0);
        PgCtrl->removeTab(0);
        delete tab;
    }
    Libraries.clear();
}

// Linear search in tab order; the first tab whose caption compares equal through LocaleCompareText
// wins.
QWidget* TFormDockComps::FindTab(const QString& caption) const {
    for (int i = 0; i < PgCtrl->count(); ++i)
        if (LocaleCompareText(PgCtrl->tabText(i), caption) == 0) return PgCtrl->widget(i);
    return nullptr;
}

TBtnSBox* TFormDockComps::BoxOf(QWidget* tab) const {
    // Tabs not built by AddTab carry no such property and yield null, as does a null tab.
    return tab ? tab->property(kBoxProperty).value<TBtnSBox*>() : nullptr;
}

QWidget* TFormDockComps::AddTab(const QString& caption) {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* box = new TBtnSBox(tab);
    layout->addWidget(box);
    // Hovering a button in this box shows its block or macro in the lower panel.
    box->OnShowDescription = [this](TButtonSBox* button, TZkBlock* block) { ShowBlockDescription(button, block); };
    tab->setProperty(kBoxProperty, QVariant::fromValue(box));
    PgCtrl->addTab(tab, caption);
    return tab;
}

QWidget* TFormDockComps::GetMacroTab(bool create) {
    QWidget* tab = FindTab(kMacroTab);
    // With create false, a missing macro tab gives null, so callers can skip the tab entirely.
    if (!tab && create) tab = AddTab(kMacroTab);
    return tab;
}

int TFormDockComps::LoadLibrary(const QString& path) {
    // Starts at 3, so any exception that did not set its own code reports an unexpected error; the
    // unreadable case sets 2 before throwing, so the catch keeps it.
    int result = 3;
    try {
        if (!QFileInfo::exists(path)) {
            AskWarning(QStringLiteral("Arquivo de biblioteca \"") + path + QStringLiteral("\" não encontrado."), 0, true);
            return 1;
        }
        auto library = std::make_unique<TDLXSource>();
        if (!library->LoadFromFile(path)) {
            result = 2;
            throw std::runtime_error("library not loaded");
        }
        TDLXSource* source = library.get();
        // Libraries owns the library before any button points to its blocks. It stays there even
        // when a later reference throws, since buttons added before the failure still refer to it.
        Libraries.push_back(std::move(library));
        QString discarded;
        QList<TBtnSBox*> touched;
        for (const TDLXBlockRefer& reference : source->References) {
            // A reference without a category goes to the "Outros" tab.
            const QString group = reference.category.isEmpty() ? QStringLiteral("Outros") : reference.category;
            QWidget* tab = FindTab(group);
            if (!tab) tab = AddTab(group);
            TBtnSBox* box = BoxOf(tab);
            TZkBlock* block = source->FindBlock(reference.name);
            // Duplicates are checked only within the same group tab. A name already there is added
            // to the list, under a header naming this library once, and skipped; for example, a
            // second "AND" in category "Logic" adds "   AND" to the list and no button.
            if (box->FindComponentButton(reference.name)) {
                if (discarded.isEmpty()) discarded = QStringLiteral("Biblioteca: ") + path + QStringLiteral("\r\n");
                discarded += QStringLiteral("   ") + reference.name + QStringLiteral("\r\n");
                continue;
            }
            if (!block) throw std::runtime_error("block reference without block: " + reference.name.toStdString());
            TButtonSBox* button = box->AddButton(block, false);
            connect(button, &TButtonSBox::clicked, this, [this, button] { BlockButtonClick(button); });
            button->SetHint(block->Name + QStringLiteral("|Componente: ") + block->Name);
            // Each box is remembered once, so ArrangeButtons runs once per touched box after the
            // loop instead of after each button.
            if (!touched.contains(box)) touched << box;
        }
        for (TBtnSBox* box : std::as_const(touched)) box->ArrangeButtons();
        result = 0;
        // The warning is shown only after a successful load, and only if something was discarded
        // and a handler is set.
        if (!discarded.isEmpty() && OnShowMemoWarning)
            OnShowMemoWarning(QStringLiteral("Componente(s) Descartado(s)"),
                              QStringLiteral("O(s) componente(s) abaixo relacionado(s) não foi(ram) incluído(s) no "
                                             "seletor de componentes por apresentar(em) Nome duplicado."),
                              discarded);
    } catch (const std::exception& error) {
        qCWarning(lcEditor) << "library" << path << "not loaded:" << error.what();
        // After a failure every box is rearranged, because buttons may already have been added to
        // any tab before the exception.
        for (int i = 0; i < PgCtrl->count(); ++i)
            if (TBtnSBox* box = BoxOf(PgCtrl->widget(i))) box->ArrangeButtons();
        ShowError(QStringLiteral("Um erro inesperado impede que a biblioteca de componentes \"") + path +
                  QStringLiteral("\" seja carregada."));
    }
    return result;
}

int TFormDockComps::LoadDeviceLibraries(int model) {
    // A new model replaces the whole palette.
    ClearPalette();
    QStringList names;
    if (m_package) m_package->GetLibraries(model, names);
    if (names.isEmpty()) return 4;
    // Codes grow with severity, so the maximum wins: results 1, 0 and 2 give 2.
    int worst = 0;
    for (const QString& name : std::as_const(names)) {
        const int result = LoadLibrary(ExpandLibraryPath(name));
        // A load that failed outweighs a missing file.
        if (result > worst) worst = result;
    }
    return worst;
}

bool TFormDockComps::AddMacroFile(const QString& path, bool reuse) {
    try {
        QWidget* tab = GetMacroTab(true);
        TBtnSBox* box = BoxOf(tab);
        TZkMacroFile file;
        if (!file.LoadFromFile(path)) return false;
        TZkMacro* macro = file.GetMacro();
        if (!macro) return false;
        // With reuse, a button already holding this path is updated in place, so reading the
        // folder again refreshes macros instead of duplicating them.
        TButtonMacroBox* button = reuse ? box->FindMacroButton(path) : nullptr;
        if (!button) {
            // The cast assumes that AddButton with its second argument true creates a macro
            // button.
            button = static_cast<TButtonMacroBox*>(box->AddButton(nullptr, true));
            connect(button, &TButtonSBox::clicked, this, [this, button] { MacroButtonClick(button); });
        }
        // A macro without a name gets "(sem nome)" as its hint, which is also the caption the
        // description panel shows for it.
        button->SetHint(macro->Name.isEmpty() ? QStringLiteral("(sem nome)") : macro->Name);
        button->Group = macro->Group;
        button->MacroColor = macro->Colour;
        button->FileName = path;
        button->Description = macro->Note;
        button->update();
        box->ArrangeButtons();
        return true;
    } catch (const std::exception& error) {
        qCWarning(lcEditor) << "macro" << path << "not added:" << error.what();
        return false;
    }
}

bool TFormDockComps::LoadMacroFolder(const QString& folder) {
    try {
        // An empty argument falls back to the configured MacroPath.
        const QString path = folder.isEmpty() ? MacroPath : folder;
        QDir dir(path);
        // Name filters match regardless of case: "x.dmb" is found as well as "X.DMB".
        const QFileInfoList entries =
            dir.entryInfoList({QStringLiteral("*.DMB")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries)
            if (!AddMacroFile(entry.absoluteFilePath(), true)) return false;
        // Second pass: buttons whose macro file no longer exists on disk are removed and deleted,
        // so deleted files disappear from the palette.
        if (QWidget* tab = GetMacroTab(false)) {
            TBtnSBox* box = BoxOf(tab);
            for (TButtonSBox* button : box->Buttons()) {
                auto* macro = qobject_cast<TButtonMacroBox*>(button);
                if (macro && !QFileInfo::exists(macro->FileName)) {
                    box->RemoveButton(macro);
                    delete macro;
                }
            }
            box->ArrangeButtons();
        }
        return true;
    } catch (const std::exception& error) {
        qCWarning(lcEditor) << "macro folder not read:" << error.what();
        return false;
    }
}

void TFormDockComps::ShowBlockDescription(TButtonSBox* button, TZkBlock* block) {
    // A block's own note and name take precedence. Macro buttons carry no block, so their stored
    // description and hint are used instead; with neither, the panel is left as it was.
    if (block) {
        mmDesc->setPlainText(block->Note);
        lbDescBlkName->setText(block->Name);
    } else if (auto* macro = qobject_cast<TButtonMacroBox*>(button)) {
        mmDesc->setPlainText(macro->Description);
        lbDescBlkName->setText(macro->Hint());
    }
}

void TFormDockComps::BlockButtonClick(TButtonSBox* button) {
    // Focus moves to the palette so its own key handling, such as Escape, applies.
    setFocus(Qt::OtherFocusReason);
    // The click is recorded even when no page window can take the block, so the description still
    // follows it.
    CurrentButton = button;
    if (button && button->Entry && m_host && m_host->HasPageWindow()) m_host->PickUpBlock(button->Entry);
}

void TFormDockComps::MacroButtonClick(TButtonSBox* button) {
    auto* macro = qobject_cast<TButtonMacroBox*>(button);
    if (!macro) return;
    setFocus(Qt::OtherFocusReason);
    CurrentButton = button;
    // The macro file is handed on only when a handler is set and the host has a page window to
    // insert into.
    if (OnMacroClick && m_host && m_host->HasPageWindow()) OnMacroClick(this, macro->FileName);
}

void TFormDockComps::PostRelease() {
    // The release runs on a zero-delay timer, after the current event finishes; the QPointer drops
    // the call if the palette was deleted meanwhile.
    QPointer<TFormDockComps> self = this;
    QTimer::singleShot(0, this, [self] {
        if (TFormDockComps* comps = self; comps && comps->m_host) comps->m_host->ReleaseFloat();
    });
}

void TFormDockComps::showEvent(QShowEvent* event) {
    TVexaDockableForm::showEvent(event);
    // Each showing starts with an empty description.
    mmDesc->clear();
    lbDescBlkName->clear();
}

void TFormDockComps::closeEvent(QCloseEvent* event) {
    PostRelease();
    hide();
    // Ignoring the close keeps the palette alive: it is only hidden, and the host is asked to
    // release any floating block.
    event->ignore();
}

void TFormDockComps::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape is consumed here and does not reach the base class.
        PostRelease();
        event->accept();
        return;
    }
    TVexaDockableForm::keyPressEvent(event);
}

bool TFormDockComps::eventFilter(QObject* watched, QEvent* event) {
    // The description never keeps the focus.
    if (watched == mmDesc && event->type() == QEvent::FocusIn) PgCtrl->setFocus(Qt::OtherFocusReason);
    // The pointer left the buttons: the description goes back to the chosen block (the last one
    // clicked), not the last one passed over.
    if (watched == PgCtrl && event->type() == QEvent::Leave) {
        // The QPointer turns null once the clicked button has been deleted, for example by
        // ClearPalette or the stale-macro sweep, so the panel is cleared instead.
        if (TButtonSBox* chosen = CurrentButton.data()) {
            ShowBlockDescription(chosen, chosen->Entry);
        } else {
            mmDesc->clear();
            lbDescBlkName->clear();
        }
    }
    return TVexaDockableForm::eventFilter(watched, event);
}
