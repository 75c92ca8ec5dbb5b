#include "compiler/precompiler.h"

#include "compiler/diagram_walk.h"
#include "compiler/logging.h"
#include "compiler/zk_cipher.h"
#include "compiler/zlp_writer.h"
#include "model/diagram/block.h"
#include "model/diagram/socket.h"
#include "model/files/container.h"
#include "model/files/page_source.h"
#include "platform/clock.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <queue>
#include <unordered_map>

namespace {

QString Quoted(const QString& text) { return u'"' + text + u'"'; }
QString Quoted(std::int32_t number) { return Quoted(QString::number(number)); }

QString LabelConflictText(std::int32_t a, std::int32_t b) {
    return QStringLiteral("Conflito de rótulos (números diferentes para o mesmo nodo): ") + Quoted(a) +
           QStringLiteral(" e ") + Quoted(b);
}

// Text folded for comparing without case, written into Buffer: ASCII text (nearly every name)
// is folded in place, so that a buffer not shared keeps its room; other text through
// toCaseFolded. The same as Text.toCaseFolded().
void FoldInto(const QString& text, QString& buffer) {
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i)
        if (chars[i] >= 0x80) {
            buffer = text.toCaseFolded();
            return;
        }
    buffer.resize(size);
    QChar* out = buffer.data();
    for (qsizetype i = 0; i < size; ++i) out[i] = QChar(chars[i] >= u'A' && chars[i] <= u'Z' ? chars[i] + 0x20 : chars[i]);
}

TZkBlock* OwnerBlock(const TZkSocketControl* socket) { return dynamic_cast<TZkBlock*>(socket->Owner()); }

// A member as the type warning lists it: "Block:Pin", "Block" for a pin without name, "Pin"
// for a member not on a block.
QString MemberText(const TZkSocketControl* member) {
    const QString& pin = member->Socket().Name;
    if (const TZkBlock* block = OwnerBlock(member)) return Quoted(pin.isEmpty() ? block->Name : block->Name + u':' + pin);
    return Quoted(pin);
}

} // namespace

std::size_t qHash(const TPreCompiler::NameKey& key, std::size_t seed) noexcept {
    return qHashMulti(seed, key.Level, key.Macro, key.Value);
}

// One pin being followed by GrowNode's walk (defined before the constructor, which makes the
// walk's stack).
struct TPreCompiler::GrowFrame {
    enum Step { NextEntry, WiringPins, ConnectedPin, InnerPinsStart, InnerPins };
    TZkConnection* Pin;
    const TZkSourceObject* PinOwner;
    std::uint8_t PinOwnerKind;
    std::uint32_t LinkStart; // Pin's connected-to list as record numbers
    std::uint32_t LinkCount;
    // The pin's owner is known from its record to hold no inner pins (its block need not be read).
    bool NoInnerPins;
    std::uint32_t Index = std::uint32_t(-1); // the entry of that list being worked on
    Step At = NextEntry;
    EntryInfo* Info = nullptr; // that entry (records stay in place for the whole run)
    TZkSourceObject* Owner = nullptr;
    int K = 0; // pin of the wiring owner, or inner pin of the pin's owner
    int E = 0; // entry of that inner pin's list
};

TPreCompiler::TPreCompiler() : m_locale(QLocale::system()) {}

TPreCompiler::~TPreCompiler() { Clear(); }

void TPreCompiler::Clear() {
    ClearParamNames();
    m_nodes.clear();
    m_errors.clear();
    m_warnings.clear();
    m_sources.clear(); // frees the pages loaded here
    m_currentSource = nullptr;
    ClearEntries();
    m_ids.Clear();
}

TCompileSourceItem::~TCompileSourceItem() = default;

bool TPreCompiler::AddSource(TZkPageSource* page, const QString& fileName) {
    auto item = std::make_unique<TCompileSourceItem>();
    item->Page = page;
    item->Flag = 1;
    item->FileName = fileName;
    m_sources.push_back(std::move(item));
    return true;
}

bool TPreCompiler::AddSourceFile(const QString& fileName) {
    auto item = std::make_unique<TCompileSourceItem>();
    item->Flag = 0;
    item->FileName = fileName;
    const bool ok = ZkLoadPageFile(fileName, item->OwnedPage);
    item->Page = item->OwnedPage.get();
    item->LoadFailed = !ok;
    m_sources.push_back(std::move(item));
    return ok;
}

const TCompileError* TPreCompiler::GetError(int i) const {
    return i >= 0 && i < ErrorCount() ? m_errors[std::size_t(i)].get() : nullptr;
}

const TCompileError* TPreCompiler::GetWarning(int i) const {
    return i >= 0 && i < WarningCount() ? m_warnings[std::size_t(i)].get() : nullptr;
}

const TCompileSourceItem* TPreCompiler::GetSource(int i) const {
    return i >= 0 && i < SourceCount() ? m_sources[std::size_t(i)].get() : nullptr;
}

const QString& TPreCompiler::FindParamName(const TZkParameter* parameter) const {
    static const QString kNone;
    const std::uint32_t number = m_parameterNumbers.Find(parameter);
    return number == TPointerNumbers::kNone ? kNone : m_parameterNames[number];
}

void TPreCompiler::ClearParamNames() {
    m_paramItems.clear();
    m_namesByValue.clear();
    m_parameterNumbers.Clear();
    m_parameterNames.clear();
}

TCompileError& TPreCompiler::AddMessage(int kind, std::int32_t code, const QString& text, const TZkNode* node) {
    auto message = std::make_unique<TCompileError>();
    message->Kind = kind;
    message->Code = code;
    message->Text = text;
    message->Node = node;
    message->Source = m_currentSource;
    auto& list = kind == 0 ? m_errors : m_warnings;
    list.push_back(std::move(message));
    return *list.back();
}

void TPreCompiler::AddError(int n, const QString& text, const TZkNode* node) {
    AddMessage(0, n < 1 ? 0 : 50000 + n, text, node);
}

