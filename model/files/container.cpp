#include "model/files/container.h"

#include "model/base/logging.h"
#include "model/base/message_boxes.h"
#include "model/diagram/conduit.h"
#include "model/diagram/hook.h"
#include "model/files/saver_device.h"
#include "model/stream/source_stream.h"
#include "model/stream/source_tree.h"
#include "platform/file_saver.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <new>
#include <unordered_set>

TZkSrcContainer::TZkSrcContainer(TZkSourceObject* owner) : TZkBlock(owner), Children(this) {}

TZkSrcContainer::~TZkSrcContainer() { ReleaseBorrowed(); }

void TZkSrcContainer::ReleaseBorrowed() {
    if (!m_borrowsChildren) return;
    for (auto& child : Children.ClearNoFree()) (void)child.release(); // owned elsewhere
    m_borrowsChildren = false;
}

void TZkSrcContainer::BorrowChild(TZkSourceObject* child) {
    if (!child) return;
    m_borrowsChildren = true;
    Children.Add(std::unique_ptr<TZkSourceObject>(child));
}

int TZkSrcContainer::Add(std::unique_ptr<TZkSourceObject> child) { return Children.Add(std::move(child)); }

std::unique_ptr<TZkSourceObject> TZkSrcContainer::Remove(TZkSourceObject* child, bool notify) {
    if (notify) RemoveReferences(this, child, false);
    std::unique_ptr<TZkSourceObject> removed = Children.Remove(child);
    if (m_borrowsChildren) {
        (void)removed.release();
        return nullptr;
    }
    return removed;
}

std::vector<std::unique_ptr<TZkSourceObject>>
TZkSrcContainer::TakeChildren(const std::vector<const TZkSourceObject*>& children) {
    std::vector<std::unique_ptr<TZkSourceObject>> taken = Children.TakeAll(children);
    if (m_borrowsChildren)
        for (auto& child : taken) (void)child.release(); // owned elsewhere
    return taken;
}

void TZkSrcContainer::Clear() {
    ReleaseBorrowed();
    SelectedChild = nullptr;
    Children.Clear();
}

std::vector<std::unique_ptr<TZkSourceObject>> TZkSrcContainer::ClearNoFree() {
    if (m_borrowsChildren) {
        ReleaseBorrowed();
        return {};
    }
    return Children.ClearNoFree();
}

int TZkSrcContainer::IndexOfChild(const TZkSourceObject* child) const { return Children.IndexOf(child); }

TZkBlock* TZkSrcContainer::FindBlock(const QString& name) const {
    for (const auto& child : Children.Items()) {
        auto* block = dynamic_cast<TZkBlock*>(child.get());
        if (block && block->Name.compare(name, Qt::CaseInsensitive) == 0) return block;
    }
    return nullptr;
}

namespace {

const QString kNoMemory = QStringLiteral("Memória insuficiente para carregar o fonte Zlk.");

// No diagram comes near this size: a larger file is refused before it is read.
constexpr qint64 kMaxSourceBytes = qint64(64) * 1024 * 1024;

// Whether the rest of Device has a size a diagram can have (a memory buffer always has); else
// says so. A file is read only after its header was checked; the object stream reads it
// through a window of its bytes.
bool SourceSizeAccepted(QIODevice& device) {
    if (qobject_cast<QBuffer*>(&device) || device.size() - device.pos() <= kMaxSourceBytes) return true;
    qCWarning(lcModel) << "source of" << device.size() << "bytes refused";
    ShowError(QStringLiteral("O arquivo é grande demais para ser um fonte Zlk (") +
              QString::number(device.size() / (1024 * 1024)) + QStringLiteral(" MB; o limite é ") +
              QString::number(kMaxSourceBytes / (1024 * 1024)) + QStringLiteral(" MB)."));
    return false;
}

// Frees the items first to last, as TZkList::Clear does; borrowed ones are only let go.
void FreeItems(std::vector<std::unique_ptr<TZkSourceObject>>& items, bool borrowed) {
    for (auto& item : items) {
        if (borrowed)
            (void)item.release();
        else
            item.reset();
    }
    items.clear();
}

} // namespace

bool ShowLoadFailure(const QString& text, const std::exception& e) {
    qCWarning(lcModel) << "load failed:" << e.what();
    ShowError(dynamic_cast<const std::bad_alloc*>(&e) ? kNoMemory : text);
    return false;
}

// The container's children and, for a load that reads it, its own record (the block's fields
// and lists), moved out without copying: putting them back needs no memory, which a load that
// ran out of it has not.
struct TZkSrcContainer::TSetAside {
    bool Record; // the record is set aside too
    TGUID Guid;
    TRect Bounds;
    QString Name, Note, FileName;
    std::array<std::uint8_t, 4> Code{};
    QByteArray Icon, Bitmap;
    TZkControl* SelectedChild = nullptr;
    std::vector<std::unique_ptr<TZkSourceObject>> Skins, Parameters, Pins, InnerPins, Children;
    bool BorrowsChildren = false;

