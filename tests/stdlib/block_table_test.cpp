// Consistency of the standard block table with what the code generator looks up.
//
// The expectations below are written from the code generator's family table, independently of
// the block table: for every opcode family the operand names it looks up, whether it reads them as
// nodes (Lógico connections) or as values (parameters of any other type), and the variant groups.

#include "model/data_types.h"
#include "model/text_codec.h"
#include "stdlib/block_table.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace zkstd;

namespace {

enum class Use { Node, Value };

const std::vector<TZkDataType> kAnyType{};
const std::vector<TZkDataType> kWhole{dtWord, dtInteger};
const std::vector<TZkDataType> kNumber{dtWord, dtInteger, dtLongInt, dtReal};
const std::vector<TZkDataType> kText{dtString};

struct Lookup {
    std::vector<std::string> names; // the first one the block has is used
    Use use;
    std::vector<TZkDataType> types = kAnyType;
    bool required = true;
};

Lookup Node(std::vector<std::string> names, bool required = true) {
    return {std::move(names), Use::Node, kAnyType, required};
}
Lookup Value(std::vector<std::string> names, std::vector<TZkDataType> types = kAnyType, bool required = true) {
    return {std::move(names), Use::Value, std::move(types), required};
}

struct Rule {
    int family;
    std::vector<int> variants; // empty: any variant
    std::vector<Lookup> lookups;
};

std::vector<int> Steps(int from, int to, int step) {
    std::vector<int> v;
    for (int i = from; i <= to; i += step) v.push_back(i);
    return v;
}

std::vector<Rule> GeneratorRules() {
    std::vector<Rule> r;
    const auto es = std::vector<Lookup>{Node({"E"}), Node({"S"})};
    auto with = [](std::vector<Lookup> a, const std::vector<Lookup>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    r.push_back({2, {}, {Node({"E"}), Node({"C"}), Node({"S"})}});
    r.push_back({4, {}, {Node({"E"}), Node({"C"}, false), Node({"S"})}});
    r.push_back({6, {}, {Value({"Tempo"}, kWhole), Value({"Var.Auxiliar"}, kWhole), Node({"E"}), Node({"R"}), Node({"S"})}});

    // RS-232 transmit, both forms.
    const std::vector<std::pair<std::vector<int>, std::vector<Lookup>>> tx8{
        {{0, 32, 64, 96}, {Value({"StopByte"}, kWhole), Value({"StringTX"}, kText)}},
        {{2, 4, 34, 36, 130, 162}, {Value({"IntTX"}, kNumber)}},
        {Steps(6, 230, 32), {Value({"ByteInicial"}), Value({"ByteFinal"})}},
        {Steps(8, 232, 32), {Value({"WordTX", "IntTX"}, kNumber)}},
        {{66, 68, 98, 100, 194, 196, 226, 228}, {Value({"Núm.Bytes"}, kWhole), Value({"IntTX"}, kNumber)}},
        {{128, 160, 192, 224}, {Value({"Núm.Bytes"}, kWhole), Value({"StringTX"}, kText)}},
    };
    for (const auto& [variants, lookups] : tx8) r.push_back({8, variants, with(lookups, es)});
    const std::vector<std::pair<std::vector<int>, std::vector<Lookup>>> tx58{
        {Steps(0, 112, 16), {Value({"StopByte"}, kWhole), Value({"StringTX"}, kText)}},
        {{2, 4, 18, 20, 34, 36, 50, 52, 130, 162}, {Value({"IntTX"}, kNumber)}},
        {Steps(6, 246, 16), {Value({"ByteInicial"}), Value({"ByteFinal"})}},
        {Steps(8, 248, 16), {Value({"WordTX", "IntTX"}, kNumber)}},
        {{66, 68, 82, 84, 98, 100, 114, 116, 194, 196, 210, 212, 226, 228, 242, 244},
         {Value({"Núm.Bytes"}, kWhole), Value({"IntTX"}, kNumber)}},
        {{128, 144, 160, 176, 192, 224}, {Value({"Núm.Bytes"}, kWhole), Value({"StringTX"}, kText)}},
    };
    for (const auto& [variants, lookups] : tx58) r.push_back({58, variants, with(lookups, es)});

    r.push_back({10, {}, {Value({"OP1", "Operando1"}, kNumber), Value({"OP2", "Operando2"}, kNumber),
                          Value({"RE", "Resultado"}, kNumber), Node({"E"}), Node({"C"}), Node({"S"})}});
    for (int f : {12, 20})
        r.push_back({f, {}, {Value({"ZKNET"}, kWhole), Node({"N"}), Value({"NodoRemoto"}, kWhole), Node({"S"}),
                             Node({"ER"}), Node({"H"}), Node({"E"})}});
    for (int f : {22, 24})
        r.push_back({f, {}, {Value({"ZKNET"}, kWhole), Value({"VarLocal"}), Value({"VarRemoto"}), Node({"E"}),
                             Node({"N"}, false), Node({"S"}), Node({"ER"}), Node({"H"})}});
    r.push_back({14, {}, {Value({"Operando1", "OP1", "OP", "Operando"}, kNumber),
                          Value({"Operando2", "OP2", "OP", "Operando"}, kNumber),
                          Value({"Resultado", "RE"}, kNumber), Node({"CI"}), Node({"E"}), Node({"CO"}), Node({"S"}),
                          Node({"ER"})}});
    r.push_back({16, {}, {Value({"Operando1", "OP1"}, kNumber), Value({"Operando2", "OP2"}, kNumber),
                          Value({"Histerese", "Faixa", "FX", "HT"}, kNumber), Node({"H", "I"}), Node({"E"}),
                          Node({"T"}), Node({"S"})}});
    const std::vector<Lookup> ers{Node({"E"}), Node({"R"}), Node({"S"})};
    r.push_back({18, {0, 64, 128}, with({Value({"Núm.Bytes"}, kWhole)}, ers)});
    r.push_back({18, {2, 66, 130}, with({Value({"StopByte"}, kWhole)}, ers)});
    r.push_back({18, {4, 68, 132}, with({Value({"StopByte"}, kWhole), Value({"TamStart"}, kWhole),
                                          Value({"StartString"}, kText)}, ers)});
    r.push_back({18, {6, 70, 134}, with({Value({"Núm.Bytes"}, kWhole), Value({"TamStart"}, kWhole),
                                          Value({"StartString"}, kText)}, ers)});
    r.push_back({18, {8, 10, 12}, with({Value({"Configuração"}, kWhole)}, ers)});
    r.push_back({26, {}, with({Value({"DIASEMANA"}, {dtWeekDay}), Value({"HORA"}, {dtTime})}, es)});
    r.push_back({28, {}, with({Value({"DATA"}, {dtDate}), Value({"DATAX"}, {dtDate})}, es)});
    r.push_back({30, {}, with({Value({"Tabela"}), Value({"Índice"}, kWhole), Value({"Destino"}, kNumber)}, es)});
    r.push_back({32, {}, with({Value({"Tabela"}), Value({"Índice"}, kWhole), Value({"Origem"}, kNumber)}, es)});
    r.push_back({34, {}, {Node({"E4"}, false), Node({"E3"}, false), Node({"E2"}, false), Node({"E1"}), Node({"S"})}});
    r.push_back({36, {}, {Node({"H"}, false), Node({"R"}, false), Node({"S"}, false), Node({"CLK"}, false),
                          Node({"D"}, false), Node({"Q"})}});
    r.push_back({38, {}, {Value({"Operando1", "OP", "OP1"}, {dtLongInt}), Value({"Resultado", "RE"}, kWhole),
                          Node({"E"}), Node({"S"}), Node({"ER"})}});
    r.push_back({40, {}, {Value({"Shift"}, kWhole), Value({"Núm.Ciclos"}, kWhole), Node({"E"}), Node({"S"})}});
    r.push_back({42, {}, {Value({"String"}, kText), Value({"Offset"}, kWhole), Value({"Resultado"}, kNumber),
                          Value({"Núm.Bytes", "Caracter"}, kWhole), Node({"ER"})}});
    r.push_back({44, {}, {Value({"String"}, kText), Value({"Caracter"}, kWhole), Value({"Resultado"}, kWhole),
                          Value({"Núm.Ocorrências"}, kWhole), Value({"Tam.String"}, kWhole), Node({"ER"})}});
    r.push_back({46, {2, 18}, with({Value({"String"}, kText)}, es)});
    r.push_back({46, {0, 1, 16, 17}, with({Value({"Dado"}, kNumber)}, es)});
    r.push_back({48, {}, {Value({"String"}, kText), Value({"Offset"}, kWhole), Value({"Núm.Bytes"}, kWhole),
                          Value({"Resultado"}, kWhole), Node({"E"}), Node({"Z"}), Node({"S"})}});
    r.push_back({50, {}, {Value({"Operando1", "OP1", "OP", "Operando"}, kNumber),
                          Value({"Operando2", "OP2", "Lim.Superior", "LS", "OP", "Operando"}, kNumber),
                          Value({"Resultado", "RE"}, kNumber), Value({"Lim.Inferior", "LI"}, kNumber),
                          Node({"E"}), Node({"CO"}), Node({"S"}), Node({"ER"})}});
    for (int bits : {16, 8}) {
        std::vector<Lookup> l{Value({"R", "C"}, kWhole)};
        for (int i = bits - 1; i >= 0; --i) l.push_back(Node({std::to_string(i)}));
        r.push_back({bits == 16 ? 52 : 56, {}, l});
    }
    r.push_back({54, {}, {Value({"Operando", "X2"}, kAnyType, false), Value({"Tamanho", "Largura"}, kWhole),
                          Value({"Ponto", "Altura"}, kWhole),
                          Value({"Y2", "Ponto", "Tamanho", "Comprimento"}, kWhole),
                          Value({"X", "X1"}, kWhole, false), Value({"Y", "Y1"}, kWhole, false), Node({"H"}),
                          Node({"I"}), Node({"E"}), Node({"S"})}});
    r.push_back({60, {}, with({Value({"Tabela"}), Value({"Endereço"}, kWhole)}, es)});
    r.push_back({62, {}, {Value({"Passos"}, kNumber), Value({"Vel.Inicial/Final"}, kNumber),
                          Value({"Velocidade"}, kNumber), Value({"TempoAcel/Desac"}, kNumber), Node({"R"}),
                          Node({"E"}), Node({"S"})}});
    r.push_back({64, {}, es});
    r.push_back({128, {}, {Node({"S"})}});
    r.push_back({129, {}, {Node({"E"})}});
    r.push_back({130, {}, {Node({"S"})}});
    r.push_back({131, {}, {Value({"Endereço"}, kWhole),
                           Value({"Temperatura", "Umidade", "Parâmetro", "Entrada", "E", "U", "P"}, kNumber, false),
                           Value({"Saída", "S"}, kNumber, false)}});
    r.push_back({132, {}, {}});
    r.push_back({133, {}, {Value({"Tabela"})}});
    r.push_back({136, {}, {}});
    return r;
}

// Families whose first code word adds 0x8000 when the first special entry's text is "1", and the
// network families that add 256 for it.
const std::set<int> kLevelBitFamilies{10, 14, 16, 30, 32, 38, 42, 44, 48, 50, 12, 20, 22, 24};
// Families whose first code word does not carry the variant.
const std::set<int> kNoVariantFamilies{12, 20, 22, 24, 26, 28, 34, 38, 40};

const StdParameter* FindParameter(const StdBlock& b, const QString& name) {
    for (const StdParameter& p : b.parameters)
        if (QString::fromStdString(p.name).compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

// The socket (parameter or pin) of a name, and its type; false when the block has none.
bool FindSocket(const StdBlock& b, const std::string& name, TZkDataType& type) {
    const QString n = QString::fromStdString(name);
    if (const StdParameter* p = FindParameter(b, n)) {
        type = p->type;
        return true;
    }
    for (const StdPin& pin : b.pins)
        if (QString::fromStdString(pin.name).compare(n, Qt::CaseInsensitive) == 0) {
            type = pin.type;
            return true;
        }
    return false;
}

QString Describe(const StdBlock& b) {
    return QStringLiteral("%1 (%2, opcode %3)")
        .arg(QString::fromStdString(b.name), QString::fromStdString(b.library))
        .arg(b.code);
}

bool RuleApplies(const Rule& rule, const StdBlock& b) {
    if (rule.family != Family(b.code)) return false;
    return rule.variants.empty() ||
           std::find(rule.variants.begin(), rule.variants.end(), Variant(b.code)) != rule.variants.end();
}

// Lines of a primitive text, split at CR LF.
QStringList TextLines(const StdBlock& b) {
    return QString::fromStdString(b.text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QStringList Tokens(const QString& line) { return line.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts); }

// The TIPO line of a primitive text as its tokens, or an empty list.
QStringList TipoLine(const StdBlock& b) {
    for (const QString& line : TextLines(b))
        if (line.startsWith(QStringLiteral("TIPO"))) return Tokens(line);
    return {};
}

int AnsiSize(const std::string& text) { return static_cast<int>(ToAnsi(QString::fromStdString(text)).size()); }

bool Encodable(const std::string& text) {
    const QString s = QString::fromStdString(text);
    return FromAnsi(ToAnsi(s)) == s;
}

// Device names of an i2c_desc.txt text, read by the compiler's rules; `error` tells the first
// rule broken.
struct DeviceFile {
    std::vector<std::string> names;
    std::vector<int> codeCounts;
    QString error;
};

DeviceFile ReadDeviceFile(const QByteArray& bytes) {
    static const std::map<QChar, int> codes{{u'0', 3}, {u'1', 3}, {u'3', 1}, {u'4', 1}, {u'A', 3}, {u'C', 2}, {u'F', 3},
                                            {u'I', 4}, {u'K', 4}, {u'R', 3}, {u'S', 4}, {u'V', 4}, {u'W', 3}, {u'Z', 3}};
    DeviceFile file;
    QStringList lines = FromAnsi(bytes).split(QStringLiteral("\r\n"));
    QString pendingName;
    for (const QString& line : lines) {
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.contains(u'\n') || line.contains(u'\r')) file.error = QStringLiteral("line end other than CR LF");
        if (pendingName.isEmpty()) {
            if (line.size() > 16) file.error = QStringLiteral("name longer than 16: ") + line;
            pendingName = line;
            continue;
        }
        const QStringList tokens = Tokens(line);
        if (tokens.size() < 2) file.error = QStringLiteral("steps line with fewer than two tokens: ") + line;
        int count = 0;
        for (const QString& t : tokens) {
            auto it = codes.find(t[0]);
            if (it == codes.end()) file.error = QStringLiteral("step letter that adds nothing: ") + t;
            else count += it->second;
        }
        if (count > 239) file.error = QStringLiteral("more than 239 step codes: ") + pendingName;
        file.names.push_back(pendingName.toStdString());
        file.codeCounts.push_back(count);
        pendingName.clear();
    }
    if (!pendingName.isEmpty()) file.error = QStringLiteral("device without steps: ") + pendingName;
    if (file.names.size() > 32) file.error = QStringLiteral("more than 32 devices");
    return file;
}

DeviceFile InstalledDeviceFile() {
    QFile f(QString::fromStdString(StdI2cDescSourcePath()));
    if (!f.open(QIODevice::ReadOnly)) return {{}, {}, QStringLiteral("cannot open ") + f.fileName()};
    return ReadDeviceFile(f.readAll());
}

bool IsCrcDnp(const StdBlock& b) {
    const int f = Family(b.code), v = Variant(b.code);
    return (f == 48 && v == 2) || (f == 8 && (v == 70 || v == 102)) ||
           (f == 58 && (v == 70 || v == 86 || v == 102 || v == 118));
}

bool Offers(const StdBlock& b, TZkModel model) {
    return std::find(b.models.begin(), b.models.end(), model) != b.models.end();
}

} // namespace

TEST(StdBlockTable, EveryBlockHasTheOperandsItsFamilyLooksUp) {
    const std::vector<Rule> rules = GeneratorRules();
    for (const StdBlock& b : StandardBlocks()) {
        SCOPED_TRACE(Describe(b).toStdString());
        const Rule* rule = nullptr;
        for (const Rule& r : rules)
            if (RuleApplies(r, b)) rule = &r;
        ASSERT_NE(rule, nullptr) << "no code generation for this opcode and variant";
        for (const Lookup& l : rule->lookups) {
            bool found = false;
            for (const std::string& name : l.names) {
                TZkDataType type = dtUndefined;
                if (!FindSocket(b, name, type)) continue;
                found = true;
                if (l.use == Use::Node) {
                    EXPECT_EQ(type, dtLogic) << name << " must be a Lógico connection";
                } else {
                    EXPECT_NE(type, dtLogic) << name << " must be a parameter, not a Lógico connection";
                    if (!l.types.empty()) {
                        EXPECT_NE(std::find(l.types.begin(), l.types.end(), type), l.types.end())
                            << name << " has the type " << ZkDataTypeName(type).toStdString();
                    }
                }
                break;
            }
            if (l.required) {
                EXPECT_TRUE(found) << "missing " << l.names.front();
            }
        }
    }
}

TEST(StdBlockTable, VariantsAndSpecialEntriesFitTheFirstCodeWord) {
    for (const StdBlock& b : StandardBlocks()) {
        SCOPED_TRACE(Describe(b).toStdString());
        const int f = Family(b.code), v = Variant(b.code);
        EXPECT_LE(b.skills.size(), 3u) << "only three special entries are read";
        for (const StdSkill& s : b.skills) {
            // The operation, module and point are never held in skills (see docs/standard-blocks.md).
            EXPECT_TRUE(s.type == kSkillList || s.type == kSkillInputKind || s.type == kSkillTimeScale ||
                        s.type == kSkillDate || s.type == kSkillWeekTime || s.type == kSkillDisplayOp)
                << "skill type " << int(s.type);
            if (s.type == kSkillInputKind) {
                EXPECT_TRUE(s.text == "0" || s.text == "1");
            }
        }
        if (kNoVariantFamilies.count(f)) {
            EXPECT_EQ(v, 0) << "the variant would be lost";
        }
        if (kLevelBitFamilies.count(f)) {
            EXPECT_LT(v, 128) << "the variant would collide with the level bit";
            TZkDataType type;
            if (FindSocket(b, "E", type)) {
                ASSERT_FALSE(b.skills.empty());
                EXPECT_EQ(b.skills.front().type, kSkillInputKind) << "the input kind must be the first skill";
            } else {
                for (const StdSkill& s : b.skills) EXPECT_NE(s.type, kSkillInputKind);
            }
        } else {
            for (const StdSkill& s : b.skills) EXPECT_NE(s.type, kSkillInputKind) << "would set no bit";
        }
        if (f == 6) {
            EXPECT_LT(v, 16) << "the time scale takes bits 12 to 15";
            ASSERT_FALSE(b.skills.empty());
            EXPECT_EQ(b.skills.front().type, kSkillTimeScale);
            const std::set<std::string> scales{"x 1 ms", "x 10 ms", "x 100 ms", "x 1 s"};
            EXPECT_TRUE(scales.count(b.skills.front().text)) << b.skills.front().text;
            const StdParameter* tempo = FindParameter(b, "Tempo");
            ASSERT_NE(tempo, nullptr);
            EXPECT_FALSE(tempo->value.empty()) << "an empty Tempo is refused";
        }
        if (f == 54) {
            EXPECT_TRUE(v % 2 == 0 && v < 128) << "the write operation takes bits 8 and 15";
            auto op = std::find_if(b.skills.begin(), b.skills.end(),
                                   [](const StdSkill& s) { return s.type == kSkillDisplayOp; });
            ASSERT_NE(op, b.skills.end());
            EXPECT_TRUE(op->text == "MOVE" || op->text == "OR" || op->text == "XOR" || op->text == "AND");
            EXPECT_EQ(op->bounds.right - op->bounds.left, 0) << "a type-13 skill would draw a crossed box";
        }
        if (f == 60) {
            EXPECT_EQ(v % 4, 0) << "the module address takes bits 8 and 9";
        }
        if (f == 16) {
            const StdParameter* band = FindParameter(b, "FAIXA");
            ASSERT_NE(band, nullptr);
            EXPECT_FALSE(band->value.empty()) << "an empty FAIXA gives a warning";
        }
    }
}

TEST(StdBlockTable, ReadingTimeOpcodesHaveTheShapeTheReaderNeeds) {
    const DeviceFile devices = InstalledDeviceFile();
    ASSERT_TRUE(devices.error.isEmpty()) << devices.error.toStdString();
    for (const StdBlock& b : StandardBlocks()) {
        SCOPED_TRACE(Describe(b).toStdString());
        const int op = b.code;
        if (op == 128 || op == 129) {
            // Module 1..32 and point 1..8, the first two parameters, constants beginning with 1..9.
            ASSERT_GE(b.parameters.size(), 2u);
            const int module = QString::fromStdString(b.parameters[0].value).toInt();
            const int point = QString::fromStdString(b.parameters[1].value).toInt();
            EXPECT_TRUE(module >= 1 && module <= 32);
            EXPECT_TRUE(point >= 1 && point <= 8);
            EXPECT_EQ(b.pins.size(), 1u);
            EXPECT_EQ(b.pins.front().direction, op == 128 ? drSaida : drEntrada);
        }
        if (op == 130) {
            EXPECT_EQ(TipoLine(b), (QStringList{"TIPO", "Byte", "$01"}));
        }
        if (op == 131) {
            const QStringList tipo = TipoLine(b);
            ASSERT_EQ(tipo.size(), 3);
            EXPECT_NE(std::find(devices.names.begin(), devices.names.end(), tipo[1].toStdString()), devices.names.end())
                << "device " << tipo[1].toStdString() << " is not in i2c_desc.txt";
            const StdParameter* address = FindParameter(b, "Endereço");
            ASSERT_NE(address, nullptr);
            EXPECT_TRUE(ZkCheckLiteral(QString::fromStdString(address->value), address->type, false));
        }
        if (op == 132) {
            ASSERT_FALSE(b.parameters.empty());
            EXPECT_EQ(b.parameters[0].type, dtLogic);
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^N[0-9]+$"))
                            .match(QString::fromStdString(b.parameters[0].value))
                            .hasMatch());
        }
        if (op == 133) {
            const QStringList tipo = TipoLine(b);
            ASSERT_FALSE(tipo.isEmpty());
            EXPECT_TRUE(tipo.last().endsWith(u'1')) << "the TIPO line must end in 1 to open a table";
            ASSERT_FALSE(b.skills.empty());
            EXPECT_TRUE(b.skills.front().type == 1 || b.skills.front().type == 2);
            const QString first = QString::fromStdString(b.skills.front().text).section(QStringLiteral("\r\n"), 0, 0);
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^ZKKIND=[2-7]$")).match(first).hasMatch()) << first.toStdString();
            const StdParameter* table = FindParameter(b, "Tabela");
            ASSERT_NE(table, nullptr);
            EXPECT_LE(ZkDataTypeName(table->type).size(), 10) << "the table name is read at a fixed column";
        }
        if (op == 136) {
            const QStringList tipo = TipoLine(b);
            ASSERT_EQ(tipo.size(), 3);
            EXPECT_GT(tipo[2].toInt(), 511);
            for (const StdPin& p : b.pins) EXPECT_NE(p.type, dtLogic) << "its pins become variables";
        }
        if (Family(op) == 34) {
            const QStringList lines = TextLines(b);
            ASSERT_EQ(lines.size(), 1);
            const QStringList t = Tokens(lines.front());
            ASSERT_EQ(t.size(), 3);
            EXPECT_EQ(t[0], "LUT");
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9][0-9A-F]{0,4}H$")).match(t[2]).hasMatch())
                << "the tokeniser turns only digit-led H numbers into hexadecimal";
        }
        if (Family(op) == 40) {
            const StdParameter* cycles = FindParameter(b, "Núm.Ciclos");
            ASSERT_NE(cycles, nullptr);
            const int n = QString::fromStdString(cycles->value).toInt();
            EXPECT_TRUE(n >= 1 && n <= 16);
        }
    }
}

TEST(StdBlockTable, ParametersAndTextsFitTheFilesAndTheEditor) {
    for (const StdBlock& b : StandardBlocks()) {
        SCOPED_TRACE(Describe(b).toStdString());
        EXPECT_FALSE(b.name.empty());
        EXPECT_LE(AnsiSize(b.name), 64);
        EXPECT_LE(AnsiSize(b.category), 64);
        EXPECT_LE(AnsiSize(b.referenceText), 64);
        EXPECT_FALSE(b.referenceText.empty());
        EXPECT_FALSE(b.note.empty());
        EXPECT_LE(AnsiSize(b.note), 400);
        for (const std::string* t : {&b.name, &b.category, &b.note, &b.referenceText, &b.text})
            EXPECT_TRUE(Encodable(*t)) << *t;
        EXPECT_EQ(QString::fromStdString(b.text).count(u'\n'), QString::fromStdString(b.text).count(QStringLiteral("\r\n")))
            << "lines of a primitive text end in CR LF";

        std::set<QString> names;
        for (const StdParameter& p : b.parameters) {
            EXPECT_TRUE(names.insert(QString::fromStdString(p.name).toUpper()).second) << "two sockets " << p.name;
            EXPECT_TRUE(Encodable(p.name) && AnsiSize(p.name) <= 64);
            EXPECT_NE(QString::fromStdString(p.name).compare("Controle", Qt::CaseInsensitive), 0);
            // The constant table has no Byte entries.
            EXPECT_NE(p.type, dtByte) << p.name;
            EXPECT_TRUE(ZkCheckLiteral(QString::fromStdString(p.value), p.type, true))
                << p.name << " = " << p.value;
            const bool hidden = p.flags & kSocketHidden;
            EXPECT_EQ(p.variable, !hidden) << p.name << ": visible parameters are edited in the grid";
            if (!hidden) {
                EXPECT_NE(p.flags & kSocketShow, 0) << p.name;
            }
        }
        for (const StdPin& p : b.pins) {
            EXPECT_TRUE(names.insert(QString::fromStdString(p.name).toUpper()).second) << "two sockets " << p.name;
            EXPECT_TRUE(p.direction == drEntrada || p.direction == drSaida);
        }
    }
}

TEST(StdBlockTable, ConstantOperandsHoldLiteralsOnEveryModel) {
    // On the Zlk200 the stop byte and byte count are sent as values; elsewhere the constants serve
    // the messages "... incorreto em um bloco ..." that refuse anything but a literal.
    const std::map<int, std::vector<std::string>> constants{
        {8, {"StopByte", "Núm.Bytes"}}, {58, {"StopByte", "Núm.Bytes"}},
        {18, {"StopByte", "Núm.Bytes", "TamStart", "Configuração"}}, {12, {"ZKNET", "NodoRemoto"}},
        {20, {"ZKNET", "NodoRemoto"}}, {22, {"ZKNET"}}, {24, {"ZKNET"}}, {40, {"Núm.Ciclos"}},
        {60, {"Endereço"}}, {131, {"Endereço"}}, {6, {"Tempo"}}};
    for (const StdBlock& b : StandardBlocks()) {
        auto it = constants.find(Family(b.code));
        if (it == constants.end()) continue;
        SCOPED_TRACE(Describe(b).toStdString());
        for (const std::string& name : it->second)
            if (const StdParameter* p = FindParameter(b, QString::fromStdString(name))) {
                EXPECT_FALSE(p->value.empty()) << name;
                EXPECT_TRUE(ZkCheckLiteral(QString::fromStdString(p->value), p->type, false)) << name;
            }
    }
}

TEST(StdBlockTable, FacesPinsAndBoxesLieOnTheBlock) {
    for (const StdBlock& b : StandardBlocks()) {
        SCOPED_TRACE(Describe(b).toStdString());
        EXPECT_GE(b.width, 3);
        EXPECT_GE(b.height, 3);
        std::set<std::pair<int, int>> points;
        for (const StdPin& p : b.pins) {
            int x = 0, y = 0;
            PinPoint(b, p, x, y);
            EXPECT_TRUE(x >= 0 && x <= b.width && y >= 0 && y <= b.height) << p.name;
            EXPECT_TRUE(x == 0 || y == 0 || x == b.width || y == b.height) << p.name << " is not on the edge";
            EXPECT_TRUE(points.insert({x, y}).second) << p.name << " shares its point";
        }
        for (const StdParameter& p : b.parameters) {
            if (p.flags & kSocketHidden) continue;
            EXPECT_TRUE(p.box.left >= 0 && p.box.top >= 0 && p.box.right <= b.width && p.box.bottom <= b.height &&
                        p.box.left < p.box.right && p.box.top < p.box.bottom)
                << p.name;
        }
        for (const StdSkill& s : b.skills)
            EXPECT_TRUE(s.bounds.left >= 0 && s.bounds.top >= 0 && s.bounds.right <= b.width &&
                        s.bounds.bottom <= b.height);
        ASSERT_FALSE(b.face.empty());
        for (const StdSkinElement& e : b.face) {
            for (double x : {e.x1, e.x2}) EXPECT_TRUE(x >= 0 && x <= b.width);
            for (double y : {e.y1, e.y2}) EXPECT_TRUE(y >= 0 && y <= b.height);
            if (e.shape == SkinShape::Triangle) {
                EXPECT_TRUE(e.x3 >= 0 && e.x3 <= b.width && e.y3 >= 0 && e.y3 <= b.height);
            }
            if (e.shape == SkinShape::Text) {
                EXPECT_LE(AnsiSize(e.text), 120);
                EXPECT_TRUE(Encodable(e.text)) << e.text;
            }
        }
    }
}

TEST(StdBlockTable, EveryFamilyAndReadingTimeOpcodeIsOffered) {
    std::set<int> seen;
    for (const StdBlock& b : StandardBlocks()) seen.insert(b.code >= 128 && b.code <= 255 ? b.code : Family(b.code));
    for (int f = 2; f <= 64; f += 2) EXPECT_TRUE(seen.count(f)) << "family " << f;
    // 134 is what the reader makes of 136; 135 is not an opcode.
    for (int op : {128, 129, 130, 131, 132, 133, 136}) EXPECT_TRUE(seen.count(op)) << "opcode " << op;
}

TEST(StdBlockTable, LibrariesPerModelAndPaletteNames) {
    std::set<std::string> files;
    for (const StdLibrary& lib : StandardLibraries()) {
        EXPECT_TRUE(files.insert(lib.file).second) << lib.file;
        EXPECT_LE(AnsiSize(lib.name), 64);
        EXPECT_LE(AnsiSize(lib.notes), 400);
        EXPECT_FALSE(lib.models.empty());
        EXPECT_LE(lib.models.size(), 32u);
        EXPECT_TRUE(std::any_of(StandardBlocks().begin(), StandardBlocks().end(),
                                [&](const StdBlock& b) { return b.library == lib.file; }))
            << lib.file << " holds no block";
    }
    for (const StdBlock& b : StandardBlocks()) {
        const StdLibrary* lib = FindLibrary(b.library);
        ASSERT_NE(lib, nullptr) << b.name;
        EXPECT_EQ(b.models, lib->models) << b.name;
    }
    for (TZkModel model : {mdl200, mdl201, mdl300}) {
        SCOPED_TRACE(ZkModelName(model, false).toStdString());
        const std::vector<std::string> libs = LibrariesForModel(model);
        EXPECT_FALSE(libs.empty()) << "a model without libraries ends the program at start";
        std::set<std::pair<QString, QString>> tabNames;
        for (const StdBlock& b : StandardBlocks()) {
            if (std::find(libs.begin(), libs.end(), b.library) == libs.end()) continue;
            EXPECT_TRUE(Offers(b, model));
            // The palette keeps only the first block of a name in a tab (names compare ignoring case).
            EXPECT_TRUE(tabNames.insert({QString::fromStdString(b.category), QString::fromStdString(b.name).toUpper()})
                            .second)
                << b.name << " twice in " << b.category;
            if (model == mdl200) {
                EXPECT_NE(Family(b.code), 54) << b.name << ": no display on the Zlk200";
                EXPECT_FALSE(IsCrcDnp(b)) << b.name << ": no CRC-DNP on the Zlk200";
            }
        }
    }
    // The display and the CRC-DNP forms are offered where they compile.
    for (const StdBlock& b : StandardBlocks())
        if (Family(b.code) == 54 || IsCrcDnp(b)) {
            EXPECT_TRUE(Offers(b, mdl201) && Offers(b, mdl300)) << b.name;
        }
}

TEST(StdBlockTable, DeviceFileFollowsTheReaderRules) {
    const DeviceFile installed = InstalledDeviceFile();
    EXPECT_TRUE(installed.error.isEmpty()) << installed.error.toStdString();
    EXPECT_GE(installed.names.size(), 3u);

    // The checker itself refuses what the reader refuses.
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"; c\r\nDEV\r\nI F\r\n", true},
        {"NOME_MAIS_LONGO_17\r\nI F\r\n", false},
        {"DEV\r\nI\r\n", false},
        {"DEV\r\nI X\r\n", false},
        {"DEV\r\n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadDeviceFile(c.text).error.isEmpty(), c.ok) << c.text;
    QByteArray many = "DEV\r\n";
    for (int i = 0; i < 60; ++i) many += "K ";
    EXPECT_FALSE(ReadDeviceFile(many + "\r\n").error.isEmpty()) << "240 codes";
}
