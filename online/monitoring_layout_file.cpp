/*
 * Reads and writes .zlg layouts as one byte record: a 171-byte header (magic, version, CRC,
 * 33-byte description, 130 reserved bytes), 200 bytes of comments, the two sort orders, then the
 * node list and the variable list, each a 16-bit count followed by 86-byte entries. Loading parses
 * into locals and assigns the members only after both lists are read. A layout whose CRC differs
 * from the program's is, with the user's consent, rebuilt from the program by Merge, which keeps
 * the old hidden flags. ZLGListEntries and ZLGLayoutProvider turn a layout into copied entries for
 * the compile window.
 */
#include "online/monitoring_layout_file.h"

#include "model/base/byte_io.h"
#include "model/base/errors.h"
#include "model/base/message_boxes.h"
#include "model/base/text_codec.h"
#include "online/builtin_elements.h"
#include "online/logging.h"
#include "platform/file_saver.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Message box texts; kOtherProgram is the question LoadFromFile asks before merging a layout made
// for another CRC.
const QString kNotFound = QStringLiteral("O arquivo de configurações de layout não foi encontrado.");
const QString kNotOriginal = QStringLiteral(
    "O arquivo de configuração de layout indicado não é original do editor, está "
    "corrompido ou possui versão incompatível.");
const QString kBadVersion =
    QStringLiteral("A versão indicada no arquivo de configuração de layout não é compatível com este editor.");
const QString kOtherProgram = QStringLiteral(
    "O arquivo de configuração de layout indicado foi gerado para outro programa ou outra versão do mesmo "
    "programa Zlk.\r\nO Vexa pode tentar aproveitar esse arquivo de layout, mantendo os itens existentes "
    "na nova versão do programa e descartando os inexistentes.\r\nDeseja executar esse procedimento?");
const QString kLoadError = QStringLiteral("Erro ao carregar configurações de layout.");
const QString kCannotWrite = QStringLiteral("Não é possível gravar o arquivo de configuração de layout.");
const QString kMergeError = QStringLiteral(
    "Não foi possível executar o procedimento de combinação do arquivo de layout "
    "com o programa carregado no compilador.");
// Several internal entries share this one name, so CarryHidden tells them apart by address
// instead.
const QString kInternal = QStringLiteral("(interna)");

// A text of at most `width` bytes as stored (cut after encoding).
QString CutStored(const QString& text, int width) { return FromAnsi(ToAnsi(text).left(width)); }

// Largest file a reader takes in: the header, two counts and 65535 entries in each list.
constexpr qint64 kMaxFileSize = TZLGFile::kFirstEntryOffset + 2 + 2 * 65535LL * TZLGFile::kEntrySize;

// Reads one list: a 16-bit count, then that many 86-byte entries (1+65+1+1+4+13+1 bytes) in the
// order WriteEntries writes them. The byte size of the whole list goes to need before the
// reservation is sized from the count. A count of 0 gives an empty list.
void ReadEntries(ByteReader& r, TZLGFile::ItemList& list) {
    const int count = r.u16();
    r.need(qsizetype(count) * TZLGFile::kEntrySize);
    list.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TZLGVarNodeItem>();
        item->Kind = r.u8();
        item->Name = r.fixedText(65).left(64); // a field without its NUL keeps 64 characters
        item->DataType = r.u8();
        item->Hidden = r.u8();
        item->Address = r.i32();
        // The 13-byte short-name field is cut the same way, to 12 characters.
        item->ShortName = r.fixedText(13).left(12);
        item->Size = r.u8();
        list.push_back(std::move(item));
    }
}

// Mirror of ReadEntries: the field order and widths must match in both, or written files no longer
// read back.
void WriteEntries(ByteWriter& w, const TZLGFile::ItemList& list) {
    w.u16(std::uint16_t(list.size()));
    for (const auto& item : list) {
        w.u8(item->Kind);
        w.fixedText(item->Name, 65);
        w.u8(item->DataType);
        w.u8(item->Hidden);
        w.i32(item->Address);
        w.fixedText(item->ShortName, 13);
        w.u8(item->Size);
    }
}

// Deep copy for Assign: each entry is copied into a new unique_ptr, so changing a hidden flag in
// one layout leaves the other as it is.
TZLGFile::ItemList CopyList(const TZLGFile::ItemList& list) {
    TZLGFile::ItemList out;
    out.reserve(list.size());
    for (const auto& item : list) out.push_back(std::make_unique<TZLGVarNodeItem>(*item));
    return out;
}

