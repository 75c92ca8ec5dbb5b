#pragma once

// "Cópia de memória flash do Zlk": a stretch of flash to a raw file, or a raw file into flash.
#include "link/net_comm.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFormZkFlashCopy : public QWidget {
    Q_OBJECT
public:
    explicit TFormZkFlashCopy(TZkNetComm* link, QWidget* parent = nullptr);

    QRadioButton* rdRead = nullptr;
    QRadioButton* rdWrite = nullptr;
    QLineEdit* edFileName = nullptr;
    QLineEdit* edEndereco = nullptr;
    QLineEdit* edQuantidade = nullptr;
    QComboBox* cboCPU = nullptr;
    QPushButton* btFile = nullptr;
    QPushButton* btIniciar = nullptr;
    bool Start();

private:
    void CpuChanged();
    void OperationChanged();
    void ChooseFile();

    TZkNetComm* m_link;
};
