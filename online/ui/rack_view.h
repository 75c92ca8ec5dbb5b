#pragma once

// The drawn rack of the compile window: the CPU front on the left and the module fronts after it
// on a dark green panel, scrolled module by module or page by page under the CPU front, with the
// clicks on their elements turned into the rack's events.

#include "online/ui/rack_hmi_front.h"
#include "online/ui/rack_module_fronts.h"

#include <QFrame>
#include <QMenu>
#include <QPointer>

#include <span>

class QToolButton;

class TCplZlkRack : public QFrame {
    Q_OBJECT
public:
    static constexpr int kStep = 73;

    explicit TCplZlkRack(QWidget* parent = nullptr);
    ~TCplZlkRack() override;

    // A different class rebuilds the CPU front (and drops the modules).
    void SetCpuClass(TCplFrontClass cls);
    TCplFrontClass CpuClass() const { return m_cpuClass; }
    void RebuildCpu();
    TCustomCplZlkFront* AddModule(int moduleNumber, TCplFrontClass cls);
    void ClearModules();

    TCustomCplZlkFront* CpuFront() const { return m_cpu; }
    // The CPU front when it is a model 1 or 2 CPU.
    TClpZlkFront200Cpu* Cpu() const;
    int ModuleCount() const { return int(m_modules.size()); }
    TCustomCplZlkFront* Module(int index) const;
    bool HasIHMModule() const { return IHMFront() != nullptr; }
    TClpZlkFront201ExpIHM* IHMFront() const;

    // The n-th byte goes to the n-th expansion front (other fronts skipped), at most `count`.
    void SetModuleInputs(std::span<const std::uint8_t> bytes);
    void SetModuleOutputs(std::span<const std::uint8_t> bytes);
    void SetModuleInputsForced(std::span<const std::uint8_t> bytes);
    void SetModuleOutputsForced(std::span<const std::uint8_t> bytes);
    void SetModulesActive(bool on);
    void SetNetAddress(std::uint16_t address);

    // Scrolling (the four buttons).
    void ScrollModuleLeft();
    void ScrollModuleRight();
    void ScrollPageLeft();
    void ScrollPageRight();
    void ArrangeModules();
    int ScrollOffset() const { return m_scrollOffset; }
    QWidget* InnerPanel() const { return m_inner; }
    QToolButton* ButtonLeft() const { return m_buttons[0]; }
    QToolButton* ButtonRight() const { return m_buttons[1]; }
    QToolButton* ButtonPageLeft() const { return m_buttons[2]; }
    QToolButton* ButtonPageRight() const { return m_buttons[3]; }

    // The forcing menu (not owned); its property "Tag" is 1 when it popped up for a lamp.
    QPointer<QMenu> PopupMenu;
    // The lamp the forcing menu last popped up for.
    struct TPopupTarget {
        int Kind = 0;
        int Module = 0;
        int Index = 0;
        int Action = 0;
    };
    TPopupTarget PopupTarget;

signals:
    void OnModuleLedDblClick(TCplZlkRack* sender, int moduleNumber, int kind, int index, int action);
    void OnCardDblClick(TCplZlkRack* sender);
    void OnCaptionDblClick(TCplZlkRack* sender);
    void OnIHMVarDblClick(TCplZlkRack* sender);
    void OnIHMDisplayDblClick(TCplZlkRack* sender, int column, int row);
    void OnIHMLedDblClick(TCplZlkRack* sender, int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CpuAction(TCustomCplZlkFront* sender, int moduleNumber, int kind, int index, int action, int x, int y);
    void ModuleAction(TCustomCplZlkFront* sender, int moduleNumber, int kind, int index, int action, int x, int y);
    void Place();
    template <class F>
    void ForExpansions(std::span<const std::uint8_t> bytes, F apply);

    QWidget* m_inner;
    TCustomCplZlkFront* m_cpu = nullptr;
    std::vector<TCustomCplZlkFront*> m_modules; // children of the inner panel
    int m_leftMargin = 0;
    int m_topMargin = 0;
    int m_scrollOffset = 0;
    QToolButton* m_buttons[4] = {};
    TCplFrontClass m_cpuClass = TCplFrontClass::Cpu200;
};
