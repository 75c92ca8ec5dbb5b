/*
 * Property frames for blocks whose date, week day and time are given as parameters named DATA,
 * DIASEMANA and HORA. Load reads each parameter of the right type and keeps its loaded value; it
 * disables the editors when the socket holds a reference, then fills them. Validate only compares
 * the edited value with the loaded one to set Modified, and Apply writes the text form back to the
 * socket and invalidates the block. The date frame keeps the edited date in m_date and, after
 * every change, redraws the month combo, year combo and a 6-by-7 calendar grid from it. Time
 * editors show ZkAny as -1.
 */
#include "editor/ui/prop_frames.h"

#include "editor/ui/props_grid.h"
#include "model/base/weekdays.h"
#include "model/diagram/block.h"
#include "model/diagram/socket.h"
#include "platform/clock.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The years the year box offers: every year a date record can hold.
constexpr int kFirstYear = 2000;
// The year combo holds XX at index 0 and then these years, so index i stands for year kFirstYear +
// i - 1: index 1 is 2000 and index 100 is 2099.
constexpr int kLastYear = 2099;

TZkParameter* TypedParameter(TZkSourceObject* object, const QString& name, TZkDataType type) {
    TZkBlock* block = FrameBlock(object);
    if (!block) return nullptr;
    TZkParameter* parameter = block->Parameters.FindByName(name);
    // Only the low seven bits of the socket's data type are compared. A parameter of another type
    // with the same name yields null, as does a missing block.
    return parameter && (parameter->Socket().DataType & 0x7F) == type ? parameter : nullptr;
}

struct TimeEdits {
    TSpUpDown* hour;
    TSpUpDown* minute;
    TSpUpDown* second;
};

// Builds the shared "Hora" group around the caller's editors. It sets their ranges, adds them
// separated by colons, and lets the reference label take the spare width.
QGroupBox* MakeTimeGroup(QWidget* parent, TimeEdits edits, QLabel* reference) {
    auto* group = new QGroupBox(QStringLiteral("&Hora"), parent);
    auto* row = new QHBoxLayout(group);
    edits.hour->setMaximum(23);
    edits.minute->setMaximum(59);
    edits.second->setMaximum(59);
    row->addWidget(edits.hour);
    row->addWidget(new QLabel(QStringLiteral(":"), group));
    row->addWidget(edits.minute);
    row->addWidget(new QLabel(QStringLiteral(":"), group));
    row->addWidget(edits.second);
    row->addWidget(reference, 1);
    return group;
}

// ZkAny shows as -1 in an editor, and any negative value maps back to ZkAny, so the two functions
// undo each other for ZkAny and for the editor ranges.
int SpinOf(std::uint16_t part) { return part == ZkAny ? -1 : int(part); }
std::uint16_t PartOf(const TSpUpDown* spin) { return spin->value() < 0 ? ZkAny : std::uint16_t(spin->value()); }

void LoadTime(TZkParameter* parameter, TimeEdits edits, QLabel* reference, TZkTime& loaded, bool& isRef) {
    // loaded is reset first, so a missing or reference parameter leaves the default time both in
    // loaded and in the editors. In both cases the editors are disabled; only a reference fills
    // the label.
    isRef = parameter && parameter->Socket().IsReference();
    loaded = {};
    if (parameter && !isRef) parameter->Socket().GetTimeValue(loaded);
    for (TSpUpDown* spin : {edits.hour, edits.minute, edits.second}) spin->setEnabled(parameter && !isRef);
    reference->setText(isRef ? QStringLiteral("A hora está definida como referência.") : QString());
    edits.hour->setValue(SpinOf(loaded.Hour));
    edits.minute->setValue(SpinOf(loaded.Minute));
    edits.second->setValue(SpinOf(loaded.Second));
}

} // namespace

// --- TFrameCmpPropDateTime ------------------------------------------------------------------

