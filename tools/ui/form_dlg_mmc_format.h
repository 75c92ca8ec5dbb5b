#pragma once

// "Formatar cartão de memória": lists the removable drives the disk service offers, formats the
// chosen one FAT16 with the label ZLK200, checks it, and lays out the controller's folder and
// pre-filled files. Without a disk service the card is prepared in a folder where an already
// formatted card is mounted.
#include "platform/removable_disk_service.h"
#include "tools/zlk_card_layout.h"

#include <QDialog>

#include <functional>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

class TFormDlgMMCFormat : public QDialog {
    Q_OBJECT
public:
    // service: nullptr, or one that cannot list drives, shows the panel without it.
    explicit TFormDlgMMCFormat(RemovableDiskService* service, QWidget* parent = nullptr);

    // Lists the drives again; false when the service does not answer.
    bool ListDrives();
    void SelectDrive(int row);
    // "Formatar" (with the service), "Verificar", and "Formatar..." (a mounted folder).
    bool Format();
    bool Check();
    bool PrepareFolder();
    bool Busy() const { return m_busy; }
    bool HasService() const { return m_hasService; }
    // The root of the FAT card that holds a chosen folder, empty when the folder is on no FAT
    // file system (by default its mount point and file-system type; tests replace it).
    std::function<QString(const QString& folder)> FatCardRoot;
    // The layout writer used (tests replace the free-space query).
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

public slots:
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetBusy(bool on);
    void Log(const QString& line);
    bool AskCancel();
    bool SizesFrom(QLineEdit* sizeEdit, std::int64_t usable, std::int64_t& size, int& count);
    void PrepareLayoutProgress();
    const RemovableDrive* Selected() const;

    RemovableDiskService* m_service;
    std::vector<RemovableDrive> m_drives;
    TZlkCardLayout m_ownLayout;
    TZlkCardLayout* m_layout = &m_ownLayout;
    bool m_hasService = false;
    bool m_busy = false;
    bool m_cancel = false;
    bool m_layoutStarted = false;
    std::int64_t m_layoutSteps = 0;
    std::int64_t m_lastSize = 0;
    int m_lastCount = 0;
};
