/*
 * Runs one shared modal dialog that edits a single source object. FillDialog deletes the previous
 * object's tabs and builds new ones by type: text only for conduits and hooks, one frame for
 * labels, text boxes and macro connectors, and for other blocks frames from a primitive's skills
 * plus variables and connections. It then loads every frame. Showing the dialog runs FormShow,
 * which prepares the frames and focuses the first one. Ok validates all frames before applying the
 * modified ones. ShowComponentProps wraps a whole run and turns exceptions into an error box, and
 * ConnectPropertiesDialog wires that run to the editor's hook and to double clicks.
 */
#include "editor/ui/control_props.h"

#include "editor/logging.h"
#include "editor/ui/edit_page.h"
#include "editor/ui/prop_frames.h"
#include "editor/ui/property_check.h"
#include "model/base/errors.h"
#include "model/base/message_boxes.h"
#include "model/diagram/conduit.h"
#include "model/diagram/hook.h"
#include "model/diagram/label.h"
#include "model/diagram/macro_pin.h"
#include "model/diagram/primitive.h"
#include "model/diagram/text_box.h"
#include "model/files/macro.h"
#include "model/ui/window_utils.h"
#include "platform/help_service.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace {

// The filling stopped after its own message box (a skill this version cannot edit).
struct EFillStopped : std::exception {
    // Caught in ShowComponentProps, which returns false without the internal-failure box, because
    // AddSkillFrames has already shown its own message.
    const char* what() const noexcept override { return "fill stopped"; }
};

const QString kHookNotes = QStringLiteral("As ligações representam conexões entre as linhas de condutores.");
const QString kConduitNotes = QStringLiteral(
    "Os conectores são as linhas que ligam os pinos dos blocos entre si. Todos os pinos ligados pelo mesmo "
    "conector, diretamente ou através de ligações, formam um único nó do programa.");
const QString kLabelNotes = QStringLiteral(
    "Os rótulos unem nós sem desenhar conectores: todos os nós tocados por rótulos de mesmo número, nesta ou "
    "em outras páginas do projeto, formam um único nó do programa.");
const QString kTextBoxNotes = QStringLiteral(
    "As caixas de texto guardam comentários na página. Elas não fazem parte do programa e não são "
    "consideradas na compilação.");
const QString kMacConnNotes = QStringLiteral(
    "As conexões de macro são as entradas e saídas de uma página de macro. Cada uma se torna um pino do "
    "bloco de macro; a ordem define a posição do pino e o tipo define o tipo de dado aceito.");

// The dialog's five images: conduit or hook, text box, label, macro block, macro pin.
QPixmap DialogImage(int index) {
    // Each image is drawn at run time on a transparent 32 x 32 pixmap. Any index other than 0..3
    // gets the default drawing, which SetIcon(4) uses for macro connectors.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    switch (index) {
    case 0:
        p.drawLine(2, 16, 30, 16);
        p.setBrush(Qt::black);
        p.drawEllipse(QPoint(16, 16), 4, 4);
        break;
    case 1:
        p.setBrush(QColor(255, 255, 210));
        p.drawRect(3, 6, 26, 20);
        p.drawText(QRect(3, 6, 26, 20), Qt::AlignCenter, QStringLiteral("T"));
        break;
    case 2:
        p.setBrush(QColor(220, 240, 255));
        p.drawRoundedRect(3, 8, 26, 16, 5, 5);
        p.drawText(QRect(3, 8, 26, 16), Qt::AlignCenter, QStringLiteral("7"));
        break;
    case 3:
        p.setBrush(QColor(192, 192, 192));
        p.drawRoundedRect(4, 4, 24, 24, 3, 3);
        p.drawText(QRect(4, 4, 24, 24), Qt::AlignCenter, QStringLiteral("M"));
        break;
    default:
        p.setBrush(QColor(200, 255, 200));
        p.drawPolygon(QPolygon({QPoint(3, 8), QPoint(22, 8), QPoint(29, 16), QPoint(22, 24), QPoint(3, 24)}));
        break;
    }
    return pixmap;
}

