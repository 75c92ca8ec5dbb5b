#pragma once

// Monitoring layouts (.zlg): which nodes and variables the compile window lists for one compiled
// program, in which order, with a description and comments. A layout is bound to the program
// through its CRC; a layout made for another CRC can be merged into the current program.

#include "compiler/cpl_compiler.h"
#include "model/base/data_types.h"
#include "online/layout_provider.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Kinds of layout entries.
enum : std::uint8_t {
    zlgBuiltInNode = 0,
    zlgProgramNode = 1,
    zlgBuiltInVariable = 2,
    zlgProgramVariable = 3,
};

// Sort orders of the two lists.
enum : std::uint8_t { zlgOrderDefault = 0, zlgOrderAlpha = 1, zlgOrderType = 2 };

class TZLGVarNodeItem {
public:
    std::uint8_t Kind = zlgBuiltInNode;
    QString Name;      // at most 64 bytes as stored
    QString ShortName; // variables: "V" + word index; empty for nodes
    TZkDataType DataType = dtLogic;
    std::int32_t Address = 0; // bit address of a node, byte address of a variable
    // Built-in variables: bytes (2 or 4); program variables: 16-bit words of the type; nodes: 0.
    std::uint8_t Size = 0;
    std::uint8_t Hidden = 0; // bit 0: left out of the compile window's lists

    bool IsHidden() const { return (Hidden & 1) != 0; }
    void SetHidden(bool hidden) { Hidden = std::uint8_t(hidden ? (Hidden | 1) : (Hidden & ~1)); }
    bool IsBuiltIn() const { return Kind == zlgBuiltInNode || Kind == zlgBuiltInVariable; }
    bool operator==(const TZLGVarNodeItem&) const = default;
};

// What a layout reads of the compiled program: the compiler's two enumerators. Empty functions
// stand for "no compiler object".
struct TZLGProgram {
    std::function<void(const TZkEnumNodeEvent&)> EnumNodes;         // typed data words (variables)
    std::function<void(const TZkEnumVariableEvent&)> EnumVariables; // named bits (nodes)
};
// The enumerators of a compiler (nullptr: none). The compiler must outlive the result.
TZLGProgram ZLGProgramOf(const TCplAeeCompiler* compiler);

// The header record as stored in the first 171 bytes.
struct TZLGHeader {
    std::uint32_t Magic = 0;
    std::uint16_t Version = 0;
    std::uint16_t ProgramCrc = 0;
    QString Description; // at most 32 bytes as stored
};

class TZLGFile {
public:
    static constexpr std::uint32_t kMagic = 0xDFA8671D;
    static constexpr std::uint16_t kVersion = 0x0100;
    static constexpr int kHeaderSize = 171;
    static constexpr int kCommentsSize = 200;
    static constexpr int kDescriptionSize = 32;
    static constexpr int kEntrySize = 86;
    static constexpr int kFirstEntryOffset = 375;

    using ItemList = std::vector<std::unique_ptr<TZLGVarNodeItem>>;

    // An empty layout for the program of this CRC; `program` is what BuildFromProgram and Merge
    // read.
    explicit TZLGFile(std::uint16_t programCrc, TZLGProgram program = {});
    virtual ~TZLGFile() = default;
    TZLGFile(const TZLGFile&) = delete;
    TZLGFile& operator=(const TZLGFile&) = delete;

    void Clear();
    // Deep copy of another layout (path, header, CRC, comments, orders, modified flag, lists).
    virtual void Assign(const TZLGFile& other);
    // Stores the path with its extension changed to ".zlg".
    void SetFileName(const QString& path);
    const QString& FileName() const { return m_fileName; }

    // Reads the file. A missing file fails when it must exist; otherwise the result is an empty
    // layout with `isNew` set. Every failure is reported by message box; a failed load leaves
    // the lists empty.
    bool LoadFromFile(const QString& path, bool mustExist, bool& isNew);
    // Writes the file atomically at FileName(); a failure leaves the previous file intact.
    bool SaveToFile();
    // Rebuilds both lists from the program: built-in entries, then the program's.
    void BuildFromProgram();
    // Carries the hidden states of the present lists over to a fresh build from the program and
    // binds the layout to the current CRC.
    bool Merge();

    int NodeItemCount() const { return int(m_nodes.size()); }
    int VariableItemCount() const { return int(m_variables.size()); }
    // nullptr outside 0..count-1.
    TZLGVarNodeItem* NodeItemAt(int index) const;
    TZLGVarNodeItem* VariableItemAt(int index) const;
    void AddNode(std::unique_ptr<TZLGVarNodeItem> item) { m_nodes.push_back(std::move(item)); }
    void AddVariable(std::unique_ptr<TZLGVarNodeItem> item) { m_variables.push_back(std::move(item)); }

    bool IsNodeVisible(std::uint8_t kind, const QString& name, std::int32_t address) const;
    bool IsVariableVisible(std::uint8_t kind, const QString& name, std::int32_t address) const;

    // Orders 0..2; another order fails and changes nothing.
    bool SortNodes(std::uint8_t order);
    bool SortVariables(std::uint8_t order);

    std::uint16_t ProgramCrc() const { return m_programCrc; }
    const TZLGHeader& Header() const { return m_header; }
    QString Description() const { return m_header.Description; }
    // Cut to 32 bytes as stored.
    void SetDescription(const QString& text);
    const QString& Comments() const { return m_comments; }
    // Cut to 200 bytes as stored.
    void SetComments(const QString& text);
    std::uint8_t NodeOrder() const { return m_nodeOrder; }
    std::uint8_t VariableOrder() const { return m_variableOrder; }
    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    const TZLGProgram& Program() const { return m_program; }

private:
    static bool Sort(ItemList& list, std::uint8_t order);

    QString m_fileName;
    TZLGHeader m_header;
    std::uint16_t m_programCrc;
    QString m_comments;
    ItemList m_nodes;
    ItemList m_variables;
    bool m_modified = false;
    std::uint8_t m_nodeOrder = zlgOrderDefault;
    std::uint8_t m_variableOrder = zlgOrderDefault;
    TZLGProgram m_program;
};

// One entry of the compile window's lists as a layout gives them, in the layout's order.
using TZLGListEntry = TCplLayoutEntry;

struct TZLGListEntries {
    std::vector<TZLGListEntry> Nodes;
    std::vector<TZLGListEntry> Variables;
    // Listed (not hidden) built-in entries.
    int SystemNodeCount = 0;
    int SystemVariableCount = 0;
};

// Every entry of the layout in its order with its hidden flag; the lists show those not hidden.
TZLGListEntries ZLGListEntries(const TZLGFile& layout);

// The layout's entries as the compile window builds its lists from them (a copy taken now: the
// provider stays valid whatever happens to the layout afterwards).
std::shared_ptr<const ICplLayoutProvider> ZLGLayoutProvider(const TZLGFile& layout);

// Texts.
QString ZLGMergeReport(int addedNodes, int addedVariables);
