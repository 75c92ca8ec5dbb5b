/*
 * Builds an independent table of what the code generator expects from each opcode family, then
 * checks blocks against it. GeneratorRules returns an ordered list of Rule entries. Each entry is
 * keyed by a family and, optionally, by variants, and holds Lookup entries. RuleFor splits a
 * primitive code into its low-byte family and high-byte variant, and picks the last entry that
 * applies. RuleViolations then resolves each lookup through a SocketFinder that the caller
 * supplies and reports the problems as text. Because later entries win, a narrower entry must be
 * pushed after any broader one for the same family.
 */
#pragma once

// What the code generator looks up per opcode family, written from its family table
// independently of the block table: for every opcode family the operand names it looks up (the
// first one a block has is used), whether it reads them as nodes (Lógico connections) or as
// values (parameters of any other type), and the variant groups. Shared by the table test and
// the test of the generated installation.

#include "model/base/data_types.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zkstd_test {

// Node asks for a socket of type dtLogic. Value asks for a socket that is not dtLogic and, when
// its type list is non-empty, has one of the listed types.
enum class Use { Node, Value };

// An empty type list disables the type check in RuleViolations, so a Value lookup with kAnyType
// accepts any non-Lógico parameter.
inline const std::vector<TZkDataType> kAnyType{};
inline const std::vector<TZkDataType> kWhole{dtWord, dtInteger};
inline const std::vector<TZkDataType> kNumber{dtWord, dtInteger, dtLongInt, dtReal};
inline const std::vector<TZkDataType> kText{dtString};

// Names are aliases tried in order, and only the first one the block has is checked, so a later
// alias with a wrong type goes unnoticed. When required is set and no alias is found, the problem
// is reported under the first alias.
struct Lookup {
    std::vector<std::string> names; // the first one the block has is used
    Use use;
    std::vector<TZkDataType> types = kAnyType;
    bool required = true;
};

// Node lookups always get kAnyType, because RuleViolations only checks node sockets for dtLogic
// and never reads their type list.
inline Lookup Node(std::vector<std::string> names, bool required = true) {
    return {std::move(names), Use::Node, kAnyType, required};
}
inline Lookup Value(std::vector<std::string> names, std::vector<TZkDataType> types = kAnyType, bool required = true) {
    return {std::move(names), Use::Value, std::move(types), required};
}

// The variants are compared with VariantOf(code), the bits above the low byte.
struct Rule {
    int family;
    std::vector<int> variants; // empty: any variant
    std::vector<Lookup> lookups;
};

// Both bounds are included. Steps(6, 230, 32) gives 6, 38, 70, 102, 134, 166, 198, 230, which is
// eight values, and from greater than to gives an empty list.
inline std::vector<int> Steps(int from, int to, int step) {
    std::vector<int> v;
    for (int i = from; i <= to; i += step) v.push_back(i);
    return v;
}

