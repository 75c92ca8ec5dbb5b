/*
 * Builds the dockable log of compiler messages and the routine that adds lines to it. The
 * constructor lays out the memo, a row with the Clear and Save buttons and a status bar, then
 * wires the buttons to their handlers. The Save handler writes the memo's lines as CR LF text
 * converted by ToAnsi. AddAeeCplMessage trims the memo below kAeeCplMessageLines before it inserts
 * at the top or the bottom, so the newest lines are the ones kept.
 */
#include "compiler/ui/compiler_log_window.h"

#include "compiler/logging.h"
#include "model/base/file_filters.h"
#include "model/base/message_boxes.h"
#include "model/base/prompter.h"
#include "model/base/text_codec.h"
#include "platform/file_saver.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

TFormAeeCplMessages::TFormAeeCplMessages(QWidget* parent) : TVexaDockableForm(parent) {
    setObjectName(QStringLiteral("FormAeeCplMessages"));
    setWindowTitle(QStringLiteral("Mensagens do Compilador"));
    // Closing the window deletes it together with its child widgets.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* body = new QWidget;
    mmAeeMessages = new QPlainTextEdit;
    mmAeeMessages->setObjectName(QStringLiteral("mmAeeMessages"));
    mmAeeMessages->setReadOnly(true);
    mmAeeMessages->setLineWrapMode(QPlainTextEdit::NoWrap);
    pnCommands = new QWidget;
    pnCommands->setObjectName(QStringLiteral("pnCommands"));
    btLimpar = new QPushButton(QStringLiteral("Limpar"));
    btLimpar->setObjectName(QStringLiteral("btLimpar"));
    btSalvar = new QPushButton(QStringLiteral("Salvar..."));
    btSalvar->setObjectName(QStringLiteral("btSalvar"));
    auto* commands = new QHBoxLayout(pnCommands);
    commands->setContentsMargins(4, 2, 4, 2);
    commands->addWidget(btLimpar);
    commands->addWidget(btSalvar);
    commands->addStretch(1);
    StatBar = new QStatusBar;
    StatBar->setObjectName(QStringLiteral("StatBar"));
    StatBar->setSizeGripEnabled(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(mmAeeMessages, 1);
    column->addWidget(pnCommands);
    column->addWidget(StatBar);
    setWidget(body);

    connect(btLimpar, &QPushButton::clicked, this, &TFormAeeCplMessages::btLimparClick);
    connect(btSalvar, &QPushButton::clicked, this, &TFormAeeCplMessages::btSalvarClick);
}

void TFormAeeCplMessages::btLimparClick() { mmAeeMessages->clear(); }

void TFormAeeCplMessages::btSalvarClick() {
    FileRequest request;
    request.filter = DialogFilter(FileFilter::CompilerMessages);
    request.defaultSuffix = QStringLiteral("txt");
    const QString fileName = CurrentPrompter().saveFileName(request);
    // An empty name ends the save without writing anything.
    if (fileName.isEmpty()) return;
    QStringList lines;
    // Each QTextBlock is one line of the memo, so collecting the block texts rebuilds the lines
    // without Qt's paragraph separators.
    for (QTextBlock block = mmAeeMessages->document()->begin(); block.isValid(); block = block.next()) lines << block.text();
    // Windows text: one CR LF after every line.
    QString text = lines.join(QStringLiteral("\r\n"));
    // For the lines "a" and "b" the join gives a CR LF b, and this adds the final CR LF. An empty
    // memo has one empty block, so it joins to "" and gives an empty file.
    if (!mmAeeMessages->document()->isEmpty()) text += QStringLiteral("\r\n");
    QString reason;
    // On failure the reason goes both to the compiler log category and to an error box; the memo
    // is left unchanged.
    if (!SaveFileBytes(fileName, ToAnsi(text), &reason)) {
        qCWarning(lcCompiler) << "log not saved to" << fileName << ":" << reason;
        ShowError(WithReason(QStringLiteral("Erro ao gravar o conteúdo do log no arquivo indicado."), reason));
    }
}

void AddAeeCplMessage(TFormAeeCplMessages& window, const QString& text, bool atTop) {
    QPlainTextEdit* memo = window.mmAeeMessages;
    QTextDocument* document = memo->document();
    // An empty document still reports one block, so it is counted here as zero lines.
    auto lineCount = [&] { return document->isEmpty() ? 0 : document->blockCount(); };
    // A loop rather than a single removal, so that a memo already over the limit is also brought
    // down to limit - 1. With 500 lines one line is dropped, and the add brings the count back to
    // 500.
    while (lineCount() >= kAeeCplMessageLines) {
        // Drop the line at the far end from the new one.
        QTextCursor cursor(atTop ? document->lastBlock() : document->firstBlock());
        cursor.select(QTextCursor::BlockUnderCursor);
        if (atTop) {
            cursor.removeSelectedText(); // takes the break before the last line with it
        } else {
            // The first block has no break before it, so the selection is stretched one character
            // over the break after it; otherwise an empty first line would remain.
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
    }
    if (atTop) {
        QTextCursor cursor(document->firstBlock());
        cursor.movePosition(QTextCursor::StartOfBlock);
        // The new line needs a break after it only when text already follows; on an empty memo the
        // text fills the single empty block.
        cursor.insertText(document->isEmpty() ? text : text + u'\n');
    } else {
        // appendPlainText puts the text in a new paragraph at the end.
        memo->appendPlainText(text);
    }
}
