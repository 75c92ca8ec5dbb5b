#pragma once

// "Impressão": prints the page of one editor on the selected printer (the frame and the title
// block optional), fitted with a 12 mm margin and centred. The editor and the global colour
// scheme are left as they were. A PDF file chosen by the user is always a destination, so a
// machine without printers can print too.

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPrinter;
class QPushButton;
class QTimer;
class TEditPage;

class TFormSrcPrint final : public QDialog {
    Q_OBJECT
public:
    explicit TFormSrcPrint(TEditPage& editor, QWidget* parent = nullptr);
    ~TFormSrcPrint() override;

    // The printer printed on (the system's default printer at creation).
    QPrinter& Printer() { return *m_printer; }
    // The printer set-up dialog; true when confirmed.
    std::function<bool(QPrinter&)> RunPrinterSetup;
    // Where the PDF file dialog starts until a file has been chosen (the caller's choice).
    QString StartFolder;

    void FormShow();
    void btCfgPrinterClick();
    // Asks for a PDF file and makes it the destination.
    void btPdfFileClick();
    // Prints; closes with OK only when the document was printed.
    void btOkClick();

    QLabel* pnPrinterName;
    QCheckBox* chkSeal;
    QCheckBox* chkBorder;
    QPushButton* btCfgPrinter;
    QPushButton* btPdfFile;
    QPushButton* btOk;
    QPushButton* btCancela;
    QLabel* lbPrinting;
    QLabel* lbWait;
    // A printer feeding a sheet, turning while the page is sent.
    QLabel* PrintAnimate;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetControlsEnabled(bool enabled);

    void NextAnimationFrame();

    TEditPage& m_editor;
    std::unique_ptr<QPrinter> m_printer;
    QTimer* m_animation;
    int m_frame = 0;
    bool m_shownOnce = false;
};
