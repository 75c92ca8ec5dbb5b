#pragma once

// The property frames of the block properties dialog, one class per kind of property.

#include "editor/ui/control_props.h"
#include "model/base/data_types.h"

#include <QStringList>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TPropsStrGrid;
class TSpUpDown;
class TZkBlock;
class TZkParameter;
class TZkSkill;

// A text box's text and font.
class TFrameCmpPropTextBox : public TFrameCmpPropBase {
    Q_OBJECT
public:
    explicit TFrameCmpPropTextBox(QWidget* parent = nullptr);
    void Load() override;
    bool Validate() override;
    bool Apply() override;

    QPlainTextEdit* mmTxtBoxText;
    QComboBox* cboTxtBoxFontName;
    QComboBox* cboTxtBoxFontSize;
    QCheckBox* chkTxtBoxFontBold;
    QComboBox* cboAlinhamento;

private:
    QString m_text;
    QString m_fontName;
    std::uint8_t m_size = 0;
    std::uint8_t m_style = 0;
    std::uint8_t m_alignment = 0;
};

// The block's variable parameters: name, type, reference or value.
class TFrameCmpPropVariables : public TFrameCmpPropBase {
    Q_OBJECT
public:
    explicit TFrameCmpPropVariables(QWidget* parent = nullptr);
    void Load() override;
    bool Validate() override;
    bool Apply() override;
    TPropsStrGrid* Grid;
};

// The block's pins (read only).
class TFrameCmpPropConnections : public TFrameCmpPropBase {
    Q_OBJECT
public:
    explicit TFrameCmpPropConnections(QWidget* parent = nullptr);
    void Load() override;
    TPropsStrGrid* Grid;
};

class TFrameCmpPropLabel : public TFrameCmpPropBase {
    Q_OBJECT
public:
    explicit TFrameCmpPropLabel(QWidget* parent = nullptr);
    void Load() override;
    bool Validate() override;
    bool Apply() override;
    QLineEdit* edLabNumber;

private:
    int m_number = 0;
};

class TFrameCmpPropMacConn : public TFrameCmpPropBase {
    Q_OBJECT
public:
    explicit TFrameCmpPropMacConn(QWidget* parent = nullptr);
    void Load() override;
    bool Validate() override;
    bool Apply() override;
    QLineEdit* edConnDesc;
    QLineEdit* edConnOrdem;
    QComboBox* edSckTipo;

private:
    QString m_desc;
    int m_order = 0;
    TZkDataType m_type = 0;
};

// A radio-group frame over one skill's text.
class TFrameRadioSkill : public TFrameCmpPropBase {
    Q_OBJECT
public:
    TFrameRadioSkill(const QString& title, QWidget* parent);
    QGroupBox* RdGrp;
    QButtonGroup* Buttons;
    // -1 when none is selected.
    int ItemIndex() const;
    void SetItemIndex(int index);
    QStringList Items() const;

protected:
    void SetItems(const QStringList& items);
    TZkSkill* Skill() const;
    QString m_newText;
};

class TFrameCmpPropInputEdge : public TFrameCmpPropBase {
    Q_OBJECT
public:
    explicit TFrameCmpPropInputEdge(QWidget* parent = nullptr);
    void Load() override;
    bool Validate() override;
    bool Apply() override;
    QRadioButton* edInputEdge;
    QRadioButton* edInputLevel;
};

class TFrameCmpPropOperArLg : public TFrameRadioSkill {
    Q_OBJECT
public:
    explicit TFrameCmpPropOperArLg(QWidget* parent = nullptr);
    void SetComparison(bool comparison);
    void Load() override;
    bool Validate() override;
    bool Apply() override;
};

class TFrameCmpPropTimeScale : public TFrameRadioSkill {
    Q_OBJECT
public:
    explicit TFrameCmpPropTimeScale(QWidget* parent = nullptr);
    void Load() override;
    bool Validate() override;
    bool Apply() override;
};

class TFrameCmpPropIHMWriteOper : public TFrameRadioSkill {
    Q_OBJECT
public:
    explicit TFrameCmpPropIHMWriteOper(QWidget* parent = nullptr);
    void Load() override;
    bool Validate() override;
    bool Apply() override;
};

