#pragma once

// The compile and interface window as the main window sees it: the one TFormCompileInterface,
// shown in the main window's work area for the program's link and the target model.

#include "online/ui/compile_window.h"
#include "shell/collaborators.h"

#include <QPointer>

class TFormMain;

class CompileInterfaceAdapter final : public CompileInterfaceWindow {
public:
    explicit CompileInterfaceAdapter(TFormMain& main);

    TFormCompileInterface* Form() const { return m_form.data(); }

    QObject* messageTarget() override;
    void setModel(TZkModel model) override;
    void closeWindow() override;
    void showWindow() override;
    void openProgram(const QString& fileName) override;
    int programState() const override;
    bool isOpen() const override { return !m_form.isNull(); }
    bool busy() const override;
    bool isActive() const override;
    void compile() override;
    void closeProgram() override;
    void sendProgram() override;
    void cancelSend() override;
    void sendFirmware() override;
    void configHardware() override;
    void addPreCompileMessages(const TSpecialGrid& grid) override;

private:
    void BringToFront(TFormCompileInterface& form);

    TFormMain& m_main;
    QPointer<TFormCompileInterface> m_form;
    TZkModel m_model = 0;
};
