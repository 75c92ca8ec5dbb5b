#pragma once

// "Tabela em RAM": the program's RAM tables (from the compiler) and one of them read from the
// controller in chunks of command 6, listed by item type.
#include "link/event_hook.h"
#include "link/net_comm.h"
#include "service/memory_reads.h"

#include <QDialog>

#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class TCplAeeCompiler;

class TFormCplLeTabelaRAM : public QDialog {
    Q_OBJECT
public:
    // modelName: the compile window's model, shown in pnDevice.
    TFormCplLeTabelaRAM(TZkNetComm* link, const TCplAeeCompiler* compiler, const QString& modelName,
                        QWidget* parent = nullptr);
    ~TFormCplLeTabelaRAM() override;

    // Fills the table list (posted when the window is made); an empty list closes the window.
    void FillList();
    // "Ler tabela" on the selected table.
    void ReadTable();
    const std::vector<TRamTabItem>& Tables() const { return m_tables; }
    bool Reading() const { return m_reading; }

    QListWidget* lstlistaTabelas = nullptr;
    QPushButton* btLerTabela = nullptr;
    QTableWidget* GridTabData = nullptr;
    QLabel* pnNome = nullptr;
    QLabel* pnColunas = nullptr;
    QLabel* pnLinhas = nullptr;
    QLabel* pnTipo = nullptr;
    QLabel* pnDevice = nullptr;

public slots:
    void done(int result) override;

private:
    void RequestNext();
    void Reply(const TZkNetRequest& r);
    void Status(TZkNetStatus status);
    void ClearTable();

    TZkNetComm* m_link;
    const TCplAeeCompiler* m_compiler;
    std::vector<TRamTabItem> m_tables;
    TRamTabItem m_table;
    int m_itemSize = 1;
    int m_rowsRead = 0;
    std::uint16_t m_next = 0;
    bool m_reading = false;
    bool m_closed = false;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*, TZkNetRequest&)>> m_replyHook;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*, TZkNetStatus)>> m_statusHook;
};