// The single dialog is made on first use by FormControlProps and freed by the post routine
// registered there.
std::unique_ptr<TFormControlProps>& DialogInstance() {
    static std::unique_ptr<TFormControlProps> dialog;
    return dialog;
}

// When set through SetPropsDialogRunner, ShowComponentProps calls this instead of exec.
std::function<int(TFormControlProps&)>& Runner() {
    static std::function<int(TFormControlProps&)> runner;
    return runner;
}

// The first control of Frame that takes the focus by tab, skipping check boxes and radio groups.
QWidget* FirstFocusable(QWidget* frame) {
    // Descendants are visited in findChildren order, which is not necessarily the tab order.
    for (QWidget* child : frame->findChildren<QWidget*>()) {
        if (qobject_cast<QCheckBox*>(child) || qobject_cast<QRadioButton*>(child) || qobject_cast<QGroupBox*>(child))
            continue;
        // A control inside a group box that holds radio buttons counts as part of that radio group
        // and is skipped.
        if (auto* group = child->parentWidget();
            group && qobject_cast<QGroupBox*>(group) && !group->findChildren<QRadioButton*>().isEmpty())
            continue;
        // isVisibleTo checks visibility relative to the frame, so the test works while the frame
        // is only being shown.
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && child->isVisibleTo(frame)) return child;
    }
    return nullptr;
}

} // namespace

TFrameCmpPropBase::TFrameCmpPropBase(QWidget* parent) : QWidget(parent) {}

TFormControlProps::TFormControlProps(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Propriedades do Componente"));
    setModal(true);
    resize(520, 420);
    auto* layout = new QVBoxLayout(this);
    PgCtrl = new QTabWidget(this);
    layout->addWidget(PgCtrl);

    auto* first = new QWidget;
    auto* firstLayout = new QVBoxLayout(first);
    auto* top = new QHBoxLayout;
    imgIcon = new QLabel(first);
    imgIcon->setFixedSize(36, 36);
    pnOrigin = new QLabel(first);
    pnOrigin->setFrameShape(QFrame::StyledPanel);
    QFont bold = pnOrigin->font();
    bold.setBold(true);
    pnOrigin->setFont(bold);
    top->addWidget(imgIcon);
    top->addWidget(pnOrigin, 1);
    firstLayout->addLayout(top);
    mmCmpNotes = new QPlainTextEdit(first);
    mmCmpNotes->setReadOnly(true);
    firstLayout->addWidget(mmCmpNotes, 1);
    PgCtrl->addTab(first, QStringLiteral("Componente"));

    auto* buttons = new QHBoxLayout;
    btAjuda = new QPushButton(QStringLiteral("Ajuda"), this);
    btOk = new QPushButton(QStringLiteral("Ok"), this);
    btCancela = new QPushButton(QStringLiteral("Cancela"), this);
    buttons->addWidget(btAjuda);
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancela);
    layout->addLayout(buttons);
    // Exceptions must not cross the event loop: one escaping Ok ends the dialog, and
    // ShowComponentProps reports it once the modal run is over.
    connect(btOk, &QPushButton::clicked, this, [this] {
        try {
            btOkClick();
        } catch (const std::exception& error) {
            qCWarning(lcEditor) << "properties dialog Ok failed:" << error.what();
            // Failed() is read once the run ends. FillDialog clears the flag before the next
            // object.
            m_failed = true;
            reject();
        }
    });
    connect(btCancela, &QPushButton::clicked, this, &QDialog::reject);
    connect(btAjuda, &QPushButton::clicked, this, [this] { btAjudaClick(); });
}