void TPreCompiler::AddWarning(int n, const QString& text, const TZkNode* node) {
    TCompileError& warning = AddMessage(1, n < 1 ? 0 : 51000 + n, text, node);
    if (!node) return;
    for (const TZkSocketControl* member : node->Members) {
        if (const TZkBlock* block = OwnerBlock(member)) {
            warning.Block = block;
            warning.BlockId = m_ids.IdOf(block);
            return;
        }
    }
}

void TPreCompiler::Refresh() {
    if (m_progress) m_progress->Refresh();
}

std::uint8_t TPreCompiler::OwnerKind(const TZkSourceObject* owner) {
    return owner ? TypeKind(owner) & (okBlock | okLabel | okWiring) : 0;
}

TZkNode* TPreCompiler::NewNode() {
    m_nodes.push_back(std::make_unique<TZkNode>());
    Refresh();
    return m_nodes.back().get();
}

template <class Visit>
void TPreCompiler::ForEachSocket(TZkSourceObject* item, const Visit& visit) {
    const std::uint16_t kind = TypeKind(item);
    if (!(kind & okBlock)) return;
    auto* block = static_cast<TZkBlock*>(item);
    for (int i = 0; i < block->Parameters.Count(); ++i) visit(block->Parameters.Get(i));
    for (int i = 0; i < block->Pins.Count(); ++i) visit(block->Pins.Get(i));
    for (int i = 0; i < block->InnerPins.Count(); ++i) visit(block->InnerPins.Get(i));
    if (kind & tkContainer) {
        const auto* container = static_cast<const TZkSrcContainer*>(block);
        for (int i = 0; i < container->Count(); ++i) ForEachSocket(container->GetChild(i), visit);
    }
}

TPreCompiler::EntryInfo& TPreCompiler::NewEntry(TZkSourceObject* entry) {
    const std::uint32_t number = m_entryCount++;
    if (number / kEntryBlock >= m_entryBlocks.size()) m_entryBlocks.push_back(std::make_unique<EntryInfo[]>(kEntryBlock));
    EntryInfo& info = EntryAt(number);
    info = {};
    m_entrySockets.push_back(nullptr);
    if (entry) {
        const std::uint16_t kind = TypeKind(entry);
        info.Pin = (kind & tkConnection) ? static_cast<TZkConnection*>(entry) : nullptr;
        info.Control = (kind & tkSocketControl) ? static_cast<TZkSocketControl*>(entry) : nullptr;
        if (info.Control) {
            TZkSocket& socket = info.Control->Socket();
            m_entrySockets.back() = &socket;
            info.DataType = socket.DataType;
            info.Direction = socket.Direction;
            info.HasValue = !socket.Value.isEmpty();
            info.Owner = info.Control->Owner();
            const std::uint16_t ownerKind = info.Owner ? TypeKind(info.Owner) : 0;
            info.OwnerKind = ownerKind & (okBlock | okLabel | okWiring);
            info.OwnerIsControl = ownerKind & tkControl;
        }
    }
    return info;
}

void TPreCompiler::MakeLinks(EntryInfo& info) {
    if (info.LinkStart != kNoLinks) return;
    const TZkConnectedToList& list = info.Pin->ConnectedTo;
    const int count = list.Count();
    info.LinkStart = std::uint32_t(m_links.size());
    info.LinkCount = std::uint32_t(count);
    for (int i = 0; i < count; ++i) m_links.push_back(MakeEntry(list.GetItem(i)));
}

std::uint32_t TPreCompiler::EntryNumber(const TZkSourceObject* entry) const { return m_entryNumbers.Find(entry); }

std::uint32_t TPreCompiler::MakeEntry(TZkSourceObject* entry) {
    if (const std::uint32_t number = EntryNumber(entry); number != TPointerNumbers::kNone) return number;
    m_entryNumbers.Number(entry, m_entryCount);
    NewEntry(entry);
    return m_entryCount - 1;
}

const TPreCompiler::EntryInfo* TPreCompiler::FoundEntry(const TZkSocketControl* socket) const {
    const std::uint32_t number = EntryNumber(socket);
    return number == TPointerNumbers::kNone ? nullptr : &EntryAt(number);
}

namespace {

// Numbering reads the elements of a page in the order they were made, each a few pointers
// away from the one before: the processor is asked for them some children ahead, level by
// level (the child, then its lists, then the sockets' controls, then the sockets and their
// connected-to lists), instead of waiting for each in turn.
template <class Visit>
void ForEachListItem(const TZkBlock* block, const Visit& visit) {
    for (const TZkList* list : {static_cast<const TZkList*>(&block->Parameters), static_cast<const TZkList*>(&block->Pins),
                                static_cast<const TZkList*>(&block->InnerPins)})
        for (const auto& item : list->Items())
            if (item) visit(item.get());
}

void PrefetchLists(const TZkBlock* block) {
    for (const TZkList* list : {static_cast<const TZkList*>(&block->Parameters), static_cast<const TZkList*>(&block->Pins),
                                static_cast<const TZkList*>(&block->InnerPins)})
        if (list->Count()) __builtin_prefetch(list->Items().data());
}

} // namespace

void TPreCompiler::PrefetchChild(const TZkSrcContainer* container, int index, int stage) {
    if (index >= container->Count()) return;
    const TZkSourceObject* child = container->GetChild(index);
    if (!child) return;
    if (stage == 0) {
        // Its class and, for a block, its three lists lie in its first lines.
        ZkPrefetchLines(child, 4 * 64);
        return;
    }
    if (!(TypeKind(child) & okBlock)) return;
    const auto* block = static_cast<const TZkBlock*>(child);
    if (stage == 1) {
        PrefetchLists(block);
    } else if (stage == 2) {
        ForEachListItem(block, [](const TZkSourceObject* control) { ZkPrefetchLines(control, sizeof(TZkConnection)); });
    } else {
        ForEachListItem(block, [this](const TZkSourceObject* control) {
            const std::uint16_t kind = TypeKind(control);
            if (!(kind & tkSocketControl)) return;
            ZkPrefetchLines(&static_cast<const TZkSocketControl*>(control)->Socket(), sizeof(TZkSocket));
            if (kind & tkConnection) {
                const TZkConnectedToList& list = static_cast<const TZkConnection*>(control)->ConnectedTo;
                if (list.Count()) __builtin_prefetch(&list.Entry(0));
            }
        });
    }
}

