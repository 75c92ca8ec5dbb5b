// Code generation: each block's code words from a table of operand specifiers per family.

#include "compiler/program_compiler.h"

#include <map>
#include <set>

namespace {

// How word 0 is made.
enum class W0 : std::uint8_t {
    Plain,    // family + 256 x V
    // For family 10 with variant 2 in a long block (first special "1"): 10 + 512 + 0x8000 =
    // 0x820A.
    PlusLong, // family + 256 x V, + 0x8000 when long
    Fixed,    // family
    NetLong,  // family, + 256 when long
    Long38,   // 38, or 0x8026 when long
    Timer,    // time scale of the special "6", + 256 x V
    Display,  // write operation of the special "13", + 256 x V
    Module,   // family + 256 x V + 256 x (module address and 3)
};

// One operand word.
enum class Op : std::uint8_t {
    // The name "N1" gives 512 without a lookup. A connection whose Word is negative gives 256.
    Node,       // node of the first named connection the block has, else Arg
    Addr,       // address of the first named parameter the block has, else the FLASH end
    AddrOrZero, // ... else 0
    AddrOrIdle, // ... else RAM top + 126
    Result,     // address, lowered by header word 9 at or above RAM top, verified
    Value,      // the constant's value (Message when the parameter is not a constant)
    ValueOrZero,
    Word,       // Arg
    // For n = 11: 11 / 8 = 1, 2^(11 mod 8) = 8, so the word is 1 + 2048 = 2049.
    NetNode,    // value n of the parameter: n / 8 + 256 x 2^(n mod 8)
    // For n = 4 the word is 8. A value of 0, a value above 16 and a non-constant are each
    // reported.
    Cycles,     // value n (1 to 16) of the parameter: 2^(n - 1)
    TxStopByte, // model 1: constant value x 256 + 6; else its address
    TxCount,    // model 1: constant value; else its address
    LowerLimit, // "Lim.Inferior" / "LI", else node CI, else 512
    Config,     // the value of "Configuração", 0x3006 when it is not a constant
};

// One entry of a family's operand list. op picks how the word is made, names are tried in order,
// and message is what is reported when a required constant is missing or out of range.
struct Operand {
    Op op;
    QStringList names;
    // For Node this is the word used when none of the names is connected. For Word it is the word
    // itself. Val, TxStop and TxCount set it to 0.
    int arg = 256;
    QString message = {};
};

// N({"E"}, 512) gives 512 instead of 256 when E is not connected.
Operand N(QStringList names, int d = 256) { return {Op::Node, std::move(names), d}; }
Operand A(QStringList names) { return {Op::Addr, std::move(names)}; }
Operand R(QStringList names) { return {Op::Result, std::move(names)}; }
Operand Val(QStringList names, QString message = {}) { return {Op::Value, std::move(names), 0, std::move(message)}; }
Operand Wd(int w) { return {Op::Word, {}, w}; }

// ops follow word 0 in list order. addressError is handed to the generator and reported by Result.
// Families without a Result operand leave it empty.
struct Family {
    W0 w0 = W0::Plain;
    std::vector<Operand> ops;
    QString addressError = {}; // the family's "Endereço de variável inconsistente ..." text
};

// Operands that follow by variant group (RS-232 families).
struct VariantGroup {
    std::set<int> variants;
    std::vector<Operand> ops;
};

// Both ends are inclusive: Steps(6, 230, 32) is {6, 38, 70, 102, 134, 166, 198, 230}.
std::set<int> Steps(int from, int to, int step) {
    std::set<int> s;
    for (int v = from; v <= to; v += step) s.insert(v);
    return s;
}

const QString kTxStop = QStringLiteral("StopByte incorreto em um blocoTX RS232.");
const QString kTxCount = QStringLiteral("NúmBytes incorreto em um bloco TX RS232.");
const QString kDnp = QStringLiteral("Bloco TX RS232 CRC-DNP não suportado por Zlk200.");

Operand TxStop() { return {Op::TxStopByte, {QStringLiteral("StopByte")}, 0, kTxStop}; }
Operand TxCount() { return {Op::TxCount, {QStringLiteral("Núm.Bytes")}, 0, kTxCount}; }

// Family 8 uses the groups spaced by 32. Every other family, in practice 58, uses the groups
// spaced by 16.
const std::vector<VariantGroup>& TxGroups(int family) {
    static const std::vector<VariantGroup> tx8{
        {{0, 32, 64, 96}, {TxStop(), A({"StringTX"})}},
        {{2, 4, 34, 36, 130, 162}, {Wd(11), A({"IntTX"})}},
        {Steps(6, 230, 32), {A({"ByteInicial"}), A({"ByteFinal"})}},
        {Steps(8, 232, 32), {Wd(0), A({"WordTX", "IntTX"})}},
        {{66, 68, 98, 100, 194, 196, 226, 228}, {TxCount(), A({"IntTX"})}},
        {{128, 160, 192, 224}, {TxCount(), A({"StringTX"})}},
    };
    // Both tables are built on the first call and shared by every later call.
    static const std::vector<VariantGroup> tx58{
        {Steps(0, 112, 16), {TxStop(), A({"StringTX"})}},
        {{2, 4, 18, 20, 34, 36, 50, 52, 130, 162}, {Wd(11), A({"IntTX"})}},
        {Steps(6, 246, 16), {A({"ByteInicial"}), A({"ByteFinal"})}},
        {Steps(8, 248, 16), {Wd(0), A({"WordTX", "IntTX"})}},
        {{66, 68, 82, 84, 98, 100, 114, 116, 194, 196, 210, 212, 226, 228, 242, 244}, {TxCount(), A({"IntTX"})}},
        {{128, 144, 160, 176, 192, 224}, {TxCount(), A({"StringTX"})}},
    };
    return family == 8 ? tx8 : tx58;
}

// The message strings are built on each call, but the static table captures them only on the first
// call.
const std::vector<VariantGroup>& RxGroups() {
    const QString count = QStringLiteral("NúmBytes incorreto em um bloco RX RS232.");
    const QString stop = QStringLiteral("StopByte incorreto em um bloco RX RS232.");
    const QString start = QStringLiteral("TamStart incorreto em um bloco RX RS232.");
    static const std::vector<VariantGroup> rx{
        {{0, 64, 128}, {Val({"Núm.Bytes"}, count)}},
        {{2, 66, 130}, {Val({"StopByte"}, stop)}},
        {{4, 68, 132}, {Val({"StopByte"}, stop), Val({"TamStart"}, start), A({"StartString"})}},
        {{6, 70, 134}, {Val({"Núm.Bytes"}, count), Val({"TamStart"}, start), A({"StartString"})}},
        {{8, 10, 12},
         {{Op::Config,
           {QStringLiteral("Configuração")},
           0,
           QStringLiteral("Configuração incorreta em um bloco RX RS232.")}}},
    };
    return rx;
}

// Keyed by opcode. The operand order is the word order of the generated code.
std::map<int, Family> MakeFamilies() {
    // Name lists are tried in order, so when a block has only "OP" or "Operando", both operands
    // resolve to that one parameter's address.
    const QStringList op1{"Operando1", "OP1", "OP", "Operando"};
    const QStringList op2{"Operando2", "OP2", "OP", "Operando"};
    const QStringList res{"Resultado", "RE"};
    return {
        {2, {W0::Plain, {N({"E"}), N({"C"}), N({"S"})}}},
        {4, {W0::Plain, {N({"E"}), N({"C"}), N({"S"})}}},
        {6,
         {W0::Timer,
          {A({"Tempo"}), R({"Var.Auxiliar"}), N({"E"}), N({"R"}), N({"S"})},
          QStringLiteral("Endereço de variável inconsistente em bloco de Temporização.")}},
        {8, {W0::Plain, {N({"E"}), N({"S"})}}},
        {10,
         {W0::PlusLong,
          {A({"OP1", "Operando1"}), A({"OP2", "Operando2"}), R({"RE", "Resultado"}), N({"E"}, 512), N({"C"}), N({"S"})},
          QStringLiteral("Endereço de variável inconsistente em bloco Seletor de Variável.")}},
        {12,
         {W0::NetLong,
          {Val({"ZKNET"}, QStringLiteral("Endereço ZKNET incorreto em um bloco ZKNET.")),
           N({"N"}),
           Val({"NodoRemoto"}, QStringLiteral("NodoRemoto incorreto em um bloco ZKNET.")),
           {Op::NetNode, {"NodoRemoto"}, 0, QStringLiteral("NodoRemoto incorreto em um bloco ZKNET.")},
           N({"S"}),
           N({"ER"}),
           N({"H"}),
           N({"E"})}}},
        {14,
         {W0::PlusLong,
          {A(op1), A(op2), R(res), N({"CI"}), N({"E"}, 512), N({"CO"}), N({"S"}), N({"ER"})},
          QStringLiteral("Endereço de variável inconsistente em bloco Aritmético.")}},
        {16,
         {W0::PlusLong,
          {A({"Operando1", "OP1"}), A({"Operando2", "OP2"}), A({"Histerese", "Faixa", "FX", "HT"}), N({"H", "I"}),
           N({"E"}, 512), N({"T"}), N({"S"})}}},
        {18, {W0::Plain, {N({"E"}), N({"R"}), N({"S"})}}},
        {22,
         {W0::NetLong,
          {Val({"ZKNET"}, QStringLiteral("Endereço ZKNET incorreto em um bloco ZKNET.")), R({"VarLocal"}), A({"VarRemoto"}),
           N({"E"}), N({"S"}), N({"ER"}), N({"H"})},
          QStringLiteral("Endereço de variável inconsistente em um bloco ZKNET.")}},
        {26, {W0::Fixed, {A({"DIASEMANA"}), A({"HORA"}), N({"E"}), N({"S"})}}},
        {28, {W0::Fixed, {A({"DATA"}), A({"DATAX"}), N({"E"}), N({"S"})}}},
        {30,
         {W0::PlusLong,
          {A({"Tabela"}), A({"Índice"}), R({"Destino"}), N({"E"}), N({"S"})},
          QStringLiteral("Endereço de variável inconsistente em bloco Tabela.")}},
        {32, {W0::PlusLong, {A({"Tabela"}), A({"Índice"}), A({"Origem"}), N({"E"}), N({"S"})}}},
        {34, {W0::Fixed, {N({"E4"}), N({"E3"}), N({"E2"}), N({"E1"}), {Op::ValueOrZero, {"LUT"}}, N({"S"})}}},
        {36, {W0::Plain, {N({"H"}), N({"R"}), N({"S"}), N({"CLK"}), N({"D"}), N({"Q"})}}},
        {38,
         {W0::Long38,
          {A({"Operando1", "OP", "OP1"}), R(res), N({"E"}, 512), N({"S"}), N({"ER"})},
          QStringLiteral("Endereço de variável inconsistente em bloco LongInt -> Int.")}},
        {40,
         {W0::Fixed,
          {A({"Shift"}),
           {Op::Cycles, {"Núm.Ciclos"}, 0, QStringLiteral("Número de Ciclos incorreto em um bloco Atraso NCiclos.")},
           N({"E"}),
           N({"S"})}}},
        {42,
         {W0::PlusLong,
          {A({"String"}), A({"Offset"}), R({"Resultado"}), A({"Núm.Bytes", "Caracter"}), N({"ER"})},
          QStringLiteral("Endereço de variável inconsistente em bloco de Conversão ASCII.")}},
        {44,
         {W0::PlusLong,
          {A({"String"}), A({"Caracter"}), R({"Resultado"}), A({"Núm.Ocorrências"}), A({"Tam.String"}), N({"ER"})},
          QStringLiteral("Endereço de variável inconsistente em bloco Posição no String.")}},
        {46, {W0::Plain, {N({"E"}), N({"S"})}}},
        {48,
         {W0::PlusLong,
          {A({"String"}), A({"Offset"}), A({"Núm.Bytes"}), R({"Resultado"}), N({"E"}), N({"Z"}), N({"S"})},
          QStringLiteral("Endereço de variável inconsistente em bloco CRC/FCS.")}},
        {50,
         {W0::PlusLong,
          {A({"Operando1", "OP1", "OP", "Operando"}),
           A({"Operando2", "OP2", "Lim.Superior", "LS", "OP", "Operando"}),
           R(res),
           {Op::LowerLimit, {"Lim.Inferior", "LI"}},
           N({"E"}, 512),
           N({"CO"}),
           N({"S"}),
           N({"ER"})},
          QStringLiteral("Endereço de variável inconsistente em bloco Aritmético.")}},
        {52,
         {W0::Plain,
          {A({"R", "C"}), N({"15", "E", "S"}), N({"14"}), N({"13"}), N({"12"}), N({"11"}), N({"10"}), N({"9"}), N({"8"}),
           N({"7"}), N({"6"}), N({"5"}), N({"4"}), N({"3"}), N({"2"}), N({"1"}), N({"0"})}}},
        {54,
         {W0::Display,
          {{Op::AddrOrZero, {"Operando", "X2"}},
           {Op::ValueOrZero, {"Tamanho", "Largura"}},
           {Op::ValueOrZero, {"Ponto", "Altura"}},
           A({"Y2", "Ponto/Tamanho", "Comprimento"}),
           {Op::AddrOrZero, {"X", "X1"}},
           {Op::AddrOrZero, {"Y", "Y1"}},
           N({"H"}),
           N({"I"}),
           N({"E"}, 512),
           N({"S"})}}},
        {56,
         {W0::Plain,
          {A({"R", "C"}), N({"7", "E", "S"}), N({"6"}), N({"5"}), N({"4"}), N({"3"}), N({"2"}), N({"1"}), N({"0"})}}},
        {58, {W0::Plain, {N({"E"}), N({"S"})}}},
        // The table is read twice: the controller takes the same address in both words.
        {60, {W0::Module, {A({"Tabela"}), A({"Tabela"}), N({"E"}), N({"S"})}}},
        {62,
         {W0::Plain,
          {A({"Passos"}), A({"Vel.Inicial/Final"}), A({"Velocidade"}), A({"TempoAcel/Desac"}), N({"R"}), N({"E"}),
           N({"S"})}}},
        {64, {W0::Plain, {N({"E"}), N({"S"})}}},
    };
}

// Built once and reused for every block.
const std::map<int, Family>& Families() {
    static const std::map<int, Family> families = MakeFamilies();
    return families;
}

// Returns nullptr for an opcode with no table entry; the caller reports it.
const Family* FindFamily(int family) {
    // 20 is 12's sister (write), 24 is 22's.
    if (family == 20) family = 12;
    if (family == 24) family = 22;
    const auto& all = Families();
    const auto it = all.find(family);
    return it == all.end() ? nullptr : &it->second;
}

} // namespace

