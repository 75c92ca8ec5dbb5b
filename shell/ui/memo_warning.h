#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;

// A general warning window (caption "Aviso"): the system's warning icon, a label, a read-only
// memo its caller fills, and "Ok", which closes it with OK. It needs nothing but Qt Widgets.
class TFormMemoWarning final : public QDialog {
    Q_OBJECT
public:
    explicit TFormMemoWarning(QWidget* parent = nullptr);

    QLabel* ImgIcon;
    QLabel* lbMessage; // hidden while empty
    QPlainTextEdit* Memo;

    void SetMessage(const QString& text);
    void SetLines(const QStringList& lines);
};

// Shows the window modally with the given caption, label and memo lines.
void ShowMemoWarning(const QString& caption, const QString& message, const QStringList& lines, QWidget* parent = nullptr);