void TPreCompiler::NumberPageSockets(TZkSourceObject* item, int level, const TZkBlock* macro, bool page) {
    const std::uint16_t kind = TypeKind(item);
    if (!(kind & okBlock)) return;
    auto* block = static_cast<TZkBlock*>(item);
    const std::size_t record = m_blocks.size();
    m_blocks.push_back({block, m_entryCount, std::uint32_t(block->Parameters.Count()), std::uint32_t(block->Pins.Count()), 0,
                        kind, &block->GetPins() == &block->Pins, block->InnerPins.Count() > 0,
                        (kind & okLabel) ? ZkLabelNumber(block) : 0});
    auto number = [this, block, record](TZkSocketControl* socket) -> EntryInfo& {
        m_pageSockets.push_back(socket);
        EntryInfo& info = NewEntry(socket);
        if (info.Owner == block) info.OwnerRecord = std::uint32_t(record);
        if (info.Pin) {
            // The list as it stands; its entries become record numbers once every page is numbered.
            const TZkConnectedToList& list = info.Pin->ConnectedTo;
            const int count = list.Count();
            info.LinkStart = std::uint32_t(m_pendingLinks.size());
            info.LinkCount = std::uint32_t(count);
            for (int i = 0; i < count; ++i) m_pendingLinks.push_back(list.GetItem(i));
        }
        return info;
    };
    const bool name = m_nameWhileNumbering && !(kind & tkContainer);
    for (int i = 0; i < block->Parameters.Count(); ++i) {
        TZkParameter* parameter = block->Parameters.GetParameter(i);
        EntryInfo& info = number(parameter);
        if (name) {
            info.NameIndex = NameParameter(parameter, level, macro);
        } else if (!m_parameterNames.empty()) {
            const std::uint32_t named = m_parameterNumbers.Find(parameter);
            info.NameIndex = named == TPointerNumbers::kNone ? kNoLinks : named;
        }
    }
    for (int i = 0; i < block->Pins.Count(); ++i) number(block->Pins.Get(i));
    for (int i = 0; i < block->InnerPins.Count(); ++i) number(block->InnerPins.Get(i));
    if (kind & tkContainer) {
        const auto* container = static_cast<const TZkSrcContainer*>(block);
        // What a macro holds is named a level deeper, after the macro.
        if (!page && (kind & tkMacro)) {
            ++level;
            macro = container;
        }
        for (int i = 0; i < container->Count(); ++i) {
            PrefetchChild(container, i + 8, 0);
            PrefetchChild(container, i + 5, 1);
            PrefetchChild(container, i + 3, 2);
            PrefetchChild(container, i + 1, 3);
            NumberPageSockets(container->GetChild(i), level, macro, false);
        }
    }
    m_blocks[record].End = std::uint32_t(m_blocks.size());
}

void TPreCompiler::ResolvePendingLinks() {
    // The page sockets go into the table in one go, each slot asked for a few sockets ahead:
    // the table is larger than the processor's nearer caches and the slots are spread over it.
    constexpr std::size_t kAhead = 16;
    const std::size_t sockets = m_pageSockets.size();
    m_entryNumbers.Reserve(std::uint32_t(sockets + 64));
    for (std::size_t e = 0; e < sockets; ++e) {
        if (e + kAhead < sockets) m_entryNumbers.Prefetch(m_pageSockets[e + kAhead]);
        m_entryNumbers.Number(static_cast<TZkSourceObject*>(m_pageSockets[e]), std::uint32_t(e));
    }
    m_pageSockets.clear();
    // A target off the pages gets its record here.
    const std::size_t links = m_pendingLinks.size();
    m_links.resize(links);
    for (std::size_t k = 0; k < links; ++k) {
        if (k + kAhead < links) m_entryNumbers.Prefetch(m_pendingLinks[k + kAhead]);
        m_links[k] = MakeEntry(m_pendingLinks[k]);
    }
    m_pendingLinks.clear();
}

void TPreCompiler::NumberMembers(TZkNode& node) {
    if (node.MemberEntries.size() == node.Members.size()) return;
    node.MemberEntries.clear();
    for (TZkSocketControl* m : node.Members) node.MemberEntries.push_back(MakeEntry(m));
}

void TPreCompiler::ClearEntries() {
    // The blocks of records are kept for the next run: fresh memory costs a page fault a page.
    m_entryNumbers.Clear();
    m_entryCount = 0;
    m_pageEntryCount = 0;
    m_blocks.clear();
    m_entrySockets.clear();
    m_pageRecords.clear();
    m_links.clear();
    m_pendingLinks.clear();
    m_pageSockets.clear();
    m_walkNumbers.Clear();
    m_sharedWalks.clear();
}

TPreCompiler::SharedWalk& TPreCompiler::SharedWalkOf(const TZkNode* node) {
    const auto [number, fresh] = m_walkNumbers.Number(node);
    if (fresh) m_sharedWalks.emplace_back();
    return m_sharedWalks[number];
}

bool TPreCompiler::IsMember(const TZkNode& node, const TZkSocketControl* socket) const {
    const EntryInfo* found = FoundEntry(socket);
    return found && found->GrowingIn == &node;
}

void TPreCompiler::AddMember(TZkNode& node, TZkSocketControl* socket) { AddMember(node, MakeEntry(socket)); }