void TFormControlProps::AddFrameTab(TFrameCmpPropBase* frame, const QString& caption) {
    // Every frame starts on the dialog's object. AddSkillFrames replaces it with the skill for
    // most skill frames.
    frame->EditedObject = EditedObject;
    PgCtrl->addTab(frame, caption);
    // m_frames keeps the tab order, which Load, Prepare, Validate and Apply all follow.
    m_frames.append(frame);
}

void TFormControlProps::SetIcon(int imageIndex) {
    if (imageIndex < 0)
        imgIcon->clear();
    else
        imgIcon->setPixmap(DialogImage(imageIndex));
}

void TFormControlProps::FillDialog() {
    // All result flags and every tab except the first are reset, so nothing from the previous
    // object survives.
    m_failed = false;
    m_changed = false;
    m_applied = false;
    PgCtrl->setCurrentIndex(0);
    pnOrigin->clear();
    mmCmpNotes->clear();
    imgIcon->clear();
    // Index 1 is removed each time because later tabs shift down. removeTab does not delete the
    // page, hence the explicit delete.
    while (PgCtrl->count() > 1) {
        QWidget* page = PgCtrl->widget(1);
        PgCtrl->removeTab(1);
        delete page;
    }
    m_frames.clear();
    m_helpContext = 0;

    auto* block = dynamic_cast<TZkBlock*>(EditedObject);
    // A null object is tested first. Non-blocks and the four special block types go to
    // DescribeSpecialObject, and every other block gets the full treatment.
    if (!EditedObject) {
        pnOrigin->setText(QStringLiteral("(Nenhum componente selecionado)"));
    } else if (!block || dynamic_cast<TZkConduit*>(block) || dynamic_cast<TZkLabel*>(block) ||
               dynamic_cast<TZkHook*>(block) || dynamic_cast<TZkMacConnector*>(block)) {
        DescribeSpecialObject();
    } else {
        pnOrigin->setText(block->Name);
        mmCmpNotes->setPlainText(block->Note);
        // Macros get the drawn image 3 and a help context. Other blocks show their own icon if
        // they have one, otherwise nothing.
        if (dynamic_cast<TZkMacro*>(block)) {
            SetIcon(3);
            m_helpContext = 25040;
        } else if (!block->Icon().isNull()) {
            imgIcon->setPixmap(QPixmap::fromImage(block->Icon()));
        }
        // Skill tabs come before the variables and connections tabs. Only primitives have skills.
        if (dynamic_cast<TZkPrimitive*>(block)) AddSkillFrames();
        AddBlockFrames();
    }
    // Conduits, hooks, unknown objects and non-macro blocks leave the context at 0, so Help is
    // disabled for them.
    btAjuda->setEnabled(m_helpContext != 0);
    // Load runs only after every frame exists and has its final EditedObject.
    for (TFrameCmpPropBase* frame : std::as_const(m_frames)) frame->Load();
}

void TFormControlProps::DescribeSpecialObject() {
    // Conduits and hooks add no frame, so only the first tab remains and FormShow turns the dialog
    // into a single Ok box.
    if (dynamic_cast<TZkLabel*>(EditedObject)) {
        AddPropertyFrame<TFrameCmpPropLabel>(QStringLiteral("Rótulo"), false);
        pnOrigin->setText(QStringLiteral("Rótulo"));
        mmCmpNotes->setPlainText(kLabelNotes);
        m_helpContext = 25060;
        SetIcon(2);
    } else if (dynamic_cast<TZkTextBox*>(EditedObject)) {
        AddPropertyFrame<TFrameCmpPropTextBox>(QStringLiteral("Caixa de Texto"), false);
        pnOrigin->setText(QStringLiteral("Caixa de Texto"));
        mmCmpNotes->setPlainText(kTextBoxNotes);
        m_helpContext = 25050;
        SetIcon(1);
    } else if (dynamic_cast<TZkMacConnector*>(EditedObject)) {
        AddPropertyFrame<TFrameCmpPropMacConn>(QStringLiteral("Conexão de Macro"), false);
        pnOrigin->setText(QStringLiteral("Conexão de Macro"));
        mmCmpNotes->setPlainText(kMacConnNotes);
        m_helpContext = 25030;
        SetIcon(4);
    } else if (dynamic_cast<TZkConduit*>(EditedObject)) {
        pnOrigin->setText(QStringLiteral("Conector"));
        mmCmpNotes->setPlainText(kConduitNotes);
        SetIcon(0);
    } else if (dynamic_cast<TZkHook*>(EditedObject)) {
        pnOrigin->setText(QStringLiteral("Ligação"));
        mmCmpNotes->setPlainText(kHookNotes);
        SetIcon(0);
    } else {
        // Any other object gets only a caption, with no icon, notes or frame.
        pnOrigin->setText(QStringLiteral("Componente interno"));
    }
}

