// Consistency of the standard block table with what the code generator looks up
// (tests/stdlib/family_rules.h).

#include "model/base/data_types.h"
#include "model/base/text_codec.h"
#include "stdlib/block_table.h"
#include "tests/stdlib/family_rules.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace zkstd;
using namespace zkstd_test;

namespace {

// Matches names ignoring case, so "tempo" finds "Tempo". The first match wins, and null means the
// block has no such parameter.
const StdParameter* FindParameter(const StdBlock& b, const QString& name) {
    for (const StdParameter& p : b.parameters)
        if (QString::fromStdString(p.name).compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

// The socket (parameter or pin) of a name, and its type; false when the block has none.
bool FindSocket(const StdBlock& b, const std::string& name, TZkDataType& type) {
    const QString n = QString::fromStdString(name);
    // Parameters are searched before pins, so a pin sharing a parameter's name is never reached;
    // the uniqueness check in ParametersAndTextsFitTheFilesAndTheEditor refuses such blocks
    // anyway.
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

// Trace label naming the block, its library and its opcode, so a failure inside the loops points
// to one block.
QString Describe(const StdBlock& b) {
    return QStringLiteral("%1 (%2, opcode %3)")
        .arg(QString::fromStdString(b.name), QString::fromStdString(b.library))
        .arg(b.code);
}

// Lines of a primitive text, split at CR LF.
QStringList TextLines(const StdBlock& b) {
    // Empty pieces are dropped, so a text ending in CR LF gives no trailing empty line.
    return QString::fromStdString(b.text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Splits on runs of whitespace and semicolons, so "TIPO Byte; $01" gives TIPO, Byte and $01.
QStringList Tokens(const QString& line) {
    return line.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts);
}

// The TIPO line of a primitive text as its tokens, or an empty list.
QStringList TipoLine(const StdBlock& b) {
    // Only the first line that starts with TIPO, in capitals, is taken.
    for (const QString& line : TextLines(b))
        if (line.startsWith(QStringLiteral("TIPO"))) return Tokens(line);
    return {};
}

// Size in ANSI bytes, because the limits checked below apply to the encoded text, not to the
// QString length.
int AnsiSize(const std::string& text) { return static_cast<int>(ToAnsi(QString::fromStdString(text)).size()); }

bool Encodable(const std::string& text) {
    const QString s = QString::fromStdString(text);
    // A character with no ANSI form comes back changed from the round trip and fails.
    return FromAnsi(ToAnsi(s)) == s;
}

// Device names of an i2c_desc.txt text, read by the compiler's rules; `error` tells the first
// rule broken.
struct DeviceFile {
    // `names` and `codeCounts` run in parallel, one entry per device.
    std::vector<std::string> names;
    std::vector<int> codeCounts;
    // Empty when no rule was broken.
    QString error;
};

DeviceFile ReadDeviceFile(const QByteArray& bytes) {
    // Step letter to the number of step codes it adds. A token is judged by its first character
    // only, so "I F" adds 4 + 3 = 7, and a token led by a letter not in the map is an error.
    static const std::map<QChar, int> codes{{u'0', 3}, {u'1', 3}, {u'3', 1}, {u'4', 1}, {u'A', 3}, {u'C', 2}, {u'F', 3},
                                            {u'I', 4}, {u'K', 4}, {u'R', 3}, {u'S', 4}, {u'V', 4}, {u'W', 3}, {u'Z', 3}};
    DeviceFile file;
    // Split only at CR LF, so a lone CR or LF stays inside a line and breaks the line-end rule
    // below.
    QStringList lines = FromAnsi(bytes).split(QStringLiteral("\r\n"));
    QString pendingName;
    for (const QString& line : lines) {
        // Empty lines and lines starting with ';' are skipped as comments.
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.contains(u'\n') || line.contains(u'\r')) file.error = QStringLiteral("line end other than CR LF");
        // Lines alternate: a name line, then one steps line. `pendingName` holds the name waiting
        // for its steps.
        if (pendingName.isEmpty()) {
            if (line.size() > 16) file.error = QStringLiteral("name longer than 16: ") + line;
            pendingName = line;
            continue;
        }
        const QStringList tokens = Tokens(line);
        // A steps line needs two tokens or more: "I" alone fails while "I F" passes.
        if (tokens.size() < 2) file.error = QStringLiteral("steps line with fewer than two tokens: ") + line;
        int count = 0;
        for (const QString& t : tokens) {
            auto it = codes.find(t[0]);
            if (it == codes.end())
                file.error = QStringLiteral("step letter that adds nothing: ") + t;
            else
                count += it->second;
        }
        // More than 239 codes fails; 60 "K" tokens at 4 each make 240, the case tried in
        // DeviceFileFollowsTheReaderRules.
        if (count > 239) file.error = QStringLiteral("more than 239 step codes: ") + pendingName;
        file.names.push_back(pendingName.toStdString());
        file.codeCounts.push_back(count);
        pendingName.clear();
    }
    // A name left without a steps line at the end fails.
    if (!pendingName.isEmpty()) file.error = QStringLiteral("device without steps: ") + pendingName;
    if (file.names.size() > 32) file.error = QStringLiteral("more than 32 devices");
    return file;
}

DeviceFile InstalledDeviceFile() {
    QFile f(QString::fromStdString(StdI2cDescSourcePath()));
    // A file that cannot be opened comes back as an error naming the path, so tests that need it
    // fail with that message instead of an empty list.
    if (!f.open(QIODevice::ReadOnly)) return {{}, {}, QStringLiteral("cannot open ") + f.fileName()};
    return ReadDeviceFile(f.readAll());
}

bool IsCrcDnp(const StdBlock& b) {
    // Blocks that answer true are checked to stay off the 200 model and to be offered on the 201
    // and 300 models.
    const int f = Family(b.code), v = Variant(b.code);
    return (f == 48 && v == 2) || (f == 8 && (v == 70 || v == 102)) ||
           (f == 58 && (v == 70 || v == 86 || v == 102 || v == 118));
}

bool Offers(const StdBlock& b, TZkModel model) {
    return std::find(b.models.begin(), b.models.end(), model) != b.models.end();
}

} // namespace

// Every block's opcode and variant must have a generator rule. RuleViolations asks FindSocket for
// each name the rule needs, and any problem it returns fails the block.
TEST(StdBlockTable, EveryBlockHasTheOperandsItsFamilyLooksUp) {
    const std::vector<Rule> rules = GeneratorRules();
    for (const StdBlock& b : StandardBlocks()) {
        SCOPED_TRACE(Describe(b).toStdString());
        const Rule* rule = RuleFor(rules, b.code);
        // ASSERT ends the whole test at the first block with no rule, since the operand check
        // needs one.
        ASSERT_NE(rule, nullptr) << "no code generation for this opcode and variant";
        const QStringList problems = RuleViolations(
            *rule, [&](const QString& name, TZkDataType& type) { return FindSocket(b, name.toStdString(), type); });
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("; ")).toStdString();
    }
}

TEST(StdBlockTable, VariantsAndSpecialEntriesFitTheFirstCodeWord) {
    for (const StdBlock& b : StandardBlocks()) {
        SCOPED_TRACE(Describe(b).toStdString());
        const int f = Family(b.code), v = Variant(b.code);
        // Only three special entries are read, so a fourth would be lost.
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
        // Families listed in kNoVariantFamilies must have variant 0.
        if (kNoVariantFamilies.count(f)) {
            EXPECT_EQ(v, 0) << "the variant would be lost";
        }
        // Level-bit families keep variants below 128. A block with an input socket E must carry
        // the input kind as its first skill; without E, no skill may be an input kind.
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
        // Family 6 needs a variant below 16, a first skill naming one of the four time scales, and
        // a Tempo parameter with a default.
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
        // Family 54 needs an even variant below 128, and a display-operation skill of MOVE, OR,
        // XOR or AND with zero width.
        if (f == 54) {
            EXPECT_TRUE(v % 2 == 0 && v < 128) << "the write operation takes bits 8 and 15";
            auto op =
                std::find_if(b.skills.begin(), b.skills.end(), [](const StdSkill& s) { return s.type == kSkillDisplayOp; });
            ASSERT_NE(op, b.skills.end());
            EXPECT_TRUE(op->text == "MOVE" || op->text == "OR" || op->text == "XOR" || op->text == "AND");
            EXPECT_EQ(op->bounds.right - op->bounds.left, 0) << "a type-13 skill would draw a crossed box";
        }
        if (f == 60) {
            // The two lowest variant bits must be clear, e.g. 4 or 8 but not 6.
            EXPECT_EQ(v % 4, 0) << "the module address takes bits 8 and 9";
        }
        if (f == 16) {
            // Family 16 needs a FAIXA parameter with a default.
            const StdParameter* band = FindParameter(b, "FAIXA");
            ASSERT_NE(band, nullptr);
            EXPECT_FALSE(band->value.empty()) << "an empty FAIXA gives a warning";
        }
    }
}

// Checks opcodes 128 to 136 and families 34 and 40 against the shapes the reader expects.
TEST(StdBlockTable, ReadingTimeOpcodesHaveTheShapeTheReaderNeeds) {
    // Read first, because opcode 131 names devices that must appear in the file; a file that
    // cannot be read stops the test.
    const DeviceFile devices = InstalledDeviceFile();
    ASSERT_TRUE(devices.error.isEmpty()) << devices.error.toStdString();
    for (const StdBlock& b : StandardBlocks()) {
        SCOPED_TRACE(Describe(b).toStdString());
        const int op = b.code;
        // 128 and 129 both have exactly one pin, an output for 128 and an input for 129.
        if (op == 128 || op == 129) {
            // Module 1..32 and point 1..8, the first two parameters, constants beginning with 1..9.
            ASSERT_GE(b.parameters.size(), 2u);
            // toInt gives 0 for text that is not a number, which the range checks below then
            // refuse.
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
            // The middle TIPO token is a device name that must be found among the file's names,
            // compared case-sensitively.
            EXPECT_NE(std::find(devices.names.begin(), devices.names.end(), tipo[1].toStdString()), devices.names.end())
                << "device " << tipo[1].toStdString() << " is not in i2c_desc.txt";
            const StdParameter* address = FindParameter(b, "Endereço");
            ASSERT_NE(address, nullptr);
            EXPECT_TRUE(ZkCheckLiteral(QString::fromStdString(address->value), address->type, false));
        }
        if (op == 132) {
            ASSERT_FALSE(b.parameters.empty());
            EXPECT_EQ(b.parameters[0].type, dtLogic);
            // The first parameter is a logic value written as N and digits, e.g. N12.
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
            // Only the first CR LF line of the first skill is matched, e.g. "ZKKIND=3".
            const QString first = QString::fromStdString(b.skills.front().text).section(QStringLiteral("\r\n"), 0, 0);
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^ZKKIND=[2-7]$")).match(first).hasMatch()) << first.toStdString();
            const StdParameter* table = FindParameter(b, "Tabela");
            ASSERT_NE(table, nullptr);
            EXPECT_LE(ZkDataTypeName(table->type).size(), 10) << "the table name is read at a fixed column";
        }
        if (op == 136) {
            const QStringList tipo = TipoLine(b);
            ASSERT_EQ(tipo.size(), 3);
            // The last TIPO token, read as a number, must exceed 511.
            EXPECT_GT(tipo[2].toInt(), 511);
            for (const StdPin& p : b.pins) EXPECT_NE(p.type, dtLogic) << "its pins become variables";
        }
        // Family 34 texts are one line of exactly three tokens, starting with LUT and ending in a
        // digit-led hexadecimal number with an H suffix, e.g. 0FFH; FFH fails.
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
            // The cycle count must be 1 to 16; a missing number reads as 0 and fails.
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
        // Counting LF against CR LF catches a bare LF; a bare CR is not counted here.
        EXPECT_EQ(QString::fromStdString(b.text).count(u'\n'), QString::fromStdString(b.text).count(QStringLiteral("\r\n")))
            << "lines of a primitive text end in CR LF";

        // Parameter and pin names share one set and are uppercased first, so "Tempo" and "TEMPO"
        // on one block clash.
        std::set<QString> names;
        for (const StdParameter& p : b.parameters) {
            EXPECT_TRUE(names.insert(QString::fromStdString(p.name).toUpper()).second) << "two sockets " << p.name;
            EXPECT_TRUE(Encodable(p.name) && AnsiSize(p.name) <= 64);
            EXPECT_NE(QString::fromStdString(p.name).compare("Controle", Qt::CaseInsensitive), 0);
            // The constant table has no Byte entries.
            EXPECT_NE(p.type, dtByte) << p.name;
            EXPECT_TRUE(ZkCheckLiteral(QString::fromStdString(p.value), p.type, true)) << p.name << " = " << p.value;
            // Hidden parameters must not be variables. Visible ones must be variables and must
            // carry kSocketShow.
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
    const std::map<int, std::vector<std::string>> constants{{8, {"StopByte", "Núm.Bytes"}},
                                                            {58, {"StopByte", "Núm.Bytes"}},
                                                            {18, {"StopByte", "Núm.Bytes", "TamStart", "Configuração"}},
                                                            {12, {"ZKNET", "NodoRemoto"}},
                                                            {20, {"ZKNET", "NodoRemoto"}},
                                                            {22, {"ZKNET"}},
                                                            {24, {"ZKNET"}},
                                                            {40, {"Núm.Ciclos"}},
                                                            {60, {"Endereço"}},
                                                            {131, {"Endereço"}},
                                                            {6, {"Tempo"}}};
    // Only listed families are checked, and a listed name the block lacks is skipped. A name it
    // has needs a non-empty value that passes ZkCheckLiteral.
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
        // At least 3 by 3 grid units.
        EXPECT_GE(b.width, 3);
        EXPECT_GE(b.height, 3);
        std::set<std::pair<int, int>> points;
        for (const StdPin& p : b.pins) {
            int x = 0, y = 0;
            // PinPoint writes the pin's grid point into x and y.
            PinPoint(b, p, x, y);
            EXPECT_TRUE(x >= 0 && x <= b.width && y >= 0 && y <= b.height) << p.name;
            // At least one coordinate must lie on a border, so a pin never sits inside the block.
            EXPECT_TRUE(x == 0 || y == 0 || x == b.width || y == b.height) << p.name << " is not on the edge";
            EXPECT_TRUE(points.insert({x, y}).second) << p.name << " shares its point";
        }
        for (const StdParameter& p : b.parameters) {
            // Hidden parameters draw no box, so their boxes are not checked.
            if (p.flags & kSocketHidden) continue;
            EXPECT_TRUE(p.box.left >= 0 && p.box.top >= 0 && p.box.right <= b.width && p.box.bottom <= b.height &&
                        p.box.left < p.box.right && p.box.top < p.box.bottom)
                << p.name;
        }
        for (const StdSkill& s : b.skills)
            EXPECT_TRUE(s.bounds.left >= 0 && s.bounds.top >= 0 && s.bounds.right <= b.width && s.bounds.bottom <= b.height);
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
    // Opcodes 128 to 255 are kept as they are and others are reduced to their family, so one set
    // holds both kinds.
    for (const StdBlock& b : StandardBlocks()) seen.insert(b.code >= 128 && b.code <= 255 ? b.code : Family(b.code));
    // Every even family from 2 to 64 must be offered.
    for (int f = 2; f <= 64; f += 2) EXPECT_TRUE(seen.count(f)) << "family " << f;
    // 134 is what the reader makes of 136; 135 is not an opcode.
    for (int op : {128, 129, 130, 131, 132, 133, 136}) EXPECT_TRUE(seen.count(op)) << "opcode " << op;
}

TEST(StdBlockTable, LibrariesPerModelAndPaletteNames) {
    std::set<std::string> files;
    for (const StdLibrary& lib : StandardLibraries()) {
        // Each library file appears once.
        EXPECT_TRUE(files.insert(lib.file).second) << lib.file;
        EXPECT_LE(AnsiSize(lib.name), 64);
        EXPECT_LE(AnsiSize(lib.notes), 400);
        EXPECT_FALSE(lib.models.empty());
        // At most 32 models per library.
        EXPECT_LE(lib.models.size(), 32u);
        EXPECT_TRUE(std::any_of(StandardBlocks().begin(), StandardBlocks().end(),
                                [&](const StdBlock& b) { return b.library == lib.file; }))
            << lib.file << " holds no block";
    }
    for (const StdBlock& b : StandardBlocks()) {
        const StdLibrary* lib = FindLibrary(b.library);
        ASSERT_NE(lib, nullptr) << b.name;
        // Each block's model list must equal its library's, so Offers gives the same answer for a
        // block as for its library.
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
            EXPECT_TRUE(
                tabNames.insert({QString::fromStdString(b.category), QString::fromStdString(b.name).toUpper()}).second)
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
    // Each text with whether the reader accepts it. The second name is 18 characters, over 16. "I"
    // alone has one token, "X" is no step letter, and the last has no steps line.
    const Case cases[] = {
        {"; c\r\nDEV\r\nI F\r\n", true},
        {"NOME_MAIS_LONGO_17\r\nI F\r\n", false},
        {"DEV\r\nI\r\n", false},
        {"DEV\r\nI X\r\n", false},
        {"DEV\r\n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadDeviceFile(c.text).error.isEmpty(), c.ok) << c.text;
    // 60 "K" tokens at 4 codes each make 240, one over the limit.
    QByteArray many = "DEV\r\n";
    for (int i = 0; i < 60; ++i) many += "K ";
    EXPECT_FALSE(ReadDeviceFile(many + "\r\n").error.isEmpty()) << "240 codes";
}
