#pragma once

// "Exporta página": writes the page of one editor as a BMP or JPEG image at 150, 300, 450 or
// 600 dpi, with or without the title block and the frame. The editor and the global colour
// scheme are left as they were.

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class TEditPage;

class TFormSrcExportBmp final : public QDialog {
    Q_OBJECT
public:
    explicit TFormSrcExportBmp(TEditPage& editor, QWidget* parent = nullptr);

    // Asks for the file, renders and saves; the dialog closes with OK only when the file was
    // written (Cancel after a failure, open after running out of memory or a cancelled dialog).
    void btOkClick();

    // Where the file dialog starts (the caller's choice).
    QString StartFolder;

    QRadioButton* rbBitmap;
    QRadioButton* rbJpeg;
    QComboBox* cboResolucao;
    QCheckBox* chkSeal;
    QCheckBox* chkBorder;
    QPushButton* btOk;
    QPushButton* btCancela;

private:
    void SetControlsEnabled(bool enabled);

    TEditPage& m_editor;
};

// The editor canvas's four pixel sizes.
struct TZkCanvasSizes;
TZkCanvasSizes EditorCanvasSizes(const TEditPage& editor);
