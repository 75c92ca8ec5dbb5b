// Name resolution: shared names per node, internal names, bits of the node image, variables
// (the node-name table), constants and the module slots.

#include "compiler/program_compiler.h"

#include "model/base/errors.h"
#include "model/base/text_codec.h"

#include <algorithm>

namespace {

bool IsInternalOpcode(std::uint8_t opcode) {
    // Blocks whose parameters the compiler reads itself: digital I/O, node by number, the
    // variable-by-number pins.
    return opcode == 128 || opcode == 129 || opcode == 130 || opcode == 132 || opcode == 134;
}

bool HasNode(const QString& node) { return !node.isEmpty() && !node.startsWith(u'-') && !node.startsWith(u'#'); }

int WidthOf(TZkDataType type) { return (type == dtLongInt || type == dtReal) ? 2 : 1; }

// "V" + digits: the variable of that number.
std::optional<int> VariableNumber(const QString& text) {
    if (text.size() < 2 || (text[0] != u'V' && text[0] != u'v')) return std::nullopt;
    bool ok = false;
    const int n = text.mid(1).toInt(&ok, 10);
    if (!ok || n < 0 || !text[1].isDigit()) return std::nullopt;
    return n;
}

QString ConstantTypeName(TZkDataType type) {
    switch (type) {
    case dtWord:
    case dtByte: return QStringLiteral("Word");
    case dtLongInt: return QStringLiteral("Longint");
    case dtReal: return QStringLiteral("Real");
    default: return QStringLiteral("Inteiro");
    }
}

std::uint16_t AnyByte(std::uint16_t v) { return v == ZkAny ? 0xFF : v; }

} // namespace

bool TAeeIsolatedCompiler::ResolveNames() {
    // (b) before any name is given: a compare block without its range.
    for (const TAeeBlock& b : m_blocks) {
        if (b.Opcode != 16) continue;
        for (const TAeeParameter& p : b.Parameters)
            if (p.Name.compare(QLatin1String("FAIXA"), Qt::CaseInsensitive) == 0 && p.Value.trimmed().isEmpty()) {
                SetCurrent(b);
                AeeWarning(QStringLiteral("FAIXA de comparação não definida."));
            }
    }
    CheckSharedNames();
    if (!AssignBits()) return false;
    if (!AssignVariables()) return false;
    if (!AssignConstants()) return false;
    RaiseModuleSlots();
    m_pageId = m_blockId = 0;
    return true;
}

// (a) and (c): the parameter entries of one node carry one name (an empty value takes the
// node's name); a node without any name gets an internal "%" name.
bool TAeeIsolatedCompiler::CheckSharedNames() {
    struct Group {
        QString name;
    };
    QHash<QString, Group> groups;
    for (const TAeeBlock& b : m_blocks) {
        if (b.Opcode == 133 || IsInternalOpcode(b.Opcode)) continue;
        for (const TAeeParameter& p : b.Parameters) {
            if (!HasNode(p.Node) || p.Value.isEmpty()) continue;
            Group& g = groups[p.Node];
            if (g.name.isEmpty()) {
                g.name = p.Value;
            } else if (g.name.compare(p.Value, Qt::CaseInsensitive) != 0) {
                SetCurrent(b);
                AeeError(QStringLiteral("Variáveis com nomes ou tipos diferentes foram interconectadas: ") + g.name +
                         QStringLiteral(" e ") + p.Value);
            }
        }
    }
    // Value 134 pins name their node too ("V" + number).
    for (const TAeeBlock& b : m_blocks)
        if (b.Opcode == 134)
            for (const TAeeParameter& p : b.Parameters)
                if (HasNode(p.Node)) {
                    Group& g = groups[p.Node];
                    if (g.name.isEmpty()) g.name = p.Value;
                }
    for (TAeeBlock& b : m_blocks) {
        if (b.Opcode == 133 || b.Opcode == 128 || b.Opcode == 129 || b.Opcode == 130 || b.Opcode == 132) continue;
        for (TAeeParameter& p : b.Parameters) {
            if (!p.Value.isEmpty()) continue;
            if (HasNode(p.Node)) {
                Group& g = groups[p.Node];
                if (g.name.isEmpty()) g.name = QStringLiteral("%%1").arg(++m_internalNames);
                p.Value = g.name;
            } else {
                p.Value = QStringLiteral("%%1").arg(++m_internalNames);
            }
        }
    }
    return true;
}

