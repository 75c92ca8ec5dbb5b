#pragma once

// The block properties dialog: a first tab "Componente" with the object's name, notes and
// icon, then one tab per property frame. Ok validates every frame before it applies any.

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TEditPage;
class TZkSourceObject;

// A tab of the dialog: loads values from EditedObject, checks the input (Validate, which may
// throw EPropertyCheck or answer false) and writes it back (Apply).
class TFrameCmpPropBase : public QWidget {
    Q_OBJECT
public:
    explicit TFrameCmpPropBase(QWidget* parent = nullptr);

    TZkSourceObject* EditedObject = nullptr;
    // Set by Validate when the input differs from the object.
    bool Modified = false;

    virtual void Load() { Modified = false; }
    virtual void Prepare() {}
    virtual bool Validate() { return true; }
    virtual bool Apply() { return true; }
};

class TFormControlProps : public QDialog {
    Q_OBJECT
public:
    explicit TFormControlProps(QWidget* parent = nullptr);

    TZkSourceObject* EditedObject = nullptr;

    void FillDialog();
    // What showing does: the buttons and the first frame's focus.
    void FormShow();
    void btOkClick();
    void btAjudaClick();

    // The frame of class T on a tab (the existing one with Reuse), or a new tab with Caption.
    template <class T>
    T* AddPropertyFrame(const QString& caption, bool reuse) {
        if (reuse)
            for (TFrameCmpPropBase* frame : m_frames)
                if (auto* found = dynamic_cast<T*>(frame)) {
                    found->EditedObject = EditedObject;
                    return found;
                }
        auto* frame = new T;
        AddFrameTab(frame, caption);
        return frame;
    }

    const QList<TFrameCmpPropBase*>& Frames() const { return m_frames; }
    template <class T>
    T* FindFrame() const {
        for (TFrameCmpPropBase* frame : m_frames)
            if (auto* found = dynamic_cast<T*>(frame)) return found;
        return nullptr;
    }
    // Any frame was modified (valid after Ok).
    bool Changed() const { return m_changed; }
    // Some frame's Apply ran (the object may have changed even when the dialog cancelled).
    bool Applied() const { return m_applied; }
    int HelpContext() const { return m_helpContext; }
    // An unexpected exception ended the dialog.
    bool Failed() const { return m_failed; }

    QTabWidget* PgCtrl;
    QLabel* pnOrigin;
    QPlainTextEdit* mmCmpNotes;
    QLabel* imgIcon;
    QPushButton* btOk;
    QPushButton* btCancela;
    QPushButton* btAjuda;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AddFrameTab(TFrameCmpPropBase* frame, const QString& caption);
    void DescribeSpecialObject();
    void AddSkillFrames();
    void AddBlockFrames();
    void SetIcon(int imageIndex);

    QList<TFrameCmpPropBase*> m_frames;
    bool m_changed = false;
    bool m_applied = false;
    bool m_failed = false;
    int m_helpContext = 0;
};

// The dialog of the run (made at first use).
TFormControlProps& FormControlProps();
// Edits Object in the dialog; true when it closed with Ok and something changed (or when a
// partial apply changed the object). Tests replace the modal run with their own.
bool ShowComponentProps(TZkSourceObject* object);
void SetPropsDialogRunner(std::function<int(TFormControlProps&)> runner);

// The page window's EditSelectedProps: the dialog on the single selected object; an undo step
// when something changed, and a repaint.
bool EditSelectedProps(TEditPage& editor);
// Opens the dialog from the editor's right-click hook and from a double click on an object.
void ConnectPropertiesDialog(TEditPage& editor);
