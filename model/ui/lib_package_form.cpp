/*
 * Edits, per controller model, the lists of library paths held by a TDLDPackage. LoadTarget copies
 * the selected model's paths into m_paths. FillView then rebuilds the tree and m_headers from
 * them, one row per path in the same order, so one row index addresses all three. Adding and
 * removing change only m_paths and set m_pending. The list is written back with SetLibraries when
 * the model changes or the dialog closes, and m_changed records that a write was attempted.
 */
#include "model/ui/lib_package_form.h"

#include "model/base/file_filters.h"
#include "model/base/message_boxes.h"
#include "model/ui/dlx_info_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

TFormLibPackage::TFormLibPackage(TDLDPackage& package, QWidget* parent) : QDialog(parent), m_package(package) {
    setWindowTitle(QStringLiteral("Listas de Bibliotecas por Dispositivo"));

    cboTarget = new QComboBox(this);
    cboTarget->setObjectName(QStringLiteral("cboTarget"));
    cboTarget->addItem(QStringLiteral("Zlk Série 200"), 1);
    cboTarget->addItem(QStringLiteral("Zlk Série 201"), 2);
    // m_target matches the data of item 0. The change handler is connected only later, so nothing
    // loads here; the list loads on the first show.
    cboTarget->setCurrentIndex(0);
    m_target = 1;

    LvLista = new QTreeWidget(this);
    LvLista->setObjectName(QStringLiteral("LvLista"));
    LvLista->setHeaderLabels({QStringLiteral("Nome"), QStringLiteral("Origem")});
    LvLista->header()->setStretchLastSection(false);
    LvLista->setColumnWidth(0, 150);
    LvLista->setColumnWidth(1, 300);
    LvLista->setRootIsDecorated(false);
    LvLista->setSelectionMode(QAbstractItemView::SingleSelection);

    btIncluir = new QPushButton(QStringLiteral("&Incluir..."), this);
    btExcluir = new QPushButton(QStringLiteral("&Excluir"), this);
    btDetalhes = new QPushButton(QStringLiteral("De&talhes..."), this);
    btFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btIncluir->setObjectName(QStringLiteral("btIncluir"));
    btExcluir->setObjectName(QStringLiteral("btExcluir"));
    btDetalhes->setObjectName(QStringLiteral("btDetalhes"));
    btFechar->setObjectName(QStringLiteral("btFechar"));
    // With auto-default off, a focused button does not become the default, so Enter triggers none
    // of them.
    for (QPushButton* b : {btIncluir, btExcluir, btDetalhes, btFechar}) b->setAutoDefault(false);

    connect(btIncluir, &QPushButton::clicked, this, &TFormLibPackage::btIncluirClick);
    connect(btExcluir, &QPushButton::clicked, this, &TFormLibPackage::btExcluirClick);
    connect(btDetalhes, &QPushButton::clicked, this, &TFormLibPackage::btDetalhesClick);
    connect(btFechar, &QPushButton::clicked, this, &TFormLibPackage::btFecharClick);
    connect(cboTarget, &QComboBox::currentIndexChanged, this, &TFormLibPackage::cboTargetChange);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Dispositivo:"), this));
    top->addWidget(cboTarget, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btIncluir);
    buttons->addWidget(btExcluir);
    buttons->addWidget(btDetalhes);
    buttons->addStretch();
    buttons->addWidget(btFechar);
    auto* middle = new QHBoxLayout;
    middle->addWidget(LvLista, 1);
    middle->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    resize(600, 340);
}

bool TFormLibPackage::Execute(bool& changed) {
    exec();
    // Both outputs carry m_changed, which is set once a save was attempted, even if SetLibraries
    // failed.
    changed = m_changed;
    return m_changed;
}

void TFormLibPackage::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show requested by the program, such as exec, reloads. Spontaneous shows from the
    // window system keep unsaved edits in m_paths.
    if (!event->spontaneous()) LoadTarget();
}

void TFormLibPackage::LoadTarget() {
    // Emptied before the package is asked for the paths of m_target.
    m_paths.clear();
    m_package.GetLibraries(m_target, m_paths);
    FillView();
}

