#pragma once

// Containers: blocks that hold other elements and load and save the whole tree.
//
//   TZkSrcContainer  a block with a sorted child list (pages, macro pages, macros, libraries);
//                    saves and loads the tree through the object stream, copies objects into
//                    other containers and tidies hooks after deletions.
//   TZkSource        a container kept in a named file: LoadFromFile, SaveToFile. File classes
//                    (page source, macro file, block library) override the device
//                    LoadFromStream / SaveToStream with their header and layout.
//
// The record of a container in the object stream: the block record, then the child list (tag
// "TZkControlList", int32 count, tagged children).

#include "model/diagram/block.h"
#include "model/stream/zk_list.h"

#include <QIODevice>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

class TZkSrcContainer : public TZkBlock {
public:
    ZK_SOURCE_CLASS("TZkSrcContainer")
    explicit TZkSrcContainer(TZkSourceObject* owner = nullptr);
    ~TZkSrcContainer() override;

    // The file last loaded or saved; cleared at the start of every load from a device.
    QString FileName;
    // The format version of the file the tree came from (0 for a new container); the object
    // stream is read and written under it.
    std::int32_t Version = 0;
    // Owned, sorted by kind: hooks, conduits, other elements, text boxes.
    TZkControlList Children;

    // Adds the child (its Owner is left as it is) and returns its index after sorting.
    int Add(std::unique_ptr<TZkSourceObject> child);
    // Makes a T owned by this container, adds it and returns it.
    template <class T>
    T* AddNewChild() {
        auto child = std::make_unique<T>(this);
        T* raw = child.get();
        Add(std::move(child));
        return raw;
    }
    // Takes the child out without freeing it and hands it back (nullptr when absent or when
    // the container only borrows its children). With Notify every element of the tree first
    // drops its references to the child (RemoveReferences, KeepLinks false).
    [[nodiscard]] std::unique_ptr<TZkSourceObject> Remove(TZkSourceObject* child, bool notify);
    // Takes the children out without freeing them or notifying anyone and hands them back in
    // the order given (null for one not here; all null when the container only borrows them).
    // Remove with Notify for many children at once, in one pass over the tree; handed back in
    // the order given (see TakeChildren).
    [[nodiscard]] std::vector<std::unique_ptr<TZkSourceObject>>
    RemoveChildren(const std::vector<const TZkSourceObject*>& children);
    [[nodiscard]] std::vector<std::unique_ptr<TZkSourceObject>>
    TakeChildren(const std::vector<const TZkSourceObject*>& children);
    // Frees every child (a borrowing container only lets them go).
    void Clear();
    // Empties the child list and hands the children back.
    [[nodiscard]] std::vector<std::unique_ptr<TZkSourceObject>> ClearNoFree();
    // The children, for elements that add siblings (a conduit split at a hook).
    TZkControlList* GetChildren() override { return &Children; }
    int Count() const { return Children.Count(); }
    // The child, or nullptr outside the range.
    TZkSourceObject* GetChild(int index) const { return Children.GetItem(index); }
    // -1 when absent; a macro always answers -1.
    virtual int IndexOfChild(const TZkSourceObject* child) const;
    // The first child block whose Name equals Name ignoring case; nullptr for none, and always
    // for a macro.
    virtual TZkBlock* FindBlock(const QString& name) const;

    // Whole-tree save and load on a device, under Version. Loading clears FileName and
    // replaces the children; errors are shown as boxes and answered with false. A load that
    // runs out of memory shows "Memória insuficiente para carregar o fonte Zlk." and leaves
    // the container as it was before the load: nothing half read stays.
    using TZkBlock::LoadFromStream;
    using TZkBlock::SaveToStream;
    virtual bool LoadFromStream(QIODevice& device);
    virtual bool SaveToStream(QIODevice& device);
    // The whole-tree record of this container holding only some of its children: Chosen (those
    // that are children of this container) and every child one of their references leads to (a
    // block a chosen conduit is wired to, say), in child order. A child written only because it
    // was led to keeps its references to children not written as none, so that the record reads
    // back whole on its own. Errors as SaveToStream, but running out of memory throws the
    // std::bad_alloc on without a box (the copy that writes it says so). Copying a few objects
    // of a large page writes those objects and their neighbours, not the page.
    bool SaveChildrenToStream(QIODevice& device, const std::vector<TZkSourceObject*>& chosen);
    // LoadFromStream for the file classes, which read their own header first and report
    // failures themselves, and for a copy read back: a load that runs out of memory frees
    // what it read, puts the container back as it was and throws the std::bad_alloc on to the
    // caller, which puts its own state back and reports it. Other failures are shown here and
    // answered with false.
    bool LoadTree(QIODevice& device);
    // The old flat layout of page files of version 0x0100 (replaces the children).
    bool LoadOldFormat(QIODevice& device);
    // A copy of Object, with fresh identities, added to Target's children (nullptr on failure).
    TZkSourceObject* CloneInto(TZkSourceObject* object, TZkSrcContainer* target);

