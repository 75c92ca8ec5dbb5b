#pragma once

// The compiler's working store and its passes: reading the intermediate program text into block
// records and name tables (AeeCompileZlp), resolving names, generating each block's code words
// through a table of operand specifiers per family (AeeGenerateBlock) and building the program
// image with its header, CRC, statistics and report (AeeBuildImage).
//
// Every table of the store has the fixed limit of the controller's compiler; the containers
// grow as needed and each limit is a checked bound that gives a compile error with its text.
//
// Two name tables, named as the compiler names them (the windows call them the other way round):
//   - the node-name table holds the typed data words (Inteiro, Word, Int. Longo, Real) of the
//     program: entry i is the word at RAM start + 2 x i; a 32-bit value takes entries i and i + 1;
//   - the variable table holds the bits of the node image (the Lógico nodes): entry i is bit
//     i mod 8 of byte i / 8, operand word i / 8 + 256 x 2^(i mod 8).
// The first user entry of both is 32 (the entries below belong to the system).

#include "compiler/i2c_desc.h"
#include "compiler/memory_layout.h"
#include "compiler/zlq_file.h"
#include "model/base/data_types.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TZkCipher;

// Fixed limits of a compilation.
constexpr int kAeeMaxBlocks = 4501;
constexpr int kAeeMaxConnections = 21;
constexpr int kAeeMaxParameters = 261;
constexpr int kAeeMaxSpecials = 3;
constexpr int kAeeMaxCodeWords = 19;
constexpr int kAeeMaxNodeNames = 6001;
constexpr int kAeeMaxConstants = 6001;
constexpr int kAeeMaxVariables = 2048;
constexpr int kAeeMaxRamTables = 64;
constexpr int kAeeMaxImageWords = 50001;
constexpr int kAeeFirstUserEntry = 32;
constexpr int kAeeFirstNodeName = 17; // EnumNodes starts here
constexpr int kAeeFirstVariable = 31; // EnumVariables starts here

// Compiler message: text, block identity, page identity, code, severity (1 report, 2 warning,
// 3 error).
using TZkCompilerMessageEvent =
    std::function<void(const QString& text, std::uint32_t blockId, std::uint32_t pageId, int code, int severity)>;

struct TAeeConnection {
    QString Name;
    QString Node;  // the node field of the text ("0012", "----")
    int Word = -1; // resolved operand word (-1 until resolved)
};

// What a parameter's value names.
enum class TAeeOperandKind : std::uint8_t { None, Constant, Variable, Absolute, Table };

struct TAeeParameter {
    QString Name;
    QString Value;    // value text or resolved variable name
    QString TypeName; // data-type name of the text
    TZkDataType Type = dtUndefined;
    QString Node;
    TAeeOperandKind Kind = TAeeOperandKind::None;
    int Index = 0; // constant, variable or table index, or the absolute address
};

struct TAeeSpecial {
    QString Type;
    QString Text;
};

struct TAeeBlock {
    std::uint8_t Opcode = 0;
    std::uint16_t Variant = 0;
    QString Name;
    QString Device; // I2C blocks: the device named by their TIPO line
    std::vector<TAeeConnection> Connections;
    std::vector<TAeeParameter> Parameters;
    std::vector<TAeeSpecial> Specials;
    std::vector<std::uint16_t> Code;
    std::uint32_t PageId = 0;
    std::uint32_t BlockId = 0;

    const TAeeConnection* FindConnection(const QString& name) const;
    const TAeeParameter* FindParameter(const QString& name) const;
    const TAeeSpecial* FindSpecial(const QString& type) const;
};

struct TAeeNodeName {
    QString Name;
    QString TypeName;
};

struct TAeeConstant {
    QString Value;
    QString TypeName; // "Inteiro", "Word", "Longint", "Real" or "extensor"
    QString Name;
};

struct TAeeRamTable {
    QString Name;
    std::uint16_t Address = 0;
    std::int32_t Rows = 0;
    char ItemType = '4';              // '2'..'7'
    std::vector<std::uint16_t> Words; // the initial rows as the controller holds them
};

// Fifteen 32-bit counts of a compiled program.
struct TZkCompileStats {
    std::int32_t Flags = 0;     // bit 0: the program uses the memory card
    std::int32_t FlashUsed = 0; // image words - 1
    std::int32_t FlashWords = 0;
    std::int32_t RamUsed = 0;
    std::int32_t RamSize = 0;
    std::int32_t Blocks = 0;
    std::int32_t FlashWordsBy7 = 0;
    std::int32_t NodeCapacity = 0; // 8 x SZ
    std::int32_t VariableTableSize = 2048;
    std::int32_t Variables = 0; // NV
    std::int32_t VariablesPossible = 0;
    std::int32_t ModuleSlots = 0;
    std::int32_t VariableEntries = 0;
    std::int32_t NodeNames = 0;
    std::int32_t Constants = 0;
    bool operator==(const TZkCompileStats&) const = default;
};

class TAeeIsolatedCompiler {
public:
    TAeeIsolatedCompiler();

    // Inputs of a compilation.
    TZkModel Model = mdl200;
    QString FileName;
    TZkHardwareConfig Hw;
    QString DeviceFileName; // "i2c_desc.txt" in the program folder
    TZkCompilerMessageEvent OnMessage;