void TFormControlProps::AddSkillFrames() {
    auto* primitive = static_cast<TZkPrimitive*>(EditedObject);
    // Skills are walked in order. Null entries are skipped, and type 0 adds no tab.
    for (int i = 0; i < primitive->Skills.Count(); ++i) {
        TZkSkill* skill = primitive->Skills.GetSkill(i);
        if (!skill) continue;
        TFrameCmpPropBase* frame = nullptr;
        switch (skill->SkillType) {
        case 0: break;
        case 1:
        case 2: frame = AddPropertyFrame<TFrameCmpPropTables>(QStringLiteral("Lista ou Tabela"), false); break;
        case 3: frame = AddPropertyFrame<TFrameCmpPropInputEdge>(QStringLiteral("Tipo de Entrada"), false); break;
        case 4:
            frame = AddPropertyFrame<TFrameCmpPropOperArLg>(QStringLiteral("Operação de Atribuição"), false);
            static_cast<TFrameCmpPropOperArLg*>(frame)->SetComparison(false);
            break;
        case 5:
            frame = AddPropertyFrame<TFrameCmpPropOperArLg>(QStringLiteral("Operação de Comparação"), false);
            static_cast<TFrameCmpPropOperArLg*>(frame)->SetComparison(true);
            break;
        case 6: frame = AddPropertyFrame<TFrameCmpPropTimeScale>(QStringLiteral("Escala de tempo"), false); break;
        case 7:
        case 8: {
            // One frame for both; it works on the block's parameters.
            auto* dateTime = AddPropertyFrame<TFrameCmpPropDateTime>(QStringLiteral("Data e Hora"), true);
            // Both types share one frame through reuse. Skills 7 then 8 give a single "Data e
            // Hora" tab showing both date and time.
            if (skill->SkillType == 7)
                dateTime->ShowDate = true;
            else
                dateTime->ShowTime = true;
            // continue skips the skill assignment below, so this frame keeps the block as its
            // object.
            continue;
        }
        // Type 9 also skips the assignment and works on the block.
        case 9: AddPropertyFrame<TFrameCmpPropWeekTime>(QStringLiteral("Dia da semana e hora"), false); continue;
        case 10: frame = AddPropertyFrame<TFrameCmpPropSelectModule>(QStringLiteral("Módulo"), false); break;
        case 11:
            frame = AddPropertyFrame<TFrameCmpPropSelectInOut>(QStringLiteral("Entrada"), false);
            static_cast<TFrameCmpPropSelectInOut*>(frame)->SetOutput(false);
            break;
        case 12:
            frame = AddPropertyFrame<TFrameCmpPropSelectInOut>(QStringLiteral("Saída"), false);
            static_cast<TFrameCmpPropSelectInOut*>(frame)->SetOutput(true);
            break;
        case 13: frame = AddPropertyFrame<TFrameCmpPropIHMWriteOper>(QStringLiteral("Operação"), false); break;
        default:
            // Tabs added before the unknown type stay until the next FillDialog, but no dialog is
            // shown for this object.
            ShowError(
                QStringLiteral("Um componente especializado do bloco não pode ser tratado nesta versão do Vexa editor."));
            throw EFillStopped();
        }
        // Frames for types 1–6 and 10–13 edit the skill itself rather than the block.
        if (frame) frame->EditedObject = skill;
    }
}

