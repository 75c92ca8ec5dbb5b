#pragma once

// The list family that holds the children of every element.
//
//   TZkList         owns its items (std::unique_ptr); Clear and the destructor free them.
//   TZkListOf<T>    a TZkList that only takes items of class T (and its subclasses), with
//                   typed access. The typed lists of the model derive from it in their own
//                   headers, e.g. `class TZkParameterList : public TZkListOf<TZkParameter>`.
//                   A list may write another name in its tag than its C++ name (a block's
//                   owned pin list writes "TZkConnectionList").
//   TZkControlList  a TZkList kept sorted by ChildSortKey: the child list of a container.
//   TZkRefList      refers to objects it does not own; entries are TZkReference (they may be
//                   placeholders while a stream is loading). Its record is the inline
//                   reference form (count + GUIDs, no tag): the base of the connected-to list.
//
// Taking an item out of an owning list (Remove, Delete, ClearNoFree) hands it back as a
// std::unique_ptr: the caller frees it (by dropping it) or puts it elsewhere.

#include "model/stream/source_object.h"

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

class TZkList : public TZkSourceObject {
public:
    ZK_SOURCE_CLASS("TZkList")
    explicit TZkList(TZkSourceObject* owner = nullptr) : TZkSourceObject(owner) {}
    ~TZkList() override;

    int Count() const { return int(m_items.size()); }
    // The item, or nullptr outside 0..Count-1.
    TZkSourceObject* GetItem(int index) const;
    int IndexOf(const TZkSourceObject* item) const;
    const std::vector<std::unique_ptr<TZkSourceObject>>& Items() const { return m_items; }

    // Appends and returns the item's index. The item must be of a class the list takes
    // (std::invalid_argument otherwise; a null item too). The item keeps its Owner.
    virtual int Add(std::unique_ptr<TZkSourceObject> item);
    // Inserts at Index (0..Count; std::out_of_range otherwise), without sorting.
    void Insert(int index, std::unique_ptr<TZkSourceObject> item);
    // Takes the item out and hands it back; nullptr when it is not in the list.
    [[nodiscard]] virtual std::unique_ptr<TZkSourceObject> Remove(const TZkSourceObject* item);
    // Takes the item at Index out and hands it back; nullptr outside 0..Count-1.
    [[nodiscard]] std::unique_ptr<TZkSourceObject> Delete(int index);
    // Takes every wanted item out in one pass and hands them back in the order asked for (null
    // for one not in the list); the rest keep their order. Many removals one by one would each
    // search and close up the list.
    [[nodiscard]] std::vector<std::unique_ptr<TZkSourceObject>> TakeAll(const std::vector<const TZkSourceObject*>& wanted);
    // Frees every item, first to last, and empties the list.
    virtual void Clear();
    // Empties the list and hands every item back, in order.
    [[nodiscard]] std::vector<std::unique_ptr<TZkSourceObject>> ClearNoFree();
    // Frees what the list holds and puts back the items ClearNoFree handed out, as they were
    // (no checks, no sorting, no memory taken).
    void PutBack(std::vector<std::unique_ptr<TZkSourceObject>> items);
    // ClearGUID on every item (the list's own GUID is kept).
    void ClearItemGUIDs();

    // The list record: the tag, the int32 count, each item as a tagged record.
    void SaveToStream(TZkSourceStream& stream) override;
    // The same record holding only Items (of this list, in the order given).
    void SaveItemsToStream(TZkSourceStream& stream, const std::vector<TZkSourceObject*>& items);
    // Reads the tag and the count, then each item by class name, constructed with the list's
    // Owner as its owner and appended in stream order (no sorting). An item of a class the
    // list does not take fails with "Erro ao carregar item de lista".
    void LoadFromStream(TZkSourceStream& stream) override;
    // A list queues no references of its own.
    bool ResolveReference(const TGUIDReference& reference, TZkSourceObject& target) override;

protected:
    // Whether the list takes an item of this class. Base: any source object.
    virtual bool Accepts(const TZkSourceObject& item) const;
    // Plain append (no sorting); the item must be accepted.
    int Append(std::unique_ptr<TZkSourceObject> item);
    std::vector<std::unique_ptr<TZkSourceObject>>& MutableItems() { return m_items; }

private:
    std::vector<std::unique_ptr<TZkSourceObject>> m_items;
};

// An owning list of T. T may be incomplete where the list is declared; it must be complete
// where the list is constructed or used.
template <class T>
class TZkListOf : public TZkList {
public:
    using TZkList::TZkList;

    // The item as a T, or nullptr outside the range.
    T* Get(int index) const { return static_cast<T*>(GetItem(index)); }

protected:
    bool Accepts(const TZkSourceObject& item) const override {
        // Every item a stream reads is checked: the last class found to be a T is taken
        // without a dynamic_cast (lists hold one or two classes each).
        thread_local const std::type_info* accepted = nullptr;
        const std::type_info& type = typeid(item);
        if (&type == accepted) return true;
        if (dynamic_cast<const T*>(&item) == nullptr) return false;
        accepted = &type;
        return true;
    }
};

// Makes a T owned by List with Owner as its owner, appends it and returns it.
template <class T>
T* AddNew(TZkList& list, TZkSourceObject* owner) {
    auto item = std::make_unique<T>(owner);
    T* raw = item.get();
    list.Add(std::move(item));
    return raw;
}