// Carries the hidden states of `old` over to `fresh`; returns the number of fresh entries no
// old entry matched.
int CarryHidden(const TZLGFile::ItemList& old, TZLGFile::ItemList& fresh) {
    int added = 0;
    for (auto& x : fresh) {
        // An old entry matches on kind, data type and a case-insensitive name; the first match in
        // the old list is taken.
        auto y = std::find_if(old.begin(), old.end(), [&](const auto& o) {
            return o->Kind == x->Kind && o->DataType == x->DataType &&
                   QString::compare(o->Name, x->Name, Qt::CaseInsensitive) == 0;
        });
        // With no match the entry is new and keeps the state BuildFromProgram gave it, which is
        // visible (Hidden 0).
        if (y == old.end()) {
            ++added;
            continue;
        }
        if (x->Name != kInternal) {
            x->SetHidden((*y)->IsHidden());
            continue;
        }
        // Internal entries share one name: their address tells them apart.
        auto same = std::find_if(y, old.end(), [&](const auto& o) { return o->Address == x->Address; });
        x->SetHidden(same == old.end() || (*same)->IsHidden());
    }
    return added;
}

// The first entry matching kind, case-sensitive name and address decides; no such entry counts as
// not visible.
bool ListVisible(const TZLGFile::ItemList& list, std::uint8_t kind, const QString& name, std::int32_t address) {
    for (const auto& item : list)
        if (item->Kind == kind && item->Name == name && item->Address == address) return !item->IsHidden();
    return false;
}

} // namespace

// Both lambdas hold the raw compiler pointer. With nullptr both functions stay empty, and
// BuildFromProgram tests for that before calling them.
TZLGProgram ZLGProgramOf(const TCplAeeCompiler* compiler) {
    TZLGProgram p;
    if (!compiler) return p;
    p.EnumNodes = [compiler](const TZkEnumNodeEvent& e) { compiler->EnumNodes(e); };
    p.EnumVariables = [compiler](const TZkEnumVariableEvent& e) { compiler->EnumVariables(e); };
    return p;
}

// Adds one line per list: singular wording for 1, the number for more, nothing for 0. Example: (0,
// 3) adds only the line with 3 variables; (0, 0) adds the line saying nothing changed instead.
QString ZLGMergeReport(int addedNodes, int addedVariables) {
    QString text = QStringLiteral("O arquivo de layout foi combinado com sucesso com o programa carregado no compilador.");
    if (addedNodes == 1)
        text += QStringLiteral("\r\nFoi incluído um nodo do layout.");
    else if (addedNodes > 1)
        text += QStringLiteral("\r\nForam incluídos %1 nodos do layout.").arg(addedNodes);
    if (addedVariables == 1)
        text += QStringLiteral("\r\nFoi incluída uma variável do layout.");
    else if (addedVariables > 1)
        text += QStringLiteral("\r\nForam incluídas %1 variáveis do layout.").arg(addedVariables);
    if (addedNodes == 0 && addedVariables == 0) text += QStringLiteral("\r\nNenhum item foi modificado no layout.");
    return text;
}

// The header takes the CRC as well, so a layout that is never loaded still carries the program's
// CRC.
TZLGFile::TZLGFile(std::uint16_t programCrc, TZLGProgram program) : m_programCrc(programCrc), m_program(std::move(program)) {
    m_header.ProgramCrc = programCrc;
}

// Empties only the two lists; the path, header, comments, orders and modified flag keep their
// values.
void TZLGFile::Clear() {
    m_nodes.clear();
    m_variables.clear();
}

// The program functions are copied, so both layouts then enumerate the same compiler.
void TZLGFile::Assign(const TZLGFile& other) {
    if (&other == this) return;
    m_fileName = other.m_fileName;
    m_header = other.m_header;
    m_programCrc = other.m_programCrc;
    m_comments = other.m_comments;
    m_nodeOrder = other.m_nodeOrder;
    m_variableOrder = other.m_variableOrder;
    m_modified = other.m_modified;
    m_nodes = CopyList(other.m_nodes);
    m_variables = CopyList(other.m_variables);
    m_program = other.m_program;
}