class TFrameCmpPropSelectModule : public TFrameCmpPropBase {
    Q_OBJECT
public:
    explicit TFrameCmpPropSelectModule(QWidget* parent = nullptr);
    void Load() override;
    bool Validate() override;
    bool Apply() override;
    QComboBox* cboModulo;

private:
    int m_loaded = 0;
};

class TFrameCmpPropSelectInOut : public TFrameRadioSkill {
    Q_OBJECT
public:
    explicit TFrameCmpPropSelectInOut(QWidget* parent = nullptr);
    void SetOutput(bool output);
    void Load() override;
    bool Validate() override;
    bool Apply() override;

private:
    int m_loaded = 0;
};

// A list (skill type 1) or a table (type 2) of constants.
class TFrameCmpPropTables : public TFrameCmpPropBase {
    Q_OBJECT
public:
    explicit TFrameCmpPropTables(QWidget* parent = nullptr);
    void Load() override;
    bool Validate() override;
    bool Apply() override;

    // Shapes the grid from the two edits (may throw EPropertyCheck).
    void UpdateGridShape();
    void Clear(bool ask);
    // False when the file could not be read (the message is shown).
    bool ImportFrom(const QString& fileName);
    bool ExportTo(const QString& fileName);
    // The skill text the frame would write now.
    QStringList SkillLines() const;

    QComboBox* cboKind;
    QLineEdit* edNumRows;
    QLineEdit* edNumCols;
    QGroupBox* grpProps;
    QPushButton* btLimpar;
    QPushButton* btImportar;
    QPushButton* btExportar;
    TPropsStrGrid* Grid;

private:
    bool IsList() const;
    int m_rows = 1;
    int m_cols = 1;
};

// The block's "DATA" and "HORA" parameters (skill types 7 and 8).
class TFrameCmpPropDateTime : public TFrameCmpPropBase {
    Q_OBJECT
public:
    explicit TFrameCmpPropDateTime(QWidget* parent = nullptr);
    bool ShowDate = false;
    bool ShowTime = false;
    void Load() override;
    bool Validate() override;
    bool Apply() override;

    // Month 0 = any, 1..12; year ZkAny or the full year; day ZkAny or 1..31.
    void SetMonth(int month);
    void SetYear(int year);
    void SelectDay(int day);
    TZkDate CurrentDate() const { return m_date; }
    TZkTime CurrentTime() const;
    // The number of days the calendar shows and the column (0 = Sunday) of day 1.
    int DaysShown() const;
    int FirstColumn() const;

    QGroupBox* grpData;
    QComboBox* cboMes;
    QComboBox* cboAno;
    QTableWidget* GridCalendar;
    QPushButton* pnDayAllways;
    QLabel* lbDateRef;
    QGroupBox* grpHora;
    TSpUpDown* edHora;
    TSpUpDown* edMinuto;
    TSpUpDown* edSegundo;
    QLabel* lbTimeRef;
    std::array<QLabel*, 7> lbWeekDays{};

private:
    void RefreshCalendar();
    TZkParameter* Parameter(const QString& name, TZkDataType type) const;
    TZkDate m_date;
    TZkDate m_loadedDate;
    TZkTime m_loadedTime;
    bool m_dateRef = false;
    bool m_timeRef = false;
    bool m_updating = false;
};

// The block's "DIASEMANA" and "HORA" parameters (skill type 9).
class TFrameCmpPropWeekTime : public TFrameCmpPropBase {
    Q_OBJECT
public:
    explicit TFrameCmpPropWeekTime(QWidget* parent = nullptr);
    void Load() override;
    bool Validate() override;
    bool Apply() override;

    QComboBox* CboSemana;
    QLabel* lbWeekRef;
    TSpUpDown* edHora;
    TSpUpDown* edMinuto;
    TSpUpDown* edSegundo;
    QLabel* lbTimeRef;

private:
    TZkParameter* Parameter(const QString& name, TZkDataType type) const;
    std::uint16_t m_loadedDay = 0;
    TZkTime m_loadedTime;
    bool m_dayRef = false;
    bool m_timeRef = false;
};

// The block a frame edits: the object itself, or the owner of the skill it edits.
TZkBlock* FrameBlock(TZkSourceObject* object);
// Repaints a block whose parameter values changed: the block and each parameter, which may lie
// outside the block's rectangle.
void InvalidateBlockAndValues(TZkBlock* block);