void TPreCompiler::AddMember(TZkNode& node, std::uint32_t entry) {
    NumberMembers(node);
    EntryInfo& info = EntryAt(entry);
    node.Members.push_back(info.Control);
    node.MemberEntries.push_back(entry);
    info.GrowingIn = &node;
}

// Every socket (parameters, pins, inner pins) of every block under Item gets Index.
void TPreCompiler::SetAllNodeIndexes(TZkSourceObject* item, std::int32_t index) {
    ForEachSocket(item, [index](TZkSocketControl* socket) { socket->Socket().NodeIndex = index; });
}

void TPreCompiler::Execute() {
    if (m_progress) m_progress->Show(QStringLiteral("Pré-compilando."));
    ClearParamNames();
    m_internalCounter = 1;

    // A page that could not be read would otherwise pass as an empty page.
    for (const auto& source : m_sources) {
        if (!source->LoadFailed) continue;
        m_currentSource = source.get();
        AddError(0, QStringLiteral("Falha ao carregar o arquivo fonte ") + Quoted(source->FileName), nullptr);
    }

    // A page that failed to load may hold half a tree: it is reported above and not walked.
    // The parameters are named as the first building numbers the sockets (one pass over them).
    m_nameWhileNumbering = true;
    // Built with shared walks; in the rare case where merging could tell the difference, built
    // again the plain way, so that the result is always that of walking every pin.
    const auto errorsBefore = m_errors.size(), warningsBefore = m_warnings.size();
    m_sharingThisRun = m_shareWalks;
    while (!BuildAllNodes() && m_sharingThisRun) {
        qCDebug(lcCompiler) << "Shared walks could change the merge order: building the nodes again";
        m_errors.resize(errorsBefore);
        m_warnings.resize(warningsBefore);
        m_sharingThisRun = false;
    }
    if (AssignNodeNumbers()) {
        if (ErrorCount() == 0) {
            if (OutputFileName.isEmpty())
                AddError(0, QStringLiteral("Erro interno 0005"), nullptr);
            else
                WriteZlpFile();
        }
    } else {
        AddError(0, QStringLiteral("Erro interno 0006"), nullptr);
    }
    if (m_progress) m_progress->Close();
}

// False when merging found that the walks left out could have changed the result.
bool TPreCompiler::BuildAllNodes() {
    m_nodes.clear();
    ClearEntries();
    m_sharingFailed = false;
    m_walks = 0;
    for (const auto& source : m_sources) {
        const bool numbered = source->Page && !source->LoadFailed && (TypeKind(source->Page) & okBlock);
        m_pageRecords.push_back(numbered ? std::uint32_t(m_blocks.size()) : kNoLinks);
        if (numbered) NumberPageSockets(source->Page, 0, nullptr, true);
    }
    m_nameWhileNumbering = false;
    m_pageEntryCount = m_entryCount;
    ResolvePendingLinks();
    for (std::size_t s = 0; s < m_sources.size(); ++s) {
        m_currentSource = m_sources[s].get();
        if (m_pageRecords[s] == kNoLinks) continue;
        const int before = ErrorCount();
        if (!BuildPageNodes(m_pageRecords[s]) && ErrorCount() == before)
            AddError(0, QStringLiteral("Erro interno 0002"), nullptr);
    }
    m_currentSource = nullptr;
    const int before = ErrorCount();
    const bool merged = MergeNodes();
    if (m_sharingFailed) return false;
    if (!merged && ErrorCount() == before) AddError(0, QStringLiteral("Erro interno 0003"), nullptr);
    return true;
}

std::uint32_t TPreCompiler::NameParameter(const TZkParameter* parameter, int level, const TZkBlock* macro) {
    const TZkSocket& socket = parameter->Socket();
    const QString& value = socket.Value;
    QString name;
    if (!value.isEmpty()) {
        // The key is built in place: only a key kept in the table is copied.
        NameKey& key = m_lookupKey;
        key.Level = level;
        key.Macro = macro;
        FoldInto(value, key.Value);
        const auto earlier = m_namesByValue.constFind(key);
        if (earlier != m_namesByValue.constEnd()) {
            name = *earlier;
        } else {
            const QChar first = value[0].toUpper();
            const bool variableForm =
                value.size() >= 2 && (first == u'M' || first == u'N' || first == u'V') && value[1].isDigit();
            if (level == 0 || first == u'_' || first == u'~' || variableForm ||
                ZkCheckLiteral(value, socket.DataType, false))
                name = value;
            else
                name = u'~' + QString::number(NextInternalNumber()) + u'_' + value;
            m_namesByValue.insert(key, name);
        }
    } else if (level > 0) {
        name = u'~' + QString::number(NextInternalNumber()) + QStringLiteral("_(interna)");
    }
    auto entry = std::make_unique<TCplParameterItem>();
    entry->Level = level;
    entry->Parameter = parameter;
    entry->Macro = macro;
    entry->Name = name;
    const auto [number, fresh] = m_parameterNumbers.Number(parameter);
    if (fresh) m_parameterNames.push_back(name);
    m_paramItems.push_back(std::move(entry));
    return number;
}

bool TPreCompiler::BuildPageNodes(std::size_t page) {
    // Labels last, each part in list order.
    std::vector<std::size_t> labels;
    for (std::size_t child = page + 1; child < m_blocks[page].End; child = m_blocks[child].End) {
        if (m_blocks[child].Kind & okLabel)
            labels.push_back(child);
        else if (!BuildBlockNodes(child))
            return false;
    }
    for (const std::size_t label : labels)
        if (!BuildBlockNodes(label)) return false;
    return true;
}

