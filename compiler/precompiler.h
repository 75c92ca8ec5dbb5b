#pragma once

// The pre-compiler: turns one page or every page of a project into electrical nodes and named
// variables, checks them and writes the enciphered intermediate program text (compiler/zlp_writer.h).
//
// A node is the set of pins and parameters one value flows through: pins joined by conduits,
// hooks and jump labels, parameters an inner pin ties to a pin, and pages joined by labels of the
// same number. Every socket on the pages receives the number of its node.

#include "compiler/diagram_walk.h"
#include "compiler/pointer_numbers.h"
#include "compiler/source_ids.h"
#include "model/base/data_types.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

class TZkBlock;
class TZkConnection;
class TZkParameter;
class TZkSocket;
class TZkSocketControl;
class TZkSourceObject;
class TZkSrcContainer;
class TZkPageSource;

// The busy window shown while a run lasts (its window lives with the compiler windows).
class IPreCompileProgress {
public:
    virtual ~IPreCompileProgress() = default;
    virtual void Show(const QString& text) = 0;
    // A node was created or removed: the window may repaint (it throttles itself).
    virtual void Refresh() = 0;
    virtual void Close() = 0;
};

struct TCompileSourceItem {
    TZkPageSource* Page = nullptr;
    // 1: the page is open in the editor (not ours); 0: loaded here from its file and owned.
    int Flag = 0;
    QString FileName;
    // A page loaded here that failed to load: the run reports an error for it.
    bool LoadFailed = false;
    std::unique_ptr<TZkPageSource> OwnedPage;
    ~TCompileSourceItem();
};

enum : std::int32_t {
    nkOutput = 1,  // started from an output pin
    nkNoValue = 2, // a parameter with no value text
    nkValue = 4,   // a parameter with a value text, or parameters joined through an inner pin
};

struct TZkNode {
    TZkDataType DataType = 0;               // 0 until the first member sets it
    std::vector<TZkSocketControl*> Members; // pins and parameters, not owned
    // The pre-compiler's record number of each member, while it keeps them beside Members
    // (a node whose two lists differ in length has its members looked up).
    std::vector<std::uint32_t> MemberEntries;
    std::int32_t Number = -1; // -1 until numbered
    std::int32_t Kind = 0;
    QString Name; // the variable name, empty when none
};

struct TCompileError {
    int Kind = 0; // 0 error, 1 warning
    const TZkNode* Node = nullptr;
    std::int32_t Code = 0;
    QString Text;
    const TCompileSourceItem* Source = nullptr;
    // Warnings: the block of the node's first member on a block, as a pointer for this run and
    // as its identity number (what message windows keep).
    const TZkBlock* Block = nullptr;
    std::uint32_t BlockId = 0;
};

struct TCplParameterItem {
    std::int32_t Level = 0; // 0 at page level, one more per macro around the block
    const TZkParameter* Parameter = nullptr;
    const TZkBlock* Macro = nullptr; // the innermost macro around it, nullptr at page level
    QString Name;                    // the resolved variable name
};

// The main window lists this many errors and this many warnings of a run.
constexpr int kPreCompileListedMessages = 50;

class TPreCompiler {
public:
    TPreCompiler();
    ~TPreCompiler();
    TPreCompiler(const TPreCompiler&) = delete;
    TPreCompiler& operator=(const TPreCompiler&) = delete;

    // Frees the results and the pages loaded here (open pages are left alone).
    void Clear();
    // A page open in the editor; always true.
    bool AddSource(TZkPageSource* page, const QString& fileName);
    // Loads a page from its file (the load shows its own error box). The item stays in the list
    // when the load fails, and the run then ends with an error for it: no text is written.
    bool AddSourceFile(const QString& fileName);
    // One run: naming, node building, merging, numbering and, without errors, the text.
    void Execute();

    QString OutputFileName;

    int ErrorCount() const { return int(m_errors.size()); }
    int WarningCount() const { return int(m_warnings.size()); }
    const TCompileError* GetError(int i) const;
    const TCompileError* GetWarning(int i) const;
    int SourceCount() const { return int(m_sources.size()); }
    const TCompileSourceItem* GetSource(int i) const;
    const std::vector<std::unique_ptr<TZkNode>>& Nodes() const { return m_nodes; }
    const std::vector<std::unique_ptr<TCplParameterItem>>& ParameterNames() const { return m_paramItems; }

    // The resolved name of the parameter; empty when none.
    const QString& FindParamName(const TZkParameter* parameter) const;
    std::int32_t NextInternalNumber() { return m_internalCounter++; }
    void ClearParamNames();

    void AddError(int n, const QString& text, const TZkNode* node);
    void AddWarning(int n, const QString& text, const TZkNode* node);

    // Identities of pages and blocks written into the text for this run.
    TZkSimIdRegistry& Ids() { return m_ids; }
    // The busy window; nullptr for none (the caller keeps ownership).
    void SetProgress(IPreCompileProgress* progress) { m_progress = progress; }
    // The month names of the header date (the user's locale unless set).
    void SetLocale(const QLocale& locale) { m_locale = locale; }

private:
    friend class TPreCompilerTestAccess;
    // The text is written from the block records and the sockets they keep.
    friend class TZlpTextWriter;