void TFormControlProps::AddBlockFrames() {
    auto* block = static_cast<TZkBlock*>(EditedObject);
    bool visibleParameter = false;
    // A parameter whose socket has bit 0 of Flags set does not count. One parameter without that
    // bit is enough for the tab.
    for (int i = 0; i < block->Parameters.Count(); ++i)
        if (TZkParameter* parameter = block->Parameters.GetParameter(i); parameter && !(parameter->Socket().Flags & 1))
            visibleParameter = true;
    if (visibleParameter) AddPropertyFrame<TFrameCmpPropVariables>(QStringLiteral("Variáveis e Constantes"), false);
    // The connections tab appears only when the block has at least one pin.
    if (block->Pins.Count() > 0) AddPropertyFrame<TFrameCmpPropConnections>(QStringLiteral("Conexões"), false);
}

void TFormControlProps::FormShow() {
    // Fewer than two tabs means there is no frame. Cancel becomes the only Ok, and since closing
    // rejects, nothing is ever applied.
    if (PgCtrl->count() < 2) {
        btCancela->setText(QStringLiteral("Ok"));
        btOk->hide();
        btCancela->setDefault(true);
        btCancela->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Prepare runs on every show, before the first frame tab is selected.
    for (TFrameCmpPropBase* frame : std::as_const(m_frames)) frame->Prepare();
    PgCtrl->setCurrentIndex(1);
    btCancela->setText(QStringLiteral("Cancela"));
    btOk->show();
    btOk->setDefault(true);
    btCancela->setDefault(false);
    // Focus goes to the first focusable control of that tab, if there is one.
    if (QWidget* first = FirstFocusable(PgCtrl->currentWidget())) first->setFocus(Qt::OtherFocusReason);
}

void TFormControlProps::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormControlProps::btOkClick() {
    for (TFrameCmpPropBase* frame : std::as_const(m_frames)) {
        try {
            // The first frame that fails validation keeps the dialog open, and no frame is
            // applied. A thrown check goes to HandlePropertyCheck.
            if (!frame->Validate()) return;
        } catch (const EPropertyCheck& check) {
            HandlePropertyCheck(check);
            return;
        }
    }
    m_changed = false;
    // Modified is set by Validate, so it is read only after every frame has passed.
    for (TFrameCmpPropBase* frame : std::as_const(m_frames)) m_changed = m_changed || frame->Modified;
    if (m_changed) {
        for (TFrameCmpPropBase* frame : std::as_const(m_frames)) {
            if (!frame->Modified) continue;
            // The flag is set before the call, so even a failing Apply reports the object as
            // possibly changed.
            m_applied = true;
            if (!frame->Apply()) {
                AskWarning(QStringLiteral("Atenção!\r\n\r\nAlgumas alterações nas propriedades podem não ter sido "
                                          "transferidas para o componente."),
                           0, true);
                // Frames already applied keep their changes. Later frames are not applied, and the
                // dialog ends rejected.
                reject();
                return;
            }
        }
    }
    // The dialog also accepts when nothing was modified, and Applied then stays false.
    accept();
}

void TFormControlProps::btAjudaClick() {
    // Help needs both a context and a help file name.
    if (m_helpContext != 0 && !HelpFile().isEmpty()) Help().showTopic(m_helpContext);
}

TFormControlProps& FormControlProps() {
    auto& dialog = DialogInstance();
    if (!dialog) {
        dialog = std::make_unique<TFormControlProps>();
        // Freed with the application, while widgets can still be destroyed.
        qAddPostRoutine([] { DialogInstance().reset(); });
    }
    return *dialog;
}

void SetPropsDialogRunner(std::function<int(TFormControlProps&)> runner) { Runner() = std::move(runner); }

bool ShowComponentProps(TZkSourceObject* object) {
    try {
        TFormControlProps& dialog = FormControlProps();
        // The one dialog outlives every window: it opens over the window that takes the input
        // (so it is in front and ends with the program) and is given back afterwards.
        struct OwnedWhileShown {
            QDialog& d;
            OwnedWhileShown(QDialog& dialog, QWidget* owner) : d(dialog) { d.setParent(owner, d.windowFlags()); }
            ~OwnedWhileShown() { d.setParent(nullptr, d.windowFlags()); }
        } owned(dialog, DialogOwner());
        dialog.EditedObject = object;
        // FillDialog may throw EFillStopped before the dialog is ever shown.
        dialog.FillDialog();
        if (Runner())
            Runner()(dialog);
        else
            dialog.exec();
        // Turning the flag into an exception sends it to the catch below, which shows the
        // internal-failure box.
        if (dialog.Failed()) throw std::runtime_error("the dialog ended on an internal failure");
        // A partial apply changed the object although the dialog cancelled: the caller must
        // still mark the page modified.
        return dialog.Applied();
    } catch (const EFillStopped&) {
        // The user has already seen the skill message, so no second box is shown.
        return false;
    } catch (const std::exception& error) {
        qCWarning(lcEditor) << "properties dialog failed:" << error.what();
        ShowError(
            QStringLiteral("ATENÇÃO !\r\n\r\nHouve falha interna na edição deste componente.\r\nAs informações "
                           "deste componente ou de toda a página podem estar comprometidas."));
        return false;
    }
}

bool EditSelectedProps(TEditPage& editor) {
    // Only an exact single selection opens the dialog. None or several do nothing.
    if (editor.Controller().SelCount() != 1) return false;
    // When nothing was applied there is no undo step and no repaint.
    if (!ShowComponentProps(editor.Controller().SelectedObject())) return false;
    // Each property edit is an undo step of its own. The whole view is painted again: an
    // element may paint beyond the rectangle it invalidates (a label's number at zoom 1).
    editor.Controller().SaveUndoState();
    editor.Invalidate();
    return true;
}

namespace {

// Opens the dialog after a double click on an object has been handled by the editor.
class DoubleClickWatcher : public QObject {
public:
    explicit DoubleClickWatcher(TEditPage& editor) : QObject(&editor), m_editor(&editor) {}
    bool eventFilter(QObject*, QEvent* event) override {
        // The filter always returns false, so the editor still handles the double click itself.
        // The zero timer defers the dialog until that handling is done.
        if (event->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The guarded pointer is checked again inside the deferred call, in case the editor
            // has gone by then.
            QPointer<TEditPage> editor = m_editor;
            QTimer::singleShot(0, m_editor, [editor] {
                // Only a plain selection: no move, float or conduit in progress.
                TEditPage* page = editor;
                // The selection and tool are read after the editor's own handling, so a double
                // click that started a move or a conduit opens nothing.
                if (page && page->Controller().SelCount() == 1 && page->Controller().Tool() == TEditTool::Idle)
                    EditSelectedProps(*page);
            });
        }
        return false;
    }

private:
    TEditPage* m_editor;
};

} // namespace

void ConnectPropertiesDialog(TEditPage& editor) {
    QPointer<TEditPage> page = &editor;
    // The hook holds a guarded pointer, so a call after the editor is destroyed does nothing.
    editor.Controller().SetOnEditSelectedProps([page] {
        if (page) EditSelectedProps(*page);
    });
    // The watcher's parent is the editor, so it is destroyed with it. It filters the viewport,
    // where the mouse events arrive.
    editor.viewport()->installEventFilter(new DoubleClickWatcher(editor));
}