bool TPreCompiler::BuildBlockNodes(std::size_t record) {
    try {
        const BlockRecord& r = m_blocks[record];
        const std::uint16_t kind = r.Kind;
        if (kind & tkContainer) {
            for (std::size_t child = record + 1; child < r.End; child = m_blocks[child].End)
                if (!BuildBlockNodes(child)) return false;
            return true;
        }
        TZkBlock* block = r.Block;
        const std::uint32_t parameters = r.First, pins = r.First + r.Parameters;
        if (r.OwnPins) {
            for (std::uint32_t e = pins; e < pins + r.Pins; ++e)
                if (!BuildPinNode(EntryAt(e), kind, r.LabelNumber)) return false;
        } else {
            const TZkConnectionList& list = block->GetPins();
            for (int i = 0; i < list.Count(); ++i)
                if (!BuildPinNode(Entry(list.Get(i)), kind, r.LabelNumber)) return false;
        }
        for (std::uint32_t e = parameters; e < pins; ++e) {
            EntryInfo& entry = EntryAt(e);
            if (entry.InSomeNode) continue;
            TZkNode* node = NewNode();
            node->DataType = entry.DataType;
            node->Kind = entry.HasValue ? nkValue : nkNoValue;
            if (entry.NameIndex != kNoLinks) node->Name = m_parameterNames[entry.NameIndex];
            AddMember(*node, e);
            entry.InSomeNode = true;
        }
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcCompiler) << "Building the nodes of a block failed:" << e.what();
        AddError(0, QStringLiteral("Erro interno 0001"), nullptr);
        return false;
    }
}

// The node of an output pin (or a pin of wiring) of Owner, unless an earlier walk stands for it.
bool TPreCompiler::BuildPinNode(EntryInfo& pin, std::uint16_t ownerKind, std::int32_t labelNumber) {
    if (!pin.Pin) return true;
    if (pin.Direction != 1 && pin.Direction != 2) return true;
    if (ReuseWalk(pin, std::uint8_t(ownerKind), labelNumber)) return true;
    TZkNode* node = NewNode();
    node->Kind = nkOutput;
    node->DataType = pin.DataType;
    if (ownerKind & okLabel) node->Number = labelNumber;
    if (!GrowNode(*node, pin)) return false;
    // Wiring only carries the node: drop conduit, hook and label pins.
    NumberMembers(*node);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < node->Members.size(); ++k) {
        EntryInfo& member = EntryAt(node->MemberEntries[k]);
        if (member.OwnerKind & okWiring) continue;
        member.InSomeNode = true;
        node->Members[kept] = node->Members[k];
        node->MemberEntries[kept++] = node->MemberEntries[k];
    }
    node->Members.resize(kept);
    node->MemberEntries.resize(kept);
    return true;
}

// A pin that an earlier walk followed starts no walk of its own: its walk would meet only what
// the earlier one met (the same members, label numbers and parameters), so its node would only
// be merged into that one, adding nothing. The pin itself must be a member of that node unless
// it is wiring (whose pins leave the node). Where that cannot be told from the earlier walk
// alone (a parameter met directly, an unset type, another label number) the pin is walked as
// ever; merging checks the order it relies on.
bool TPreCompiler::ReuseWalk(const EntryInfo& entry, std::uint8_t ownerKind, std::int32_t labelNumber) {
    if (!m_sharingThisRun) return false;
    const TZkNode* walked = entry.WalkedIn;
    if (!walked || (!(ownerKind & okWiring) && !entry.MemberOfWalk)) return false;
    SharedWalk& shared = SharedWalkOf(walked);
    if (shared.Unsafe) return false;
    if (walked->DataType == 0 && entry.DataType != 0) return false;
    if ((ownerKind & okLabel) && walked->Number != labelNumber) return false;
    shared.LastSkipped = m_nodes.size();
    shared.Skipped = true;
    return true;
}