TFrameCmpPropDateTime::TFrameCmpPropDateTime(QWidget* parent) : TFrameCmpPropBase(parent) {
    auto* layout = new QVBoxLayout(this);
    grpData = new QGroupBox(QStringLiteral("&Data"), this);
    auto* date = new QGridLayout(grpData);
    cboMes = new QComboBox(grpData);
    cboMes->addItem(QStringLiteral("XX (Qualquer)"));
    for (const char* month : {"Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho", "Julho", "Agosto", "Setembro",
                              "Outubro", "Novembro", "Dezembro"})
        cboMes->addItem(QString::fromUtf8(month));
    cboAno = new QComboBox(grpData);
    cboAno->addItem(QStringLiteral("XX"));
    for (int year = kFirstYear; year <= kLastYear; ++year) cboAno->addItem(QString::number(year));
    date->addWidget(cboMes, 0, 0, 1, 4);
    date->addWidget(cboAno, 0, 4, 1, 3);
    const char* days[] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
    for (int i = 0; i < 7; ++i) {
        lbWeekDays[i] = new QLabel(QString::fromUtf8(days[i]), grpData);
        lbWeekDays[i]->setAlignment(Qt::AlignCenter);
        date->addWidget(lbWeekDays[i], 1, i);
    }
    GridCalendar = new QTableWidget(6, 7, grpData);
    GridCalendar->horizontalHeader()->hide();
    GridCalendar->verticalHeader()->hide();
    GridCalendar->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridCalendar->setSelectionMode(QAbstractItemView::SingleSelection);
    GridCalendar->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    GridCalendar->verticalHeader()->setDefaultSectionSize(20);
    date->addWidget(GridCalendar, 2, 0, 1, 7);
    pnDayAllways = new QPushButton(QStringLiteral("XX (Qualquer)"), grpData);
    pnDayAllways->setCheckable(true);
    date->addWidget(pnDayAllways, 3, 0, 1, 3);
    lbDateRef = new QLabel(grpData);
    date->addWidget(lbDateRef, 3, 3, 1, 4);
    layout->addWidget(grpData);

    edHora = new TSpUpDown(this);
    edMinuto = new TSpUpDown(this);
    edSegundo = new TSpUpDown(this);
    lbTimeRef = new QLabel(this);
    grpHora = MakeTimeGroup(this, {edHora, edMinuto, edSegundo}, lbTimeRef);
    layout->addWidget(grpHora);
    layout->addStretch(1);

    // m_updating is set while RefreshCalendar moves the combos, so these handlers ignore the
    // changes it makes itself and do not re-enter SetMonth or SetYear.
    connect(cboMes, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_updating) SetMonth(index);
    });
    connect(cboAno, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index 0 (XX) passes ZkAny; any other index becomes its year, e.g. index 5 gives 2004.
        if (!m_updating) SetYear(index <= 0 ? int(ZkAny) : kFirstYear + index - 1);
    });
    connect(GridCalendar, &QTableWidget::cellClicked, this, [this](int row, int col) {
        // Maps a cell back to its day number. With the 1st in column 3, row 0 column 3 gives 0 + 3
        // - 3 + 1 = 1, and row 1 column 0 gives 7 - 3 + 1 = 5; blank cells outside 1..DaysShown
        // are ignored.
        const int day = row * 7 + col - FirstColumn() + 1;
        if (day >= 1 && day <= DaysShown()) SelectDay(day);
    });
    // The XX button makes the day ZkAny, meaning any day.
    connect(pnDayAllways, &QPushButton::clicked, this, [this] { SelectDay(ZkAny); });
}

TZkParameter* TFrameCmpPropDateTime::Parameter(const QString& name, TZkDataType type) const {
    return TypedParameter(EditedObject, name, type);
}

int TFrameCmpPropDateTime::DaysShown() const {
    // An unknown month shows 30 days.
    if (m_date.Month == ZkAny || m_date.Month < 1 || m_date.Month > 12) return 30;
    // With any year, month lengths are taken from 2004, a leap year, so February offers 29 days.
    if (m_date.Year == ZkAny) return QDate(2004, m_date.Month, 1).daysInMonth();
    return QDate(m_date.Year, m_date.Month, 1).daysInMonth();
}

int TFrameCmpPropDateTime::FirstColumn() const {
    if (m_date.Month == ZkAny || m_date.Year == ZkAny || m_date.Month < 1 || m_date.Month > 12) return 0;
    // QDate numbers Monday 1 to Sunday 7; modulo 7 puts Sunday in column 0, matching the day
    // labels. Without both a month and a year, the 1st sits in column 0.
    return QDate(m_date.Year, m_date.Month, 1).dayOfWeek() % 7; // Sunday first
}

void TFrameCmpPropDateTime::SetMonth(int month) {
    // The combo index equals the month number; index 0 or anything outside 1..12 stores ZkAny.
    m_date.Month = month <= 0 || month > 12 ? ZkAny : std::uint16_t(month);
    RefreshCalendar();
}

void TFrameCmpPropDateTime::SetYear(int year) {
    // Years outside the combo's range store ZkAny.
    m_date.Year = year < kFirstYear || year > kLastYear ? ZkAny : std::uint16_t(year);
    RefreshCalendar();
}

