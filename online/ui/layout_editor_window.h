#pragma once

// The layout editor: description and comments of a monitoring layout, which nodes and variables
// it lists and in which order, and New, Load, Save and Save As of the layout file.

#include "online/monitoring_layout_file.h"
#include "online/ui/element_list_view.h"

#include <QDialog>

#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

// One row of the editor's lists: a layout entry with a lamp telling whether it is listed.
class TCplLayOutItem : public TCplLed {
public:
    TCplLayOutItem(TZLGVarNodeItem* item, bool variableRow);
    void Draw(QPainter& painter) const override;
    // The lamp follows the entry's hidden flag.
    void Update();
    TZLGVarNodeItem* Item() const { return m_item; }

private:
    TZLGVarNodeItem* m_item; // owned by the editor's layout; rows are rebuilt with it
    bool m_variableRow;
};

class TCplLayOutElementList : public TCplZlkElementList {
    Q_OBJECT
public:
    explicit TCplLayOutElementList(QWidget* parent = nullptr);
    // Rows of the selected entries.
    std::vector<TCplLayOutItem*> SelectedRows() const;
    TCplLayOutItem* Row(int index) const;
};

class TFormCplLayOut : public QDialog {
    Q_OBJECT
public:
    // Marking operations of the item actions and keys.
    enum TMark { mkList, mkHide, mkToggle, mkListAll, mkHideAll };

    // Edits `layout` (may be null: the editor then closes itself when shown).
    explicit TFormCplLayOut(std::unique_ptr<TZLGFile> layout, QWidget* parent = nullptr);
    ~TFormCplLayOut() override;

    TZLGFile* Layout() const { return m_layout.get(); }
    // Gives the edited layout up (after "Ok").
    std::unique_ptr<TZLGFile> TakeLayout() { return std::move(m_layout); }
    // The editor's own flag (markings, description, comments); sorting marks the layout.
    bool Modified() const { return m_modified; }
    bool AnyModified() const { return m_modified || (m_layout && m_layout->Modified()); }

    // Actions on the active page's list (0 nodes, 1 variables).
    void Mark(TMark mark);
    void SetOrder(std::uint8_t order);
    void NewLayout();
    void LoadLayout();
    bool SaveLayout();
    bool SaveLayoutAs();
    // Asks to save a modified layout; true to proceed.
    bool SaveQuestion();
    void Ok();
    void Cancel();

    TCplLayOutElementList* NodeList() const { return m_nodeList; }
    TCplLayOutElementList* VariableList() const { return m_varList; }
    QTabWidget* Pages() const { return m_pages; }
    QString FileNameText() const;

    QAction* acLayOutItemMark;
    QAction* acLayOutItemUnMark;
    QAction* acLayOutItemInvMark;
    QAction* acLayOutMarkAll;
    QAction* acLayOutUnMarkAll;
    QAction* acLayOutOrderDef;
    QAction* acLayOutOrderAlfa;
    QAction* acLayOutOrderType;
    QAction* acProgLayOutNew;
    QAction* acProgLayOutLoad;
    QAction* acProgLayOutSave;
    QAction* acProgLayOutSaveAs;
    QAction* acClose;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildUi();
    // Shows the layout: texts, both lists, the order buttons.
    void ShowLayout();
    void FillList(TCplLayOutElementList* list, bool variables);
    void StoreTexts();
    void UpdateOrderButtons();
    void ReplaceLayout(std::unique_ptr<TZLGFile> layout);
    TCplLayOutElementList* ActiveList() const;
    bool VariablesActive() const;

    std::unique_ptr<TZLGFile> m_layout;
    bool m_modified = false;
    bool m_closing = false; // Ok or Cancel: no save question
    QTabWidget* m_pages = nullptr;
    QLineEdit* edDescricao = nullptr;
    QPlainTextEdit* mmComments = nullptr;
    QLabel* pnLayCRC = nullptr;
    QLabel* pnLayFileName = nullptr;
    TCplLayOutElementList* m_nodeList = nullptr;
    TCplLayOutElementList* m_varList = nullptr;
    QActionGroup* m_orderGroup = nullptr;
};