    // The reading pass and everything after it; false when the pass stopped.
    bool AeeCompileZlp();

    bool Failed() const { return m_failed; }
    bool UsesCard() const { return m_card; }
    bool UsesDisplay() const { return m_display; }
    const TAeeMemoryLayout& Layout() const { return m_layout; }

    // The image: words, count, CRC, code start.
    int ImageWordCount() const { return m_wordCount; }
    std::uint16_t ImageWord(int i) const;
    // Zeroes the words from the count up to and including the next multiple of 8 above it.
    void PadImage();
    std::uint16_t CodeStartAddress() const { return m_codeStart; }
    std::uint16_t ProgramCrc() const { return m_crc; }
    const TZkCompileStats& Stats() const { return m_stats; }
    void DiscardImage();

    // Tables, for the enumerators and tests.
    const std::vector<TAeeBlock>& Blocks() const { return m_blocks; }
    const std::vector<TAeeNodeName>& NodeNames() const { return m_nodeNames; }
    const std::vector<QString>& Variables() const { return m_variables; }
    const std::vector<TAeeConstant>& Constants() const { return m_constants; }
    const std::vector<TAeeRamTable>& RamTables() const { return m_tables; }
    const std::vector<TAeeI2cDevice>& Devices() const { return m_devices; }

    // The operand word of a bit (variable-table index).
    static std::uint16_t BitWord(int index) { return std::uint16_t(index / 8 + 256 * (1 << (index % 8))); }

private:
    friend struct TAeeGenerator;

    void Clear();
    void AeeMessage(const QString& text, int code, int severity);
    void AeeError(const QString& text) { AeeMessage(text, 0, 3); }
    void AeeWarning(const QString& text) { AeeMessage(text, 0, 2); }
    void AeeReport(const QString& text) { AeeMessage(text, 0, 1); }
    void SetCurrent(const TAeeBlock& block);

    // Reading (the text is read twice: RAM tables first, then every other block).
    bool ReadText(TZkCipher* file);
    // The two readings, over the lines of the text read once.
    bool ReadRamTables(const std::vector<QString>& lines);
    bool ReadBlocks(const std::vector<QString>& lines);
    bool NewBlock(std::uint8_t opcode, std::uint16_t variant, const QStringList& tokens, int last);
    bool ReadBlockLine(TAeeBlock& block, const QStringList& tokens, int last);
    bool ReadTableRows(TAeeRamTable& table, const QStringList& rows);

    // Name resolution.
    bool ResolveNames();
    bool CheckSharedNames();
    bool AssignBits();
    bool AssignVariables();
    bool AssignConstants();
    void RaiseModuleSlots();
    bool CheckVariableSpace();
    std::optional<int> AeeAddConstant(const QString& value, const QString& typeName, const QString& name);
    std::optional<int> AddConstantWords(const std::vector<std::uint16_t>& words);
    std::optional<int> AeeFindOrAddNodeName(const QString& name, const QString& typeName, int width);
    bool IsLiteral(const QString& value, TZkDataType type) const;
    bool LiteralWords(const QString& value, TZkDataType type, std::vector<std::uint16_t>& words) const;
    const TAeeRamTable* FindTable(const QString& name) const;

    // Image.
    bool AeeBuildImage();
    bool PutWord(std::uint16_t word);
    bool PutConstants();
    bool PutDeviceData();
    bool AeeGenerateBlock(int index);
    bool ConvertDigitalIo(TAeeBlock& block);
    void Report();

    // Layout terms of the image header.
    struct Terms {
        int MT = 0, RS = 0, TB = 0, VT = 0, MS = 2, N = 1, NI = 0, SZ = 0, NV = 0;
        int Word9 = 0;
        int Possible = 0;
    };
    Terms ComputeTerms() const;

    TAeeMemoryLayout m_layout;
    std::vector<TAeeBlock> m_blocks;
    std::vector<TAeeNodeName> m_nodeNames;
    std::vector<QString> m_variables;
    std::vector<TAeeConstant> m_constants;
    std::vector<TAeeRamTable> m_tables;
    std::vector<TAeeI2cDevice> m_devices;
    QHash<QString, int> m_nodeNameIndex; // upper-case name -> entry
    QHash<QString, int> m_constantIndex; // value + type + name -> entry
    QHash<QString, int> m_bitOfNode;     // node field -> variable-table entry
    std::int32_t m_internalNames = 0;
    int m_lutCount = 0;
    int m_tableBytes = 0;
    int m_nextFreeName = kAeeFirstUserEntry;

    std::vector<std::uint16_t> m_image;
    int m_wordCount = 0;
    std::uint16_t m_codeStart = 0;
    std::uint16_t m_crc = 0;
    TZkCompileStats m_stats;
    Terms m_terms;

    bool m_card = false;
    bool m_display = false;
    bool m_failed = false;
    bool m_textRead = false;
    std::uint32_t m_pageId = 0;
    std::uint32_t m_blockId = 0;
};

// The data-type code of a type name of the text ("Int. Longo" read as "Longint"); 0 when unknown.
TZkDataType AeeTypeFromName(const QString& name);
// CRC-16 (reflected 0xA001, start 0xFFFF, no final inversion) of bytes.
std::uint16_t AeeCrc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc = 0xFFFF);