// The push order matters because RuleFor keeps the last rule that applies. A family pushed without
// variants followed by the same family with variants lets the variant rules override it.
inline std::vector<Rule> GeneratorRules() {
    std::vector<Rule> r;
    // es is the shared E/S node pair that many rules append after their own lookups.
    const auto es = std::vector<Lookup>{Node({"E"}), Node({"S"})};
    // a is taken by value, so each call returns a fresh list of a's lookups followed by b's, and
    // the shared es or ers list is never changed.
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
    // Each variant group becomes its own family 8 rule whose value lookups are followed by E and
    // S. A code whose variant falls in no group matches no family 8 rule, so RuleFor returns
    // nullptr for it.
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
    // Family 58 uses the same operand groups as family 8, but its variants step by 16 instead of
    // 32.
    for (const auto& [variants, lookups] : tx58) r.push_back({58, variants, with(lookups, es)});

    r.push_back({10,
                 {},
                 {Value({"OP1", "Operando1"}, kNumber), Value({"OP2", "Operando2"}, kNumber),
                  Value({"RE", "Resultado"}, kNumber), Node({"E"}), Node({"C"}), Node({"S"})}});
    // Families 12 and 20 get identical lookups, so the loop pushes one rule per family.
    for (int f : {12, 20})
        r.push_back({f,
                     {},
                     {Value({"ZKNET"}, kWhole), Node({"N"}), Value({"NodoRemoto"}, kWhole), Node({"S"}), Node({"ER"}),
                      Node({"H"}), Node({"E"})}});
    // Unlike 12 and 20, families 22 and 24 treat N as optional.
    for (int f : {22, 24})
        r.push_back({f,
                     {},
                     {Value({"ZKNET"}, kWhole), Value({"VarLocal"}), Value({"VarRemoto"}), Node({"E"}), Node({"N"}, false),
                      Node({"S"}), Node({"ER"}), Node({"H"})}});
    // OP and Operando appear as aliases in both operand lookups. A block that has only OP
    // satisfies both lookups with the same socket.
    r.push_back(
        {14,
         {},
         {Value({"Operando1", "OP1", "OP", "Operando"}, kNumber), Value({"Operando2", "OP2", "OP", "Operando"}, kNumber),
          Value({"Resultado", "RE"}, kNumber), Node({"CI"}), Node({"E"}), Node({"CO"}), Node({"S"}), Node({"ER"})}});
    r.push_back(
        {16,
         {},
         {Value({"Operando1", "OP1"}, kNumber), Value({"Operando2", "OP2"}, kNumber),
          Value({"Histerese", "Faixa", "FX", "HT"}, kNumber), Node({"H", "I"}), Node({"E"}), Node({"T"}), Node({"S"})}});
    // ers is appended to every family 18 variant group, after that group's value lookups.
    const std::vector<Lookup> ers{Node({"E"}), Node({"R"}), Node({"S"})};
    r.push_back({18, {0, 64, 128}, with({Value({"Núm.Bytes"}, kWhole)}, ers)});
    r.push_back({18, {2, 66, 130}, with({Value({"StopByte"}, kWhole)}, ers)});
    r.push_back({18,
                 {4, 68, 132},
                 with({Value({"StopByte"}, kWhole), Value({"TamStart"}, kWhole), Value({"StartString"}, kText)}, ers)});
    r.push_back({18,
                 {6, 70, 134},
                 with({Value({"Núm.Bytes"}, kWhole), Value({"TamStart"}, kWhole), Value({"StartString"}, kText)}, ers)});
    r.push_back({18, {8, 10, 12}, with({Value({"Configuração"}, kWhole)}, ers)});
    r.push_back({26, {}, with({Value({"DIASEMANA"}, {dtWeekDay}), Value({"HORA"}, {dtTime})}, es)});
    r.push_back({28, {}, with({Value({"DATA"}, {dtDate}), Value({"DATAX"}, {dtDate})}, es)});
    r.push_back({30, {}, with({Value({"Tabela"}), Value({"Índice"}, kWhole), Value({"Destino"}, kNumber)}, es)});
    r.push_back({32, {}, with({Value({"Tabela"}), Value({"Índice"}, kWhole), Value({"Origem"}, kNumber)}, es)});
    // Only E1 and S are required, so a block with one input and no E2 to E4 keeps the rule.
    r.push_back({34, {}, {Node({"E4"}, false), Node({"E3"}, false), Node({"E2"}, false), Node({"E1"}), Node({"S"})}});
    // Q is the only required connection, and H, R, S, CLK and D are checked only when present.
    r.push_back({36,
                 {},
                 {Node({"H"}, false), Node({"R"}, false), Node({"S"}, false), Node({"CLK"}, false), Node({"D"}, false),
                  Node({"Q"})}});
    r.push_back({38,
                 {},
                 {Value({"Operando1", "OP", "OP1"}, {dtLongInt}), Value({"Resultado", "RE"}, kWhole), Node({"E"}),
                  Node({"S"}), Node({"ER"})}});
    r.push_back({40, {}, {Value({"Shift"}, kWhole), Value({"Núm.Ciclos"}, kWhole), Node({"E"}), Node({"S"})}});
    r.push_back({42,
                 {},
                 {Value({"String"}, kText), Value({"Offset"}, kWhole), Value({"Resultado"}, kNumber),
                  Value({"Núm.Bytes", "Caracter"}, kWhole), Node({"ER"})}});
    r.push_back({44,
                 {},
                 {Value({"String"}, kText), Value({"Caracter"}, kWhole), Value({"Resultado"}, kWhole),
                  Value({"Núm.Ocorrências"}, kWhole), Value({"Tam.String"}, kWhole), Node({"ER"})}});
    r.push_back({46, {2, 18}, with({Value({"String"}, kText)}, es)});
    r.push_back({46, {0, 1, 16, 17}, with({Value({"Dado"}, kNumber)}, es)});
    r.push_back({48,
                 {},
                 {Value({"String"}, kText), Value({"Offset"}, kWhole), Value({"Núm.Bytes"}, kWhole),
                  Value({"Resultado"}, kWhole), Node({"E"}), Node({"Z"}), Node({"S"})}});
    // Lim.Superior and LS are tried for the second operand only after Operando2 and OP2 are
    // absent.
    r.push_back(
        {50,
         {},
         {Value({"Operando1", "OP1", "OP", "Operando"}, kNumber),
          Value({"Operando2", "OP2", "Lim.Superior", "LS", "OP", "Operando"}, kNumber), Value({"Resultado", "RE"}, kNumber),
          Value({"Lim.Inferior", "LI"}, kNumber), Node({"E"}), Node({"CO"}), Node({"S"}), Node({"ER"})}});
    // bits 16 gives family 52 with nodes named 15 down to 0, and bits 8 gives family 56 with nodes
    // 7 down to 0. In both, an R or C value comes first.
    for (int bits : {16, 8}) {
        std::vector<Lookup> l{Value({"R", "C"}, kWhole)};
        for (int i = bits - 1; i >= 0; --i) l.push_back(Node({std::to_string(i)}));
        r.push_back({bits == 16 ? 52 : 56, {}, l});
    }
    // Ponto and Tamanho each serve as aliases in two lookups, so one socket can satisfy both
    // lookups.
    r.push_back({54,
                 {},
                 {Value({"Operando", "X2"}, kAnyType, false), Value({"Tamanho", "Largura"}, kWhole),
                  Value({"Ponto", "Altura"}, kWhole), Value({"Y2", "Ponto", "Tamanho", "Comprimento"}, kWhole),
                  Value({"X", "X1"}, kWhole, false), Value({"Y", "Y1"}, kWhole, false), Node({"H"}), Node({"I"}),
                  Node({"E"}), Node({"S"})}});
    r.push_back({60, {}, with({Value({"Tabela"}), Value({"Endereço"}, kWhole)}, es)});
    r.push_back({62,
                 {},
                 {Value({"Passos"}, kNumber), Value({"Vel.Inicial/Final"}, kNumber), Value({"Velocidade"}, kNumber),
                  Value({"TempoAcel/Desac"}, kNumber), Node({"R"}), Node({"E"}), Node({"S"})}});
    r.push_back({64, {}, es});
    r.push_back({128, {}, {Node({"S"})}});
    r.push_back({129, {}, {Node({"E"})}});
    r.push_back({130, {}, {Node({"S"})}});
    r.push_back({131,
                 {},
                 {Value({"Endereço"}, kWhole),
                  Value({"Temperatura", "Umidade", "Parâmetro", "Entrada", "E", "U", "P"}, kNumber, false),
                  Value({"Saída", "S"}, kNumber, false)}});
    // An empty lookup list makes RuleViolations return nothing. RuleFor still returns this rule
    // instead of nullptr, which separates a known family from an unknown one.
    r.push_back({132, {}, {}});
    r.push_back({133, {}, {Value({"Tabela"})}});
    r.push_back({136, {}, {}});
    return r;
}