bool TPreCompiler::GrowNode(TZkNode& node, EntryInfo& start) {
    // A depth-first walk that keeps its own stack, one frame per pin being followed, so that a
    // wire of any length (conduits end to end, chains of hooks) cannot exhaust the call stack.
    // Each frame goes through the entries of its pin's connected-to list in order; a pin to
    // follow pushes a frame, and the entry's work resumes where it stopped once that frame is
    // done: the visiting order is that of a recursive walk.
    using Frame = GrowFrame;
    using enum GrowFrame::Step;
    std::vector<Frame>& stack = m_growStack;
    stack.clear();
    ++m_walks;
    SharedWalk* shared = m_sharingThisRun ? &SharedWalkOf(&node) : nullptr;
    // Frames are made from the pin's record: what is known of the pin is not read again.
    auto push = [&](EntryInfo& info) {
        MakeLinks(info);
        // The records of the list lie apart: each is asked for before the first is worked on.
        for (std::uint32_t k = 0; k < info.LinkCount; ++k) __builtin_prefetch(&EntryAt(m_links[info.LinkStart + k]));
        const bool noInnerPins = info.OwnerRecord != kNoLinks && !m_blocks[info.OwnerRecord].HasInnerPins;
        stack.push_back({info.Pin, info.Owner, info.OwnerKind, info.LinkStart, info.LinkCount, noInnerPins});
    };
    if (!start.WalkedIn) start.WalkedIn = &node;
    push(start);
    while (!stack.empty()) {
        Frame& f = stack.back();
        TZkConnection* const pin = f.Pin;
        switch (f.At) {
        case NextEntry: {
            if (++f.Index >= f.LinkCount) {
                stack.pop_back();
                break;
            }
            EntryInfo& entry = EntryAt(m_links[f.LinkStart + f.Index]);
            TZkSocketControl* connected = entry.Control;
            if (!connected) break;
            TZkSourceObject* owner = entry.Owner;
            if (!(entry.OwnerKind & okBlock) || owner == f.PinOwner) break;
            if (entry.OwnerKind & okLabel) {
                const std::int32_t number =
                    entry.OwnerRecord != kNoLinks ? m_blocks[entry.OwnerRecord].LabelNumber : ZkLabelNumber(owner);
                if (node.Number >= 0 && node.Number != number) {
                    AddError(1, LabelConflictText(node.Number, number), &node);
                    return false;
                }
                node.Number = number;
            }
            if (entry.GrowingIn == &node) break;
            if (shared && !entry.Pin) shared->Unsafe = true;
            if (node.DataType == 0) node.DataType = entry.DataType;
            NumberMembers(node);
            node.Members.push_back(connected);
            node.MemberEntries.push_back(m_links[f.LinkStart + f.Index]);
            entry.GrowingIn = &node;
            f.Info = &entry;
            f.Owner = owner;
            f.K = 0;
            f.At = WiringPins;
            break;
        }
        case WiringPins: {
            if (!(f.Info->OwnerKind & okWiring)) {
                f.At = ConnectedPin;
                break;
            }
            EntryInfo* next = nullptr;
            if (const std::uint32_t owner = f.Info->OwnerRecord; owner != kNoLinks && m_blocks[owner].OwnPins) {
                // The pins' records follow the parameters' in the owner's row.
                const BlockRecord& r = m_blocks[owner];
                while (!next && std::uint32_t(f.K) < r.Pins) {
                    EntryInfo& info = EntryAt(r.First + r.Parameters + std::uint32_t(f.K++));
                    if (info.Pin) next = &info;
                }
            } else {
                const TZkConnectionList& pins = static_cast<TZkBlock*>(f.Owner)->GetPins();
                while (!next && f.K < pins.Count()) {
                    EntryInfo& info = Entry(pins.Get(f.K++));
                    if (info.Pin) next = &info;
                }
            }
            if (next) {
                if (!next->WalkedIn) next->WalkedIn = &node;
                push(*next); // f is no longer valid
            } else {
                f.At = ConnectedPin;
            }
            break;
        }
        case ConnectedPin: {
            f.At = InnerPinsStart;
            if (f.Info->Pin) {
                // Just added as a member of this node.
                if (!f.Info->WalkedIn) f.Info->WalkedIn = &node;
                if (f.Info->WalkedIn == &node) f.Info->MemberOfWalk = true;
                push(*f.Info); // f is no longer valid
            }
            break;
        }
        case InnerPinsStart:
            // Inner pins of the starting pin's block that tie it to pins and parameters inside.
            f.At = (f.PinOwnerKind & okBlock) && !f.NoInnerPins ? InnerPins : NextEntry;
            f.K = 0;
            f.E = 0;
            break;
        case InnerPins: {
            const TZkConnectionList& innerPins = static_cast<const TZkBlock*>(f.PinOwner)->InnerPins;
            TZkConnection* next = nullptr;
            while (!next && f.K < innerPins.Count()) {
                TZkConnection* inner = innerPins.GetConnection(f.K);
                if (!inner || (f.E == 0 && inner->ConnectedTo.IndexOf(pin) < 0) || f.E >= inner->ConnectedTo.Count()) {
                    ++f.K;
                    f.E = 0;
                    continue;
                }
                TZkSourceObject* entry = inner->ConnectedTo.GetItem(f.E++);
                if (auto* p = dynamic_cast<TZkConnection*>(entry)) {
                    next = p;
                } else if (auto* parameter = dynamic_cast<TZkParameter*>(entry); parameter && !IsMember(node, parameter)) {
                    AddMember(node, parameter);
                    node.Kind |= nkValue;
                    const TZkSocket& socket = parameter->Socket();
                    if (ZkIsReference(socket.Value, socket.DataType, false)) {
                        if (!node.Name.isEmpty()) {
                            AddError(3, QStringLiteral("Múltiplas referências para o mesmo nodo: ") + Quoted(socket.Value),
                                     &node);
                            return false;
                        }
                        node.Name = FindParamName(parameter);
                    }
                }
            }
            if (next) {
                EntryInfo& info = Entry(next);
                if (!info.WalkedIn) info.WalkedIn = &node;
                push(info); // f is no longer valid
            } else {
                f.At = NextEntry;
            }
            break;
        }
        }
    }
    return true;
}

bool TPreCompiler::MergeNodes() {
    try {
        if (!MergeByMembersAndLabels()) return false;
        const auto before = m_nodes.size();
        std::erase_if(m_nodes, [](const std::unique_ptr<TZkNode>& n) { return n->Members.empty(); });
        if (m_nodes.size() != before) Refresh();
        if (!JoinReferences()) return false;
        CheckNodeTypes();
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcCompiler) << "Merging the nodes failed:" << e.what();
        AddError(0, QStringLiteral("Erro interno 0004"), nullptr);
        return false;
    }
}