    // After deletions: every hook that joins fewer than three conduit ends is removed and
    // freed; the two conduits of a hook that joins exactly two are first merged into one.
    void RemoveIdleHooks();

    // Record: the block record, then the child list. A failure inside the child list shows
    // "Falha ao carregar fonte ou segmento de fonte." and marks the stream damaged (the load
    // then fails after reference resolution); inside a nested container it is passed on to
    // the outermost one, which reports it once.
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;
    // Own identity and those of the pins, then every child's, recursively.
    void ClearGUID() override;
    // A container queues no references of its own.
    bool ResolveReference(const TGUIDReference& reference, TZkSourceObject& target) override;
    // The block's, then every child's.
    void RemoveReferences(TZkSourceObject* root, TZkSourceObject* target, bool keepLinks) override;
    void RemoveReferencesToAll(const TLeaving& gone) override;

    // Children paint from the last to the first (text boxes at the bottom, hooks on top) and
    // are hit-tested from the first to the last, so the element on top is found first.
    void Paint() override;
    void HitTest(TMouseButton button, TShiftState shift, TZkControl*& found, int y, int x, int flag) override;
    void MouseEvent() override;
    void HoverConnection(TMouseButton button, TShiftState shift, bool& over, TZkControl* exceptBlock, int y, int x) override;
    bool ConnectionAt(TMouseButton button, TShiftState shift, TZkControl*& pin, int y, int x) override;
    // The block's, then every child: socket controls take the index, blocks (and nested
    // containers) pass it on.
    void SetNodeIndex(std::int32_t index) override;

protected:
    // Adds a child that another container owns: this container never frees it and lets it go
    // when it is cleared, reloaded or destroyed. A container holds either only borrowed
    // children or only its own.
    void BorrowChild(TZkSourceObject* child);
    bool BorrowsChildren() const { return m_borrowsChildren; }

    // LoadOldFormat for the file classes, as LoadTree.
    bool LoadOldTree(QIODevice& device);

private:
    // What a whole-tree load replaces in this container, set aside while the load runs.
    struct TSetAside;
    // Runs Load with the children (and with Record the container's own record) set aside:
    // freed when Load answers, put back when it throws std::bad_alloc (thrown on).
    template <class Load>
    bool LoadSettingAside(bool record, Load load);
    void ReleaseBorrowed();
    // The child of this container that holds Object (Object itself when it is one), or nullptr.
    const TZkSourceObject* ChildHolding(const TZkSourceObject* object) const;
    // Whether Object is one of this block's own parts (pins, parameters, skins) rather than a
    // child.
    bool IsOwnPart(const TZkSourceObject* object) const;

    bool m_borrowsChildren = false;
    // While SaveChildrenToStream writes: the children written, in child order.
    const std::vector<TZkSourceObject*>* m_savingOnly = nullptr;
};

// For the file classes' loads: logs an exception that ended a load and shows Text (the file
// is damaged), or a lack of memory; answers false.
bool ShowLoadFailure(const QString& text, const std::exception& e);

// A container kept in a named file.
class TZkSource : public TZkSrcContainer {
public:
    ZK_SOURCE_CLASS("TZkSource")
    using TZkSrcContainer::TZkSrcContainer;

    // A missing file shows "Arquivo <name> não encontrado.", one that cannot be opened "Não foi
    // possível abrir o arquivo <name>"; otherwise LoadFromStream decides, reading the header
    // from the file and the rest only after the header passed (a file larger than 64 MB is
    // refused with a box). FileName is set after the attempt.
    virtual bool LoadFromFile(const QString& fileName);
    // Writes the file atomically: a failed save leaves the previous file as it was. A file
    // that cannot be created or written shows "Não foi possível criar e/ou abrir o arquivo
    // <name>" and the system's reason.
    // FileName is set after the attempt.
    virtual bool SaveToFile(const QString& fileName);
};