// Only the part after the last dot of the file name is replaced, so dots in folder names stay.
// Example: "C:/a.b/prog.v1.zlk" gives "C:/a.b/prog.v1.zlg", and "C:/a.b/prog" gives
// "C:/a.b/prog.zlg".
void TZLGFile::SetFileName(const QString& path) {
    if (path.isEmpty()) {
        m_fileName.clear();
        return;
    }
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const qsizetype dirEnd = path.size() - name.size();
    m_fileName = path.left(dirEnd) + base + QStringLiteral(".zlg");
}

// Cutting the encoded bytes and decoding them again keeps the text in memory equal to what
// SaveToFile stores.
void TZLGFile::SetDescription(const QString& text) { m_header.Description = CutStored(text, kDescriptionSize); }

void TZLGFile::SetComments(const QString& text) { m_comments = CutStored(text, kCommentsSize); }

TZLGVarNodeItem* TZLGFile::NodeItemAt(int index) const {
    return index >= 0 && index < NodeItemCount() ? m_nodes[std::size_t(index)].get() : nullptr;
}

TZLGVarNodeItem* TZLGFile::VariableItemAt(int index) const {
    return index >= 0 && index < VariableItemCount() ? m_variables[std::size_t(index)].get() : nullptr;
}

bool TZLGFile::IsNodeVisible(std::uint8_t kind, const QString& name, std::int32_t address) const {
    return ListVisible(m_nodes, kind, name, address);
}

bool TZLGFile::IsVariableVisible(std::uint8_t kind, const QString& name, std::int32_t address) const {
    return ListVisible(m_variables, kind, name, address);
}

bool TZLGFile::LoadFromFile(const QString& path, bool mustExist, bool& isNew) {
    // Cleared first, so every early return below leaves the lists empty; the header, comments and
    // orders keep their old values until both lists are read.
    Clear();
    isNew = false;
    // An empty path counts as missing. Without mustExist the caller gets success with empty lists
    // and isNew set.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        if (mustExist) {
            ShowError(kNotFound + QStringLiteral("\r\n(") + path + QLatin1Char(')'));
            return false;
        }
        isNew = true;
        return true;
    }
    try {
        QFile file(path);
        // Thrown so that an open failure is logged and ends at the general load error below.
        if (!file.open(QIODevice::ReadOnly)) throw EZkError(file.errorString());
        const QByteArray data = file.read(kMaxFileSize);
        // A file shorter than the 171-byte header, or one with a wrong first 32-bit word, is
        // reported as not an editor file rather than as a load error.
        if (data.size() < kHeaderSize || GetU32LE(data.constData()) != kMagic) {
            ShowError(kNotOriginal);
            return false;
        }
        ByteReader r(data);
        TZLGHeader header;
        header.Magic = r.u32();
        header.Version = r.u16();
        header.ProgramCrc = r.u16();
        header.Description = r.fixedText(33).left(kDescriptionSize);
        // Skips the 130 reserved bytes that SaveToFile writes as zeros, so the comments start at
        // byte 171.
        r.skip(130);
        // Only a version above kVersion is refused; older versions are read with the same layout.
        if (header.Version > kVersion) {
            ShowError(kBadVersion);
            return false;
        }
        // A refused merge returns false with no further message and leaves the lists empty.
        const bool merge = header.ProgramCrc != m_programCrc;
        if (merge && !Ask(kOtherProgram, 0, true, false)) return false;

        // The comments take a fixed 200 bytes; the text ends at the first NUL, or takes all 200
        // bytes when there is none.
        const QByteArray comments = r.bytes(kCommentsSize);
        const qsizetype nul = comments.indexOf('\0');
        const QString commentText = FromAnsi(nul < 0 ? comments : comments.left(nul));
        const std::uint8_t nodeOrder = r.u8();
        const std::uint8_t variableOrder = r.u8();
        // Parsed into locals, so an exception in either ReadEntries leaves the members as they
        // were, apart from the lists Clear emptied.
        ItemList nodes, variables;
        ReadEntries(r, nodes);
        ReadEntries(r, variables);

        m_header = header;
        m_comments = commentText;
        m_nodeOrder = nodeOrder;
        m_variableOrder = variableOrder;
        m_nodes = std::move(nodes);
        m_variables = std::move(variables);
        m_fileName = path;
        // Merge replaces both lists with a fresh build from the program. If it fails, the lists
        // are emptied, though the header, comments, orders and path have already been taken from
        // the file.
        if (merge) {
            if (!Merge()) {
                Clear();
                return false;
            }
            // An order this program does not know leaves the merged (default) order.
            SortNodes(nodeOrder);
            SortVariables(variableOrder);
        }
        // Set after the sorts, which mark the layout as modified themselves: a merged layout
        // differs from its file, while a plain load does not.
        m_modified = merge;
        return true;
    } catch (const EZkError& e) {
        qCWarning(lcOnline) << "layout" << path << "not loaded:" << e.message();
    } catch (const std::exception& e) {
        qCWarning(lcOnline) << "layout" << path << "not loaded:" << e.what();
    }
    Clear();
    ShowError(kLoadError);
    return false;
}

