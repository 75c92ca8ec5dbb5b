/*
 * Edits one TZLGFile in a modal dialog with a page of description, comments, program CRC and file
 * name, and two lists whose rows each hold a pointer to one node or variable entry of the layout.
 * Marking actions set the hidden flag of entries and refresh the row lamps; order actions sort the
 * active list's entries and refill that list. Because rows point into the layout, the lists are
 * cleared before the layout is replaced and refilled after a sort. Texts reach the layout only on
 * save and on "Ok"; m_modified tracks edits made here, and m_closing tells the reject override
 * whether to ask about saving.
 */
#include "online/ui/layout_editor_window.h"

#include "model/base/file_filters.h"
#include "model/base/message_boxes.h"

#include <QAction>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QColor kOutline(128, 128, 128);
const QColor kRowSelected(255, 255, 254); // 0xFEFFFF as the window system stores it
const QColor kRowGround(223, 223, 222);   // 0xDEDFDF
constexpr std::uint8_t kLampListed = 3;   // lime
constexpr std::uint8_t kLampHidden = 0;   // silver

const QString kSaveQuestion = QStringLiteral("O arquivo de layout atual foi modificado.\r\nDeseja gravar as alterações?");
const QString kReplaceQuestion = QStringLiteral("O nome de arquivo de layout indicado já existe.\r\nDeseja substituí-lo?");
const QString kNoName = QStringLiteral("(sem nome)");

} // namespace

// ---- rows ----

TCplLayOutItem::TCplLayOutItem(TZLGVarNodeItem* item, bool variableRow) : m_item(item), m_variableRow(variableRow) {
    // Rows start left-aligned with an inset of 1; variable rows show "Name  (Type)" as caption,
    // node rows the name alone.
    Alignment = 0;
    Inset = 1;
    Caption =
        variableRow ? item->Name + QStringLiteral("  (") + ZkDataTypeName(item->DataType) + QLatin1Char(')') : item->Name;
    Address = item->Address;
    Update();
}

// The lamp follows the entry's hidden flag; call this after each change of that flag.
void TCplLayOutItem::Update() { LampState = m_item->IsHidden() ? kLampHidden : kLampListed; }

void TCplLayOutItem::Draw(QPainter& p) const {
    // Node rows draw as a plain lamp element; variable rows are drawn here in columns.
    if (!m_variableRow) {
        TCplLed::Draw(p);
        return;
    }
    p.save();
    const QRect frame = Frame();
    p.setPen(QPen(kOutline, 1));
    p.setBrush((DrawState & odSelected) ? kRowSelected : kRowGround);
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    // The lamp is a square placed 2 pixels inside the frame; a frame 20 high gives a 16-pixel
    // lamp.
    const int side = std::max(frame.height() - 4, 0);
    const QRect lamp(frame.left() + 2, frame.top() + 2, side, side);
    p.setBrush(LampColor(LampState));
    p.drawRect(lamp.adjusted(0, 0, -1, -1));
    // Columns: short name 30, name (the rest, at least 8), type name 55 centred.
    const int left = lamp.right() + 3;
    const int typeWidth = 55;
    // For a frame spanning x 0..299 and 20 high, left is 20, so the short name takes 20..49, the
    // name 194 pixels at 50..243 and the type 244..298; a narrow frame still keeps 8 pixels for
    // the name.
    const int nameWidth = std::max(frame.right() - left - 30 - typeWidth, 8);
    const QRect shortRect(left, frame.top(), 30, frame.height());
    const QRect nameRect(shortRect.right() + 1, frame.top(), nameWidth, frame.height());
    const QRect typeRect(nameRect.right() + 1, frame.top(), typeWidth, frame.height());
    p.setPen(kOutline);
    p.drawLine(shortRect.topRight(), shortRect.bottomRight());
    p.drawLine(nameRect.topRight(), nameRect.bottomRight());
    p.setPen(Qt::black);
    p.setFont(CplElementFont(false, false));
    p.drawText(shortRect.adjusted(2, 0, -1, 0), Qt::AlignVCenter | Qt::AlignLeft, m_item->ShortName);
    p.drawText(typeRect, Qt::AlignCenter, ZkDataTypeName(m_item->DataType));
    p.setFont(CplElementFont(false, true));
    p.drawText(nameRect.adjusted(2, 0, -1, 0), Qt::AlignVCenter | Qt::AlignLeft, m_item->Name);
    p.restore();
}

