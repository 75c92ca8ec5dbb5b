#pragma once

// The five small controller dialogs: display format of a variable, a new value for it, the
// programming password, the network address and the controller's clock. Each has "Ok" and
// "Cancela"; the checks are those of online/controller_dialog_checks.h.

#include "online/controller_dialog_checks.h"
#include "online/drawn_elements.h"

#include <QDateTime>
#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QButtonGroup;
class QCalendarWidget;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimeEdit;
class TClock;

class TFormCplEditPresent : public QDialog {
    Q_OBJECT
public:
    explicit TFormCplEditPresent(QWidget* parent = nullptr);
    // Presentation preset by the caller (0: take the item's own).
    std::uint8_t Presentation = 0;
    // False without an item; true when "Ok" closed it. Result() holds the chosen format then.
    bool Execute(const TCplVar* item);
    void Prepare(const TCplVar& item);
    const TCplVarFormat& Result() const { return m_result; }
    QRadioButton* Button(int presentation) const { return m_buttons[std::size_t(presentation)]; }
    QLineEdit* edFatorA = nullptr;
    QLineEdit* edFatorB = nullptr;
    void accept() override;

private:
    void RefreshFactors();
    std::array<QRadioButton*, 5> m_buttons{};
    QButtonGroup* m_group = nullptr;
    QLabel* pnNome = nullptr;
    QLabel* pnTipo = nullptr;
    TCplVarFormat m_result;
};

class TFormCplEditVar : public QDialog {
    Q_OBJECT
public:
    explicit TFormCplEditVar(QWidget* parent = nullptr);
    bool Execute(const TCplVar* item);
    void Prepare(const TCplVar& item);
    int WordCount() const { return m_result.WordCount; }
    const std::uint8_t* Bytes() const { return m_result.Bytes.data(); }
    QLineEdit* edValor = nullptr;
    QLabel* pnFactor = nullptr;
    QLabel* pnValAbsoluto = nullptr;
    void accept() override;

private:
    QLabel* pnNome = nullptr;
    QLabel* pnTipo = nullptr;
    QWidget* m_factorBox = nullptr;
    QLabel* m_mark = nullptr;
    TZkDataType m_type = dtWord;
    TCplVarFormat m_format;
    TCplEditVarResult m_result;
};

class TFormCplEditPrgPassword : public QDialog {
    Q_OBJECT
public:
    // `defaultPassword`: the controller's default access password, taken for an empty entry.
    explicit TFormCplEditPrgPassword(const QString& defaultPassword, QWidget* parent = nullptr);
    QLineEdit* edSenha = nullptr;
    QCheckBox* chkSavePsw = nullptr;
    // After "Ok": the password, and whether the user asked to remember it.
    QString Password() const { return m_password; }
    bool Remember() const;
    void accept() override;

private:
    QString m_default;
    QString m_password;
};

class TFormCplEditZkNet : public QDialog {
    Q_OBJECT
public:
    explicit TFormCplEditZkNet(std::uint16_t address, QWidget* parent = nullptr);
    QLineEdit* edAddress = nullptr;
    std::uint16_t Address() const { return m_address; }
    void accept() override;

private:
    std::uint16_t m_address = 0;
};

class TFormCplSetZLKClock : public QDialog {
    Q_OBJECT
public:
    explicit TFormCplSetZLKClock(QWidget* parent = nullptr);
    QCheckBox* chkSinc = nullptr;
    QCalendarWidget* calPickDate = nullptr;
    QTimeEdit* tmPickTime = nullptr;
    TClock* AnalogClock = nullptr;
    // After "Ok": no value = synchronise (the moment of sending), else the date and time picked.
    std::optional<QDateTime> Result() const { return m_result; }
    void accept() override;

private:
    void SincChanged();
    std::optional<QDateTime> m_result;
};

// The notice shown when another tool stops monitoring for a while. It is shown, never run in
// an event loop of its own (a pause happens inside other windows' waits), and is window-modal
// to the window it opens over (its parent), so the window manager keeps it in front of that
// window until it is answered. `onHide` runs when it closes with the box ticked.
class TFormWarnAutoStopMonitor : public QDialog {
    Q_OBJECT
public:
    explicit TFormWarnAutoStopMonitor(std::function<void()> onHide, QWidget* parent = nullptr);
    QCheckBox* chkNoMore = nullptr;
    void done(int result) override;

private:
    std::function<void()> m_onHide;
};