// Lives only for one AeeGenerateBlock call. It holds references to the compiler and the block
// being coded, and addressError refers to the family's text.
struct TAeeGenerator {
    TAeeIsolatedCompiler& c;
    TAeeBlock& b;
    const QString& addressError;

    // The first name that the block has as a parameter wins, so earlier names take priority.
    const TAeeParameter* Param(const QStringList& names) const {
        for (const QString& n : names)
            if (const TAeeParameter* p = b.FindParameter(n)) return p;
        return nullptr;
    }

    // Names are tried in order and the first hit returns. LowerLimit passes {"CI", "N1"}: a
    // connected CI gives its word, otherwise 512.
    int Node(const QStringList& names, int d) const {
        for (const QString& n : names) {
            if (n == QLatin1String("N1")) return 512;
            if (const TAeeConnection* conn = b.FindConnection(n)) return conn->Word < 0 ? 256 : conn->Word;
        }
        return d;
    }

    // Constants sit at FlashBase + 106 + 2 x Index. Variables take two bytes each from RamStart,
    // so variable 5 is at RamStart + 10. An out-of-range table index and kind None give FlashEnd.
    int Address(const TAeeParameter& p) const {
        const TAeeMemoryLayout& l = c.m_layout;
        switch (p.Kind) {
        case TAeeOperandKind::Constant: return l.FlashBase + 106 + 2 * p.Index;
        case TAeeOperandKind::Variable: return l.RamStart + 2 * p.Index;
        case TAeeOperandKind::Absolute: return p.Index;
        case TAeeOperandKind::Table:
            // A table index outside m_tables gives FlashEnd instead of being read.
            return p.Index >= 0 && p.Index < int(c.m_tables.size()) ? c.m_tables[std::size_t(p.Index)].Address : l.FlashEnd;
        case TAeeOperandKind::None: break;
        }
        return l.FlashEnd;
    }