// Node A (in list order) takes every later node that shares a member with it or carries its
// label number, over and over until a pass over the later nodes merges nothing more. The
// passes are followed through queues of the nodes each pass will meet, in list order, so the
// result (order of members, which conflict is met first) is that of the plain passes while the
// work stays near linear.
bool TPreCompiler::MergeByMembersAndLabels() {
    const int count = int(m_nodes.size());
    // Members by their entry numbers; a node's members from memberStart[i] on, in member order
    // (a node merged away never gathered any: only the node a pass starts from gathers); the
    // nodes holding a member from nodeStart[m] on, in list order.
    std::vector<std::uint32_t> memberStart(std::size_t(count) + 1, 0), members;
    std::unordered_map<std::int32_t, std::vector<int>> byNumber;
    for (int i = 0; i < count; ++i) {
        memberStart[std::size_t(i)] = std::uint32_t(members.size());
        NumberMembers(*m_nodes[std::size_t(i)]);
        const auto& entries = m_nodes[std::size_t(i)]->MemberEntries;
        members.insert(members.end(), entries.begin(), entries.end());
        if (m_nodes[std::size_t(i)]->Number >= 0) byNumber[m_nodes[std::size_t(i)]->Number].push_back(i);
    }
    memberStart[std::size_t(count)] = std::uint32_t(members.size());
    const std::size_t numbers = m_entryCount;
    std::vector<std::uint32_t> nodeStart(numbers + 1, 0), holders(members.size());
    for (const std::uint32_t m : members) ++nodeStart[m + 1];
    for (std::size_t m = 0; m < numbers; ++m) nodeStart[m + 1] += nodeStart[m];
    {
        std::vector<std::uint32_t> filled(nodeStart.begin(), nodeStart.end() - 1);
        for (int i = 0; i < count; ++i)
            for (std::uint32_t k = memberStart[std::size_t(i)]; k < memberStart[std::size_t(i) + 1]; ++k)
                holders[filled[members[k]]++] = std::uint32_t(i);
    }
    std::vector<char> dead(std::size_t(count), 0);
    std::vector<int> queuedFor(std::size_t(count), -1);
    // For a node whose walk stood for left-out ones: the list position after which the last
    // of them would have stood (0: none).
    std::vector<std::size_t> skippedUpTo(std::size_t(count), 0);
    if (!m_sharedWalks.empty())
        for (int i = 0; i < count; ++i)
            if (const std::uint32_t walk = m_walkNumbers.Find(m_nodes[std::size_t(i)].get());
                walk != TPointerNumbers::kNone && m_sharedWalks[walk].Skipped)
                skippedUpTo[std::size_t(i)] = m_sharedWalks[walk].LastSkipped;
    // The node that last gathered each member (-1: none yet).
    std::vector<int> inA(numbers, -1);
    bool ok = true;

    for (int i = 0; i < count && ok; ++i) {
        if (dead[std::size_t(i)]) continue;
        TZkNode& a = *m_nodes[std::size_t(i)];
        std::priority_queue<int, std::vector<int>, std::greater<int>> thisPass, nextPass;
        int position = i;
        auto meet = [&](int k) {
            if (k <= i || dead[std::size_t(k)] || queuedFor[std::size_t(k)] == i) return;
            queuedFor[std::size_t(k)] = i;
            if (k > position) {
                thisPass.push(k);
                return;
            }
            // A left-out node after Position could have been met in this pass and merged
            // before K, its members ahead of K's: that order is only known by walking it.
            if (std::size_t(position) < skippedUpTo[std::size_t(k)]) m_sharingFailed = true;
            nextPass.push(k);
        };
        auto meetMembersOf = [&](int n) {
            for (std::uint32_t k = memberStart[std::size_t(n)]; k < memberStart[std::size_t(n) + 1]; ++k)
                for (std::uint32_t h = nodeStart[members[k]]; h < nodeStart[members[k] + 1]; ++h) meet(int(holders[h]));
        };
        auto meetNumber = [&](std::int32_t number) {
            const auto found = byNumber.find(number);
            if (found != byNumber.end())
                for (int k : found->second) meet(k);
        };
        for (std::uint32_t k = memberStart[std::size_t(i)]; k < memberStart[std::size_t(i) + 1]; ++k) inA[members[k]] = i;
        meetMembersOf(i);
        if (a.Number >= 0) meetNumber(a.Number);

        while (!thisPass.empty()) {
            while (!thisPass.empty()) {
                const int j = thisPass.top();
                thisPass.pop();
                position = j;
                TZkNode& b = *m_nodes[std::size_t(j)];
                if (a.Number >= 0 && b.Number >= 0 && a.Number != b.Number) {
                    AddError(1, LabelConflictText(a.Number, b.Number), &a);
                    ok = false;
                    break;
                }
                const bool numberNew = a.Number < 0 && b.Number >= 0;
                // An unset number never replaces a set one.
                if (b.Number >= 0) a.Number = b.Number;
                if (a.DataType == 0) a.DataType = b.DataType;
                if (a.Name.isEmpty()) a.Name = b.Name;
                a.Kind |= b.Kind;
                meetMembersOf(j);
                if (numberNew) meetNumber(a.Number);
                for (std::size_t k = 0; k < b.Members.size(); ++k) {
                    const std::uint32_t member = members[memberStart[std::size_t(j)] + k];
                    int& holder = inA[member];
                    if (holder == i) continue;
                    holder = i;
                    a.Members.push_back(b.Members[k]);
                    a.MemberEntries.push_back(member);
                }
                b.Members.clear();
                b.MemberEntries.clear();
                dead[std::size_t(j)] = 1;
            }
            if (!ok) break;
            position = i;
            std::swap(thisPass, nextPass);
        }
    }
    std::vector<std::unique_ptr<TZkNode>> kept;
    kept.reserve(m_nodes.size());
    for (int i = 0; i < count; ++i)
        if (!dead[std::size_t(i)]) kept.push_back(std::move(m_nodes[std::size_t(i)]));
    if (int(kept.size()) != count) Refresh();
    m_nodes = std::move(kept);
    return ok;
}

