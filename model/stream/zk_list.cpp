#include "model/stream/zk_list.h"

#include "model/base/errors.h"
#include "model/stream/source_stream.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace {
// Room made at once for the items a count announces: a damaged count (bounded only by the
// bytes left) cannot claim more, and a longer list grows as it is read.
constexpr std::int32_t kMaxReserved = 1 << 16;
// Bytes from the start of a list item asked for ahead of writing it.
constexpr int kPrefetchBytes = 1024;
} // namespace

TZkList::~TZkList() { Clear(); }

TZkSourceObject* TZkList::GetItem(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return m_items[std::size_t(index)].get();
}

int TZkList::IndexOf(const TZkSourceObject* item) const {
    for (int i = 0; i < Count(); ++i)
        if (m_items[std::size_t(i)].get() == item) return i;
    return -1;
}

bool TZkList::Accepts(const TZkSourceObject&) const { return true; }

int TZkList::Append(std::unique_ptr<TZkSourceObject> item) {
    if (!item || !Accepts(*item)) throw std::invalid_argument("item of a class the list does not take");
    m_items.push_back(std::move(item));
    return Count() - 1;
}

int TZkList::Add(std::unique_ptr<TZkSourceObject> item) { return Append(std::move(item)); }

void TZkList::Insert(int index, std::unique_ptr<TZkSourceObject> item) {
    if (index < 0 || index > Count()) throw std::out_of_range("list index out of range");
    if (!item || !Accepts(*item)) throw std::invalid_argument("item of a class the list does not take");
    m_items.insert(m_items.begin() + index, std::move(item));
}

std::unique_ptr<TZkSourceObject> TZkList::Remove(const TZkSourceObject* item) { return Delete(IndexOf(item)); }

std::unique_ptr<TZkSourceObject> TZkList::Delete(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    std::unique_ptr<TZkSourceObject> item = std::move(m_items[std::size_t(index)]);
    m_items.erase(m_items.begin() + index);
    return item;
}

std::vector<std::unique_ptr<TZkSourceObject>> TZkList::TakeAll(const std::vector<const TZkSourceObject*>& wanted) {
    std::unordered_map<const TZkSourceObject*, std::size_t> place;
    place.reserve(wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) place.emplace(wanted[i], i);
    std::vector<std::unique_ptr<TZkSourceObject>> taken(wanted.size());
    std::erase_if(m_items, [&](std::unique_ptr<TZkSourceObject>& item) {
        const auto it = place.find(item.get());
        if (it == place.end()) return false;
        taken[it->second] = std::move(item);
        return true;
    });
    return taken;
}

void TZkList::Clear() {
    // First to last; an item's destructor may still look at the list, so it stays in place
    // (as null) until all are freed.
    for (auto& item : m_items) item.reset();
    m_items.clear();
}

std::vector<std::unique_ptr<TZkSourceObject>> TZkList::ClearNoFree() {
    std::vector<std::unique_ptr<TZkSourceObject>> items;
    items.swap(m_items);
    return items;
}

void TZkList::PutBack(std::vector<std::unique_ptr<TZkSourceObject>> items) {
    Clear();
    m_items.swap(items);
}

void TZkList::ClearItemGUIDs() {
    for (auto& item : m_items) item->ClearGUID();
}

namespace {
// Writes the list record of Count items, Item(I) each.
template <class ItemAt>
void SaveListRecord(TZkSourceStream& stream, std::size_t count, ItemAt item) {
    stream.WriteInt32(std::int32_t(count));
    // The items are separate blocks of memory: the next one (and what was allocated right after
    // it, its parts mostly) is asked for while this one is written.
    const auto prefetch = [](const TZkSourceObject* at) {
        const char* bytes = reinterpret_cast<const char*>(at);
        for (int line = 0; line < kPrefetchBytes; line += 64) __builtin_prefetch(bytes + line);
    };
    if (count > 0) prefetch(item(0));
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 1 < count) prefetch(item(i + 1));
        stream.WriteObject(item(i));
    }
}
} // namespace

void TZkList::SaveToStream(TZkSourceStream& stream) {
    TZkSourceObject::SaveToStream(stream);
    SaveListRecord(stream, m_items.size(), [this](std::size_t i) { return m_items[i].get(); });
}

void TZkList::SaveItemsToStream(TZkSourceStream& stream, const std::vector<TZkSourceObject*>& items) {
    TZkSourceObject::SaveToStream(stream);
    SaveListRecord(stream, items.size(), [&items](std::size_t i) { return items[i]; });
}

void TZkList::LoadFromStream(TZkSourceStream& stream) {
    TZkSourceObject::LoadFromStream(stream);
    const std::int32_t count = stream.ReadCount(kZkMinTaggedRecord);
    m_items.reserve(m_items.size() + std::size_t(std::min(count, kMaxReserved)));
    const TZkSourceStream::AcceptFn accepts = [this](const TZkSourceObject& o) { return Accepts(o); };
    for (std::int32_t i = 0; i < count; ++i) {
        std::unique_ptr<TZkSourceObject> item = stream.ReadObject(Owner(), accepts);
        if (!item) throw EZkError(QStringLiteral("Erro ao carregar item de lista"));
        m_items.push_back(std::move(item)); // accepted by ReadObject
    }
}