    // A missing parameter gives FlashEnd, not an error.
    int Addr(const QStringList& names) const {
        const TAeeParameter* p = Param(names);
        return p ? Address(*p) : c.m_layout.FlashEnd;
    }

    // With MT = 0x1000 and Word9 = 0x200, address 0x1010 becomes 0x0E10, which is then
    // range-checked.
    int Result(const QStringList& names) {
        int a = Addr(names);
        const auto& t = c.m_terms;
        // Addresses at or above MT are lowered before the check, so the check sees the lowered
        // value.
        if (a >= t.MT) a -= t.Word9;
        // The accepted range is RS - 256 to MT + 512 inclusive. Outside it the family's text is
        // reported, but the address is still returned masked to 16 bits.
        if (a < t.RS - 256 || a > t.MT + 512) c.AeeError(addressError);
        return a & 0xFFFF;
    }

    // The value of a constant parameter: its first word in the image, placed before the code.
    std::optional<int> Value(const QStringList& names) const {
        // A missing or non-constant parameter gives nullopt, and the callers decide whether that
        // is an error.
        const TAeeParameter* p = Param(names);
        if (!p || p->Kind != TAeeOperandKind::Constant) return std::nullopt;
        // 53 words is 106 bytes, the same offset Address adds to FlashBase for constants.
        return c.ImageWord(53 + p->Index);
    }

