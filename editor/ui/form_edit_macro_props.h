#pragma once

// "Macro-célula Zlk - Propriedades": the name, colour, description and group of a macro page.
// Works on copies of the two macro records.

#include "model/files/page_source.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class TFormEditMacroProps final : public QDialog {
    Q_OBJECT
public:
    TFormEditMacroProps(const TZkMacroPageInfo& info, const TZkMacroPageExtra& extra, QWidget* parent = nullptr);

    bool btOkClick();
    const TZkMacroPageInfo& Info() const { return m_info; }
    const TZkMacroPageExtra& Extra() const { return m_extra; }
    // The colour box's default colour: the macro body colour of the macro-page scheme.
    TColor DefaultColour() const { return m_defaultColour; }

    QLineEdit* edNome;
    QComboBox* cboColor;
    QPlainTextEdit* mmDesc;
    QLineEdit* edGroup;

private:
    TZkMacroPageInfo m_info;
    TZkMacroPageExtra m_extra;
    TColor m_defaultColour;
};
