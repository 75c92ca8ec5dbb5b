#include "editor/ui/float_insertion.h"

#include "editor/logging.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

TZkControl* FirstControl(const TZkPageSource& page) { return dynamic_cast<TZkControl*>(page.GetChild(0)); }

} // namespace

// Sees every mouse move of the application: one over the page area of an editor other than the
// held page, with no button held, takes the float there before that editor handles the move.
class TFloatInsertion::PointerWatch : public QObject {
public:
    explicit PointerWatch(TFloatInsertion& floats) : m_floats(floats) { qApp->installEventFilter(this); }
    ~PointerWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseMove || static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton) return false;
        auto* page = qobject_cast<TEditPage*>(watched->parent());
        if (page && page->viewport() == watched && page != m_floats.HeldPage()) m_floats.PointerOver(page);
        return false;
    }

private:
    TFloatInsertion& m_floats;
};

TFloatInsertion::TFloatInsertion(TZkPageSource& clipboard) : m_clipboard(clipboard) {}

TFloatInsertion::~TFloatInsertion() = default;

void TFloatInsertion::SetHolding(bool holding) {
    if (holding && !m_pointerWatch && qApp) m_pointerWatch = std::make_unique<PointerWatch>(*this);
    if (!holding) m_pointerWatch.reset();
    if (OnHolding) OnHolding(holding);
}

void TFloatInsertion::MoveFloatTo(TEditPage* page) {
    if (TEditPage* held = m_heldPage.data()) held->Controller().CancelFloating(FirstControl(m_clipboard), false);
    m_heldPage = page;
    if (m_clipboard.Count() == 1)
        page->Controller().InsertFloating(FirstControl(m_clipboard));
    else
        page->Controller().PasteFloating(m_clipboard);
}

void TFloatInsertion::ClearClipboard() {
    m_clipboard.Clear();
    m_heldObject = nullptr;
}

TZkControl* TFloatInsertion::HeldObject() const {
    if (!m_heldObject || m_clipboard.IndexOfChild(m_heldObject) < 0) return nullptr;
    return dynamic_cast<TZkControl*>(m_clipboard.GetChild(m_clipboard.IndexOfChild(m_heldObject)));
}

std::intptr_t TFloatInsertion::PickUp(TZkControl* control) {
    // Any earlier hold ends first.
    Release();
    TEditPage* page = ActiveEditor ? ActiveEditor() : nullptr;
    m_heldPage = page;
    if (!page || !control) return -1;
    auto* copy = dynamic_cast<TZkControl*>(m_clipboard.CloneInto(control, &m_clipboard));
    if (!copy) {
        qCWarning(lcEditor) << "The object to float could not be copied";
        ClearClipboard();
        m_heldPage = nullptr;
        return -1;
    }
    m_heldObject = copy;
    page->Controller().InsertFloating(copy);
    SetHolding(true);
    return 0;
}

std::intptr_t TFloatInsertion::PickUpSelection(TEditPage* source) {
    Release();
    TEditPage* page = ActiveEditor ? ActiveEditor() : nullptr;
    m_heldPage = page;
    if (!page) return -1;
    m_duplicateSource = source;
    if (source && source->Controller().SelCount() > 0) {
        // The selection is copied from its own editor and floats on the active one.
        if (source->Controller().CopySelectionInto(m_clipboard) && m_clipboard.Count() > 0) {
            page->Controller().PasteFloating(m_clipboard);
            SetHolding(true);
        } else {
            ClearClipboard();
        }
    }
    return 0;
}

std::intptr_t TFloatInsertion::Release() {
    std::intptr_t result = -1;
    if (m_clipboard.Count() > 0) {
        if (TEditPage* page = m_heldPage.data()) {
            page->Controller().CancelFloating(FirstControl(m_clipboard), false);
            result = 0;
        }
        // Without its page (closed meanwhile) what floated is still freed, once, here.
        ClearClipboard();
    }
    SetHolding(false);
    m_heldPage = nullptr;
    return result;
}

std::intptr_t TFloatInsertion::Activated() {
    TEditPage* page = ActiveEditor ? ActiveEditor() : nullptr;
    TEditPage* held = m_heldPage.data();
    SetHolding(held && m_clipboard.Count() > 0);
    if (!held || !page || page == held || m_clipboard.Count() == 0) return -1;
    MoveFloatTo(page);
    return 0;
}

std::intptr_t TFloatInsertion::PointerOver(TEditPage* page) {
    TEditPage* held = m_heldPage.data();
    if (!held || !page || page == held || m_clipboard.Count() == 0) return -1;
    MoveFloatTo(page);
    // The pointer carried the float in: the click that ends it here is a drop, not the click
    // that picked it up.
    page->Controller().SetFloatMoved();
    return 0;
}