    // Only the first special counts, and only when its text is exactly "1".
    bool Long() const { return !b.Specials.empty() && b.Specials[0].Text == QLatin1String("1"); }

    int Word0(int family, W0 kind) {
        // Fixed, NetLong and Long38 ignore v. The other kinds add 256 per variant step.
        const int v = 256 * b.Variant;
        switch (kind) {
        case W0::Plain: return family + v;
        case W0::PlusLong: return family + v + (Long() ? 0x8000 : 0);
        case W0::Fixed: return family;
        case W0::NetLong: return family + (Long() ? 256 : 0);
        case W0::Long38: return Long() ? 0x8026 : 38;
        // Scale "10" with variant 1 gives 0x4006 + 256 = 0x4106. A missing special or any other
        // text gives 0x1006.
        case W0::Timer: {
            const TAeeSpecial* s = b.FindSpecial(QStringLiteral("6"));
            const QString scale = s ? s->Text : QString();
            const int w = scale == QLatin1String("1")     ? 0x8006
                          : scale == QLatin1String("10")  ? 0x4006
                          : scale == QLatin1String("100") ? 0x2006
                                                          : 0x1006;
            return w + v;
        }
        // The operation text is upper-cased first, so "xor" matches. Anything else gives 0x0036.
        case W0::Display: {
            const TAeeSpecial* s = b.FindSpecial(QStringLiteral("13"));
            const QString op = s ? s->Text.toUpper() : QString();
            const int w = op == QLatin1String("OR")    ? 0x0136
                          : op == QLatin1String("XOR") ? 0x8036
                          : op == QLatin1String("AND") ? 0x8136
                                                       : 0x0036;
            return w + v;
        }
        // "Endereço" must be a constant from 0 to 3. Otherwise the error is reported, a missing
        // value counts as 0, and a larger one is masked: 5 adds 256 x 1.
        case W0::Module: {
            const auto address = Value({QStringLiteral("Endereço")});
            // Values above 3 are reported but still masked into range below.
            if (!address || *address > 3) c.AeeError(QStringLiteral("Endereço incorreto em um bloco Zlk218."));
            return family + v + 256 * ((address ? *address : 0) & 3);
        }
        }
        return family;
    }