    // Names a parameter at a macro depth of Level (0: on the page), Macro the innermost
    // around it.
    // Answers the number of the parameter's name in m_parameterNames.
    std::uint32_t NameParameter(const TZkParameter* parameter, int level, const TZkBlock* macro);
    // Page and block by the number of their block record (see m_blocks).
    bool BuildPageNodes(std::size_t page);
    bool BuildBlockNodes(std::size_t block);
    bool MergeNodes();
    bool MergeByMembersAndLabels();
    bool JoinReferences();
    void CheckNodeTypes();
    bool AssignNodeNumbers();
    void WriteZlpFile();

    // What an owner of pins is, worked out once per run: a block, a label, wiring.
    enum : std::uint8_t { okBlock = ekBlock, okLabel = ekLabel, okWiring = ekWiring };
    std::uint8_t OwnerKind(const TZkSourceObject* owner);
    // The same and more (tkConnection...), worked out once per class of element: what an
    // element is depends on its class alone.
    enum : std::uint16_t {
        tkConnection = ekConnection,
        tkSocketControl = ekSocketControl,
        tkContainer = ekContainer,
        tkMacro = ekMacro,
        tkControl = ekControl,
    };
    void SetAllNodeIndexes(TZkSourceObject* item, std::int32_t index);
    // Calls Visit with every socket (parameters, pins, inner pins) of every block under Item.
    template <class Visit>
    void ForEachSocket(TZkSourceObject* item, const Visit& visit);
    std::uint16_t TypeKind(const TZkSourceObject* item) const { return m_kinds.Of(item); }
    static constexpr std::uint32_t kNoLinks = 0xFFFFFFFFu;
    // What growing needs to know of an entry of a connected-to list, worked out once per run,
    // and which node being grown holds it. 64 bytes on a cache line of their own: a record is
    // one memory read.
    struct alignas(64) EntryInfo {
        TZkSocketControl* Control = nullptr; // nullptr: not a pin or parameter
        TZkConnection* Pin = nullptr;
        TZkSourceObject* Owner = nullptr; // the control's owner
        const TZkNode* GrowingIn = nullptr;
        const TZkNode* WalkedIn = nullptr; // the node whose walk followed this pin first
        // For a socket on the pages: the block record of its owner when that block's own pin
        // and parameter lists hold it (kNoLinks: none), and for a parameter the number of its
        // name in m_parameterNames (kNoLinks: none).
        std::uint32_t OwnerRecord = kNoLinks;
        std::uint32_t NameIndex = kNoLinks;
        // A pin's connected-to list as record numbers (m_links from LinkStart on), made when
        // a walk first follows the pin.
        std::uint32_t LinkStart = kNoLinks;
        std::uint32_t LinkCount = 0;
        std::uint8_t OwnerKind = 0;
        bool OwnerIsControl = false;
        // The socket's type and direction, and whether it holds a value text.
        TZkDataType DataType = 0;
        std::uint8_t Direction = 0;
        bool HasValue = false;
        bool MemberOfWalk = false; // the node of WalkedIn holds the pin as a member
        bool InSomeNode = false;   // a member of a node built before
    };
    static_assert(sizeof(EntryInfo) == 64);
    // The pin's connected-to list as record numbers; the pin's record must hold a pin.
    void MakeLinks(EntryInfo& info);
    // A node whose walk followed pins that later reuse it instead of a walk of their own.
    struct SharedWalk {
        // The walk added a parameter met directly in a connected-to list (not through an inner
        // pin): a walk from one of its pins could name or mark its node differently.
        bool Unsafe = false;
        // The list position the last node left out would have had.
        std::size_t LastSkipped = 0;
        bool Skipped = false;
    };
    // The owner's kind and, for a label, its number (from the owner's block record).
    bool ReuseWalk(const EntryInfo& pin, std::uint8_t ownerKind, std::int32_t labelNumber);
    bool BuildPinNode(EntryInfo& pin, std::uint16_t ownerKind, std::int32_t labelNumber);
    bool GrowNode(TZkNode& node, EntryInfo& start);
    bool BuildAllNodes();
    // The entry's record, made on first use; it stays in place for the whole run.
    EntryInfo& Entry(TZkSourceObject* entry) { return EntryAt(MakeEntry(entry)); }
    // The number of the entry's record, made on first use.
    std::uint32_t MakeEntry(TZkSourceObject* entry);
    // The record of an entry met before; nullptr for one never met.
    const EntryInfo* FoundEntry(const TZkSocketControl* socket) const;
    // Records for every socket on the pages, made before the walks, and for what the walks
    // meet off the pages; a record is found by its object's pointer through m_entryNumbers, a
    // compact table, so that finding one reads no element of the page.
    // Numbers the sockets under Item (Page: a page, whose own level is 0) and, while
    // m_nameWhileNumbering, names the parameters of its blocks. The pins' connected-to lists
    // are read in the same pass (into m_pendingLinks) and turned into record numbers once
    // every page is numbered: the walks then read the records alone.
    void NumberPageSockets(TZkSourceObject* item, int level, const TZkBlock* macro, bool page);
    void ResolvePendingLinks();
    // Asks the processor for what numbering will read of a container's child: stage 0 the
    // child, 1 its lists, 2 its sockets' controls, 3 the sockets and pins' connected-to lists.
    void PrefetchChild(const TZkSrcContainer* container, int index, int stage);
    std::vector<TZkSourceObject*> m_pendingLinks;
    // The page sockets by record number, until they go into m_entryNumbers.
    std::vector<TZkSocketControl*> m_pageSockets;
    bool m_nameWhileNumbering = false;
    // The blocks on the pages in the order they were numbered (a container before what it
    // holds): their sockets' records are in a row, parameters first, then pins, then inner
    // pins, so that building the nodes reads the records in order instead of the sockets.
    struct BlockRecord {
        TZkBlock* Block = nullptr;
        std::uint32_t First = 0; // the record of the first parameter
        std::uint32_t Parameters = 0;
        std::uint32_t Pins = 0;
        std::uint32_t End = 0; // the block record after those of what the block holds
        std::uint16_t Kind = 0;
        bool OwnPins = true; // GetPins answers the block's own Pins list
        bool HasInnerPins = false;
        std::int32_t LabelNumber = 0; // a label's number, read once
    };
    std::vector<BlockRecord> m_blocks;
    // Each record's socket (nullptr for what is not a socket control), by record number: what
    // the text and the numbering at the end read of a socket without reading its control.
    std::vector<TZkSocket*> m_entrySockets;
    // The block record of each page (kNoLinks: none), by source.
    std::vector<std::uint32_t> m_pageRecords;
    std::uint32_t EntryNumber(const TZkSourceObject* entry) const;
    EntryInfo& EntryAt(std::uint32_t number) { return m_entryBlocks[number / kEntryBlock][number % kEntryBlock]; }
    const EntryInfo& EntryAt(std::uint32_t number) const {
        return m_entryBlocks[number / kEntryBlock][number % kEntryBlock];
    }
    EntryInfo& NewEntry(TZkSourceObject* entry);
    SharedWalk& SharedWalkOf(const TZkNode* node);
    void ClearEntries();