// (d) and (e): every Lógico node gets a bit of the node image; a node-by-number block fixes the
// bit of the node on its input.
bool TAeeIsolatedCompiler::AssignBits() {
    for (TAeeBlock& b : m_blocks) {
        if (b.Opcode != 132) continue;
        SetCurrent(b);
        const QString value = b.Parameters.empty() ? QString() : b.Parameters[0].Value.trimmed();
        if (value.size() < 2 || (value[0] != u'N' && value[0] != u'n') || !value[1].isDigit()) {
            AeeError(QStringLiteral("Nodo Rótulo indicado incorretamente."));
            return false;
        }
        bool ok = false;
        const int index = value.mid(1).toInt(&ok, 10);
        if (!ok || index < 0 || index >= kAeeMaxVariables) {
            AeeError(QStringLiteral("Nodo indicado com valor incorreto:") + value);
            continue;
        }
        if (b.Connections.empty() || !HasNode(b.Connections[0].Node)) continue;
        const QString& node = b.Connections[0].Node;
        const auto fixed = m_bitOfNode.constFind(node);
        const bool taken = index < int(m_variables.size()) && !m_variables[std::size_t(index)].isEmpty();
        if ((fixed != m_bitOfNode.constEnd() && *fixed != index) || (fixed == m_bitOfNode.constEnd() && taken)) {
            AeeError(QStringLiteral("Nodo indicado com valor incorreto:") + value);
            continue;
        }
        if (int(m_variables.size()) <= index) m_variables.resize(std::size_t(index) + 1);
        m_variables[std::size_t(index)] = b.Name.isEmpty() ? value : b.Name;
        m_bitOfNode.insert(node, index);
    }
    int next = kAeeFirstUserEntry;
    for (TAeeBlock& b : m_blocks) {
        for (TAeeConnection& c : b.Connections) {
            if (!HasNode(c.Node)) {
                c.Word = 256;
                continue;
            }
            auto it = m_bitOfNode.constFind(c.Node);
            if (it == m_bitOfNode.constEnd()) {
                while (next < int(m_variables.size()) && !m_variables[std::size_t(next)].isEmpty()) ++next;
                if (next >= kAeeMaxVariables) {
                    // The bits of the node image ran out: the node limit, the same message as
                    // the image's node check.
                    SetCurrent(b);
                    AeeError(QStringLiteral("Erro. Número excessivo de nodos."));
                    return false;
                }
                if (next >= int(m_variables.size())) m_variables.resize(std::size_t(next) + 1);
                m_variables[std::size_t(next)] = u'~' + c.Node;
                it = m_bitOfNode.insert(c.Node, next);
            }
            c.Word = BitWord(*it);
        }
    }
    return true;
}

std::optional<int> TAeeIsolatedCompiler::AeeFindOrAddNodeName(const QString& name, const QString& typeName, int width) {
    const QString key = name.toUpper();
    if (const auto it = m_nodeNameIndex.constFind(key); it != m_nodeNameIndex.constEnd()) return *it;
    int at = m_nextFreeName;
    auto freeAt = [&](int i) { return i >= int(m_nodeNames.size()) || m_nodeNames[std::size_t(i)].Name.isEmpty(); };
    while (!(freeAt(at) && (width == 1 || freeAt(at + 1)))) ++at;
    if (at + width > kAeeMaxNodeNames) {
        AeeError(QStringLiteral("Excedeu limite de nomes de nodo (6001)."));
        return std::nullopt;
    }
    if (int(m_nodeNames.size()) < at + width) m_nodeNames.resize(std::size_t(at + width));
    m_nodeNames[std::size_t(at)] = {name, typeName};
    if (width == 2) m_nodeNames[std::size_t(at) + 1] = {name, QStringLiteral("extensor")};
    m_nodeNameIndex.insert(key, at);
    if (at == m_nextFreeName) m_nextFreeName = at + width;
    return at;
}