bool TZLGFile::SaveToFile() {
    // One message with the path serves both the open failure and the write failure.
    const QString failed = kCannotWrite + QStringLiteral("\r\n(") + m_fileName + QLatin1Char(')');
    FileSaver file(m_fileName);
    if (!file.open()) {
        qCWarning(lcOnline) << "layout" << m_fileName << "not created:" << file.errorString();
        ShowError(WithReason(failed, file.errorString()));
        return false;
    }
    // Refreshed before writing, so the file always carries the current magic, version and program
    // CRC, also after a merge.
    m_header.Magic = kMagic;
    m_header.Version = kVersion;
    m_header.ProgramCrc = m_programCrc;
    QByteArray out;
    ByteWriter w(out);
    w.u32(m_header.Magic);
    w.u16(m_header.Version);
    w.u16(m_header.ProgramCrc);
    w.fixedText(m_header.Description, 33);
    w.zeros(130);
    const QByteArray comments = ToAnsi(m_comments).left(kCommentsSize);
    w.bytes(comments);
    // Zero padding to 200 bytes puts the orders at byte 371 and the node count at byte 373.
    w.zeros(kCommentsSize - comments.size());
    w.u8(m_nodeOrder);
    w.u8(m_variableOrder);
    WriteEntries(w, m_nodes);
    WriteEntries(w, m_variables);
    // The modified flag is cleared only when both the write and the commit succeed.
    if (!file.write(out) || !file.commit()) {
        qCWarning(lcOnline) << "layout" << m_fileName << "not written:" << file.errorString();
        ShowError(WithReason(failed, file.errorString()));
        return false;
    }
    m_modified = false;
    return true;
}

void TZLGFile::BuildFromProgram() {
    // Every rebuilt entry starts visible; Merge carries the old flags over afterwards.
    Clear();
    for (const TCplBuiltInNode& b : kCplBuiltInNodes) {
        auto item = std::make_unique<TZLGVarNodeItem>();
        item->Kind = zlgBuiltInNode;
        item->Name = QString::fromLatin1(b.name);
        item->Address = b.bit;
        item->DataType = dtLogic;
        m_nodes.push_back(std::move(item));
    }
    // Built-in variable i sits at byte 2*i with short name V<i>, and index 16 is the one 4-byte
    // long integer. Example: i = 5 gives address 10, "V5", size 2.
    for (int i = 0; i < kCplBuiltInVariableCount; ++i) {
        auto item = std::make_unique<TZLGVarNodeItem>();
        item->Kind = zlgBuiltInVariable;
        item->Name = CplBuiltInVariableName(i);
        item->ShortName = QStringLiteral("V%1").arg(i);
        item->Address = 2 * i;
        item->DataType = i == 16 ? dtLongInt : dtInteger;
        item->Size = i == 16 ? 4 : 2;
        m_variables.push_back(std::move(item));
    }
    // EnumNodes reports typed data words, so its entries join the variable list with the word
    // index as short name. Example: byte address 40 gives "V20".
    if (m_program.EnumNodes)
        m_program.EnumNodes([&](const QString& name, int address, TZkDataType type) {
            auto item = std::make_unique<TZLGVarNodeItem>();
            item->Kind = zlgProgramVariable;
            item->Name = name;
            item->ShortName = QStringLiteral("V%1").arg(address / 2);
            item->DataType = type;
            item->Address = address;
            item->Size = std::uint8_t(GetZlkWordLenForKind(type));
            m_variables.push_back(std::move(item));
        });
    // EnumVariables reports named bits, so its entries join the node list with the index as bit
    // address, after every built-in node.
    if (m_program.EnumVariables)
        m_program.EnumVariables([&](const QString& name, int index) {
            auto item = std::make_unique<TZLGVarNodeItem>();
            item->Kind = zlgProgramNode;
            item->Name = name;
            item->Address = index;
            item->DataType = dtLogic;
            m_nodes.push_back(std::move(item));
        });
}

