#pragma once

// "Formatar cartão de memória": lists the removable drives the disk service offers, formats the
// chosen one FAT16 with the label ZLK200, checks it, and lays out the controller's folder and
// pre-filled files. Without a disk service the card is prepared in a folder where an already
// formatted card is mounted, after the user confirmed the folder, its device and its size. Long
// steps never nest an event loop: the file writing runs on a worker thread and the dialog hears of
// it through signals, with its buttons and closing held while it runs.
#include "platform/removable_disk_service.h"
#include "service/card_layout.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

class QThread;
class QTimer;

class TFormDlgMMCFormat : public QDialog {
    Q_OBJECT
public:
    // service: nullptr, or one that cannot list drives, shows the panel without it.
    explicit TFormDlgMMCFormat(RemovableDiskService* service, QWidget* parent = nullptr);
    ~TFormDlgMMCFormat() override;

    // Lists the drives again; false when the service does not answer.
    bool ListDrives();
    void SelectDrive(int row);
    // "Formatar" (with the service), "Verificar", and "Formatar..." (a mounted folder). Each
    // asks what it must, then runs its steps from the event loop and returns at once: true when
    // the work started; `Finished` tells how it ended.
    bool Format();
    bool Check();
    bool PrepareFolder();
    bool Busy() const { return m_busy; }
    bool HasService() const { return m_hasService; }

    // What the file system holding a chosen folder is (without the service).
    struct CardFolder {
        QString Root;       // its mount point; empty when the folder is on no mounted file system
        QString Device;     // e.g. /dev/sdb1
        QString FileSystem; // as the mount table says, e.g. vfat
        std::int64_t TotalBytes = 0;
        bool SystemDisk = false; // mounted at a system path, or on a disk that holds one
    };
    // By default the mount table; tests replace it.
    std::function<CardFolder(const QString& folder)> CardFolderOf;
    // The layout writer used (tests replace the free-space query). It runs on a worker thread.
    void SetLayout(TZlkCardLayout* layout) { m_layout = layout; }

    QListWidget* lstbxDrivers = nullptr;
    QWidget* pnNTFormat = nullptr;
    QWidget* pnWNFormat = nullptr;
    QLineEdit* edTamanho = nullptr; // with the service
    QLineEdit* edNumArquivos = nullptr;
    QLineEdit* edTamanhoWN = nullptr; // without it
    QPushButton* btFormatar = nullptr;
    QPushButton* btVerificar = nullptr;
    QPushButton* btFormatarWN = nullptr;
    QPushButton* btAtualizar = nullptr;
    QPushButton* btFechar = nullptr;
    QPlainTextEdit* mmLog = nullptr;
    QProgressBar* pbProgresso = nullptr;
    QLabel* pnCapacidade = nullptr;
    QLabel* pnLivre = nullptr;
    QLabel* pnSerial = nullptr;
    QLabel* pnSistema = nullptr;
    QLabel* pnVolume = nullptr;
    QLabel* pnDrive = nullptr;

signals:
    // A format, check or preparation ended (ok: the card is ready, or the check found nothing).
    void Finished(bool ok);

public slots:
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetBusy(bool on);
    void Log(const QString& line);
    bool AskCancel();
    bool SizesFrom(QLineEdit* sizeEdit, std::int64_t usable, std::int64_t& size, int& count);
    const RemovableDrive* Selected() const;
    // The steps: each runs from the event loop, so a click never lands inside one.
    void FormatStep(const RemovableDrive& drive);
    void CheckStep(const QString& id);
    // Writes the layout on a worker thread; `then` runs on this thread with the result.
    void StartLayout(const QString& root, const QString& driveText, std::function<void(bool written)> then);
    void LayoutEnded();
    void ShowLayoutProgress();
    void Finish(bool ok);

    RemovableDiskService* m_service;
    std::vector<RemovableDrive> m_drives;
    TZlkCardLayout m_ownLayout;
    TZlkCardLayout* m_layout = &m_ownLayout;
    bool m_hasService = false;
    bool m_busy = false;
    std::atomic<bool> m_cancel{false};
    QThread* m_worker = nullptr;
    QTimer* m_progressTimer = nullptr;
    std::atomic<std::int64_t> m_layoutSteps{0};
    bool m_layoutWritten = false;
    std::function<void(bool)> m_afterLayout;
    std::int64_t m_lastSize = 0;
    int m_lastCount = 0;
};