    // Turns one operand description into its code word. Failures are reported through AeeError,
    // and a fallback word is returned so generation continues.
    int Operand(const ::Operand& o) {
        // model1 covers every model other than mdl201 and mdl300.
        const bool model1 = c.Model != mdl201 && c.Model != mdl300;
        switch (o.op) {
        case Op::Node: return Node(o.names, o.arg);
        case Op::Addr: return Addr(o.names);
        // Checking Param first makes a missing parameter give 0 rather than the FlashEnd that Addr
        // would return.
        case Op::AddrOrZero: return Param(o.names) ? Addr(o.names) : 0;
        case Op::AddrOrIdle: return Param(o.names) ? Addr(o.names) : c.m_layout.RamTop + 126;
        case Op::Result: return Result(o.names);
        case Op::Word: return o.arg;
        case Op::ValueOrZero: return Value(o.names).value_or(0);
        // A missing or non-constant parameter is reported and the word becomes 0.
        case Op::Value: {
            const auto v = Value(o.names);
            if (!v) c.AeeError(o.message);
            return v.value_or(0);
        }
        // No error is raised here: a missing value gives n = 0, so the word is 256. In family 12
        // the Value operand before it reports the same parameter.
        case Op::NetNode: {
            const int n = Value(o.names).value_or(0);
            return (n / 8 + 256 * (1 << (n % 8))) & 0xFFFF;
        }
        case Op::Cycles: {
            const auto n = Value(o.names);
            if (!n || *n > 16) {
                c.AeeError(o.message);
                return 0;
            }
            if (*n == 0) {
                c.AeeError(QStringLiteral("Número de Ciclos não pode ser zero em um bloco Atraso NCiclos."));
                return 0;
            }
            return 1 << (*n - 1);
        }
        // Models other than model1 take the parameter's address. Model1 needs a constant: StopByte
        // 13 gives 13 x 256 + 6 = 3334.
        case Op::TxStopByte:
        case Op::TxCount: {
            if (!model1) return Addr(o.names);
            const auto v = Value(o.names);
            if (!v) c.AeeError(o.message);
            // A missing constant is reported, and the stop-byte word then falls back to 6 and the
            // count to 0.
            return o.op == Op::TxStopByte ? (v.value_or(0) * 256 + 6) & 0xFFFF : v.value_or(0);
        }
        // A named limit gives its address. Otherwise the CI connection's word is used, and failing
        // that 512.
        case Op::LowerLimit:
            if (Param(o.names)) return Addr(o.names);
            return Node({QStringLiteral("CI"), QStringLiteral("N1")}, 512);
        // A missing parameter is an error. A present but non-constant one silently gives 0x3006.
        case Op::Config: {
            if (!Param(o.names)) {
                c.AeeError(o.message);
                return 0x3006;
            }
            return Value(o.names).value_or(0x3006);
        }
        }
        return 0;
    }
};