    TSetAside(TZkSrcContainer& c, bool record)
        : Record(record), Guid(c.GUID()), Bounds(c.Bounds), Name(c.Name), Note(c.Note), FileName(c.FileName), Code(c.Code),
          Icon(c.IconData()), Bitmap(c.BitmapData()), SelectedChild(c.SelectedChild), Children(c.Children.ClearNoFree()),
          BorrowsChildren(c.m_borrowsChildren) {
        if (Record) {
            Skins = c.Skins.ClearNoFree();
            Parameters = c.Parameters.ClearNoFree();
            Pins = c.Pins.ClearNoFree();
            InnerPins = c.InnerPins.ClearNoFree();
        }
        c.SelectedChild = nullptr;
        c.m_borrowsChildren = false;
    }

    // The load went through: what was there before goes, in the order a load frees it.
    void Free() {
        for (auto* items : {&Skins, &Parameters, &InnerPins, &Pins}) FreeItems(*items, false);
        FreeItems(Children, BorrowsChildren);
    }

    // What the load read is freed and the container is as it was.
    void PutBack(TZkSrcContainer& c) {
        c.Clear();
        c.Children.PutBack(std::move(Children));
        c.m_borrowsChildren = BorrowsChildren;
        c.SelectedChild = SelectedChild;
        c.FileName = FileName;
        if (!Record) return;
        c.Skins.PutBack(std::move(Skins));
        c.Parameters.PutBack(std::move(Parameters));
        c.InnerPins.PutBack(std::move(InnerPins));
        c.Pins.PutBack(std::move(Pins));
        c.SetGUID(Guid);
        c.Bounds = Bounds;
        ZkGeometryChanged();
        c.Name = Name;
        c.Note = Note;
        c.Code = Code;
        c.SetIconData(Icon);
        c.SetBitmapData(Bitmap);
    }
};

template <class Load>
bool TZkSrcContainer::LoadSettingAside(bool record, Load load) {
    TSetAside before(*this, record);
    bool loaded = false;
    try {
        loaded = load();
    } catch (const std::bad_alloc&) {
        before.PutBack(*this);
        qCWarning(lcModel) << "out of memory while loading: the container is put back as it was";
        throw;
    }
    before.Free();
    return loaded;
}

bool TZkSrcContainer::LoadTree(QIODevice& device) {
    if (!SourceSizeAccepted(device)) {
        FileName.clear();
        return false;
    }
    return LoadSettingAside(true, [&] {
        FileName.clear();
        return LoadSourceTree(*this, device, Version);
    });
}

bool TZkSrcContainer::LoadOldTree(QIODevice& device) {
    if (!SourceSizeAccepted(device)) return false;
    return LoadSettingAside(false, [&] { return LoadOldFormatTree(*this, Children, device, Version); });
}

bool TZkSrcContainer::LoadFromStream(QIODevice& device) {
    try {
        return LoadTree(device);
    } catch (const std::bad_alloc& e) {
        return ShowLoadFailure(kNoMemory, e);
    }
}

bool TZkSrcContainer::SaveToStream(QIODevice& device) { return SaveSourceTree(*this, device, Version); }

bool TZkSrcContainer::LoadOldFormat(QIODevice& device) {
    try {
        return LoadOldTree(device);
    } catch (const std::bad_alloc& e) {
        return ShowLoadFailure(kNoMemory, e);
    }
}

TZkSourceObject* TZkSrcContainer::CloneInto(TZkSourceObject* object, TZkSrcContainer* target) {
    if (!target) return nullptr;
    return ::CloneInto(*this, object, &target->Children);
}

void TZkSrcContainer::RemoveIdleHooks() {
    int index = 0;
    while (index < Children.Count()) {
        auto* hook = dynamic_cast<TZkHook*>(Children.GetItem(index));
        if (!hook || hook->LinkCount() >= 3) {
            ++index;
            continue;
        }
        TZkConnection* pin = hook->Pin();
        if (hook->LinkCount() == 2 && pin && pin->ConnectedTo.Count() == 2) {
            auto* endA = pin->ConnectedTo.GetConnection(0);
            auto* endB = pin->ConnectedTo.GetConnection(1);
            auto* a = endA ? dynamic_cast<TZkConduit*>(endA->Owner()) : nullptr;
            auto* b = endB ? dynamic_cast<TZkConduit*>(endB->Owner()) : nullptr;
            // A conduit with both ends on the hook is not joined with itself (nor freed twice).
            if (a && b && a != b) {
                auto joined = std::make_unique<TZkConduit>(this);
                if (joined->JoinAt(a, b, hook)) {
                    Add(std::move(joined));
                    std::unique_ptr<TZkSourceObject> freeA = Remove(a, true);
                    std::unique_ptr<TZkSourceObject> freeB = Remove(b, true);
                }
            }
        }
        std::unique_ptr<TZkSourceObject> freeHook = Remove(hook, true);
        // Hooks sort first and the sort is stable: the next hook is now at this index.
    }
}