TCplLayOutElementList::TCplLayOutElementList(QWidget* parent) : TCplZlkElementList(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// dynamic_cast gives null for an element that is not a TCplLayOutItem.
TCplLayOutItem* TCplLayOutElementList::Row(int index) const { return dynamic_cast<TCplLayOutItem*>(GetElement(index)); }

std::vector<TCplLayOutItem*> TCplLayOutElementList::SelectedRows() const {
    std::vector<TCplLayOutItem*> rows;
    if (!selectionModel()) return rows;
    QModelIndexList selected = selectionModel()->selectedIndexes();
    // Sorted by row so the rows come back top to bottom, whatever order they were selected in.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : selected)
        if (TCplLayOutItem* r = Row(i.row())) rows.push_back(r);
    return rows;
}

// ---- editor ----

TFormCplLayOut::TFormCplLayOut(std::unique_ptr<TZLGFile> layout, QWidget* parent)
    : QDialog(parent), m_layout(std::move(layout)) {
    setObjectName(QStringLiteral("FormCplLayOut"));
    setWindowTitle(QStringLiteral("Layout"));
    setModal(true);
    // ShowLayout runs after BuildUi because it fills the widgets BuildUi creates; a null layout
    // gives empty fields and lists.
    BuildUi();
    ShowLayout();
}

TFormCplLayOut::~TFormCplLayOut() = default;

void TFormCplLayOut::BuildUi() {
    // Makes a named action and connects its triggered signal to the given callable.
    auto action = [this](const char* name, const QString& caption, auto slot) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    acLayOutItemMark = action("acLayOutItemMark", QStringLiteral("Item visível"), [this] { Mark(mkList); });
    acLayOutItemUnMark = action("acLayOutItemUnMark", QStringLiteral("Item invisível"), [this] { Mark(mkHide); });
    acLayOutItemInvMark =
        action("acLayOutItemInvMark", QStringLiteral("Alterna visível/invisível"), [this] { Mark(mkToggle); });
    acLayOutMarkAll = action("acLayOutMarkAll", QStringLiteral("Todos visíveis"), [this] { Mark(mkListAll); });
    acLayOutUnMarkAll = action("acLayOutUnMarkAll", QStringLiteral("Todos invisíveis"), [this] { Mark(mkHideAll); });
    acLayOutOrderDef = action("acLayOutOrderDef", QStringLiteral("Ordem padrão"), [this] { SetOrder(zlgOrderDefault); });
    acLayOutOrderAlfa = action("acLayOutOrderAlfa", QStringLiteral("Ordem alfabética"), [this] { SetOrder(zlgOrderAlpha); });
    acLayOutOrderType = action("acLayOutOrderType", QStringLiteral("Ordem de tipo"), [this] { SetOrder(zlgOrderType); });
    acProgLayOutNew = action("acProgLayOutNew", QStringLiteral("Novo layout..."), [this] { NewLayout(); });
    acProgLayOutLoad = action("acProgLayOutLoad", QStringLiteral("Carregar layout..."), [this] { LoadLayout(); });
    acProgLayOutSave = action("acProgLayOutSave", QStringLiteral("Salvar layout"), [this] { SaveLayout(); });
    acProgLayOutSaveAs = action("acProgLayOutSaveAs", QStringLiteral("Salvar layout como..."), [this] { SaveLayoutAs(); });
    acClose = action("acClose", QStringLiteral("Fechar"), [this] { close(); });
    // The three order actions share an exclusive group, so at most one shows as checked.
    m_orderGroup = new QActionGroup(this);
    for (QAction* a : {acLayOutOrderDef, acLayOutOrderAlfa, acLayOutOrderType}) {
        a->setCheckable(true);
        m_orderGroup->addAction(a);
    }

    auto* menus = new QMenuBar(this);
    QMenu* layoutMenu = menus->addMenu(QStringLiteral("Layout"));
    layoutMenu->addActions({acProgLayOutNew, acProgLayOutLoad, acProgLayOutSave, acProgLayOutSaveAs});
    layoutMenu->addSeparator();
    layoutMenu->addAction(acClose);
    QMenu* itemsMenu = menus->addMenu(QStringLiteral("Itens"));
    itemsMenu->addActions({acLayOutItemMark, acLayOutItemUnMark, acLayOutItemInvMark});
    itemsMenu->addSeparator();
    itemsMenu->addActions({acLayOutMarkAll, acLayOutUnMarkAll});
    itemsMenu->addSeparator();
    itemsMenu->addActions({acLayOutOrderDef, acLayOutOrderAlfa, acLayOutOrderType});

    // The same actions as buttons, in two rows so every one stays in sight.
    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addActions({acProgLayOutNew, acProgLayOutLoad, acProgLayOutSave});
    tools->addSeparator();
    tools->addActions({acLayOutItemMark, acLayOutItemUnMark, acLayOutItemInvMark});
    auto* orders = new QToolBar(this);
    orders->setToolButtonStyle(Qt::ToolButtonTextOnly);
    orders->addActions({acLayOutMarkAll, acLayOutUnMarkAll});
    orders->addSeparator();
    orders->addActions({acLayOutOrderDef, acLayOutOrderAlfa, acLayOutOrderType});

    m_pages = new QTabWidget(this);
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    edDescricao = new QLineEdit;
    edDescricao->setObjectName(QStringLiteral("edDescricao"));
    mmComments = new QPlainTextEdit;
    mmComments->setObjectName(QStringLiteral("mmComments"));
    pnLayCRC = new QLabel;
    pnLayCRC->setObjectName(QStringLiteral("pnLayCRC"));
    pnLayFileName = new QLabel;
    pnLayFileName->setObjectName(QStringLiteral("pnLayFileName"));
    pnLayFileName->setMinimumWidth(120);
    pnLayFileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The filter re-elides the path whenever the label is resized.
    pnLayFileName->installEventFilter(this);
    form->addRow(QStringLiteral("Descrição:"), edDescricao);
    form->addRow(QStringLiteral("Comentários:"), mmComments);
    form->addRow(QStringLiteral("CRC do programa:"), pnLayCRC);
    form->addRow(QStringLiteral("Arquivo:"), pnLayFileName);
    connect(edDescricao, &QLineEdit::textEdited, this, [this] { m_modified = true; });
    // An edit counts only when the document reports itself modified, a flag that ShowLayout and
    // SaveLayout reset.
    connect(mmComments, &QPlainTextEdit::textChanged, this, [this] {
        if (mmComments->document()->isModified()) m_modified = true;
    });
    m_pages->addTab(page, QStringLiteral("&Layout"));
    m_nodeList = new TCplLayOutElementList;
    m_nodeList->setObjectName(QStringLiteral("lstNodos"));
    m_varList = new TCplLayOutElementList;
    m_varList->setObjectName(QStringLiteral("lstVariaveis"));
    m_pages->addTab(m_nodeList, QStringLiteral("&Nodos"));
    m_pages->addTab(m_varList, QStringLiteral("&Variáveis"));
    for (TCplLayOutElementList* list : {m_nodeList, m_varList}) {
        list->installEventFilter(this);
        // Double-clicking a row toggles the selected rows.
        connect(list, &QAbstractItemView::doubleClicked, this, [this] { Mark(mkToggle); });
    }
    // Each list has its own order, so the checked order action follows the page.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { UpdateOrderButtons(); });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOk"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });

    auto* box = new QVBoxLayout(this);
    box->setMenuBar(menus);
    box->addWidget(tools);
    box->addWidget(orders);
    box->addWidget(m_pages, 1);
    box->addWidget(buttons);
    resize(560, 420);
}

QString TFormCplLayOut::FileNameText() const {
    if (!m_layout || m_layout->FileName().isEmpty()) return kNoName;
    // The path is elided in the middle to the label width, using at least 40 pixels before the
    // label is laid out; without a layout or a file name "(sem nome)" is shown.
    const int width = std::max(pnLayFileName->width(), 40);
    return pnLayFileName->fontMetrics().elidedText(m_layout->FileName(), Qt::ElideMiddle, width);
}

void TFormCplLayOut::ShowLayout() {
    const bool have = m_layout != nullptr;
    edDescricao->setText(have ? m_layout->Description() : QString());
    mmComments->setPlainText(have ? m_layout->Comments() : QString());
    // Cleared so the loaded comments do not count as an edit.
    mmComments->document()->setModified(false);
    // The CRC is shown as at least four upper-case hex digits, for example 0x1a2b as "1A2B" and
    // 0x00ff as "00FF".
    pnLayCRC->setText(have ? QStringLiteral("%1").arg(m_layout->ProgramCrc(), 4, 16, QLatin1Char('0')).toUpper()
                           : QString());
    pnLayFileName->setText(FileNameText());
    pnLayFileName->setToolTip(have ? m_layout->FileName() : QString());
    FillList(m_nodeList, false);
    FillList(m_varList, true);
    UpdateOrderButtons();
}

void TFormCplLayOut::FillList(TCplLayOutElementList* list, bool variables) {
    list->ClearElements();
    if (m_layout) {
        // Each row keeps a pointer to its entry, so the list must be refilled whenever the entries
        // are reordered or replaced.
        const int n = variables ? m_layout->VariableItemCount() : m_layout->NodeItemCount();
        for (int i = 0; i < n; ++i)
            list->AddElement(std::make_unique<TCplLayOutItem>(
                variables ? m_layout->VariableItemAt(i) : m_layout->NodeItemAt(i), variables));
    }
    list->Refresh();
}

bool TFormCplLayOut::VariablesActive() const { return m_pages->currentWidget() == m_varList; }

TCplLayOutElementList* TFormCplLayOut::ActiveList() const {
    if (m_pages->currentWidget() == m_nodeList) return m_nodeList;
    if (m_pages->currentWidget() == m_varList) return m_varList;
    // Null on the Layout page, which turns the list actions off.
    return nullptr;
}

void TFormCplLayOut::UpdateOrderButtons() {
    // Order and marking actions work only on a list page with a layout.
    const bool lists = ActiveList() != nullptr && m_layout;
    for (QAction* a : m_orderGroup->actions()) a->setEnabled(lists);
    for (QAction* a : {acLayOutItemMark, acLayOutItemUnMark, acLayOutItemInvMark, acLayOutMarkAll, acLayOutUnMarkAll})
        a->setEnabled(lists);
    if (!m_layout) return;
    // The checks show the stored order of the active list, which also resets the group's check
    // when a sort was refused.
    const std::uint8_t order = VariablesActive() ? m_layout->VariableOrder() : m_layout->NodeOrder();
    acLayOutOrderDef->setChecked(order == zlgOrderDefault);
    acLayOutOrderAlfa->setChecked(order == zlgOrderAlpha);
    acLayOutOrderType->setChecked(order == zlgOrderType);
}

void TFormCplLayOut::Mark(TMark mark) {
    TCplLayOutElementList* list = ActiveList();
    if (!list || !m_layout) return;
    std::vector<TCplLayOutItem*> rows;
    // The "all" variants take every row and ignore the selection; the others act only on the
    // selected rows, top to bottom.
    if (mark == mkListAll || mark == mkHideAll)
        for (int i = 0; i < list->Count(); ++i) rows.push_back(list->Row(i));
    else
        rows = list->SelectedRows();
    for (TCplLayOutItem* row : rows) {
        TZLGVarNodeItem* item = row->Item();
        switch (mark) {
        case mkList:
        case mkListAll: item->SetHidden(false); break;
        case mkHide:
        case mkHideAll: item->SetHidden(true); break;
        case mkToggle: item->SetHidden(!item->IsHidden()); break;
        }
        row->Update();
    }
    m_modified = true;
    list->Refresh();
}

void TFormCplLayOut::SetOrder(std::uint8_t order) {
    if (!m_layout || !ActiveList()) return;
    const bool variables = VariablesActive();
    // The list is refilled only when the sort reports a change, since its rows were made in the
    // old order.
    if (variables ? m_layout->SortVariables(order) : m_layout->SortNodes(order))
        FillList(variables ? m_varList : m_nodeList, variables);
    // Runs even without a change, so the checked action matches the stored order again.
    UpdateOrderButtons();
}

// This is the only place where the description and comments reach the layout.
void TFormCplLayOut::StoreTexts() {
    if (!m_layout) return;
    m_layout->SetDescription(edDescricao->text());
    m_layout->SetComments(mmComments->toPlainText());
}

void TFormCplLayOut::ReplaceLayout(std::unique_ptr<TZLGFile> layout) {
    // The rows point into the old layout's entries: drop them first.
    m_nodeList->ClearElements();
    m_varList->ClearElements();
    m_layout = std::move(layout);
    m_modified = false;
    ShowLayout();
}

bool TFormCplLayOut::SaveQuestion() {
    // True lets the caller go on: nothing was modified, the user declined to save, or the save
    // succeeded; false, after a failed or cancelled save, stops the caller.
    if (!AnyModified()) return true;
    if (!Ask(kSaveQuestion)) return true;
    return SaveLayout();
}

void TFormCplLayOut::NewLayout() {
    if (!m_layout || !SaveQuestion()) return;
    // The new layout keeps the current one's program CRC and program, and is built from that
    // program.
    auto fresh = std::make_unique<TZLGFile>(m_layout->ProgramCrc(), m_layout->Program());
    fresh->BuildFromProgram();
    ReplaceLayout(std::move(fresh));
}

void TFormCplLayOut::LoadLayout() {
    if (!m_layout) return;
    FileRequest request;
    request.caption = QStringLiteral("Carregar layout");
    request.filter = DialogFilter(FileFilter::Layout);
    request.defaultSuffix = QStringLiteral("zlg");
    // The file dialog opens in the current file's folder when there is one.
    if (!m_layout->FileName().isEmpty()) request.directory = QFileInfo(m_layout->FileName()).absolutePath();
    const QString path = CurrentPrompter().openFileName(request);
    // The save question comes after a file is picked, so cancelling the file dialog asks nothing;
    // a failed load keeps the current layout.
    if (path.isEmpty() || !SaveQuestion()) return;
    auto loaded = std::make_unique<TZLGFile>(m_layout->ProgramCrc(), m_layout->Program());
    bool isNew = false;
    if (!loaded->LoadFromFile(path, true, isNew)) return;
    ReplaceLayout(std::move(loaded));
}

bool TFormCplLayOut::SaveLayout() {
    if (!m_layout) return false;
    // A layout without a file name goes through Save As, which comes back here once the name is
    // set.
    if (m_layout->FileName().isEmpty()) return SaveLayoutAs();
    StoreTexts();
    if (!m_layout->SaveToFile()) return false;
    // The flags are cleared only after a successful write, so a failed save still counts as
    // modified.
    m_modified = false;
    mmComments->document()->setModified(false);
    pnLayFileName->setText(FileNameText());
    return true;
}

bool TFormCplLayOut::SaveLayoutAs() {
    if (!m_layout) return false;
    FileRequest request;
    request.caption = QStringLiteral("Salvar layout como");
    request.filter = DialogFilter(FileFilter::LayoutSaveAs);
    request.defaultSuffix = QStringLiteral("zlg");
    request.fileName = m_layout->FileName();
    const QString path = CurrentPrompter().saveFileName(request);
    if (path.isEmpty()) return false;
    // The file that would be replaced is the one with the layout extension.
    TZLGFile probe(0);
    probe.SetFileName(path);
    // Only an existing file triggers the replace question; declining keeps the old name and writes
    // nothing.
    if (QFileInfo::exists(probe.FileName()) && !Ask(kReplaceQuestion, 0, false, false)) return false;
    // The old name is restored if the write fails, so the layout is left pointing at the file it
    // had before.
    const QString previous = m_layout->FileName();
    m_layout->SetFileName(path);
    if (SaveLayout()) return true;
    m_layout->SetFileName(previous);
    return false;
}

void TFormCplLayOut::Ok() {
    StoreTexts();
    // Edits made here are passed on to the layout's own modified flag for the caller to see.
    if (m_layout && m_modified) m_layout->SetModified(true);
    // m_closing lets the reject override skip the save question.
    m_closing = true;
    accept();
}

void TFormCplLayOut::Cancel() {
    // Discards without asking; the dialog ends rejected, so the caller gets no layout back and the
    // edits made here are dropped.
    m_modified = false;
    m_closing = true;
    QDialog::reject();
}

void TFormCplLayOut::reject() {
    // "Fechar", Escape and the close box: ask to save first.
    if (!m_closing && !SaveQuestion()) return;
    m_closing = true;
    QDialog::reject();
}

void TFormCplLayOut::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_layout) {
        m_closing = true;
        // Without a layout the dialog closes, queued with a zero timer so the show completes
        // first; m_closing keeps the save question away.
        QTimer::singleShot(0, this, [this] { QDialog::reject(); });
    }
}

bool TFormCplLayOut::eventFilter(QObject* watched, QEvent* event) {
    // The path is shortened to the panel's width.
    if (watched == pnLayFileName && event->type() == QEvent::Resize) pnLayFileName->setText(FileNameText());
    // Keys on either list mark the selected rows: minus hides, plus or equals shows, and space, X
    // or F9 toggles; returning true keeps the list from also handling the key.
    if (event->type() == QEvent::KeyPress && (watched == m_nodeList || watched == m_varList)) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Minus: Mark(mkHide); return true;
        case Qt::Key_Plus:
        case Qt::Key_Equal: Mark(mkList); return true;
        case Qt::Key_Space:
        case Qt::Key_X:
        case Qt::Key_F9: Mark(mkToggle); return true;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
