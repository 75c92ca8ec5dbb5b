/*
 * Builds the built-in catalogue of block libraries and standard blocks for the controller models,
 * each block with its pins, parameters, property skills and drawn face. The library list and the
 * block list are each made once, on the first call of StandardLibraries or StandardBlocks, and
 * kept in function-local statics. The Add* builders mostly create blocks through Layout, which
 * sizes the body from the pin and parameter counts. They then draw symbols at FreeRow or at fixed
 * places and push each block through Add into the vector MakeBlocks lends them. MakeBlocks finally
 * copies each block's model list from its library.
 */
#include "stdlib/block_table.h"

#include <algorithm>
#include <map>

namespace zkstd {
namespace {

// ---------------------------------------------------------------------------------------------
// Libraries

const char* const kBasic = "zkbasico.dlx";
// Each block names its library with one of these constants. MakeBlocks looks the library up by
// this exact file name to give the block its models, so a constant must match a file listed in
// MakeLibraries.
const char* const kMath = "zkmatem.dlx";
const char* const kTables = "zktabelas.dlx";
const char* const kComm = "zkcomunic.dlx";
const char* const kCard = "zkmmc.dlx";
const char* const kDnp = "zkdnp.dlx";
const char* const kDisplay = "zkihm.dlx";
const char* const kStepper = "zkmotor.dlx";

// A library's model list decides which models LibrariesForModel returns it for. The first five
// libraries serve all three models; the CRC-DNP, display and stepper libraries serve only the
// models listed with them.
std::vector<StdLibrary> MakeLibraries() {
    const std::vector<TZkModel> all{mdl200, mdl201, mdl300};
    return {
        {kBasic, "Blocos Básicos Zlk",
         "Entradas e saídas digitais, contatos, portas lógicas, flip-flops, temporizadores, calendário e "
         "conversão de bits.",
         all},
        {kMath, "Aritméticos e Comparação Zlk",
         "Operações aritméticas e lógicas sobre Inteiro, Int. Longo e Real, comparações, seletor de variável "
         "e limites.",
         all},
        {kTables, "Tabelas e Strings Zlk",
         "Tabelas em RAM, leitura e escrita em tabelas, conversão ASCII e busca em "
         "strings.",
         all},
        {kComm, "Comunicação Zlk",
         "Transmissão e recepção RS232, CRC/FCS, rede ZKNET, dispositivos I2C e módulo de "
         "expansão.",
         all},
        {kCard, "Cartão de Memória Zlk", "Gravação de dados e comandos do cartão de memória.", all},
        {kDnp, "Comunicação CRC-DNP Zlk", "Blocos RS232 e de verificação com CRC-DNP (Zlk201 e Zlk300).", {mdl201, mdl300}},
        {kDisplay, "IHM Zlk", "Escrita no display da IHM (Zlk201 e Zlk300).", {mdl201, mdl300}},
        {kStepper, "Motor de Passo Zlk", "Controle de motor de passo (Zlk201).", {mdl201}},
    };
}

// ---------------------------------------------------------------------------------------------
// Palette tabs and band colours (TColor, 0x00BBGGRR)

const char* const catIO = "Entradas e Saídas";
// A category is both the palette tab a block appears under and the key BandColour looks up, so a
// new category without a colour entry gets the default band.
const char* const catLogic = "Contatos e Lógica";
const char* const catFlipFlop = "Flip-Flops";
const char* const catTiming = "Temporização";
const char* const catCalendar = "Calendário";
const char* const catMath = "Aritméticos";
const char* const catCompare = "Comparação";
const char* const catBits = "Bits e Words";
const char* const catNodes = "Nodos e Variáveis";
const char* const catTables = "Tabelas";
const char* const catStrings = "Strings";
const char* const catSerial = "Comunicação RS232";
const char* const catNet = "Rede ZKNET";
const char* const catI2c = "I2C e Expansão";
const char* const catCard = "Cartão de Memória";
const char* const catDisplay = "IHM";
const char* const catStepper = "Motor de Passo";

// Related tabs share a colour, for example timing with calendar and the three communication tabs
// with each other.
std::uint32_t BandColour(const std::string& category) {
    static const std::map<std::string, std::uint32_t> colours{
        {catIO, 0xB0F0B0},       {catLogic, 0xF0D8B0},  {catFlipFlop, 0xF0C8E0}, {catTiming, 0xA0E0F8},
        {catCalendar, 0xA0E0F8}, {catMath, 0xF8E0C0},   {catCompare, 0xE8D0F8},  {catBits, 0xD0D0D0},
        {catNodes, 0xD0D0D0},    {catTables, 0xC0F0F0}, {catStrings, 0xC0F0F0},  {catSerial, 0xF0F0A0},
        {catNet, 0xF0F0A0},      {catI2c, 0xF0F0A0},    {catCard, 0xC8C8F0},     {catDisplay, 0xB8E8B8},
        {catStepper, 0xC8C8F0},
    };
    auto it = colours.find(category);
    // An unknown category gets 0xE0E0E0 rather than failing.
    return it == colours.end() ? 0xE0E0E0 : it->second;
}

// Reference text of each family: what the block does, in a few words.
std::string FamilyTitle(int family) {
    // Keyed by family number; the map is built on the first call and reused after that.
    static const std::map<int, const char*> titles{
        {2, "Contato"},
        {4, "Bobina"},
        {6, "Temporização"},
        {8, "TX RS232"},
        {10, "Seletor de variável"},
        {12, "Leitura de nodo ZKNET"},
        {14, "Aritmético"},
        {16, "Comparação"},
        {18, "RX RS232"},
        {20, "Escrita de nodo ZKNET"},
        {22, "Leitura de variável ZKNET"},
        {24, "Escrita de variável ZKNET"},
        {26, "Dia da semana e hora"},
        {28, "Data"},
        {30, "Leitura de tabela"},
        {32, "Escrita em tabela"},
        {34, "Lógica de quatro entradas"},
        {36, "Flip-flop"},
        {38, "LongInt -> Int"},
        {40, "Atraso NCiclos"},
        {42, "Conversão ASCII"},
        {44, "Posição no string"},
        {46, "Dados no cartão de memória"},
        {48, "CRC/FCS"},
        {50, "Limites"},
        {52, "Word e 16 bits"},
        {54, "Escrita no display"},
        {56, "Word e 8 bits"},
        {58, "TX RS232 estendido"},
        {60, "Módulo de expansão"},
        {62, "Motor de passo"},
        {64, "Comando do cartão de memória"},
        {128, "Entrada digital"},
        {129, "Saída digital"},
        {130, "E/S digital"},
        {131, "Dispositivo I2C"},
        {132, "Nodo por número"},
        {133, "Tabela em RAM"},
        {136, "Variável por endereço"},
    };
    auto it = titles.find(family);
    // A family without an entry gets an empty reference text, not an error.
    return it == titles.end() ? std::string() : std::string(it->second);
}

// ---------------------------------------------------------------------------------------------
// Face elements

StdSkinElement Line(double x1, double y1, double x2, double y2, std::uint16_t pen = 0) {
    // Only shape, end points and pen are set; a line has no fill.
    StdSkinElement e;
    e.shape = SkinShape::Line;
    e.x1 = x1, e.y1 = y1, e.x2 = x2, e.y2 = y2;
    e.penWidth = pen;
    return e;
}

StdSkinElement Shape(SkinShape shape, double x1, double y1, double x2, double y2, std::uint32_t fill = kNoColour,
                     std::uint16_t pen = 0) {
    StdSkinElement e;
    e.shape = shape;
    e.x1 = x1, e.y1 = y1, e.x2 = x2, e.y2 = y2;
    e.colour2 = fill;
    e.penWidth = pen;
    return e;
}

// An arc of the ellipse in the rectangle, counter-clockwise from the direction of (sx, sy) to (ex, ey).
StdSkinElement Arc(double x1, double y1, double x2, double y2, double sx, double sy, double ex, double ey,
                   std::uint16_t pen = 0) {
    // The rectangle bounds the whole ellipse, and x3..y4 hold the start and end direction points.
    // The same rectangle with start and end swapped draws the remaining part of the ellipse, which
    // is how the coil draws its full outline in two arcs.
    StdSkinElement e = Shape(SkinShape::Arc, x1, y1, x2, y2, kNoColour, pen);
    e.x3 = sx, e.y3 = sy, e.x4 = ex, e.y4 = ey;
    return e;
}

StdSkinElement Triangle(double x1, double y1, double x2, double y2, double x3, double y3, std::uint32_t fill = kBlack) {
    // The first two corners go in x1..y2 and the third in x3, y3. Unlike Shape, the fill defaults
    // to kBlack, so the arrow heads are solid.
    StdSkinElement e = Shape(SkinShape::Triangle, x1, y1, x2, y2, fill);
    e.x3 = x3, e.y3 = y3;
    return e;
}

StdSkinElement Text(double x1, double y1, double x2, double y2, const std::string& text, double scale) {
    // Layout uses scale 1.3 for band titles and 0.9 for parameter labels.
    StdSkinElement e = Shape(SkinShape::Text, x1, y1, x2, y2);
    e.text = text;
    e.fontScale = scale;
    return e;
}

// ---------------------------------------------------------------------------------------------
// Block layout: a title band two units high, then rows two units high; input pins on the left,
// output pins on the right at the middle of the rows; each visible parameter takes a row with its
// label on the left and its value box on the right.

constexpr int kBand = 2;
// With kBand 2 and kRow 2, body row r spans y 2 + 2r to 4 + 2r; for example, row 1 is y 4 to 6.
constexpr int kRow = 2;
// Value boxes start at x 6. A block with visible parameters is 16 wide, so each box runs from 6 to
// 15.
constexpr int kLabelWidth = 6;

// A pin given only a name, such as {"E"}, is a logic pin.
struct PinDef {
    std::string name;
    TZkDataType type = dtLogic;
};

// Brace-initialised in field order: name, type, default value, hidden flag, face label. For
// example, {"Módulo", dtWord, "1", false, "M"} shows M beside its box.
struct ParDef {
    std::string name;
    TZkDataType type = dtUndefined;
    std::string value;
    bool hidden = false;    // kept off the face and out of the properties grid
    std::string label = {}; // face label; the name when empty
};

using Pins = std::vector<PinDef>;
using Pars = std::vector<ParDef>;

// Built positionally. A trailing integer is extraRows and a second one is minRows; the flip-flops,
// for example, pass 0 and 3.
struct BlockDef {
    const char* library;
    const char* category;
    std::string name;
    std::string note;
    std::uint16_t code;
    std::string title;
    Pins inputs;
    Pins outputs;
    Pars parameters;
    int extraRows = 0; // body rows for a symbol or a visible skill
    int minRows = 2;
};

// Fills pins, parameters and the face of a block; returns the first free body row's y.
StdBlock Layout(const BlockDef& s) {
    // Copies the identity fields, sizes the body, draws outline, band and title, lays out the
    // parameters row by row, then places the pins. The block leaves without skills, text or
    // models, which callers add afterwards.
    StdBlock b;
    b.library = s.library;
    b.category = s.category;
    b.name = s.name;
    b.note = s.note;
    b.code = s.code;
    b.referenceText = FamilyTitle(Family(s.code));
    // The help context is 26000 plus the family number. The hand-built contacts in AddLogic set
    // FamilyTitle(2) and 26002 to match this rule.
    b.helpContext = 26000 + Family(s.code);

    // Hidden parameters take no row, so they count toward neither the height nor the width.
    int visible = 0;
    for (const ParDef& p : s.parameters)
        if (!p.hidden) ++visible;
    // TON timer example: 2 inputs, 1 output, 1 visible parameter plus 1 extra row, minimum 2. That
    // gives rows = 2 and height = 2 + 2 x 2 + 1 = 7; the trailing unit sits below the last row.
    const int rows =
        std::max({static_cast<int>(s.inputs.size()), static_cast<int>(s.outputs.size()), visible + s.extraRows, s.minRows});
    // A block with no visible parameter needs no value box and stays 8 wide; any visible parameter
    // makes it 16.
    b.width = visible > 0 ? 16 : 8;
    b.height = kBand + kRow * rows + 1;

    // Body outline and title band.
    b.face.push_back(Shape(SkinShape::Rectangle, 0, 0, b.width, b.height));
    b.face.push_back(Shape(SkinShape::Rectangle, 0, 0, b.width, kBand, BandColour(s.category)));
    // The band title is the only Text element starting at x 0, y 0. AddInputKind relies on that to
    // find it and shift it.
    b.face.push_back(Text(0, 0, b.width, kBand, s.title, 1.3));

    int row = 0;
    for (const ParDef& p : s.parameters) {
        StdParameter par;
        par.name = p.name;
        par.type = p.type;
        par.value = p.value;
        if (p.hidden) {
            par.flags = kSocketHidden;
            par.variable = false;
        } else {
            // The row counter advances only for visible parameters. A hidden parameter listed
            // first, such as Shift in Atraso NCiclos, leaves the first visible one at row 0 (y 2).
            const int top = kBand + kRow * row++;
            // Row 1 of a 16-wide block, for example, gets the box {6, 4, 15, 6}. The white
            // rectangle drawn for it is inset 0.2 from the row's top and bottom.
            par.box = {kLabelWidth, top, b.width - 1, top + kRow};
            // The label falls back to the parameter name when no face label is given.
            b.face.push_back(Text(0.3, top, kLabelWidth - 0.2, top + kRow, p.label.empty() ? p.name : p.label, 0.9));
            b.face.push_back(Shape(SkinShape::Rectangle, kLabelWidth, top + 0.2, b.width - 1, top + kRow - 0.2, kWhite));
        }
        b.parameters.push_back(par);
    }
    for (std::size_t i = 0; i < s.inputs.size(); ++i) {
        StdPin pin;
        pin.name = s.inputs[i].name;
        pin.type = s.inputs[i].type;
        pin.direction = drEntrada;
        pin.side = kSideLeft;
        // kRow / 2 is integer 1, so pins sit at the middle of their row: positions 3, 5, 7 and so
        // on. Inputs and outputs are counted separately, so the first of each lie level at y 3.
        pin.position = kBand + kRow * static_cast<int>(i) + kRow / 2;
        b.pins.push_back(pin);
    }
    for (std::size_t i = 0; i < s.outputs.size(); ++i) {
        StdPin pin;
        pin.name = s.outputs[i].name;
        pin.type = s.outputs[i].type;
        pin.direction = drSaida;
        pin.side = kSideRight;
        pin.position = kBand + kRow * static_cast<int>(i) + kRow / 2;
        b.pins.push_back(pin);
    }
    return b;
}

// The y of the first body row below the visible parameters.
int FreeRow(const StdBlock& b) {
    // Counts parameters without kSocketHidden, the flag Layout sets on hidden ones, so the count
    // matches the rows Layout used. Two visible parameters, for example, give y 6.
    int rows = 0;
    for (const StdParameter& p : b.parameters)
        if (!(p.flags & kSocketHidden)) ++rows;
    return kBand + kRow * rows;
}

// The enable input's kind (edge or level) as the first skill, drawn at the left of the band.
void AddInputKind(StdBlock& b, const char* text) {
    // Inserted at the front, so it is the first skill even when other skills already exist. Its
    // area is the band's leftmost 3 units.
    b.skills.insert(b.skills.begin(), StdSkill{kSkillInputKind, text, {0, 0, 3, kBand}});
    // The band title moves right of the sign.
    for (StdSkinElement& e : b.face)
        if (e.shape == SkinShape::Text && e.y1 == 0 && e.x1 == 0) e.x1 = 3;
}

// A skill that only opens its property frame: it takes no room on the face.
void AddHiddenSkill(StdBlock& b, std::uint8_t type, const std::string& text) {
    // Appended after any existing skill, unlike AddInputKind.
    b.skills.push_back(StdSkill{type, text, {0, 0, 0, 0}});
}

// Points at MakeBlocks' local vector only while MakeBlocks runs and is null otherwise. Add may
// therefore only be called from the builders MakeBlocks invokes.
std::vector<StdBlock>* g_blocks = nullptr;

void Add(StdBlock b) { g_blocks->push_back(std::move(b)); }

// ---------------------------------------------------------------------------------------------
// Inputs, outputs, contacts and logic

void AddInputsOutputs() {
    {
        // Two visible parameters and one output give rows 2 and width 16; the module and input
        // numbers show on the face as M and E.
        StdBlock b = Layout({kBasic,
                             catIO,
                             "Entrada Digital",
                             "Entrada digital do controlador. Indique o módulo (1 a 32) e o número da entrada no "
                             "módulo (1 a 8); a saída S segue o estado da entrada.",
                             128,
                             "ENTRADA",
                             {},
                             {{"S"}},
                             {{"Módulo", dtWord, "1", false, "M"}, {"Entrada", dtWord, "1", false, "E"}}});
        Add(b);
    }
    {
        StdBlock b = Layout({kBasic,
                             catIO,
                             "Saída Digital",
                             "Saída digital do controlador. Indique o módulo (1 a 32) e o número da saída no "
                             "módulo (1 a 8); a saída segue o estado da entrada E.",
                             129,
                             "SAÍDA",
                             {{"E"}},
                             {},
                             {{"Módulo", dtWord, "1", false, "M"}, {"Saída", dtWord, "1", false, "S"}}});
        Add(b);
    }
    {
        StdBlock b = Layout({kBasic,
                             catIO,
                             "E/S Digital Direta",
                             "Acesso direto às entradas e saídas digitais, na forma usada pelos programas de "
                             "calibração. A variante vem da linha TIPO do bloco.",
                             130,
                             "E/S",
                             {},
                             {{"S"}},
                             {}});
        // Layout never touches b.text, so text lines are set afterwards; as in every text line
        // here, the fields are separated by a space and a tab.
        b.text = "TIPO \tByte \t$01";
        Add(b);
    }
}

// Drawn at y 5, the height AddLogic gives the E and S pins, so the leads meet them: a lead from 0
// to 3, plates at x 3 and 5 with pen 2, and a lead from 5 to 8. The negated form adds a diagonal
// across the plates.
void AddContactSymbol(StdBlock& b, bool negated) {
    const double y = 5;
    b.face.push_back(Line(0, y, 3, y));
    b.face.push_back(Line(3, y - 1.5, 3, y + 1.5, 2));
    b.face.push_back(Line(5, y - 1.5, 5, y + 1.5, 2));
    b.face.push_back(Line(5, y, 8, y));
    if (negated) b.face.push_back(Line(2.5, y + 1.5, 5.5, y - 1.5));
}

void AddLogic() {
    for (int v = 0; v < 2; ++v) {
        // Variant 0 is the normally open contact and variant 1 the normally closed one, giving
        // codes 2 and 258.
        const bool nf = v == 1;
        StdBlock b;
        b.library = kBasic;
        b.category = catLogic;
        b.name = nf ? "Contato NF" : "Contato NA";
        b.note = nf ? "Contato normalmente fechado: S liga quando E está ligada e C desligada."
                    : "Contato normalmente aberto: S liga quando E e C estão ligadas.";
        b.code = static_cast<std::uint16_t>(2 + 256 * v);
        b.referenceText = FamilyTitle(2);
        b.helpContext = 26002;
        // Built without Layout because pin C sits on the bottom edge, which Layout never uses. The
        // fixed 8 x 8 body puts the symbol and the side pins at y 5.
        b.width = 8;
        b.height = 8;
        b.face.push_back(Shape(SkinShape::Rectangle, 0, 0, 8, 8));
        b.face.push_back(Shape(SkinShape::Rectangle, 0, 0, 8, kBand, BandColour(catLogic)));
        b.face.push_back(Text(0, 0, 8, kBand, nf ? "NF" : "NA", 1.3));
        AddContactSymbol(b, nf);
        b.pins.push_back({"E", drEntrada, dtLogic, kSideLeft, 5});
        // Position 4 on the bottom side; PinPoint turns it into (4, 8), the middle of the bottom
        // edge.
        b.pins.push_back({"C", drEntrada, dtLogic, kSideBottom, 4});
        b.pins.push_back({"S", drSaida, dtLogic, kSideRight, 5});
        Add(b);
    }
    {
        // The one extra row holds the coil symbol. rows = max(1, 1, 0 + 1, 2) = 2, so the block is
        // 8 x 7.
        StdBlock b = Layout({kBasic,
                             catLogic,
                             "Bobina",
                             "Bobina: a saída S segue o estado da entrada E.",
                             4,
                             "BOBINA",
                             {{"E"}},
                             {{"S"}},
                             {},
                             1});
        // y 3 is the middle of row 0, where Layout placed the E and S pins, so the leads line up
        // with them.
        const double y = 3;
        b.face.push_back(Line(0, y, 2.5, y));
        // The second arc swaps the first arc's start and end points, so the two arcs together
        // close the coil's ellipse.
        b.face.push_back(Arc(2.5, y - 1.5, 5.5, y + 1.5, 4, y - 1.5, 4, y + 1.5, 2));
        b.face.push_back(Arc(2.5, y - 1.5, 5.5, y + 1.5, 4, y + 1.5, 4, y - 1.5, 2));
        b.face.push_back(Line(5.5, y, 8, y));
        Add(b);
    }

    // Gates of the four-input lookup: bit i of the word is the output for the inputs
    // E1 + 2 E2 + 4 E3 + 8 E4 = i. The two-input gates ignore E3 and E4.
    struct Gate {
        const char* name;
        const char* band;
        const char* symbol;
        const char* lut;
        int inputs;
        bool negated;
        const char* note;
    };
    // For AND, 8888H sets bits 3, 7, 11 and 15, each index where E1 and E2 are on whatever E3 and
    // E4 are. The two-input gates therefore repeat one nibble four times. NOT's 5555H sets the
    // even indices, where E1 is off.
    const Gate gates[] = {
        {"Porta E (AND)", "AND", "&", "08888H", 2, false, "Porta lógica E: S liga quando E1 e E2 estão ligadas."},
        {"Porta OU (OR)", "OR", ">=1", "0EEEEH", 2, false, "Porta lógica OU: S liga quando E1 ou E2 está ligada."},
        {"Porta OU Exclusivo (XOR)", "XOR", "=1", "06666H", 2, false,
         "Porta lógica OU exclusivo: S liga quando só uma das entradas E1 e E2 está ligada."},
        {"Porta NÃO E (NAND)", "NAND", "&", "07777H", 2, true,
         "Porta lógica NÃO E: S desliga quando E1 e E2 estão ligadas."},
        {"Porta NÃO OU (NOR)", "NOR", ">=1", "01111H", 2, true,
         "Porta lógica NÃO OU: S liga quando E1 e E2 estão desligadas."},
        {"Inversor (NOT)", "NOT", "1", "05555H", 1, true, "Inversor: S liga quando E1 está desligada."},
        {"Porta E 4 Entradas", "AND 4", "&", "08000H", 4, false,
         "Porta lógica E de quatro entradas: S liga quando E1, E2, E3 e E4 estão ligadas."},
        {"Porta OU 4 Entradas", "OR 4", ">=1", "0FFFEH", 4, false,
         "Porta lógica OU de quatro entradas: S liga quando alguma das entradas E1 a E4 está ligada."},
    };
    for (const Gate& g : gates) {
        Pins in;
        for (int i = 1; i <= g.inputs; ++i) in.push_back({"E" + std::to_string(i)});
        // Every gate is code 34, variant 0. Only the LUT text line tells the gates apart, so a new
        // gate needs its own table.
        StdBlock b = Layout({kBasic, catLogic, g.name, g.note, 34, g.band, in, {{"S"}}, {}});
        b.text = std::string("LUT \tWord \t") + g.lut;
        // The symbol box fills the body below the band with half-unit margins, so it grows with
        // the four-input gates, which have 4 rows and height 11.
        const double top = kBand + 0.5, bottom = b.height - 0.5;
        b.face.push_back(Shape(SkinShape::Rectangle, 2, top, 6, bottom, kWhite, 2));
        b.face.push_back(Text(2, top, 6, bottom, g.symbol, 1.2));
        // The negation bubble sits right of the box at y 2.5 to 3.5, level with the S pin at 3.
        if (g.negated) b.face.push_back(Shape(SkinShape::Ellipse, 6, kBand + 0.5, 7, kBand + 1.5, kWhite));
        Add(b);
    }
}

void AddFlipFlops() {
    struct Kind {
        const char* name;
        const char* title;
        int variant;
        Pins inputs;
        const char* note;
    };
    const Kind kinds[] = {
        {"Flip-Flop RS", "RS", 0, {{"S"}, {"R"}}, "Flip-flop RS: S liga a saída Q, R desliga (R tem prioridade)."},
        {"Flip-Flop D",
         "D",
         1,
         {{"D"}, {"CLK"}, {"R"}},
         "Flip-flop D: na borda de subida de CLK a saída Q copia D; R desliga Q."},
        {"Flip-Flop T",
         "T",
         2,
         {{"CLK"}, {"R"}},
         "Flip-flop T: cada borda de subida de CLK inverte a saída Q; R desliga Q."},
    };
    for (const Kind& k : kinds) {
        // With no parameters these blocks stay 8 wide. minRows 3 gives every flip-flop height 9,
        // so the RS with two inputs matches the D with three.
        StdBlock b = Layout({kBasic,
                             catFlipFlop,
                             k.name,
                             k.note,
                             static_cast<std::uint16_t>(36 + 256 * k.variant),
                             k.title,
                             k.inputs,
                             {{"Q"}},
                             {},
                             0,
                             3});
        // The label fills x 2 to 6 between the band's lower margin and one unit above the bottom.
        b.face.push_back(Text(2, kBand + 1, 6, b.height - 1, std::string("FF|") + k.title, 1.0));
        Add(b);
    }
}

// A 1.8-unit white dial with two hands from its centre (x + 0.9, y + 0.9), one up and one to the
// right.
void AddClockSymbol(StdBlock& b, double x, double y) {
    b.face.push_back(Shape(SkinShape::Ellipse, x, y, x + 1.8, y + 1.8, kWhite));
    b.face.push_back(Line(x + 0.9, y + 0.9, x + 0.9, y + 0.3));
    b.face.push_back(Line(x + 0.9, y + 0.9, x + 1.4, y + 0.9));
}

void AddTiming() {
    struct Kind {
        const char* name;
        const char* title;
        int variant;
        const char* note;
    };
    const Kind kinds[] = {
        {"Temporizador", "TON", 0,
         "Retardo na ligação: S liga quando E permanece ligada pelo Tempo indicado (na escala de tempo "
         "escolhida); R zera a contagem."},
        {"Temporizador Desligamento", "TOF", 1,
         "Retardo no desligamento: S liga com E e desliga quando E permanece desligada pelo Tempo indicado; R "
         "zera a contagem."},
        {"Temporizador Pulso", "TP", 2, "Pulso: uma borda de subida em E liga S pelo Tempo indicado; R encerra o pulso."},
    };
    for (const Kind& k : kinds) {
        // Variants 0, 1 and 2 give codes 6, 262 and 518. Var.Auxiliar is hidden, so Tempo is the
        // only visible parameter and sits in row 0.
        StdBlock b = Layout({kBasic,
                             catTiming,
                             k.name,
                             k.note,
                             static_cast<std::uint16_t>(6 + 256 * k.variant),
                             k.title,
                             {{"E"}, {"R"}},
                             {{"S"}},
                             {{"Tempo", dtWord, "10"}, {"Var.Auxiliar", dtWord, "", true}},
                             1});
        // The extra row lies below Tempo. FreeRow gives y 4, the time-scale skill takes x 1 to 12
        // of that row, and the clock takes x 13 to 14.8.
        const int y = FreeRow(b);
        b.skills.push_back(StdSkill{kSkillTimeScale, "x 100 ms", {1, y, b.width - 4, y + kRow}});
        AddClockSymbol(b, b.width - 3, y + 0.1);
        Add(b);
    }
    {
        // Shift is hidden and listed first, so Núm.Ciclos takes row 0 and the block is 16 x 7.
        StdBlock b = Layout({kBasic,
                             catTiming,
                             "Atraso NCiclos",
                             "Atraso de ciclos: S repete o estado de E com o atraso do número de ciclos de programa "
                             "indicado (1 a 16).",
                             40,
                             "ATRASO",
                             {{"E"}},
                             {{"S"}},
                             {{"Shift", dtWord, "", true}, {"Núm.Ciclos", dtWord, "1", false, "Ciclos"}}});
        Add(b);
    }
}

void AddCalendar() {
    {
        StdBlock b =
            Layout({kBasic,
                    catCalendar,
                    "Dia da Semana e Hora",
                    "Liga S, com E ligada, no dia da semana e na hora indicados (XX = qualquer valor).",
                    26,
                    "DIA/HORA",
                    {{"E"}},
                    {{"S"}},
                    {{"DIASEMANA", dtWeekDay, "Segunda", false, "Dia"}, {"HORA", dtTime, "08:00:00", false, "Hora"}}});
        // The skill gets no face area and only opens the week-day and time frame; both values
        // still show in their rows.
        AddHiddenSkill(b, kSkillWeekTime, "");
        Add(b);
    }
    {
        StdBlock b = Layout({kBasic,
                             catCalendar,
                             "Data",
                             "Liga S, com E ligada, nos dias entre DATA e DATAX (inclusive); XX em um campo aceita "
                             "qualquer valor.",
                             28,
                             "DATA",
                             {{"E"}},
                             {{"S"}},
                             {{"DATA", dtDate, "01/01/XX", false, "De"}, {"DATAX", dtDate, "31/12/XX", false, "Até"}}});
        AddHiddenSkill(b, kSkillDate, "");
        Add(b);
    }
}

void AddBits() {
    // Each size adds a splitter and an assembler sharing family 52 (16 bits) or 56 (8 bits), with
    // variants 0 and 1.
    for (int bits : {16, 8}) {
        const int family = bits == 16 ? 52 : 56;
        Pins pins;
        // Pins are named from the highest bit down, so the top pin is bit 15 (or 7) and the bottom
        // one bit 0.
        for (int i = bits - 1; i >= 0; --i) pins.push_back({std::to_string(i)});
        const std::string n = std::to_string(bits);
        // Sixteen pins make 16 rows, so the 16-bit blocks are 2 + 32 + 1 = 35 high and the 8-bit
        // ones 19.
        Add(Layout({kBasic,
                    catBits,
                    "Word -> " + n + " Bits",
                    "Separa os " + n + " bits de menor ordem da variável R nas saídas " + std::to_string(bits - 1) + " a 0.",
                    static_cast<std::uint16_t>(family),
                    "W->" + n,
                    {},
                    pins,
                    {{"R", dtWord, ""}}}));
        Add(Layout({kBasic,
                    catBits,
                    n + " Bits -> Word",
                    "Monta a variável R com os estados das entradas " + std::to_string(bits - 1) + " a 0.",
                    static_cast<std::uint16_t>(family + 256),
                    n + "->W",
                    pins,
                    {},
                    {{"R", dtWord, ""}}}));
    }
}

void AddNodes() {
    {
        StdBlock b = Layout({kBasic,
                             catNodes,
                             "Nodo Fixo",
                             "Dá ao sinal ligado em E um número fixo de nodo: indique N seguido do número.",
                             132,
                             "NODO",
                             {{"E"}},
                             {},
                             {{"Nodo", dtLogic, "N32"}}});
        Add(b);
    }
    {
        StdBlock b = Layout({kBasic,
                             catNodes,
                             "Variável V32",
                             "Liga a variável V32 do controlador ao valor conectado.",
                             136,
                             "V32",
                             {},
                             {{"Valor", dtInteger}},
                             {}});
        b.text = "TIPO \tVariavel \t576";
        Add(b);
    }
}

// ---------------------------------------------------------------------------------------------
// Arithmetic and comparison

struct TypeClass {
    // Index 1 is used by no class here, so no variant has 16 to 31 in its low 7 bits.
    int index; // the high nibble of the variant's low 7 bits: variant = operation + 16 x index
    TZkDataType type;
    const char* suffix;
    const char* tag;
};
const TypeClass kInt{0, dtInteger, "", "INT"};
const TypeClass kLong{2, dtLongInt, " Longa", "LONG"};
const TypeClass kReal{3, dtReal, " Real", "REAL"};

void AddArithmetic() {
    struct Op {
        const char* name;
        const char* symbol;
        const char* note;
    };
    // In the order of the assignment list of the operation frame; the index is the operation.
    const Op ops[] = {
        {"Soma", "+", "Resultado = Operando1 + Operando2."},
        {"Subtração", "-", "Resultado = Operando1 - Operando2."},
        {"Multiplicação", "x", "Resultado = Operando1 x Operando2."},
        {"Divisão", "÷", "Resultado = Operando1 ÷ Operando2; divisão por zero liga ER."},
        {"Rotação SRA", "SRA", "Rotação aritmética à direita de Operando1 por Operando2 bits."},
        {"Rotação SLA", "SLA", "Rotação aritmética à esquerda de Operando1 por Operando2 bits."},
        {"Rotação SRC", "SRC", "Rotação via carry à direita de Operando1 por Operando2 bits (CI entra, CO sai)."},
        {"Rotação SLC", "SLC", "Rotação via carry à esquerda de Operando1 por Operando2 bits (CI entra, CO sai)."},
        {"OR", "OR", "Resultado = Operando1 OR Operando2, bit a bit."},
        {"AND", "AND", "Resultado = Operando1 AND Operando2, bit a bit."},
        {"XOR", "XOR", "Resultado = Operando1 XOR Operando2, bit a bit."},
        {"SET Bit", "SET", "Resultado = Operando1 com o bit de número Operando2 forçado para 1."},
        {"RST Bit", "RST", "Resultado = Operando1 com o bit de número Operando2 forçado para 0."},
    };
    const std::string common = " Executa com E ligada; S liga ao concluir, CO indica estouro ou carry e ER erro.";
    // Builds one arithmetic block for an operation index into ops and a type class.
    auto add = [&](const TypeClass& t, int op) {
        const Op& o = ops[op];
        // Only the four basic operations carry the type suffix. The rotations, the bit-wise
        // operations and SET/RST exist only for Integer, as the loops below show.
        const std::string suffix = op < 4 ? t.suffix : "";
        std::string name = std::string(o.name) + suffix;
        std::string note = std::string(o.note) + common;
        if (t.type != dtInteger) note += std::string(" Operandos do tipo ") + (t.type == dtReal ? "Real." : "Int. Longo.");
        // Example: Divisão Real is op 3 with class index 3, so variant 51 and code 14 + 256 x 51 =
        // 13070.
        const int variant = op + 16 * t.index;
        // Three visible parameters against three outputs give rows 3 and height 9. For SET and RST
        // (op 11 and up), Operando2 is an Integer bit number labelled Bit.
        StdBlock b = Layout({kMath,
                             catMath,
                             name,
                             note,
                             static_cast<std::uint16_t>(14 + 256 * variant),
                             std::string(t.tag) + " " + o.symbol,
                             {{"E"}, {"CI"}},
                             {{"S"}, {"CO"}, {"ER"}},
                             {{"Operando1", t.type, "", false, "OP1"},
                              {"Operando2", op >= 11 ? TZkDataType(dtInteger) : t.type, "", false, op >= 11 ? "Bit" : "OP2"},
                              {"Resultado", t.type, "", false, "RE"}}});
        // The sign takes the band's left 3 units and pushes the title right.
        AddInputKind(b, "1");
        Add(b);
    };
    // Integer gets all 13 operations, Long and Real only the first four, in ops order.
    for (int op = 0; op < 13; ++op) add(kInt, op);
    for (int op = 0; op < 4; ++op) add(kLong, op);
    for (int op = 0; op < 4; ++op) add(kReal, op);

    {
        StdBlock b = Layout({kMath,
                             catMath,
                             "Seletor de Variável",
                             "Com E ligada copia OP1 em RE quando C está desligada, ou OP2 quando C está ligada; S "
                             "liga ao concluir.",
                             10,
                             "SELETOR",
                             {{"E"}, {"C"}},
                             {{"S"}},
                             {{"OP1", dtInteger, ""}, {"OP2", dtInteger, ""}, {"RE", dtInteger, ""}}});
        AddInputKind(b, "1");
        Add(b);
    }
    {
        StdBlock b = Layout({kMath,
                             catMath,
                             "LongInt -> Int",
                             "Converte Operando1 (Int. Longo) em Resultado (Inteiro); ER liga quando o valor não "
                             "cabe em um Inteiro.",
                             38,
                             "L -> I",
                             {{"E"}},
                             {{"S"}, {"ER"}},
                             {{"Operando1", dtLongInt, "", false, "OP"}, {"Resultado", dtInteger, "", false, "RE"}}});
        AddInputKind(b, "1");
        Add(b);
    }
    {
        // Four visible parameters make rows 4 and height 11; the parameter rows follow the listed
        // order.
        StdBlock b = Layout({kMath,
                             catMath,
                             "Limites",
                             "Copia Operando1 em Resultado limitado entre Lim.Inferior e Lim.Superior; CO liga "
                             "quando o valor foi limitado.",
                             50,
                             "LIMITES",
                             {{"E"}},
                             {{"S"}, {"CO"}, {"ER"}},
                             {{"Operando1", dtInteger, "", false, "OP"},
                              {"Lim.Superior", dtInteger, "100", false, "LS"},
                              {"Resultado", dtInteger, "", false, "RE"},
                              {"Lim.Inferior", dtInteger, "0", false, "LI"}}});
        AddInputKind(b, "1");
        Add(b);
    }
}

void AddCompare() {
    struct Op {
        const char* name;
        const char* symbol;
        const char* note;
    };
    // In the order of the comparison list of the operation frame; the index is the operation.
    const Op ops[] = {
        {"Igual", "=", "S liga quando Operando1 = Operando2."},
        {"Diferente", "<>", "S liga quando Operando1 <> Operando2."},
        {"Maior", ">", "S liga quando Operando1 > Operando2."},
        {"Maior ou Igual", ">=", "S liga quando Operando1 >= Operando2."},
        {"Menor", "<", "S liga quando Operando1 < Operando2."},
        {"Menor ou Igual", "<=", "S liga quando Operando1 <= Operando2."},
        {"Bit Igual a 0", "BZ", "S liga quando o bit de número Operando2 de Operando1 está em 0."},
        {"Bit Igual a 1", "BNZ", "S liga quando o bit de número Operando2 de Operando1 está em 1."},
        {"Histerese", "HIST", "S liga quando Operando1 passa de Operando2 + Faixa e desliga abaixo de Operando2 - Faixa."},
    };
    const std::string common = " Compara com E ligada; T liga por um ciclo quando S muda; H ligada mantém S.";
    // Builds one comparison block for an operation index into ops and a type class.
    auto add = [&](const TypeClass& t, int op) {
        const Op& o = ops[op];
        // Comparison names use " Longo" for the long class instead of TypeClass::suffix ("
        // Longa"), which matches the arithmetic names.
        const std::string suffix = t.type == dtInteger ? "" : (t.type == dtReal ? " Real" : " Longo");
        const int variant = op + 16 * t.index;
        // The bit tests, ops 6 and 7, take Operando2 as an Integer bit number defaulting to 0 and
        // labelled Bit.
        const bool bit = op == 6 || op == 7;
        StdBlock b =
            Layout({kMath,
                    catCompare,
                    std::string(o.name) + suffix,
                    std::string(o.note) + common,
                    static_cast<std::uint16_t>(16 + 256 * variant),
                    std::string(t.tag) + " " + o.symbol,
                    {{"E"}, {"H"}},
                    {{"S"}, {"T"}},
                    {{"Operando1", t.type, "", false, "OP1"},
                     {"Operando2", bit ? TZkDataType(dtInteger) : t.type, bit ? "0" : "", false, bit ? "Bit" : "OP2"},
                     {"Faixa", t.type, "0"}}});
        AddInputKind(b, "1");
        Add(b);
    };
    // Integer gets all nine comparisons, including the bit tests and hysteresis; Long and Real
    // stop at the six relational ones.
    for (int op = 0; op < 9; ++op) add(kInt, op);
    for (int op = 0; op < 6; ++op) add(kLong, op);
    for (int op = 0; op < 6; ++op) add(kReal, op);
}

// ---------------------------------------------------------------------------------------------
// Tables and strings

void AddGrid(StdBlock& b, double x, double y) {
    // A 4 x 3 white grid with two row lines and one column line at x + 1.5.
    b.face.push_back(Shape(SkinShape::Rectangle, x, y, x + 4, y + 3, kWhite));
    b.face.push_back(Line(x, y + 1, x + 4, y + 1));
    b.face.push_back(Line(x, y + 2, x + 4, y + 2));
    b.face.push_back(Line(x + 1.5, y, x + 1.5, y + 3));
}

void AddTables() {
    {
        StdBlock b = Layout({kTables,
                             catTables,
                             "Tabela RAM",
                             "Tabela de valores em RAM, com nome (Tabela) e itens editáveis; os blocos de leitura e "
                             "escrita em tabela a usam pelo nome.",
                             133,
                             "TABELA",
                             {},
                             {},
                             {{"Tabela", dtWord, "TAB1", false, "Nome"}},
                             2});
        b.text = "TIPO \tTabela \t1";
        // The list skill's area is empty, so it draws nothing; the grid below gives the face its
        // table look.
        b.skills.push_back(StdSkill{kSkillList, "ZKKIND=4\r\nNUMROWS=8\r\nNUMCOLS=1", {0, 0, 0, 0}});
        // One visible parameter plus 2 extra rows make 3 rows. FreeRow is y 4, so the grid spans x
        // 6 to 10 and y 4.5 to 7.5.
        AddGrid(b, 6, FreeRow(b) + 0.5);
        Add(b);
    }
    {
        StdBlock b = Layout({kTables,
                             catTables,
                             "Leitura de Tabela",
                             "Com E ligada copia o item Índice da Tabela em Destino; S liga ao concluir.",
                             30,
                             "TAB ->",
                             {{"E"}},
                             {{"S"}},
                             {{"Tabela", dtWord, "TAB1"}, {"Índice", dtInteger, "0"}, {"Destino", dtInteger, ""}}});
        AddInputKind(b, "1");
        Add(b);
    }
    {
        StdBlock b = Layout({kTables,
                             catTables,
                             "Escrita em Tabela",
                             "Com E ligada grava Origem no item Índice da Tabela; S liga ao concluir.",
                             32,
                             "-> TAB",
                             {{"E"}},
                             {{"S"}},
                             {{"Tabela", dtWord, "TAB1"}, {"Índice", dtInteger, "0"}, {"Origem", dtInteger, ""}}});
        AddInputKind(b, "0");
        Add(b);
    }
    // No inputs, one output and four visible parameters make rows 4 and height 11.
    Add(Layout({kTables,
                catStrings,
                "ASCII -> Inteiro",
                "Converte em Resultado os Núm.Bytes caracteres numéricos de String a partir de Offset; ER liga "
                "quando o texto não é um número.",
                42,
                "ASCII",
                {},
                {{"ER"}},
                {{"String", dtString, ""},
                 {"Offset", dtInteger, "0"},
                 {"Resultado", dtInteger, ""},
                 {"Núm.Bytes", dtInteger, "5"}}}));
    Add(Layout({kTables,
                catStrings,
                "Posição no String",
                "Procura em String a Núm.Ocorrências-ésima ocorrência de Caracter nos primeiros Tam.String "
                "caracteres e devolve sua posição em Resultado; ER liga quando não encontra.",
                44,
                "POS",
                {},
                {{"ER"}},
                {{"String", dtString, ""},
                 {"Caracter", dtInteger, "'A'"},
                 {"Resultado", dtInteger, ""},
                 {"Núm.Ocorrências", dtInteger, "1", false, "Ocorrência"},
                 {"Tam.String", dtInteger, "32"}}}));
}

// ---------------------------------------------------------------------------------------------
// Communication

void AddSerialArrow(StdBlock& b, bool transmit) {
    // The arrow lies 1.5 units above the bottom, inside the extra row each serial block asks for.
    // TX String, for example, has 2 visible parameters plus 1 extra row, so rows 3, height 9 and
    // the arrow at y 7.5, inside row 2 (6 to 8).
    const double y = b.height - 1.5;
    // Transmit draws a line from x 2 to width - 3 with the head pointing right; receive mirrors
    // it, with the head reaching x 2.
    if (transmit) {
        b.face.push_back(Line(2, y, b.width - 3, y, 2));
        b.face.push_back(Triangle(b.width - 3, y - 0.7, b.width - 3, y + 0.7, b.width - 2, y));
    } else {
        b.face.push_back(Line(3, y, b.width - 2, y, 2));
        b.face.push_back(Triangle(3, y - 0.7, 3, y + 0.7, 2, y));
    }
}

struct TxForm {
    int variant;
    const char* name;
    const char* note;
    Pars pars;
};

// Family 8 is the plain transmit and 58 the extended one, and only the band title tells them apart
// on the face. The prefix goes in front of each form's name.
void AddTransmit(const char* library, int family, const std::vector<TxForm>& forms, const char* prefix) {
    for (const TxForm& f : forms) {
        StdBlock b = Layout({library,
                             catSerial,
                             std::string(prefix) + f.name,
                             std::string(f.note) + " Transmite na borda de subida de E; S liga ao concluir.",
                             static_cast<std::uint16_t>(family + 256 * f.variant),
                             family == 8 ? "TX RS232" : "TX RS232 E",
                             {{"E"}},
                             {{"S"}},
                             f.pars,
                             1});
        AddSerialArrow(b, true);
        Add(b);
    }
}

void AddSerial() {
    AddTransmit(
        kComm, 8,
        {{0, "String", "Transmite StringTX seguido do StopByte.", {{"StopByte", dtWord, "13"}, {"StringTX", dtString, ""}}},
         {2, "Inteiro", "Transmite o valor de IntTX em texto decimal.", {{"IntTX", dtInteger, ""}}},
         {6,
          "Bytes",
          "Transmite os bytes da memória de ByteInicial a ByteFinal.",
          {{"ByteInicial", dtWord, ""}, {"ByteFinal", dtWord, ""}}},
         {8, "Word", "Transmite os dois bytes de WordTX.", {{"WordTX", dtWord, ""}}},
         {128,
          "String NBytes",
          "Transmite os primeiros Núm.Bytes caracteres de StringTX.",
          {{"Núm.Bytes", dtWord, "8"}, {"StringTX", dtString, ""}}}},
        "TX ");
    AddTransmit(
        kComm, 58,
        {{0,
          "String",
          "Forma estendida: transmite StringTX seguido do StopByte.",
          {{"StopByte", dtWord, "13"}, {"StringTX", dtString, ""}}},
         {2, "Inteiro", "Forma estendida: transmite o valor de IntTX em texto decimal.", {{"IntTX", dtInteger, ""}}}},
        "TX Estendido ");
    // The CRC-DNP forms reuse families 8 and 58 with variant 70 but live in kDnp, so they are
    // offered only on that library's models.
    AddTransmit(kDnp, 8,
                {{70,
                  "Bytes CRC-DNP",
                  "Transmite os bytes de ByteInicial a ByteFinal seguidos do CRC-DNP.",
                  {{"ByteInicial", dtWord, ""}, {"ByteFinal", dtWord, ""}}}},
                "TX ");
    AddTransmit(kDnp, 58,
                {{70,
                  "Bytes CRC-DNP",
                  "Forma estendida: transmite os bytes de ByteInicial a ByteFinal seguidos do "
                  "CRC-DNP.",
                  {{"ByteInicial", dtWord, ""}, {"ByteFinal", dtWord, ""}}}},
                "TX Estendido ");

    struct RxForm {
        int variant;
        const char* name;
        const char* note;
        Pars pars;
    };
    const RxForm rx[] = {
        {0, "RX NBytes", "Recebe Núm.Bytes bytes no buffer de recepção.", {{"Núm.Bytes", dtWord, "8"}}},
        {2, "RX StopByte", "Recebe no buffer de recepção até o StopByte.", {{"StopByte", dtWord, "13"}}},
        {4,
         "RX StartString StopByte",
         "Recebe a partir de StartString (TamStart bytes) até o StopByte.",
         {{"StopByte", dtWord, "13"}, {"TamStart", dtWord, "1"}, {"StartString", dtString, "\"$\""}}},
        {6,
         "RX StartString NBytes",
         "Recebe Núm.Bytes bytes a partir de StartString (TamStart bytes).",
         {{"Núm.Bytes", dtWord, "8"}, {"TamStart", dtWord, "1"}, {"StartString", dtString, "\"$\""}}},
        {8, "RX Configuração", "Recebe conforme a palavra de Configuração da porta.", {{"Configuração", dtWord, "0"}}},
    };
    // Codes are 18 + 256 x variant, so RX StopByte, for example, is 530.
    for (const RxForm& f : rx) {
        StdBlock b = Layout({kComm,
                             catSerial,
                             f.name,
                             std::string(f.note) + " Habilitado por E; S liga ao concluir; R reinicia a recepção.",
                             static_cast<std::uint16_t>(18 + 256 * f.variant),
                             "RX RS232",
                             {{"E"}, {"R"}},
                             {{"S"}},
                             f.pars,
                             1});
        AddSerialArrow(b, false);
        Add(b);
    }

    struct CrcForm {
        const char* library;
        int variant;
        const char* name;
        const char* note;
    };
    const CrcForm crc[] = {
        {kComm, 0, "CRC-16", "Calcula em Resultado o CRC-16 de Núm.Bytes bytes de String a partir de Offset."},
        {kComm, 1, "FCS", "Calcula em Resultado o FCS de Núm.Bytes bytes de String a partir de Offset."},
        {kDnp, 2, "Verifica CRC-DNP",
         "Verifica o CRC-DNP de Núm.Bytes bytes de String a partir de Offset; Z liga quando confere."},
    };
    // The library comes from each form, so Verifica CRC-DNP joins kDnp while CRC-16 and FCS stay
    // in kComm. Codes are 48, 304 and 560.
    for (const CrcForm& f : crc) {
        StdBlock b = Layout({f.library,
                             catSerial,
                             f.name,
                             std::string(f.note) + " Executa com E; S liga ao concluir.",
                             static_cast<std::uint16_t>(48 + 256 * f.variant),
                             f.name,
                             {{"E"}},
                             {{"S"}, {"Z"}},
                             {{"String", dtString, ""},
                              {"Offset", dtInteger, "0"},
                              {"Núm.Bytes", dtInteger, "8"},
                              {"Resultado", dtWord, ""}}});
        AddInputKind(b, "0");
        Add(b);
    }
}

void AddNetwork() {
    struct Form {
        int family;
        const char* name;
        const char* note;
        bool variables;
        bool nodeIn;
    };
    const Form forms[] = {
        {12, "ZKNET Lê Nodo", "Lê o nodo NodoRemoto do controlador de endereço ZKNET e o copia em N.", false, false},
        {20, "ZKNET Escreve Nodo", "Escreve o estado de N no nodo NodoRemoto do controlador de endereço ZKNET.", false,
         true},
        {22, "ZKNET Lê Variável", "Lê a variável VarRemoto do controlador de endereço ZKNET em VarLocal.", true, false},
        {24, "ZKNET Escreve Variável", "Escreve VarLocal na variável VarRemoto do controlador de endereço ZKNET.", true,
         false},
    };
    for (const Form& f : forms) {
        Pins in{{"E"}};
        Pins out{{"S"}, {"ER"}, {"H"}};
        Pars pars{{"ZKNET", dtWord, "1", false, "Endereço"}};
        // Variable transfers add the local and remote variables. Node transfers add the remote
        // node and a pin N, an input when writing the node and an output when reading it.
        if (f.variables) {
            pars.push_back({"VarLocal", dtInteger, ""});
            pars.push_back({"VarRemoto", dtInteger, "V32"});
        } else {
            pars.push_back({"NodoRemoto", dtWord, "0", false, "Nodo"});
            (f.nodeIn ? in : out).push_back({"N"});
        }
        // Codes are the bare family (variant 0). With three outputs and two or three visible
        // parameters, every form is 16 x 9.
        StdBlock b =
            Layout({kComm, catNet, f.name,
                    std::string(f.note) + " A transferência começa com E; H indica transferência em andamento, S liga ao "
                                          "concluir e ER em caso de erro.",
                    static_cast<std::uint16_t>(f.family), "ZKNET", in, out, pars});
        AddInputKind(b, "0");
        Add(b);
    }
}

void AddI2cAndExpansion() {
    struct Device {
        const char* name;
        const char* device;
        const char* note;
        Pars pars;
    };
    const Device devices[] = {
        {"I2C Sensor de Temperatura",
         "SENSOR_TEMP",
         "Lê a temperatura do sensor I2C de endereço Endereço na variável Temperatura (até V255).",
         {{"Endereço", dtWord, "90H"}, {"Temperatura", dtInteger, ""}}},
        {"I2C Sensor de Umidade",
         "SENSOR_UMIDADE",
         "Lê a umidade relativa do sensor I2C de endereço Endereço na variável Umidade (até V255).",
         {{"Endereço", dtWord, "80H"}, {"Umidade", dtInteger, ""}}},
        {"I2C Expansor de E/S",
         "EXPANSOR_IO",
         "Lê as entradas do expansor I2C de endereço Endereço em Entrada e escreve Saída nas suas saídas (até "
         "V255).",
         {{"Endereço", dtWord, "40H"}, {"Entrada", dtInteger, ""}, {"Saída", dtInteger, ""}}},
    };
    for (const Device& d : devices) {
        // All three devices share family 131 with no pins. The device kind goes in the text line,
        // for example "TIPO \tSENSOR_TEMP \t0".
        StdBlock b = Layout({kComm, catI2c, d.name, d.note, 131, "I2C", {}, {}, d.pars});
        b.text = std::string("TIPO \t") + d.device + " \t0";
        Add(b);
    }
    Add(Layout({kComm,
                catI2c,
                "Módulo Zlk218",
                "Troca os valores da Tabela com o módulo de expansão Zlk218 de Endereço 0 a 3, com E ligada; S liga "
                "ao concluir.",
                60,
                "Zlk218",
                {{"E"}},
                {{"S"}},
                {{"Tabela", dtWord, "TAB1"}, {"Endereço", dtWord, "0"}}}));
}

void AddCardSymbol(StdBlock& b) {
    // Anchored to the bottom-right: a 3 x 4 body from (width - 4, height - 4.5), with a white
    // triangle over its top-right corner. On MMC Grava Dado (16 x 9) it spans x 12 to 15 and y 4.5
    // to 8.5.
    const double x = b.width - 4, y = b.height - 4.5;
    b.face.push_back(Shape(SkinShape::Rectangle, x, y, x + 3, y + 4, 0x40C0FF));
    b.face.push_back(Triangle(x + 2, y, x + 3, y, x + 3, y + 1, kWhite));
}

void AddCard() {
    {
        StdBlock b = Layout({kCard,
                             catCard,
                             "MMC Grava Dado",
                             "Na borda de subida de E grava o valor de Dado no arquivo do cartão de memória; S liga "
                             "ao concluir.",
                             46,
                             "MMC",
                             {{"E"}},
                             {{"S"}},
                             {{"Dado", dtInteger, ""}},
                             2});
        AddCardSymbol(b);
        Add(b);
    }
    {
        // Variant 2 of family 46 gives code 558.
        StdBlock b = Layout({kCard,
                             catCard,
                             "MMC Grava String",
                             "Na borda de subida de E grava String no arquivo do cartão de memória; S liga ao "
                             "concluir.",
                             46 + 256 * 2,
                             "MMC",
                             {{"E"}},
                             {{"S"}},
                             {{"String", dtString, ""}},
                             2});
        AddCardSymbol(b);
        Add(b);
    }
    {
        // With no parameters the block is 8 wide, and minRows 3 gives height 9, so the card symbol
        // spans x 4 to 7.
        StdBlock b = Layout({kCard,
                             catCard,
                             "MMC Fecha Arquivo",
                             "Na borda de subida de E grava no cartão de memória os dados pendentes e fecha o "
                             "arquivo; S liga ao concluir.",
                             64,
                             "MMC",
                             {{"E"}},
                             {{"S"}},
                             {},
                             0,
                             3});
        AddCardSymbol(b);
        Add(b);
    }
}

void AddDisplay() {
    struct Form {
        int variant;
        const char* name;
        const char* note;
        TZkDataType type;
        const char* size;
    };
    const Form forms[] = {
        {0, "IHM Escreve Variável",
         "Escreve Operando no display na coluna X e linha Y, com Tamanho dígitos e o ponto decimal na posição "
         "Ponto.",
         dtInteger, "5"},
        {2, "IHM Escreve Texto", "Escreve os Tamanho primeiros caracteres de Operando no display na coluna X e linha Y.",
         dtString, "16"},
    };
    for (const Form& f : forms) {
        // Variants 0 and 2 give codes 54 and 566. Five visible parameters make rows 5 and height
        // 13.
        StdBlock b =
            Layout({kDisplay,
                    catDisplay,
                    f.name,
                    std::string(f.note) + " A operação de escrita (MOVE, OR, XOR ou AND) é escolhida nas propriedades. E "
                                          "escreve, H inverte o vídeo, I faz piscar; S liga ao concluir.",
                    static_cast<std::uint16_t>(54 + 256 * f.variant),
                    "IHM",
                    {{"E"}, {"H"}, {"I"}},
                    {{"S"}},
                    {{"Operando", f.type, ""},
                     {"Tamanho", dtInteger, f.size},
                     {"Ponto", dtInteger, "0"},
                     {"X", dtInteger, "0"},
                     {"Y", dtInteger, "0"}}});
        // The write operation is a face-less skill defaulting to MOVE and is chosen in the
        // properties.
        AddHiddenSkill(b, kSkillDisplayOp, "MOVE");
        Add(b);
    }
}

void AddStepper() {
    // Four visible parameters plus one extra row make rows 5 and height 13, leaving the last row
    // for the motor sign.
    StdBlock b = Layout({kStepper,
                         catStepper,
                         "Motor de Passo",
                         "Move o motor de passo de Passos passos, partindo de Vel.Inicial/Final até Velocidade "
                         "(passos/s) com rampas de TempoAcel/Desac ms. E inicia, R interrompe; S liga ao concluir.",
                         62,
                         "MOTOR",
                         {{"E"}, {"R"}},
                         {{"S"}},
                         {{"Passos", dtLongInt, "1000"},
                          {"Vel.Inicial/Final", dtInteger, "100", false, "Vel.Ini."},
                          {"Velocidade", dtInteger, "1000"},
                          {"TempoAcel/Desac", dtInteger, "500", false, "Rampa"}},
                         1});
    // FreeRow is y 10. The sign is a 1.8-unit white circle from x 7 with M centred in it.
    const double y = FreeRow(b) + 0.1;
    b.face.push_back(Shape(SkinShape::Ellipse, 7, y, 8.8, y + 1.8, kWhite));
    b.face.push_back(Text(7, y, 8.8, y + 1.8, "M", 1.2));
    Add(b);
}

std::vector<StdBlock> MakeBlocks() {
    std::vector<StdBlock> blocks;
    // Must be set before the first Add and cleared after the last, since Add writes through it.
    g_blocks = &blocks;
    AddInputsOutputs();
    AddLogic();
    AddFlipFlops();
    AddTiming();
    AddCalendar();
    AddBits();
    AddNodes();
    AddArithmetic();
    AddCompare();
    AddTables();
    AddSerial();
    AddNetwork();
    AddI2cAndExpansion();
    AddCard();
    AddDisplay();
    AddStepper();
    g_blocks = nullptr;
    // Each block's library is one of the k* constants, all listed in MakeLibraries, so each lookup
    // finds its library. A failed lookup would leave the block's models unchanged.
    for (StdBlock& b : blocks)
        if (const StdLibrary* lib = FindLibrary(b.library)) b.models = lib->models;
    return blocks;
}

} // namespace

const std::vector<StdLibrary>& StandardLibraries() {
    // A function-local static, so it is made on the first call. The language runs its
    // initialisation once even under concurrent first calls, and the reference stays valid for the
    // program's life.
    static const std::vector<StdLibrary> libraries = MakeLibraries();
    return libraries;
}

const std::vector<StdBlock>& StandardBlocks() {
    // MakeBlocks calls FindLibrary, which calls StandardLibraries, so the first call here also
    // builds the library list if it does not exist yet.
    static const std::vector<StdBlock> blocks = MakeBlocks();
    return blocks;
}

// Files come back in MakeLibraries order. mdl200 gets five libraries, mdl300 seven (all but the
// stepper) and mdl201 all eight.
std::vector<std::string> LibrariesForModel(TZkModel model) {
    std::vector<std::string> files;
    for (const StdLibrary& lib : StandardLibraries())
        if (std::find(lib.models.begin(), lib.models.end(), model) != lib.models.end()) files.push_back(lib.file);
    return files;
}

// Linear search by exact file name, returning null for an unknown name. The pointer stays valid
// because the list is a static that is never changed.
const StdLibrary* FindLibrary(const std::string& file) {
    for (const StdLibrary& lib : StandardLibraries())
        if (lib.file == file) return &lib;
    return nullptr;
}

// Top and bottom pins use the position as x and right and left pins as y. Any side value other
// than top, bottom or left lands on the right edge. Example: the contact's C pin (bottom, 4) gives
// (4, 8).
void PinPoint(const StdBlock& block, const StdPin& pin, int& x, int& y) {
    switch (pin.side) {
    case kSideTop: x = pin.position, y = 0; break;
    case kSideBottom: x = pin.position, y = block.height; break;
    case kSideLeft: x = 0, y = pin.position; break;
    default: x = block.width, y = pin.position; break;
    }
}

// VEXA_STDLIB_SOURCE_DIR must be a string literal, since it is joined to the file name at compile
// time.
std::string StdI2cDescSourcePath() { return VEXA_STDLIB_SOURCE_DIR "/i2c_desc.txt"; }

} // namespace zkstd