// Rewrites digital input (128), output (129) and opcode 130 blocks into opcode 4 blocks with
// variant 0. It renames the first connection and appends a connection whose word selects the
// point. It returns false only when the parameters are too few or the first does not start with 1
// to 9.
bool TAeeIsolatedCompiler::ConvertDigitalIo(TAeeBlock& b) {
    const bool input = b.Opcode == 128;
    const int MS = m_terms.MS, SZ = m_terms.SZ;
    b.Code.clear();
    if (b.Opcode == 130) {
        // Direct access of the calibration programs: the points of module 1 selected by the
        // variant byte drive the block's pin.
        if (!b.Connections.empty()) b.Connections[0].Name = QStringLiteral("S");
        // The variant's low byte goes into the high byte: variant 3 adds 768 to SZ - MS.
        b.Connections.push_back({QStringLiteral("E"), QString(), (SZ - MS) + 256 * (b.Variant & 0xFF)});
        b.Opcode = 4;
        b.Variant = 0;
        return true;
    }
    const QString what = input ? QStringLiteral("Entrada") : QStringLiteral("Saida");
    const QString first = b.Parameters.empty() ? QString() : b.Parameters[0].Value.trimmed();
    // At least two parameters are needed, and the first must start with a digit from 1 to 9.
    if (first.isEmpty() || first[0] < u'1' || first[0] > u'9' || b.Parameters.size() < 2) {
        AeeError(QStringLiteral("Bloco ") + what + QStringLiteral(" Digital com parâmetro inconsistente."));
        return false;
    }
    auto m = AeeParseNumber(first).value_or(0);
    // Out-of-range module and point numbers are reported and replaced by 1, so the block is still
    // converted.
    if (m < 1 || m > 32) {
        AeeError(input ? QStringLiteral("Entrada com número de módulo incorreto.")
                       : QStringLiteral("Saída com número de módulo incorreto."));
        m = 1;
    }
    auto k = AeeParseNumber(b.Parameters[1].Value.trimmed()).value_or(0);
    if (k < 1 || k > 8) {
        AeeError(input ? QStringLiteral("Entrada com número incorreto.") : QStringLiteral("Saída com número incorreto."));
        k = 1;
    }
    // Point k sets bit k - 1 of the high byte: k = 1 gives 256, k = 8 gives 32768.
    const int mask = 256 * (1 << (k - 1));
    if (input) {
        if (!b.Connections.empty()) b.Connections[0].Name = QStringLiteral("S");
        b.Connections.push_back({QStringLiteral("E"), QString(), int(m + SZ - MS - 1) + mask});
    } else {
        if (!b.Connections.empty()) b.Connections[0].Name = QStringLiteral("E");
        // Output words sit another MS below input words for the same module. Module 2 point 3
        // gives 2 + SZ - 2 x MS - 1 + 1024.
        b.Connections.push_back({QStringLiteral("S"), QString(), int(m + SZ - 2 * MS - 1) + mask});
    }
    // From here the block is coded by family 4's table, which also reads its E, C and S
    // connections.
    b.Opcode = 4;
    b.Variant = 0;
    return true;
}