void TZkSrcContainer::SaveToStream(TZkSourceStream& stream) {
    TZkBlock::SaveToStream(stream);
    if (m_savingOnly && stream.Root() == this)
        Children.SaveItemsToStream(stream, *m_savingOnly);
    else
        Children.SaveToStream(stream);
}

const TZkSourceObject* TZkSrcContainer::ChildHolding(const TZkSourceObject* object) const {
    while (object && object->Owner() != this) object = object->Owner();
    return object;
}

bool TZkSrcContainer::IsOwnPart(const TZkSourceObject* object) const {
    return Parameters.IndexOf(object) >= 0 || Pins.IndexOf(object) >= 0 || InnerPins.IndexOf(object) >= 0 ||
           Skins.IndexOf(object) >= 0;
}

bool TZkSrcContainer::SaveChildrenToStream(QIODevice& device, const std::vector<TZkSourceObject*>& chosen) {
    std::unordered_set<const TZkSourceObject*> written;
    std::vector<TZkSourceObject*> first;
    for (TZkSourceObject* object : chosen)
        if (object && object->Owner() == this && !IsOwnPart(object) && written.insert(object).second)
            first.push_back(object);
    // The children the chosen ones refer to: found by writing the chosen ones once, noting the
    // object of every reference on the way.
    try {
        QByteArray scratch;
        QBuffer sink(&scratch);
        sink.open(QIODevice::WriteOnly);
        TZkSourceStream probe(this, sink);
        probe.SetVersion(Version);
        probe.SetReferenceFilter([&](const TZkSourceObject& target) {
            const TZkSourceObject* child = ChildHolding(&target);
            if (child && !IsOwnPart(child)) written.insert(child);
            return true;
        });
        for (TZkSourceObject* object : first) probe.WriteObject(object);
    } catch (const std::bad_alloc&) {
        throw; // the copy says so
    } catch (const std::exception& e) {
        qCWarning(lcModel) << "writing part of a source failed:" << e.what();
        ShowError(QStringLiteral("Ocorreu um erro inespecífico ao salvar o fonte Zlk"));
        return false;
    }
    // In child order, as the whole tree would hold them.
    std::vector<TZkSourceObject*> ordered;
    ordered.reserve(written.size());
    for (const auto& child : Children.Items())
        if (written.contains(child.get())) ordered.push_back(child.get());
    const std::unordered_set<const TZkSourceObject*> kept(ordered.begin(), ordered.end());
    struct Saving {
        const std::vector<TZkSourceObject*>*& only;
        ~Saving() { only = nullptr; }
    } saving{m_savingOnly};
    m_savingOnly = &ordered;
    return SaveSourceTree(*this, device, Version, [&](TZkSourceStream& stream) {
        stream.SetReferenceFilter([&](const TZkSourceObject& target) {
            const TZkSourceObject* child = ChildHolding(&target);
            return !child || kept.contains(child) || IsOwnPart(child);
        });
    });
}

void TZkSrcContainer::LoadFromStream(TZkSourceStream& stream) {
    TZkBlock::LoadFromStream(stream);
    Clear();
    try {
        Children.LoadFromStream(stream);
    } catch (const std::bad_alloc&) {
        throw; // the whole load fails and is undone (LoadSettingAside)
    } catch (const std::exception&) {
        // Only the outermost container reports it: a nested one cannot go on reading.
        if (stream.Root() != this) throw;
        ShowError(QStringLiteral("Falha ao carregar fonte ou segmento de fonte."));
        stream.MarkDamaged();
    }
}

void TZkSrcContainer::ClearGUID() {
    TZkBlock::ClearGUID();
    Children.ClearItemGUIDs();
}

bool TZkSrcContainer::ResolveReference(const TGUIDReference&, TZkSourceObject&) { return false; }

void TZkSrcContainer::RemoveReferences(TZkSourceObject* root, TZkSourceObject* target, bool keepLinks) {
    TZkBlock::RemoveReferences(root, target, keepLinks);
    for (const auto& child : Children.Items())
        if (auto* component = dynamic_cast<TZkComponent*>(child.get())) component->RemoveReferences(root, target, keepLinks);
}

void TZkSrcContainer::RemoveReferencesToAll(const TLeaving& gone) {
    TZkBlock::RemoveReferencesToAll(gone);
    for (const auto& child : Children.Items())
        if (auto* component = dynamic_cast<TZkComponent*>(child.get())) component->RemoveReferencesToAll(gone);
}

