#pragma once

// The page format frame (paper kind, orientation, custom sizes, a preview and the size
// labels) and its stand-alone dialog "Formato de Página". Sizes are shown and read with one
// decimal and "." as the separator.

#include "model/files/page_format.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

class TFrameFormatoPagina final : public QWidget {
    Q_OBJECT
public:
    explicit TFrameFormatoPagina(QWidget* parent = nullptr);

    // The record the frame edits.
    TZkPageFormat Format;

    // Shows Format (kinds above 4 as "A4", orientations above 1 as "Paisagem"), then applies.
    void ShowFormat();
    // Reads the controls into Format (paper sizes from the kind, clamped) and shows the result;
    // false after a size that is not a number (told, its edit focused).
    bool ApplyFormat();
    // Commits the edit being typed, then ApplyFormat.
    bool CommitFormat();

    QComboBox* cboPgFormat;
    QComboBox* cboOrient;
    QLineEdit* edLargura;
    QLineEdit* edAltura;
    QLabel* ImgFinal;
    QLabel* lbSizeW;
    QLabel* lbSizeH;

private:
    void ShowSizes();
    void DrawPreview(int picture);
    bool m_applying = false;
};

class TFormEditFormatPagina final : public QDialog {
    Q_OBJECT
public:
    explicit TFormEditFormatPagina(QWidget* parent = nullptr);
    // Shows a copy of Format; on OK (the frame's sizes valid) writes it back. True on OK.
    bool Execute(TZkPageFormat& format);
    // OK: closes when the frame commits.
    bool btOkClick();

    TFrameFormatoPagina* Frame;
};

// The page pixel sizes of a format after its paper kind and clamping are applied.
TZkPageFormat CompletedPageFormat(const TZkPageFormat& format);