bool TPreCompiler::JoinReferences() {
    // Numbers are handed out upwards from 0, past those the labels took.
    std::vector<std::int32_t> taken;
    for (const auto& n : m_nodes)
        if (n->Number >= 0) taken.push_back(n->Number);
    std::sort(taken.begin(), taken.end());
    std::size_t nextTaken = 0;
    std::int32_t counter = 0;
    auto nextFree = [&] {
        for (;;) {
            while (nextTaken < taken.size() && taken[nextTaken] < counter) ++nextTaken;
            if (nextTaken == taken.size() || taken[nextTaken] != counter) return counter++;
            ++counter;
        }
    };

    // Nodes with a reference name, grouped by name ignoring case, in list order.
    const int count = int(m_nodes.size());
    std::vector<int> group(std::size_t(count), -1), place(std::size_t(count), -1);
    std::vector<std::vector<int>> groups;
    QHash<QString, int> groupOf;
    QString key;
    for (int i = 0; i < count; ++i) {
        const TZkNode& n = *m_nodes[std::size_t(i)];
        if (n.Name.isEmpty() || !ZkIsReference(n.Name, n.DataType, false)) continue;
        FoldInto(n.Name, key);
        auto found = groupOf.find(key);
        if (found == groupOf.end()) {
            found = groupOf.insert(key, int(groups.size()));
            groups.emplace_back();
        }
        group[std::size_t(i)] = *found;
        place[std::size_t(i)] = int(groups[std::size_t(*found)].size());
        groups[std::size_t(*found)].push_back(i);
    }

    for (int i = 0; i < count; ++i) {
        if (group[std::size_t(i)] < 0) continue;
        TZkNode& a = *m_nodes[std::size_t(i)];
        const std::vector<int>& members = groups[std::size_t(group[std::size_t(i)])];
        for (std::size_t p = std::size_t(place[std::size_t(i)]) + 1; p < members.size(); ++p) {
            TZkNode& b = *m_nodes[std::size_t(members[p])];
            if ((a.DataType & 0x7F) != (b.DataType & 0x7F)) {
                AddWarning(3,
                           QStringLiteral("Referências com tipo de dado conflitante: ") + Quoted(a.Name) +
                               QStringLiteral(" (") + ZkDataTypeName(a.DataType) + QStringLiteral(" e ") +
                               ZkDataTypeName(b.DataType) + u')',
                           &a);
            }
            if (a.Number < 0) {
                if (b.Number < 0) b.Number = nextFree();
                a.Number = b.Number;
            } else if (b.Number >= 0 && b.Number != a.Number) {
                AddError(2,
                         QStringLiteral("Conflito de rótulos (números diferentes para o mesmo nodo) via referência: ") +
                             Quoted(a.Number) + QStringLiteral(" e ") + Quoted(b.Number) + QStringLiteral(" - Referência ") +
                             Quoted(a.Name),
                         &a);
                return false;
            } else {
                b.Number = a.Number;
            }
        }
    }
    for (const auto& n : m_nodes)
        if (n->Number < 0) n->Number = nextFree();
    return true;
}

void TPreCompiler::CheckNodeTypes() {
    for (const auto& n : m_nodes) {
        const int type = n->DataType & 0x7F;
        if (type == 0) continue;
        NumberMembers(*n);
        const bool mixed = std::any_of(n->MemberEntries.begin(), n->MemberEntries.end(), [this, type](std::uint32_t m) {
            const int t = EntryAt(m).DataType & 0x7F;
            return t != 0 && t != type;
        });
        if (!mixed) continue;
        QStringList listed;
        for (std::size_t k = 0; k < n->Members.size() && k < 7; ++k) listed << MemberText(n->Members[k]);
        if (n->Members.size() >= 7) listed << QStringLiteral("\"...\"");
        AddWarning(1, QStringLiteral("Tipos de dado diferentes conectados: ") + listed.join(QStringLiteral("; ")), n.get());
    }
}

// Every socket on the pages gets the number of its node, -1 for none. A member pin on an
// element also hands its number to every pin connected to it (what TZkConnection::SetNodeIndex
// does), later members over earlier ones. The numbers are worked out on the records first and
// then stored in one pass over the sockets, which are not read more than that.
bool TPreCompiler::AssignNodeNumbers() {
    try {
        for (const auto& source : m_sources)
            if (source->Page && source->LoadFailed) SetAllNodeIndexes(source->Page, -1);
        constexpr std::int32_t kUnset = std::numeric_limits<std::int32_t>::min();
        std::vector<std::int32_t> numbers(m_entryCount, kUnset);
        auto set = [&](std::uint32_t entry, std::int32_t number) {
            if (entry >= numbers.size()) numbers.resize(m_entryCount, kUnset);
            numbers[entry] = number;
        };
        for (const auto& n : m_nodes) {
            NumberMembers(*n);
            for (const std::uint32_t m : n->MemberEntries) {
                set(m, n->Number);
                EntryInfo& member = EntryAt(m);
                if (!member.Pin || !member.OwnerIsControl) continue;
                MakeLinks(member);
                for (std::uint32_t k = 0; k < member.LinkCount; ++k) {
                    const std::uint32_t linked = m_links[member.LinkStart + k];
                    if (EntryAt(linked).Pin) set(linked, n->Number);
                }
            }
        }
        numbers.resize(m_entryCount, kUnset);
        // The sockets lie apart in memory: each is asked for some sockets ahead.
        constexpr std::uint32_t kAhead = 16;
        for (std::uint32_t e = 0; e < m_entryCount; ++e) {
            if (e + kAhead < m_entryCount && m_entrySockets[e + kAhead])
                __builtin_prefetch(&m_entrySockets[e + kAhead]->NodeIndex, 1);
            const std::int32_t number = numbers[e];
            if (number == kUnset && e >= m_pageEntryCount) continue;
            m_entrySockets[e]->NodeIndex = number == kUnset ? -1 : number;
        }
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcCompiler) << "Numbering the sockets failed:" << e.what();
        return false;
    }
}

void TPreCompiler::WriteZlpFile() {
    std::unique_ptr<TZkCipher> file;
    if (!ZkCipherCreate(file, OutputFileName)) {
        AddError(4, QStringLiteral("Impossível gravar arquivo de pré-compilação."), nullptr);
        return;
    }
    if (m_nodes.empty()) AddWarning(2, QStringLiteral("O código compilado não possui qualquer nodo"), nullptr);
    // About the size of the last text (or some bytes a socket): the text is not copied as it grows.
    file->Reserve(m_lastTextSize > 0 ? m_lastTextSize + m_lastTextSize / 8 : qsizetype(m_entryCount) * 32);
    TZlpTextWriter writer(*this, SystemClockInUse().now(), m_locale);
    writer.Write([&](QByteArrayView line) {
        if (ZkCipherWriteBytesLn(file.get(), line)) return true;
        AddError(5, QStringLiteral("Erro ao gravar arquivo de pré-compilação."), nullptr);
        return false;
    });
    m_lastTextSize = file->buffer().size();
    // A text that cannot be saved is a failed run, never "ok" with an old file left behind.
    if (!file->Save()) {
        const QString reason = ZkCipherSaveFailure();
        AddError(4,
                 QStringLiteral("Impossível gravar arquivo de pré-compilação.") +
                     (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + u')'),
                 nullptr);
    }
    ZkCipherClose(file);
}