void TFrameCmpPropDateTime::SelectDay(int day) {
    // ZkAny or a day below 1 stores ZkAny. A day past the end of the shown month is clamped, e.g.
    // 31 in a 30-day view becomes 30.
    m_date.Day = day == int(ZkAny) || day < 1 ? ZkAny : std::uint16_t(std::min(day, DaysShown()));
    RefreshCalendar();
}

void TFrameCmpPropDateTime::RefreshCalendar() {
    // A shorter month moves the selected day to its last day.
    if (m_date.Day != ZkAny && m_date.Day > DaysShown()) m_date.Day = std::uint16_t(DaysShown());
    m_updating = true;
    // The month index is the month number and the year index is year - kFirstYear + 1, the
    // inverses of the handlers' mappings.
    cboMes->setCurrentIndex(m_date.Month == ZkAny ? 0 : m_date.Month);
    cboAno->setCurrentIndex(m_date.Year == ZkAny ? 0 : m_date.Year - kFirstYear + 1);
    m_updating = false;
    // The week-day labels and the sunken frame mark a grid whose columns are real weekdays, which
    // needs a known month and year. The labels are also dimmed when the date group is disabled or
    // the date is a reference.
    const bool weekdays = m_date.Month >= 1 && m_date.Month <= 12 && m_date.Year != ZkAny;
    for (QLabel* label : lbWeekDays) label->setEnabled(weekdays && grpData->isEnabled() && !m_dateRef);
    GridCalendar->setFrameShadow(weekdays ? QFrame::Sunken : QFrame::Raised);
    GridCalendar->clearSelection();
    const int first = FirstColumn();
    const int days = DaysShown();
    // All 42 cells are rebuilt on each refresh, and cells before the 1st and after the last day
    // are blank. The selected day is drawn in the highlight colours rather than through the table
    // selection, which is cleared above.
    for (int cell = 0; cell < 42; ++cell) {
        const int day = cell - first + 1;
        auto* item = new QTableWidgetItem(day >= 1 && day <= days ? QString::number(day) : QString());
        item->setTextAlignment(Qt::AlignCenter);
        if (day == m_date.Day) {
            item->setBackground(palette().highlight());
            item->setForeground(palette().highlightedText());
        }
        GridCalendar->setItem(cell / 7, cell % 7, item);
    }
    // The XX button stays checked exactly while the day is ZkAny.
    pnDayAllways->setChecked(m_date.Day == ZkAny);
}

void TFrameCmpPropDateTime::Load() {
    TFrameCmpPropBase::Load();
    TZkParameter* date = Parameter(QStringLiteral("DATA"), dtDate);
    TZkParameter* time = Parameter(QStringLiteral("HORA"), dtTime);
    grpData->setVisible(date != nullptr);
    grpHora->setVisible(time != nullptr);

    m_dateRef = date && date->Socket().IsReference();
    m_date = {};
    // A reference or missing DATA leaves m_date at its default, and the loaded copy equal to it.
    if (date && !m_dateRef) date->Socket().GetDateValue(m_date);
    // The loaded copy is taken before today's date is substituted, so an unset date counts as
    // modified and today's date is written on Apply.
    m_loadedDate = m_date;
    if (date && !m_dateRef && m_date.Day == 0) {
        // A date not set yet starts from today's date.
        const QDate today = SystemClockInUse().now().date();
        m_date = {std::uint16_t(today.day()), std::uint16_t(today.month()), std::uint16_t(today.year())};
    }
    // For a reference, every date editor is disabled and the label explains why.
    for (QWidget* w : {static_cast<QWidget*>(cboMes), static_cast<QWidget*>(cboAno), static_cast<QWidget*>(GridCalendar),
                       static_cast<QWidget*>(pnDayAllways)})
        w->setEnabled(!m_dateRef);
    lbDateRef->setText(m_dateRef ? QStringLiteral("A data está definida como referência.") : QString());
    RefreshCalendar();
    // The time part is shared with the week frame: LoadTime fills the editors and stores the
    // loaded time and the reference flag for Validate.
    LoadTime(time, {edHora, edMinuto, edSegundo}, lbTimeRef, m_loadedTime, m_timeRef);
}

TZkTime TFrameCmpPropDateTime::CurrentTime() const { return {PartOf(edHora), PartOf(edMinuto), PartOf(edSegundo)}; }

bool TFrameCmpPropDateTime::Validate() {
    const bool hasDate = Parameter(QStringLiteral("DATA"), dtDate) && !m_dateRef;
    const bool hasTime = Parameter(QStringLiteral("HORA"), dtTime) && !m_timeRef;
    // Only editable parameters count: a missing or reference parameter never marks the frame
    // modified, and Validate never rejects input.
    Modified = (hasDate && !(m_date == m_loadedDate)) || (hasTime && !(CurrentTime() == m_loadedTime));
    return true;
}

