/*
 * Shows the program's message boxes and file and folder pickers with Qt widgets, each opened over
 * the window that DialogOwner picks. A box is a hand-built dialog: each answer button ends the
 * dialog with its own id, and exec's result is passed back to the caller. The optional Help button
 * calls BoxHelpCallback and leaves the box open. File requests go to QFileDialog, and the save
 * dialog is set up by hand so that the default suffix and the preselected file apply.
 */
#include "model/ui/qt_prompter.h"

#include "model/base/message_boxes.h"
#include "model/ui/window_utils.h"

#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Ids other than Yes, No and Cancel are all labelled OK; the ampersand makes the next letter the
// button's keyboard mnemonic.
QString ButtonText(int id) {
    switch (id) {
    case IDYES: return QStringLiteral("&Sim");
    case IDNO: return QStringLiteral("&Não");
    case IDCANCEL: return QStringLiteral("Cancelar");
    default: return QStringLiteral("OK");
    }
}

// Only the icon bits of the style count; any icon value other than error, question or warning
// shows the information icon.
QStyle::StandardPixmap IconOf(unsigned style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR: return QStyle::SP_MessageBoxCritical;
    case MB_ICONQUESTION: return QStyle::SP_MessageBoxQuestion;
    case MB_ICONWARNING: return QStyle::SP_MessageBoxWarning;
    default: return QStyle::SP_MessageBoxInformation;
    }
}

class BoxDialog final : public QDialog {
public:
    BoxDialog(const BoxRequest& box, QWidget* parent) : QDialog(parent), m_escape(box.escapeButton()) {
        setWindowTitle(box.caption);
        // Application-modal, so no other window of the program takes input while the box is up.
        setWindowModality(Qt::ApplicationModal);
        setObjectName(QStringLiteral("ZkMessageBox"));

        auto* icon = new QLabel;
        icon->setObjectName(QStringLiteral("icon"));
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
        icon->setPixmap(style()->standardIcon(IconOf(box.style)).pixmap(size, size));
        auto* text = new QLabel(box.text);
        text->setObjectName(QStringLiteral("text"));
        // Plain text, so markup in a message shows literally instead of being rendered.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        auto* top = new QHBoxLayout;
        top->addWidget(icon, 0, Qt::AlignTop);
        top->addWidget(text, 1);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        const int defaultId = box.defaultButton();
        for (int id : box.buttons()) {
            auto* b = new QPushButton(ButtonText(id));
            b->setObjectName(QStringLiteral("button%1").arg(id));
            b->setProperty("boxId", id);
            // The button's id becomes exec's return value, which showBox hands back as the answer.
            connect(b, &QPushButton::clicked, this, [this, id] { done(id); });
            // The default button answers Enter and starts with the focus.
            if (id == defaultId) {
                b->setDefault(true);
                b->setFocus();
            }
            buttons->addWidget(b);
        }
        if (box.help != 0) {
            auto* help = new QPushButton(QStringLiteral("Ajuda"));
            help->setObjectName(QStringLiteral("buttonHelp"));
            // Not auto-default, so Enter never triggers Help. Its click calls the callback without
            // done(), so the box stays up.
            help->setAutoDefault(false);
            const int topic = box.help;
            connect(help, &QPushButton::clicked, this, [topic] { BoxHelpCallback(topic); });
            buttons->addWidget(help);
        }
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(top);
        layout->addLayout(buttons);
    }

    // Escape and the close box give the box's escape answer; a Yes/No box must be answered.
    void reject() override {
        // With an escape answer of 0, nothing happens, and Escape and the close box leave the box
        // open.
        if (m_escape != 0) done(m_escape);
    }

protected:
    // In front of every other window of the program, with the input.
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        // Raised and activated after the base handler so the box ends up above the owner window
        // and takes keyboard input.
        raise();
        activateWindow();
    }

private:
    int m_escape;
};

QWidget* Owner() { return DialogOwner(); }

} // namespace

// The dialog is returned unshown, and the caller owns it.
QDialog* CreateBoxDialog(const BoxRequest& box, QWidget* parent) { return new BoxDialog(box, parent); }

int QtPrompter::showBox(const BoxRequest& box) {
    BoxDialog dialog(box, Owner());
    const int result = dialog.exec();
    // A Rejected result (0), which no answer button produces unless its id is 0, is reported as
    // the box's default button.
    return result == QDialog::Rejected ? box.defaultButton() : result;
}

QString QtPrompter::openFileName(const FileRequest& r) {
    // A preset file name replaces the directory as the dialog's starting path, so the dialog opens
    // with that file selected.
    return QFileDialog::getOpenFileName(Owner(), r.caption, r.fileName.isEmpty() ? r.directory : r.fileName, r.filter);
}

QStringList QtPrompter::openFileNames(const FileRequest& r) {
    return QFileDialog::getOpenFileNames(Owner(), r.caption, r.directory, r.filter);
}

QString QtPrompter::saveFileName(const FileRequest& r) {
    QFileDialog dialog(Owner(), r.caption, r.directory, r.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The callers ask before replacing a file themselves.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!r.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(r.defaultSuffix);
    if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);
    // Cancelling, or accepting with nothing selected, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

QString QtPrompter::folderName(const QString& caption, const QString& directory) {
    return QFileDialog::getExistingDirectory(Owner(), caption, directory);
}