const TAeeRamTable* TAeeIsolatedCompiler::FindTable(const QString& name) const {
    for (const TAeeRamTable& t : m_tables)
        if (!t.Name.isEmpty() && t.Name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

bool TAeeIsolatedCompiler::IsLiteral(const QString& value, TZkDataType type) const {
    if (value.isEmpty()) return false;
    const QChar c = value[0];
    if (c.isDigit() || c == u'+' || c == u'-' || c == u'$' || c == u'\'' || c == u'"') return true;
    if (type == dtDate || type == dtTime || type == dtWeekDay) return ZkCheckLiteral(value, type, false);
    return false;
}

// (f): system names, absolute addresses, variables by number, RAM tables and named variables.
bool TAeeIsolatedCompiler::AssignVariables() {
    // Variables by number first, so that named ones never take their entries.
    for (TAeeBlock& b : m_blocks) {
        if (b.Opcode == 133 || (IsInternalOpcode(b.Opcode) && b.Opcode != 134)) continue;
        for (TAeeParameter& p : b.Parameters) {
            const auto n = VariableNumber(p.Value);
            if (!n) continue;
            const int width = WidthOf(p.Type);
            if (*n + width > kAeeMaxNodeNames) {
                SetCurrent(b);
                AeeError(QStringLiteral("Excedeu limite de nomes de nodo (6001)."));
                return false;
            }
            if (int(m_nodeNames.size()) < *n + width) m_nodeNames.resize(std::size_t(*n + width));
            TAeeNodeName& entry = m_nodeNames[std::size_t(*n)];
            if (entry.Name.isEmpty() || entry.TypeName == QLatin1String("Variável")) entry = {p.Value.toUpper(), p.TypeName};
            if (width == 2 && m_nodeNames[std::size_t(*n) + 1].Name.isEmpty())
                m_nodeNames[std::size_t(*n) + 1] = {p.Value.toUpper(), QStringLiteral("extensor")};
            m_nodeNameIndex.insert(p.Value.toUpper(), *n);
            p.Kind = TAeeOperandKind::Variable;
            p.Index = *n;
        }
    }
    for (TAeeBlock& b : m_blocks) {
        if (b.Opcode == 133 || IsInternalOpcode(b.Opcode)) continue;
        SetCurrent(b);
        for (TAeeParameter& p : b.Parameters) {
            if (p.Kind != TAeeOperandKind::None) continue;
            QString value = p.Value;
            if (value.startsWith(u'_'))
                if (const auto address = AeeSystemAddress(Model, value)) value = AeeAbsoluteName(*address);
            if (const auto absolute = AeeParseAbsolute(value)) {
                p.Kind = TAeeOperandKind::Absolute;
                p.Index = int(*absolute);
                continue;
            }
            if (const TAeeRamTable* t = FindTable(value)) {
                p.Kind = TAeeOperandKind::Table;
                p.Index = int(t - m_tables.data());
                continue;
            }
            if (p.Name == QLatin1String("LUT") || IsLiteral(value, p.Type)) continue; // a constant, below
            const auto index = AeeFindOrAddNodeName(value, p.TypeName, WidthOf(p.Type));
            if (!index) return false;
            p.Kind = TAeeOperandKind::Variable;
            p.Index = *index;
        }
    }
    return true;
}

std::optional<int> TAeeIsolatedCompiler::AeeAddConstant(const QString& value, const QString& typeName, const QString& name) {
    const QString key = value + u'\x1f' + typeName + u'\x1f' + name;
    if (const auto it = m_constantIndex.constFind(key); it != m_constantIndex.constEnd()) return *it;
    const bool wide = typeName == QLatin1String("Longint") || typeName == QLatin1String("Real");
    if (int(m_constants.size()) + (wide ? 2 : 1) > kAeeMaxConstants) {
        AeeError(QStringLiteral("Excedeu limite de constantes (6001)."));
        return std::nullopt;
    }
    const int at = int(m_constants.size());
    m_constants.push_back({value, typeName, name});
    // The second word of a 32-bit constant: an entry of its own, so constant n is word 53 + n.
    if (wide) m_constants.push_back({value, QStringLiteral("extensor"), name});
    m_constantIndex.insert(key, at);
    return at;
}

std::optional<int> TAeeIsolatedCompiler::AddConstantWords(const std::vector<std::uint16_t>& words) {
    // Words already computed: consecutive Word entries, found again only as a whole run.
    QString key = QStringLiteral("\x1eseq");
    for (std::uint16_t w : words) key += u' ' + QString::number(w, 16);
    if (const auto it = m_constantIndex.constFind(key); it != m_constantIndex.constEnd()) return *it;
    if (int(m_constants.size() + words.size()) > kAeeMaxConstants) {
        AeeError(QStringLiteral("Excedeu limite de constantes (6001)."));
        return std::nullopt;
    }
    const int at = int(m_constants.size());
    for (std::uint16_t w : words)
        m_constants.push_back({u'$' + QString::number(w, 16).toUpper(), QStringLiteral("Word"), QString()});
    m_constantIndex.insert(key, at);
    return at;
}

// The compiler's forms of dates, times, weekdays and texts: date (month << 8 | day) then the
// year; time (minute << 8 | hour) then the second; weekday 1..7; "any" is 0xFF in a byte and
// 0xFFFF in a word; a text two characters per word, first in the low byte, then a 0 word.
bool TAeeIsolatedCompiler::LiteralWords(const QString& value, TZkDataType type, std::vector<std::uint16_t>& words) const {
    words.clear();
    try {
        if (type == dtDate) {
            TZkDate d;
            ZkStrToDate(value, d);
            words = {std::uint16_t(AnyByte(d.Day) | AnyByte(d.Month) << 8), d.Year};
            return true;
        }
        if (type == dtTime) {
            TZkTime t;
            ZkStrToTime(value, t);
            words = {std::uint16_t(AnyByte(t.Hour) | AnyByte(t.Minute) << 8), t.Second};
            return true;
        }
        if (type == dtWeekDay) {
            const std::uint16_t day = ZkStrToWeekDay(value);
            if (day == 0) return false;
            words = {day};
            return true;
        }
        if (type == dtString) {
            // The tokeniser keeps the opening quote of a text and drops the closing one.
            if (!value.startsWith(u'"')) return false;
            QString text = value.mid(1);
            if (text.endsWith(u'"')) text.chop(1);
            const QByteArray bytes = ToAnsi(text);
            for (qsizetype i = 0; i < bytes.size(); i += 2) {
                std::uint16_t w = static_cast<unsigned char>(bytes[i]);
                if (i + 1 < bytes.size()) w = std::uint16_t(w | static_cast<unsigned char>(bytes[i + 1]) << 8);
                words.push_back(w);
            }
            words.push_back(0);
            return true;
        }
    } catch (const EZkError&) {
        return false;
    }
    return false;
}

// (g): literal values become constants.
bool TAeeIsolatedCompiler::AssignConstants() {
    for (TAeeBlock& b : m_blocks) {
        if (b.Opcode == 133 || IsInternalOpcode(b.Opcode)) continue;
        SetCurrent(b);
        for (TAeeParameter& p : b.Parameters) {
            if (p.Kind != TAeeOperandKind::None) continue;
            std::optional<int> index;
            if (p.Type == dtDate || p.Type == dtTime || p.Type == dtWeekDay || p.Type == dtString) {
                std::vector<std::uint16_t> words;
                if (!LiteralWords(p.Value, p.Type, words)) {
                    AeeError(QStringLiteral("Constante Inteiro/Word rejeitada(") + p.Value + u')');
                    words = {0};
                }
                index = AddConstantWords(words);
            } else {
                index = AeeAddConstant(p.Value, ConstantTypeName(p.Type), QString());
            }
            if (!index) return false;
            p.Kind = TAeeOperandKind::Constant;
            p.Index = *index;
        }
    }
    return true;
}

// (h): the module slots cover the highest module number of the digital inputs and outputs.
void TAeeIsolatedCompiler::RaiseModuleSlots() {
    int highest = 0;
    for (const TAeeBlock& b : m_blocks) {
        if ((b.Opcode != 128 && b.Opcode != 129) || b.Parameters.empty()) continue;
        if (const auto m = AeeParseNumber(b.Parameters[0].Value); m && *m >= 1 && *m <= 32)
            highest = std::max(highest, int(*m));
    }
    int needed = 2;
    while (needed < highest) needed *= 2;
    Hw.ModuleSlots = std::max<std::int32_t>(Hw.ModuleSlots, needed);
    if (Hw.ModuleSlots > 32 || Hw.ModuleSlots < 2) Hw.ModuleSlots = std::clamp<std::int32_t>(Hw.ModuleSlots, 2, 32);
}

TAeeIsolatedCompiler::Terms TAeeIsolatedCompiler::ComputeTerms() const {
    Terms t;
    t.MT = m_layout.RamTop;
    t.RS = m_layout.RamStart;
    t.TB = m_tableBytes;
    t.VT = t.MT - t.TB - (m_card ? 576 : 0) - (m_display ? 1024 : 0);
    t.MS = Hw.ModuleSlots;
    int highest = 1;
    for (const int bit : m_bitOfNode) highest = std::max(highest, bit);
    t.N = highest;
    t.NI = 2 * ((t.N / 8 + 7) / 2);
    t.SZ = 2 * t.MS + t.NI;
    int nv = 0;
    for (std::size_t i = kAeeFirstUserEntry; i < m_nodeNames.size(); ++i)
        if (!m_nodeNames[i].Name.isEmpty()) ++nv;
    t.NV = nv;
    t.Word9 = (t.VT - t.RS - 4 * t.SZ) / 2;
    if (t.Word9 % 2) ++t.Word9;
    t.Possible = (t.VT - 4 * t.SZ - t.RS) / 4;
    return t;
}

// The variables must fit in the RAM left by the node images, the tables, the card and the
// display: the same reckoning as the final check of the image, so that one count never passes
// one check and fails the other.
bool TAeeIsolatedCompiler::CheckVariableSpace() {
    const Terms t = ComputeTerms();
    if (t.Possible < t.NV + 1) {
        AeeError(QStringLiteral("Número de variáveis de usuário excedeu limite."));
        return false;
    }
    return true;
}