bool TFrameCmpPropDateTime::Apply() {
    // Each value is written as text into the socket's Value, and reference sockets are left
    // untouched.
    if (TZkParameter* date = Parameter(QStringLiteral("DATA"), dtDate); date && !m_dateRef)
        date->Socket().Value = ZkDateToStr(m_date);
    if (TZkParameter* time = Parameter(QStringLiteral("HORA"), dtTime); time && !m_timeRef)
        time->Socket().Value = ZkTimeToStr(CurrentTime());
    // Runs even when neither parameter was written.
    InvalidateBlockAndValues(FrameBlock(EditedObject));
    return true;
}

// --- TFrameCmpPropWeekTime ------------------------------------------------------------------

TFrameCmpPropWeekTime::TFrameCmpPropWeekTime(QWidget* parent) : TFrameCmpPropBase(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Dia da semana"), this);
    auto* row = new QHBoxLayout(group);
    CboSemana = new QComboBox(group);
    // Index 0 means any day; indexes 1..7 are the week days in WeekDayName's numbering, so the
    // combo index is the stored day value.
    CboSemana->addItem(QStringLiteral("(Qualquer)"));
    for (int day = 1; day <= 7; ++day) {
        QString name;
        WeekDayName(day, true, name);
        CboSemana->addItem(name);
    }
    lbWeekRef = new QLabel(group);
    row->addWidget(CboSemana);
    row->addWidget(lbWeekRef, 1);
    layout->addWidget(group);
    edHora = new TSpUpDown(this);
    edMinuto = new TSpUpDown(this);
    edSegundo = new TSpUpDown(this);
    lbTimeRef = new QLabel(this);
    layout->addWidget(MakeTimeGroup(this, {edHora, edMinuto, edSegundo}, lbTimeRef));
    layout->addStretch(1);
}

TZkParameter* TFrameCmpPropWeekTime::Parameter(const QString& name, TZkDataType type) const {
    return TypedParameter(EditedObject, name, type);
}

void TFrameCmpPropWeekTime::Load() {
    TFrameCmpPropBase::Load();
    TZkParameter* day = Parameter(QStringLiteral("DIASEMANA"), dtWeekDay);
    m_dayRef = day && day->Socket().IsReference();
    // A missing or reference parameter records ZkAny, and values outside 1..7 show as index 0.
    m_loadedDay = day && !m_dayRef ? day->Socket().GetWeekDayValue() : ZkAny;
    CboSemana->setCurrentIndex(m_loadedDay >= 1 && m_loadedDay <= 7 ? m_loadedDay : 0);
    CboSemana->setEnabled(day && !m_dayRef);
    lbWeekRef->setText(m_dayRef ? QStringLiteral("O dia da semana está definido como referência.") : QString());
    LoadTime(Parameter(QStringLiteral("HORA"), dtTime), {edHora, edMinuto, edSegundo}, lbTimeRef, m_loadedTime, m_timeRef);
}

bool TFrameCmpPropWeekTime::Validate() {
    const bool hasDay = Parameter(QStringLiteral("DIASEMANA"), dtWeekDay) && !m_dayRef;
    const bool hasTime = Parameter(QStringLiteral("HORA"), dtTime) && !m_timeRef;
    const std::uint16_t loadedShown = m_loadedDay >= 1 && m_loadedDay <= 7 ? m_loadedDay : 0;
    const TZkTime time{PartOf(edHora), PartOf(edMinuto), PartOf(edSegundo)};
    // The combo index is compared with the loaded value as it was shown, so a stored value outside
    // 1..7 left at index 0 is not a change.
    Modified = (hasDay && CboSemana->currentIndex() != loadedShown) || (hasTime && !(time == m_loadedTime));
    return true;
}

bool TFrameCmpPropWeekTime::Apply() {
    if (TZkParameter* day = Parameter(QStringLiteral("DIASEMANA"), dtWeekDay); day && !m_dayRef) {
        const int index = CboSemana->currentIndex();
        // Index 0 writes ZkAny; any other index is written as that day number.
        day->Socket().Value = ZkWeekDayToStr(index >= 1 ? std::uint16_t(index) : ZkAny);
    }
    if (TZkParameter* time = Parameter(QStringLiteral("HORA"), dtTime); time && !m_timeRef)
        time->Socket().Value = ZkTimeToStr({PartOf(edHora), PartOf(edMinuto), PartOf(edSegundo)});
    InvalidateBlockAndValues(FrameBlock(EditedObject));
    return true;
}
