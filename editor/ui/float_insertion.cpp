#include "editor/ui/float_insertion.h"

#include "editor/logging.h"

namespace {

TZkControl* FirstControl(const TZkPageSource& page) { return dynamic_cast<TZkControl*>(page.GetChild(0)); }

} // namespace

void TFloatInsertion::SetHolding(bool holding) {
    if (OnHolding) OnHolding(holding);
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
    page->InsertFloating(copy);
    SetHolding(true);
    return 0;
}

std::intptr_t TFloatInsertion::PickUpSelection(TEditPage* source) {
    Release();
    TEditPage* page = ActiveEditor ? ActiveEditor() : nullptr;
    m_heldPage = page;
    if (!page) return -1;
    m_duplicateSource = source;
    if (source && source->SelCount() > 0) {
        // The selection is copied from its own editor and floats on the active one.
        if (source->CopySelectionInto(m_clipboard) && m_clipboard.Count() > 0) {
            page->PasteFloating(m_clipboard);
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
            page->CancelFloating(FirstControl(m_clipboard), false);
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
    held->CancelFloating(FirstControl(m_clipboard), false);
    m_heldPage = page;
    if (m_clipboard.Count() == 1)
        page->InsertFloating(FirstControl(m_clipboard));
    else
        page->PasteFloating(m_clipboard);
    return 0;
}
