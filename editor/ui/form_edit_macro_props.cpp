/*
 * A modal dialog that edits a macro page's name, colour, description and group. The constructor
 * fills its fields from its own copies of the page info and extra data, and btOkClick writes them
 * back, cut to length, before accepting. The colour list starts with the default body colour, then
 * sixteen named colours, and gains a custom entry when the stored colour matches none of them.
 */
#include "editor/ui/form_edit_macro_props.h"

#include "controls/ui/dialog_buttons.h"
#include "model/diagram/element_colors.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Index of the "Padrão" entry; a current index at or below it, including -1 for no selection,
// means the default colour.
constexpr int kDefaultEntry = 0;

// A 16×12 colour sample whose black outline falls on the pixmap's edge pixels.
QIcon Swatch(TColor colour) {
    QPixmap pixmap(16, 12);
    pixmap.fill(ColorToQColor(colour));
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
}

struct NamedColour {
    const char* name;
    TColor colour;
};

const NamedColour kColours[] = {
    {"Preto", RGBColor(0, 0, 0)},
    {"Marrom", RGBColor(128, 0, 0)},
    {"Verde", RGBColor(0, 128, 0)},
    {"Oliva", RGBColor(128, 128, 0)},
    {"Azul-marinho", RGBColor(0, 0, 128)},
    {"Roxo", RGBColor(128, 0, 128)},
    {"Verde-azulado", RGBColor(0, 128, 128)},
    {"Cinza", RGBColor(128, 128, 128)},
    {"Prata", RGBColor(192, 192, 192)},
    {"Vermelho", RGBColor(255, 0, 0)},
    {"Lima", RGBColor(0, 255, 0)},
    {"Amarelo", RGBColor(255, 255, 0)},
    {"Azul", RGBColor(0, 0, 255)},
    {"Fúcsia", RGBColor(255, 0, 255)},
    {"Água", RGBColor(0, 255, 255)},
    {"Branco", RGBColor(255, 255, 255)},
};

// A text cut to `max` characters, or empty when it is blank.
QString Field(const QString& text, int max) { return text.trimmed().isEmpty() ? QString() : text.left(max); }

} // namespace

TFormEditMacroProps::TFormEditMacroProps(const TZkMacroPageInfo& info, const TZkMacroPageExtra& extra, QWidget* parent)
    : QDialog(parent), m_info(info), m_extra(extra) {
    setObjectName(QStringLiteral("FormEditMacroProps"));
    setWindowTitle(QStringLiteral("Macro-célula Zlk - Propriedades"));
    {
        // The default is read under colour scheme 1, the scheme the edit page uses for macro
        // pages.
        const ScopedColorScheme macroScheme(1);
        m_defaultColour = ElementColor(ekBody, true);
    }

    edNome = new QLineEdit;
    edNome->setObjectName(QStringLiteral("edNome"));
    edNome->setMaxLength(64);
    cboColor = new QComboBox;
    cboColor->setObjectName(QStringLiteral("cboColor"));
    cboColor->addItem(Swatch(m_defaultColour), QStringLiteral("Padrão"), QVariant::fromValue(int(m_defaultColour)));
    for (const NamedColour& c : kColours)
        cboColor->addItem(Swatch(c.colour), QString::fromUtf8(c.name), QVariant::fromValue(int(c.colour)));
    mmDesc = new QPlainTextEdit;
    mmDesc->setObjectName(QStringLiteral("mmDesc"));
    edGroup = new QLineEdit;
    edGroup->setObjectName(QStringLiteral("edGroup"));
    edGroup->setMaxLength(20);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Nome:"), edNome);
    form->addRow(QStringLiteral("&Cor:"), cboColor);
    form->addRow(QStringLiteral("&Descrição:"), mmDesc);
    form->addRow(QStringLiteral("&Grupo:"), edGroup);
    QDialogButtonBox* buttons = OkCancelButtons(this, [this] { btOkClick(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // What FormShow fills.
    edNome->setText(m_info.MacroName);
    // Stored notes break lines with \r\n, and the editor shows them with \n; btOkClick converts
    // them back.
    mmDesc->setPlainText(QString(m_info.MacroNotes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    edGroup->setText(m_extra.MacroGroup);
    int entry = kDefaultEntry;
    // The search starts at 1, skipping the default entry, and stops at the first exact match: a
    // stored RGB(255, 0, 0) selects Vermelho at index 10.
    if (m_info.MacroColour != m_defaultColour) {
        entry = -1;
        for (int i = 1; i < cboColor->count() && entry < 0; ++i)
            if (cboColor->itemData(i).toInt() == m_info.MacroColour) entry = i;
        if (entry < 0) {
            cboColor->addItem(Swatch(m_info.MacroColour), QStringLiteral("Personalizada"),
                              QVariant::fromValue(int(m_info.MacroColour)));
            entry = cboColor->count() - 1;
        }
    }
    cboColor->setCurrentIndex(entry);
}

bool TFormEditMacroProps::btOkClick() {
    // A blank field stores empty; other text is cut but not trimmed.
    m_info.MacroName = Field(edNome->text(), 64);
    // The cut to 400 comes after the conversion, so each line break uses two of the 400
    // characters.
    m_info.MacroNotes = Field(mmDesc->toPlainText().replace(u'\n', QStringLiteral("\r\n")), 400);
    m_extra.MacroGroup = Field(edGroup->text(), 20);
    m_info.MacroColour =
        cboColor->currentIndex() <= kDefaultEntry ? m_defaultColour : TColor(cboColor->currentData().toInt());
    accept();
    return true;
}