void TFormLibPackage::FillView() {
    LvLista->clear();
    m_headers.clear();
    const QIcon good = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon bad = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    // m_headers gets one entry per row, with nullopt for an unreadable file, so m_headers[row]
    // lines up with the tree row and with m_paths[row].
    for (const QString& path : m_paths) {
        auto* item = new QTreeWidgetItem(LvLista);
        item->setText(1, path);
        TDLXHeader header;
        // Paths are stored relative to the library folder, as btIncluirClick makes them, so they
        // are expanded before reading.
        if (ReadLibraryHeader(ExpandLibraryPath(path), header)) {
            item->setText(0, header.name);
            item->setIcon(0, good);
            item->setData(0, ImageRole, 1);
            m_headers.emplace_back(header);
        } else {
            item->setText(0, QStringLiteral("(erro de leitura)"));
            item->setIcon(0, bad);
            item->setData(0, ImageRole, 2);
            m_headers.emplace_back(std::nullopt);
        }
    }
}

void TFormLibPackage::btIncluirClick() {
    FileRequest request;
    request.directory = LibraryFolder();
    request.filter = DialogFilter(FileFilter::Library);
    request.defaultSuffix = QStringLiteral("dlx");
    const QString file = CurrentPrompter().openFileName(request);
    // An empty name ends the add with nothing changed.
    if (file.isEmpty()) return;

    // Stored relative to the library folder. With folder C:/Libs, the file C:/Libs/x/a.dlx becomes
    // x/a.dlx; a file outside the folder gets ../ parts.
    const QString path = QDir(LibraryFolder()).relativeFilePath(file);
    // The duplicate check ignores case, so X/A.DLX and x/a.dlx count as the same entry.
    if (m_paths.contains(path, Qt::CaseInsensitive)) {
        AskWarning(QStringLiteral("O arquivo de biblioteca indicado já existe para este dispositivo."), 0, true);
        return;
    }
    TDLXHeader header;
    QFile f(file);
    // Only the first TDLXHeader::kSize bytes are read. A file that cannot be opened and a header
    // that fromBytes rejects give the same error.
    if (!f.open(QIODevice::ReadOnly) || !header.fromBytes(f.read(TDLXHeader::kSize))) {
        ShowError(QStringLiteral("Arquivo não encontrado ou inacessível."));
        return;
    }
    // When CheckLibraryHeader turns the header down, nothing is added and nothing becomes pending.
    if (!CheckLibraryHeader(header, true)) return;
    m_paths << path;
    m_pending = true;
    // The view is rebuilt from m_paths, which rereads every header.
    FillView();
}

int TFormLibPackage::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = LvLista->selectedItems();
    // Answers -1 when nothing is selected. Under single selection, the first selected item is the
    // only one.
    return selected.isEmpty() ? -1 : LvLista->indexOfTopLevelItem(selected.front());
}

void TFormLibPackage::btExcluirClick() {
    const int row = SelectedRow();
    if (row < 0) {
        AskWarning(QStringLiteral("Selecione um item"), 0, true);
        LvLista->setFocus();
        return;
    }
    // The row indexes m_paths directly, because the rows are created in m_paths order.
    m_paths.removeAt(row);
    m_pending = true;
    FillView();
}

void TFormLibPackage::btDetalhesClick() {
    const int row = SelectedRow();
    if (row < 0) {
        AskWarning(QStringLiteral("Selecione um item."), 0, true);
        return;
    }
    // Rows whose header could not be read hold nullopt and have no details. The size check guards
    // an index past m_headers.
    if (row >= int(m_headers.size()) || !m_headers[row]) {
        AskWarning(QStringLiteral("Não disponível."), 0, true);
        return;
    }
    TFormDlxInfo info(*m_headers[row], ExpandLibraryPath(m_paths[row]), this);
    info.exec();
}

void TFormLibPackage::cboTargetChange(int index) {
    const int target = cboTarget->itemData(index).toInt();
    // Picking the model already shown does nothing.
    if (target == m_target) return;
    // Pending edits are saved for the old model before switching. m_changed is set even if that
    // save fails.
    if (m_pending) {
        m_changed = true;
        if (!m_package.SetLibraries(m_target, m_paths)) {
            // The edits stay with their model: the box goes back to it.
            const QSignalBlocker block(cboTarget);
            cboTarget->setCurrentIndex(cboTarget->findData(m_target));
            return;
        }
        m_pending = false;
    }
    // The new model starts clean: LoadTarget replaces m_paths with its stored list.
    m_target = target;
    LoadTarget();
}

void TFormLibPackage::btFecharClick() {
    // With pending edits, the dialog closes only when the save succeeds. On failure it stays open
    // with the edits intact.
    if (m_pending) {
        m_changed = true;
        if (m_package.SetLibraries(m_target, m_paths)) {
            m_pending = false;
            accept();
        }
        return;
    }
    // Calls QDialog::reject directly, because this class's reject leads back here.
    QDialog::reject();
}

void TFormLibPackage::reject() { btFecharClick(); }
