#pragma once

// TFloatInsertion: the main window's side of a floating insertion, shared by the main window
// and the tests. New objects and copies float under the mouse on the active page until they
// are dropped, cancelled or follow the user to another page window.
//
// The clipboard page owns whatever floats until a drop moves it into a page. The held page
// is a guarded pointer: a page window closed while its release is still queued is simply not
// found, and what floats over it is freed once, by the clipboard page.

#include "editor/ui/edit_page.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class TFloatInsertion {
public:
    explicit TFloatInsertion(TZkPageSource& clipboard);
    ~TFloatInsertion();
    TFloatInsertion(const TFloatInsertion&) = delete;
    TFloatInsertion& operator=(const TFloatInsertion&) = delete;

    // The editor of the active page window (nullptr when none is active).
    std::function<TEditPage*()> ActiveEditor;
    // Told whether objects are held (the main window's holding mouse mode).
    std::function<void(bool holding)> OnHolding;

    // WM_SRC_PICKUP with a control: a copy of it floats on the active page. 0 held, -1 not.
    std::intptr_t PickUp(TZkControl* control);
    // WM_SRC_PICKUP with an editor: its selection is copied and floats on the active page.
    // 0 whenever a page is active (nothing is held when Source has no selection), else -1.
    std::intptr_t PickUpSelection(TEditPage* source);
    // WM_SRC_RELEASE: ends a float. 0 when floating objects were dropped back, else -1.
    std::intptr_t Release();
    // WM_SRC_ACTIVATED (after the panels and the zoom box): the float follows the user to
    // the page window that became active. 0 when it moved, else -1.
    std::intptr_t Activated();
    // The pointer, no button held, moved over Page's editor while the float is on another
    // page: the float goes there, under the pointer, and the next left click there drops it.
    // Watched by itself while something is held. 0 when it moved, else -1.
    std::intptr_t PointerOver(TEditPage* page);

    TZkPageSource& ClipboardPage() const { return m_clipboard; }
    TEditPage* HeldPage() const { return m_heldPage.data(); }
    TEditPage* DuplicateSource() const { return m_duplicateSource.data(); }
    // The object that floats when one was picked up: the clipboard page's copy, while the
    // clipboard page holds it.
    TZkControl* HeldObject() const;
    bool Holding() const { return m_heldPage && m_clipboard.Count() > 0; }

private:
    class PointerWatch;
    void SetHolding(bool holding);
    // Floats what the clipboard page holds on Page, taken from the page it floated on.
    void MoveFloatTo(TEditPage* page);
    // Frees what floats (the clipboard page's children).
    void ClearClipboard();

    TZkPageSource& m_clipboard;
    QPointer<TEditPage> m_heldPage;
    QPointer<TEditPage> m_duplicateSource;
    const TZkSourceObject* m_heldObject = nullptr;
    // Installed on the application while something is held.
    std::unique_ptr<PointerWatch> m_pointerWatch;
};