std::vector<std::unique_ptr<TZkSourceObject>>
TZkSrcContainer::RemoveChildren(const std::vector<const TZkSourceObject*>& children) {
    // What a pin's RemoveReferences drops for one leaving element: the element and the pins of
    // its pin list (elements only: other objects are no pin's target).
    TLeaving gone;
    for (const TZkSourceObject* child : children) {
        if (!dynamic_cast<const TZkControl*>(child)) continue;
        gone.insert(child);
        if (auto* block = dynamic_cast<const TZkBlock*>(child)) {
            const TZkConnectionList& pins = block->GetPins();
            for (int i = 0; i < pins.Count(); ++i) gone.insert(pins.GetItem(i));
        }
    }
    RemoveReferencesToAll(gone);
    return TakeChildren(children);
}

namespace {
TZkControl* ControlAt(const TZkControlList& list, int index) { return ZkAsControl(list.GetItem(index)); }
} // namespace

void TZkSrcContainer::Paint() {
    TZkCanvas* canvas = GetCanvas();
    for (int i = Children.Count() - 1; i >= 0; --i) {
        if (TZkControl* child = ControlAt(Children, i)) {
            child->Canvas = canvas;
            child->Paint();
        }
    }
}

void TZkSrcContainer::HitTest(TMouseButton button, TShiftState shift, TZkControl*& found, int y, int x, int flag) {
    for (int i = 0; i < Children.Count(); ++i) {
        TZkControl* child = ControlAt(Children, i);
        if (!child) continue;
        TZkControl* hit = nullptr;
        child->HitTest(button, shift, hit, y, x, flag);
        if (hit) {
            found = hit;
            return;
        }
    }
}

void TZkSrcContainer::MouseEvent() {
    for (int i = 0; i < Children.Count(); ++i)
        if (TZkControl* child = ControlAt(Children, i)) child->MouseEvent();
}

void TZkSrcContainer::HoverConnection(TMouseButton button, TShiftState shift, bool& over, TZkControl* exceptBlock, int y,
                                      int x) {
    over = false;
    for (int i = 0; i < Children.Count() && !over; ++i)
        if (TZkControl* child = ControlAt(Children, i)) child->HoverConnection(button, shift, over, exceptBlock, y, x);
}

bool TZkSrcContainer::ConnectionAt(TMouseButton button, TShiftState shift, TZkControl*& pin, int y, int x) {
    for (int i = 0; i < Children.Count(); ++i) {
        TZkControl* child = ControlAt(Children, i);
        if (child && child->ConnectionAt(button, shift, pin, y, x)) return true;
    }
    return false;
}

void TZkSrcContainer::SetNodeIndex(std::int32_t index) {
    TZkBlock::SetNodeIndex(index);
    for (const auto& child : Children.Items()) {
        if (auto* block = dynamic_cast<TZkBlock*>(child.get()))
            block->SetNodeIndex(index);
        else if (auto* socket = dynamic_cast<TZkSocketControl*>(child.get()))
            socket->SetNodeIndex(this, index);
    }
}

// ---------------------------------------------------------------------------------------
// TZkSource

bool TZkSource::LoadFromFile(const QString& fileName) {
    // The file object and its open need memory too: without it the load fails as a load out
    // of memory does (LoadFromStream tells it for what follows).
    try {
        if (!QFileInfo::exists(fileName)) {
            ShowError(QStringLiteral("Arquivo ") + fileName + QStringLiteral(" não encontrado."));
            return false;
        }
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            ShowError(QStringLiteral("Não foi possível abrir o arquivo ") + fileName);
            return false;
        }
        // The header is read and checked from the file; only a file that passed is read on for
        // the tree (LoadFromStream of the container), so junk is refused at once.
        const bool loaded = LoadFromStream(file);
        FileName = fileName;
        return loaded;
    } catch (const std::bad_alloc& e) {
        return ShowLoadFailure(kNoMemory, e);
    }
}

bool TZkSource::SaveToFile(const QString& fileName) {
    // Written beside the old file and renamed over it only when everything reached the disk:
    // a failed save leaves the previous file intact and says why.
    const QString failed = QStringLiteral("Não foi possível criar e/ou abrir o arquivo ") + fileName;
    FileSaver file(fileName);
    if (!file.open()) {
        qCWarning(lcModel) << "cannot create" << fileName << file.errorString();
        ShowError(WithReason(failed, file.errorString()));
        return false;
    }
    SaverDevice device(file);
    device.open(QIODevice::WriteOnly);
    bool saved = SaveToStream(device);
    if (saved && !file.commit()) {
        qCWarning(lcModel) << "cannot write" << fileName << file.errorString();
        ShowError(WithReason(failed, file.errorString()));
        saved = false;
    }
    if (!saved) file.cancel();
    FileName = fileName;
    return saved;
}