bool TZLGFile::Merge() {
    try {
        // The fresh layout is built in default order with the same CRC and enumerators;
        // LoadFromFile sorts it afterwards.
        TZLGFile fresh(m_programCrc, m_program);
        fresh.BuildFromProgram();
        const int addedNodes = CarryHidden(m_nodes, fresh.m_nodes);
        const int addedVariables = CarryHidden(m_variables, fresh.m_variables);
        // The lists are replaced only after both carries succeed, so an exception in the build
        // leaves the old lists in place.
        m_nodes = std::move(fresh.m_nodes);
        m_variables = std::move(fresh.m_variables);
        ShowInfo(ZLGMergeReport(addedNodes, addedVariables));
        m_header.ProgramCrc = m_programCrc;
        return true;
    } catch (const EZkError& e) {
        qCWarning(lcOnline) << "layout merge failed:" << e.message();
    } catch (const std::exception& e) {
        qCWarning(lcOnline) << "layout merge failed:" << e.what();
    }
    ShowError(kMergeError);
    return false;
}

// Every order puts built-in entries first. Default sorts by address, type sorts by data type and
// then name, and alpha sorts by name and then address; stable_sort keeps the earlier order among
// entries that compare equal.
bool TZLGFile::Sort(ItemList& list, std::uint8_t order) {
    if (order > zlgOrderType) return false;
    std::stable_sort(list.begin(), list.end(), [order](const auto& a, const auto& b) {
        if (a->IsBuiltIn() != b->IsBuiltIn()) return a->IsBuiltIn();
        if (order == zlgOrderDefault) return a->Address < b->Address;
        if (order == zlgOrderType && a->DataType != b->DataType) return a->DataType < b->DataType;
        const int byName = NaturalCompare(a->Name, b->Name);
        // Equal names stop here in type order, so the stable sort keeps them in place; only alpha
        // goes on to compare addresses. Example: two entries named "X" at 8 and 4 sort as 4, 8 in
        // alpha order.
        if (byName != 0 || order == zlgOrderType) return byName < 0;
        return a->Address < b->Address;
    });
    return true;
}

// Sets the order and the modified flag even when the list was already in that order.
bool TZLGFile::SortNodes(std::uint8_t order) {
    if (!Sort(m_nodes, order)) return false;
    m_nodeOrder = order;
    m_modified = true;
    return true;
}

bool TZLGFile::SortVariables(std::uint8_t order) {
    if (!Sort(m_variables, order)) return false;
    m_variableOrder = order;
    m_modified = true;
    return true;
}

TZLGListEntries ZLGListEntries(const TZLGFile& layout) {
    TZLGListEntries out;
    auto entry = [](const TZLGVarNodeItem& item) {
        TZLGListEntry e;
        e.Kind = item.Kind;
        e.Name = item.Name;
        e.ShortName = item.ShortName;
        e.Address = item.Address;
        e.Size = item.Size;
        e.DataType = item.DataType;
        e.Hidden = item.IsHidden();
        return e;
    };
    for (int i = 0; i < layout.NodeItemCount(); ++i) {
        const TZLGVarNodeItem& item = *layout.NodeItemAt(i);
        out.Nodes.push_back(entry(item));
        // Only visible built-in entries are counted; hidden entries still go into the lists with
        // Hidden set.
        if (!item.IsHidden() && item.Kind == zlgBuiltInNode) ++out.SystemNodeCount;
    }
    for (int i = 0; i < layout.VariableItemCount(); ++i) {
        const TZLGVarNodeItem& item = *layout.VariableItemAt(i);
        out.Variables.push_back(entry(item));
        if (!item.IsHidden() && item.Kind == zlgBuiltInVariable) ++out.SystemVariableCount;
    }
    return out;
}

namespace {

// Holds its own copy of the entries, and each call returns a further copy of a list.
class TZLGLayoutProvider final : public ICplLayoutProvider {
public:
    explicit TZLGLayoutProvider(TZLGListEntries entries) : m_entries(std::move(entries)) {}
    std::vector<TCplLayoutEntry> NodeEntries() const override { return m_entries.Nodes; }
    std::vector<TCplLayoutEntry> VariableEntries() const override { return m_entries.Variables; }

private:
    TZLGListEntries m_entries;
};

} // namespace

std::shared_ptr<const ICplLayoutProvider> ZLGLayoutProvider(const TZLGFile& layout) {
    return std::make_shared<TZLGLayoutProvider>(ZLGListEntries(layout));
}