// The child list of a container, always sorted by ChildSortKey: hooks, conduits, other
// elements, text boxes last. Children of equal key keep the order they came in (a stable
// order). Add puts the new child after the last one of its key (a binary search: the rest of
// the list is not looked at again); Remove and Delete keep the order of the others. A loaded
// list keeps the stream's order, which the writers always leave sorted; a stream whose
// children are out of order (a damaged or foreign file) is put in order once, as it is read.
class TZkControlList : public TZkList {
public:
    ZK_SOURCE_CLASS("TZkControlList")
    using TZkList::TZkList;

    // Inserts in order and returns the item's index.
    int Add(std::unique_ptr<TZkSourceObject> item) override;
    // Adds every item in order, as Add would one after another, at once: a paste or a page
    // built in code adds thousands, and each Add moves every child of a higher key. Nothing is
    // added when any item is null or of a class the list does not take (std::invalid_argument).
    void AddAll(std::vector<std::unique_ptr<TZkSourceObject>> items);
    // Inserting at a chosen index could break the order: use Add.
    void Insert(int index, std::unique_ptr<TZkSourceObject> item) = delete;
    // Whether every child's key is at least that of the one before it.
    bool IsSorted() const;

    void LoadFromStream(TZkSourceStream& stream) override;
};

// The entries of a reference list, in order: the first held inline (most pins are wired to
// one other pin, and a page has tens of thousands of them), more in an array of their own.
class TZkRefEntries {
public:
    TZkRefEntries() = default;
    ~TZkRefEntries() {
        if (m_capacity > 1) delete[] m_storage.Many;
    }
    TZkRefEntries(const TZkRefEntries&) = delete;
    TZkRefEntries& operator=(const TZkRefEntries&) = delete;

    std::size_t size() const { return m_size; }
    TZkReference* begin() { return data(); }
    TZkReference* end() { return data() + m_size; }
    const TZkReference* begin() const { return data(); }
    const TZkReference* end() const { return data() + m_size; }
    TZkReference& operator[](std::size_t i) { return data()[i]; }
    const TZkReference& operator[](std::size_t i) const { return data()[i]; }
    // std::out_of_range outside 0..size-1.
    const TZkReference& at(std::size_t i) const;

    // Room for Count entries in all (never less than held).
    void reserve(std::size_t count);
    void push_back(const TZkReference& entry);
    // Index in 0..size.
    void insert(std::size_t index, const TZkReference& entry);
    // Index in 0..size-1.
    void erase(std::size_t index);
    // Empties; the room stays.
    void clear() { m_size = 0; }

private:
    TZkReference* data() { return m_capacity > 1 ? m_storage.Many : &m_storage.One; }
    const TZkReference* data() const { return m_capacity > 1 ? m_storage.Many : &m_storage.One; }
    // One while the room is 1, Many once more was asked for (it never goes back).
    union Storage {
        Storage() : One() {}
        TZkReference One;
        TZkReference* Many;
    } m_storage;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 1;
};

// A list that refers to objects it does not own. Entries may be empty (a null reference read)
// or, while a stream is loading, placeholders; GetItem answers nullptr for both.
class TZkRefList : public TZkSourceObject {
public:
    ZK_SOURCE_CLASS("TZkRefList")
    explicit TZkRefList(TZkSourceObject* owner = nullptr) : TZkSourceObject(owner) {}

    int Count() const { return int(m_entries.size()); }
    // The object referred to; nullptr outside the range, for an empty entry and for a
    // placeholder that is not resolved.
    TZkSourceObject* GetItem(int index) const;
    const TZkReference& Entry(int index) const { return m_entries.at(std::size_t(index)); }
    int IndexOf(const TZkSourceObject* object) const;

    // Appends (no presence test) and returns the index.
    int Add(TZkSourceObject* object);
    void Insert(int index, TZkSourceObject* object);
    // Drops the first entry referring to Object; nothing when absent.
    void Remove(const TZkSourceObject* object);
    // Drops the entry at Index; nothing outside the range.
    void Delete(int index);
    // Empties the list; frees nothing.
    void Clear() { m_entries.clear(); }
    // Asks the processor for the objects referred to ahead of SaveToStream, which reads their
    // GUIDs: those objects lie elsewhere in memory, and writers call this before their own
    // fields so that the fetch overlaps with writing them.
    void PrefetchTargets() const {
        for (const TZkReference& entry : m_entries) __builtin_prefetch(entry.Get());
    }

    // The inline record: int32 count, then one 16-byte reference per entry. Each object
    // referred to is given an identity first (EnsureGUID), so that the GUID matches the tag
    // that object writes elsewhere in the stream.
    void SaveToStream(TZkSourceStream& stream) override;
    // Reads the count and the references and appends them as placeholders (null GUIDs as
    // empty entries) with this list as their referrer.
    void LoadFromStream(TZkSourceStream& stream) override;
    // Replaces this list's placeholder of Reference by Target, when AcceptsTarget.
    bool ResolveReference(const TGUIDReference& reference, TZkSourceObject& target) override;

protected:
    // Whether a loaded object may be linked in. Base: any.
    virtual bool AcceptsTarget(const TZkSourceObject& target) const;

private:
    TZkRefEntries m_entries;
};