// Families whose first code word adds 0x8000 when the first special entry's text is "1", and the
// network families that add 256 for it.
inline const std::set<int> kLevelBitFamilies{10, 14, 16, 30, 32, 38, 42, 44, 48, 50, 12, 20, 22, 24};
// Families whose first code word does not carry the variant.
inline const std::set<int> kNoVariantFamilies{12, 20, 22, 24, 26, 28, 34, 38, 40};

// The low byte is the family and the rest is the variant. For example, code 0x0208 gives family 8
// and variant 2, which selects the family 8 rule whose only value is IntTX.
inline int FamilyOf(int code) { return code & 0xFF; }
inline int VariantOf(int code) { return code >> 8; }

// A rule applies when the families match and either it lists no variants or the code's variant is
// one of them.
inline bool RuleApplies(const Rule& rule, int code) {
    if (rule.family != FamilyOf(code)) return false;
    return rule.variants.empty() ||
           std::find(rule.variants.begin(), rule.variants.end(), VariantOf(code)) != rule.variants.end();
}

// The last rule that applies to a primitive code (later rules are the narrower ones), or nullptr.
inline const Rule* RuleFor(const std::vector<Rule>& rules, int code) {
    // Every rule is scanned without stopping early, so found ends on the last match in push order.
    const Rule* found = nullptr;
    for (const Rule& r : rules)
        if (RuleApplies(r, code)) found = &r;
    return found;
}

// Finds a socket (parameter or pin) by name ignoring case and gives its data type.
using SocketFinder = std::function<bool(const QString& name, TZkDataType& type)>;

// Every way the block's sockets break the rule, in words; empty when it keeps it.
inline QStringList RuleViolations(const Rule& rule, const SocketFinder& find) {
    // Problems are collected in rule lookup order, and one lookup can add at most one type problem
    // or one missing entry.
    QStringList problems;
    for (const Lookup& l : rule.lookups) {
        bool found = false;
        for (const std::string& stdName : l.names) {
            const QString name = QString::fromStdString(stdName);
            TZkDataType type = dtUndefined;
            // If the finder does not know this alias, the loop moves on to the next one. type is
            // only read after a successful find.
            if (!find(name, type)) continue;
            found = true;
            if (l.use == Use::Node) {
                if (type != dtLogic) problems << name + QStringLiteral(" must be a Lógico connection");
            } else if (type == dtLogic) {
                problems << name + QStringLiteral(" must be a parameter, not a Lógico connection");
            } else if (!l.types.empty() && std::find(l.types.begin(), l.types.end(), type) == l.types.end()) {
                problems << name + QStringLiteral(" has the type ") + ZkDataTypeName(type);
            }
            // Stopping at the first alias found means later aliases are never checked, even if the
            // block also has them.
            break;
        }
        // An optional lookup with no alias present adds nothing.
        if (l.required && !found) problems << QStringLiteral("missing ") + QString::fromStdString(l.names.front());
    }
    return problems;
}

} // namespace zkstd_test