bool TZkList::ResolveReference(const TGUIDReference&, TZkSourceObject&) { return false; }

namespace {
bool KeyLess(const std::unique_ptr<TZkSourceObject>& a, const std::unique_ptr<TZkSourceObject>& b) {
    return a->ChildSortKey() < b->ChildSortKey();
}
} // namespace

int TZkControlList::Add(std::unique_ptr<TZkSourceObject> item) {
    if (!item || !Accepts(*item)) throw std::invalid_argument("item of a class the list does not take");
    auto& items = MutableItems();
    // After every item of its key: where a stable sort of the appended list would put it.
    const auto at = std::upper_bound(items.begin(), items.end(), item, KeyLess);
    const int index = int(at - items.begin());
    items.insert(at, std::move(item));
    return index;
}

void TZkControlList::AddAll(std::vector<std::unique_ptr<TZkSourceObject>> items) {
    for (const auto& item : items)
        if (!item || !Accepts(*item)) throw std::invalid_argument("item of a class the list does not take");
    auto& all = MutableItems();
    const auto before = std::ptrdiff_t(all.size());
    all.reserve(all.size() + items.size());
    for (auto& item : items) all.push_back(std::move(item));
    // The new ones in order among themselves (stable: equal keys keep their arrival order),
    // then merged after the old ones of the same key.
    std::stable_sort(all.begin() + before, all.end(), KeyLess);
    std::inplace_merge(all.begin(), all.begin() + before, all.end(), KeyLess);
}

bool TZkControlList::IsSorted() const { return std::is_sorted(Items().begin(), Items().end(), KeyLess); }

void TZkControlList::LoadFromStream(TZkSourceStream& stream) {
    // Whatever happens, the list is left in order: a failed load may leave items read so far.
    struct Order {
        TZkControlList& list;
        ~Order() {
            auto& items = list.MutableItems();
            if (!list.IsSorted()) std::stable_sort(items.begin(), items.end(), KeyLess);
        }
    } order{*this};
    TZkList::LoadFromStream(stream);
}

const TZkReference& TZkRefEntries::at(std::size_t i) const {
    if (i >= m_size) throw std::out_of_range("list index out of range");
    return data()[i];
}

void TZkRefEntries::reserve(std::size_t count) {
    if (count <= m_capacity) return;
    if (count > UINT32_MAX) throw std::length_error("too many references");
    auto* many = new TZkReference[count];
    std::copy(begin(), end(), many);
    if (m_capacity > 1) delete[] m_storage.Many;
    m_storage.Many = many;
    m_capacity = std::uint32_t(count);
}

void TZkRefEntries::push_back(const TZkReference& entry) {
    if (m_size == m_capacity) reserve(2 * std::size_t(m_capacity));
    data()[m_size++] = entry;
}

void TZkRefEntries::insert(std::size_t index, const TZkReference& entry) {
    if (m_size == m_capacity) reserve(2 * std::size_t(m_capacity));
    TZkReference* items = data();
    std::copy_backward(items + index, items + m_size, items + m_size + 1);
    items[index] = entry;
    ++m_size;
}

void TZkRefEntries::erase(std::size_t index) {
    TZkReference* items = data();
    std::copy(items + index + 1, items + m_size, items + index);
    --m_size;
}

TZkSourceObject* TZkRefList::GetItem(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return m_entries[std::size_t(index)].Get();
}

int TZkRefList::IndexOf(const TZkSourceObject* object) const {
    if (!object) return -1;
    for (int i = 0; i < Count(); ++i)
        if (m_entries[std::size_t(i)].Get() == object) return i;
    return -1;
}

int TZkRefList::Add(TZkSourceObject* object) {
    m_entries.push_back(TZkReference(object));
    return Count() - 1;
}

void TZkRefList::Insert(int index, TZkSourceObject* object) {
    if (index < 0 || index > Count()) throw std::out_of_range("list index out of range");
    m_entries.insert(std::size_t(index), TZkReference(object));
}

void TZkRefList::Remove(const TZkSourceObject* object) { Delete(IndexOf(object)); }

void TZkRefList::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    m_entries.erase(std::size_t(index));
}

void TZkRefList::SaveToStream(TZkSourceStream& stream) {
    stream.WriteInt32(Count());
    for (const TZkReference& entry : m_entries) {
        if (TZkSourceObject* object = entry.Get()) object->EnsureGUID();
        entry.Write(stream);
    }
}

void TZkRefList::LoadFromStream(TZkSourceStream& stream) {
    // Each entry takes 16 bytes: a count the data cannot hold is refused before anything is
    // allocated for it.
    const std::int32_t count = stream.ReadCount(16);
    m_entries.reserve(m_entries.size() + std::size_t(std::min(count, kMaxReserved)));
    for (std::int32_t i = 0; i < count; ++i) {
        TZkReference entry;
        entry.Read(stream, *this);
        m_entries.push_back(entry);
    }
}

bool TZkRefList::ResolveReference(const TGUIDReference& reference, TZkSourceObject& target) {
    if (!AcceptsTarget(target)) return false;
    for (TZkReference& entry : m_entries)
        if (entry.Resolve(reference, target)) return true;
    return false;
}

bool TZkRefList::AcceptsTarget(const TZkSourceObject&) const { return true; }