// Always returns true; problems go through AeeError. Code stays empty when digital conversion
// fails or the opcode has no family. Otherwise the words are word 0, the family operands, then the
// variant extras for 8, 58, 18 and 46.
bool TAeeIsolatedCompiler::AeeGenerateBlock(int index) {
    TAeeBlock& b = m_blocks[std::size_t(index)];
    SetCurrent(b);
    b.Code.clear();
    // Conversion must come before the family lookup because it changes the opcode to 4.
    if (b.Opcode == 128 || b.Opcode == 129 || b.Opcode == 130)
        if (!ConvertDigitalIo(b)) return true;
    // Handled while reading and laying out: no code of their own.
    if (b.Opcode == 131 || b.Opcode == 132 || b.Opcode == 133 || b.Opcode == 134) return true;
    // The lookup uses the opcode left after any digital conversion.
    const Family* family = FindFamily(b.Opcode);
    if (!family) {
        AeeError(QStringLiteral("Bloco não reconhecido, opcode: ") + QString::number(b.Opcode));
        return true;
    }
    const bool model1 = Model != mdl201 && Model != mdl300;
    const int v = b.Variant;
    // A Tempo value starting with '%' is reported, but code is still generated.
    if (b.Opcode == 6)
        if (const TAeeParameter* t = b.FindParameter(QStringLiteral("Tempo")); t && t->Value.startsWith(u'%'))
            AeeError(QStringLiteral("Bloco Temporização com parâmetro inconsistente."));
    // These TX variants are reported for model1, and their words are still produced.
    if (model1 &&
        ((b.Opcode == 8 && (v == 70 || v == 102)) || (b.Opcode == 58 && (v == 70 || v == 86 || v == 102 || v == 118))))
        AeeError(kDnp);
    if (model1 && b.Opcode == 48 && v == 2) AeeError(QStringLiteral("Bloco Verifica CRC-DNP não disponível em Zlk200."));

    // gen holds references into this block and the family, valid only inside this call.
    TAeeGenerator gen{*this, b, family->addressError};
    std::vector<std::uint16_t> code;
    code.push_back(std::uint16_t(gen.Word0(b.Opcode, family->w0)));
    for (const ::Operand& o : family->ops) code.push_back(std::uint16_t(gen.Operand(o)));
    // TX extras follow the family words; the first group holding the variant supplies them.
    if (b.Opcode == 8 || b.Opcode == 58) {
        for (const VariantGroup& g : TxGroups(b.Opcode))
            if (g.variants.count(v)) {
                for (const ::Operand& o : g.ops) code.push_back(std::uint16_t(gen.Operand(o)));
                break;
            }
    } else if (b.Opcode == 18) {
        // RX words are gathered separately so they can be padded or cut to a fixed count.
        std::vector<std::uint16_t> more;
        for (const VariantGroup& g : RxGroups())
            if (g.variants.count(v)) {
                for (const ::Operand& o : g.ops) more.push_back(std::uint16_t(gen.Operand(o)));
                break;
            }
        // Variant 0 on model1 yields one word, then 0x3008, then three FlashEnd words: five in
        // all.
        const std::size_t count = model1 ? 5 : 6;
        // Only the first pad word is 0x3008; the rest are FlashEnd.
        if (more.size() < count) more.push_back(0x3008);
        while (more.size() < count) more.push_back(m_layout.FlashEnd);
        more.resize(count);
        code.insert(code.end(), more.begin(), more.end());
    } else if (b.Opcode == 46) {
        // Variants 2 and 18 take "String"; every other variant takes "Dado".
        code.push_back(std::uint16_t(gen.Addr({(v == 2 || v == 18) ? QStringLiteral("String") : QStringLiteral("Dado")})));
    }
    // Over-long code is reported and cut to kAeeMaxCodeWords, so the stored code never exceeds it.
    if (int(code.size()) > kAeeMaxCodeWords) {
        AeeError(QStringLiteral("Excedeu limite de palavras de código em um bloco (19)."));
        code.resize(kAeeMaxCodeWords);
    }
    b.Code = std::move(code);
    return true;
}