    TCompileError& AddMessage(int kind, std::int32_t code, const QString& text, const TZkNode* node);
    TZkNode* NewNode();
    bool IsMember(const TZkNode& node, const TZkSocketControl* socket) const;
    void AddMember(TZkNode& node, TZkSocketControl* socket);
    void AddMember(TZkNode& node, std::uint32_t entry);
    void Refresh();

    std::vector<std::unique_ptr<TCompileSourceItem>> m_sources;
    std::vector<std::unique_ptr<TCompileError>> m_errors;
    std::vector<std::unique_ptr<TCompileError>> m_warnings;
    std::vector<std::unique_ptr<TZkNode>> m_nodes;
    std::vector<std::unique_ptr<TCplParameterItem>> m_paramItems;
    const TCompileSourceItem* m_currentSource = nullptr;
    std::int32_t m_internalCounter = 1;

    // Lookups that keep a run linear: the first item per (level, macro, value) and per
    // parameter; which node is being grown holds which socket; sockets already in some node.
    struct NameKey {
        std::int32_t Level;
        const TZkBlock* Macro;
        QString Value;
        bool operator==(const NameKey&) const = default;
    };
    friend std::size_t qHash(const NameKey& key, std::size_t seed) noexcept;
    QHash<NameKey, QString> m_namesByValue;
    NameKey m_lookupKey{};
    // The first name given to each parameter, by its number.
    TPointerNumbers m_parameterNumbers;
    std::vector<QString> m_parameterNames;
    // Records of entries by their number, in blocks that never move.
    static constexpr std::uint32_t kEntryBlock = 4096;
    TPointerNumbers m_entryNumbers;
    std::vector<std::unique_ptr<EntryInfo[]>> m_entryBlocks;
    std::uint32_t m_entryCount = 0;
    // How many records the sockets on the pages took (numbers 0 to this less one).
    std::uint32_t m_pageEntryCount = 0;
    std::vector<std::uint32_t> m_links;
    // Makes the node's MemberEntries match its Members.
    void NumberMembers(TZkNode& node);
    mutable TZkElementKinds m_kinds; // a cache

    TZkSimIdRegistry m_ids;
    IPreCompileProgress* m_progress = nullptr;
    QLocale m_locale;
    qsizetype m_lastTextSize = 0; // the size of the text the last run wrote

    // Pins of conduits, hooks and labels on a wire already followed reuse its node (off only to
    // compare with following every pin); how many walks the last run made.
    bool m_shareWalks = true;
    int m_walks = 0;
    bool m_sharingThisRun = false;
    // Merging met a node in an order that a node left out could have changed: the run is
    // built again with every pin walked.
    bool m_sharingFailed = false;
    TPointerNumbers m_walkNumbers;
    std::vector<SharedWalk> m_sharedWalks;
    // The frames of the walk GrowNode makes, kept from walk to walk.
    struct GrowFrame;
    std::vector<GrowFrame> m_growStack;
};
