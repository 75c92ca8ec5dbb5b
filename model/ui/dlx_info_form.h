#pragma once

#include "model/files/library_list.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The header of one block library: name, file, target models, block count and notes.
class TFormDlxInfo : public QDialog {
    Q_OBJECT
public:
    // Origin: the library's full path.
    TFormDlxInfo(const TDLXHeader& header, const QString& origin, QWidget* parent = nullptr);

    QLabel* lbName;
    QLabel* lbOrigin;
    QListWidget* lstTargets;
    QLabel* lbCount;
    QPlainTextEdit* mmNotes;
    QPushButton* btFechar;
};
