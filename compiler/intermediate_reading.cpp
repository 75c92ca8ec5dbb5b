// The reading pass of the compiler: the intermediate text into block records and RAM tables.

#include "compiler/program_compiler.h"

#include "compiler/logging.h"
#include "compiler/zk_cipher.h"
#include "compiler/zlp_reader.h"
#include "compiler/zlp_tokenizer.h"
#include "model/base/text_codec.h"

#include <cmath>
#include <memory>

namespace {

const QString kCorrupt = QStringLiteral("Arquivo ZLP incorreto ou corrompido.");
const QString kReadError = QStringLiteral("Erro de leitura do arquivo.");

// Reads the next line; false at the end or on a read failure (Failed set).
bool NextLine(TZkCipher* file, QString& line, bool& failed) {
    // A false result is either the end of the text or a read failure; the cipher's last error
    // tells them apart.
    if (ZkCipherReadLn(file, line)) return true;
    failed = ZkCipherLastError() == zkcReadFailed;
    return false;
}

} // namespace

// Each of these three finders returns the first entry that matches exactly, case included, or
// nullptr when none does.
const TAeeConnection* TAeeBlock::FindConnection(const QString& name) const {
    for (const TAeeConnection& c : Connections)
        if (c.Name == name) return &c;
    return nullptr;
}

const TAeeParameter* TAeeBlock::FindParameter(const QString& name) const {
    for (const TAeeParameter& p : Parameters)
        if (p.Name == name) return &p;
    return nullptr;
}

const TAeeSpecial* TAeeBlock::FindSpecial(const QString& type) const {
    for (const TAeeSpecial& s : Specials)
        if (s.Type == type) return &s;
    return nullptr;
}

// An unknown type name gives dtUndefined. Both "Longint" and "Int. Longo" map to dtLongInt.
TZkDataType AeeTypeFromName(const QString& name) {
    static const QHash<QString, TZkDataType> types{
        {QStringLiteral("Lógico"), dtLogic},       {QStringLiteral("Byte"), dtByte},
        {QStringLiteral("Word"), dtWord},          {QStringLiteral("Inteiro"), dtInteger},
        {QStringLiteral("Real"), dtReal},          {QStringLiteral("String"), dtString},
        {QStringLiteral("Longint"), dtLongInt},    {QStringLiteral("Int. Longo"), dtLongInt},
        {QStringLiteral("Data"), dtDate},          {QStringLiteral("Hora"), dtTime},
        {QStringLiteral("Dia semana"), dtWeekDay},
    };
    return types.value(name, dtUndefined);
}

// The layout follows Model at construction; Clear takes it again from the current Model.
TAeeIsolatedCompiler::TAeeIsolatedCompiler() { m_layout = AeeLayoutForModel(Model); }

// Resets everything for a new compile. The node-name and variable tables keep kAeeFirstUserEntry
// empty entries in front, and new names are given indexes after them.
void TAeeIsolatedCompiler::Clear() {
    m_layout = AeeLayoutForModel(Model);
    m_blocks.clear();
    m_nodeNames.assign(kAeeFirstUserEntry, {});
    m_variables.assign(kAeeFirstUserEntry, {});
    m_constants.clear();
    m_tables.clear();
    m_devices.clear();
    m_nodeNameIndex.clear();
    m_constantIndex.clear();
    m_bitOfNode.clear();
    m_internalNames = 0;
    m_lutCount = 0;
    m_tableBytes = 0;
    m_nextFreeName = kAeeFirstUserEntry;
    DiscardImage();
    m_card = m_display = m_failed = m_textRead = false;
    m_pageId = m_blockId = 0;
    m_terms = {};
}

void TAeeIsolatedCompiler::DiscardImage() {
    // A new buffer every time: nothing of a previous program can be sent.
    m_image.assign(std::size_t(kAeeMaxImageWords) + 8, 0);
    m_wordCount = 0;
    m_crc = 0;
    m_codeStart = 0;
    m_stats = {};
}

std::uint16_t TAeeIsolatedCompiler::ImageWord(int i) const {
    if (i < 0 || i >= int(m_image.size())) return 0;
    return m_image[std::size_t(i)];
}

void TAeeIsolatedCompiler::PadImage() {
    // 20 words give end 24 and zero words 20 to 24. 16 words also give 24, because a count already
    // on a multiple of 8 still moves on to the next one.
    const int end = (m_wordCount / 8 + 1) * 8;
    for (int i = m_wordCount; i <= end && i < int(m_image.size()); ++i) m_image[std::size_t(i)] = 0;
}

// Severity 3 or more marks the compile as failed. Each message carries the current block and page
// identities so it can be placed.
void TAeeIsolatedCompiler::AeeMessage(const QString& text, int code, int severity) {
    if (severity >= 3) m_failed = true;
    if (OnMessage) OnMessage(text, m_blockId, m_pageId, code, severity);
}

void TAeeIsolatedCompiler::SetCurrent(const TAeeBlock& block) {
    m_pageId = block.PageId;
    m_blockId = block.BlockId;
}

// The order is: Clear, read the text, resolve names, check variable space, move the RAM tables
// down, then build the image. Each step stops the compile at its first failure.
bool TAeeIsolatedCompiler::AeeCompileZlp() {
    Clear();
    std::unique_ptr<TZkCipher> file;
    if (!ZkCipherOpen(file, FileName)) {
        AeeError(QStringLiteral("Falha na abertura do arquivo no compilador."));
        return false;
    }
    if (!ReadText(file.get())) return false;
    m_textRead = true;
    // The file is closed once the text is read, before names are resolved.
    file.reset();
    m_pageId = m_blockId = 0;
    if (!ResolveNames()) return false;
    if (!CheckVariableSpace()) return false;
    // The card and the display take RAM below the tables.
    const int lower = (m_card ? 576 : 0) + (m_display ? 1024 : 0);
    for (TAeeRamTable& t : m_tables) t.Address = std::uint16_t(t.Address - lower);
    return AeeBuildImage();
}

bool TAeeIsolatedCompiler::ReadText(TZkCipher* file) {
    // The text is read once; both readings go through its lines.
    std::vector<QString> lines;
    QString line;
    bool failed = false;
    while (NextLine(file, line, failed)) lines.push_back(std::move(line));
    // A text enciphered with another key, or damaged, deciphers to noise: its first line is
    // not the one the pre-compiler always writes.
    if (lines.empty() || lines.front() != QLatin1String(";QUORIN")) {
        AeeError(failed ? kReadError : kCorrupt);
        return false;
    }
    // Even with a correct first line, a read failure later in the text stops the compile.
    if (failed) {
        AeeError(kReadError);
        return false;
    }
    // Both passes start after the ';BLOCOS' mark. The tables are read first, so their opcode-133
    // block records are in m_blocks ahead of the blocks ReadBlocks adds.
    if (!ReadRamTables(lines)) return false;
    return ReadBlocks(lines);
}

// The index of the line after ";BLOCOS", or -1 when there is none.
static qsizetype AfterBlocksMark(const std::vector<QString>& lines) {
    // Lines are trimmed before the comparison, so blanks around the mark are allowed.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (QStringView(lines[i]).trimmed() == QLatin1String(";BLOCOS")) return qsizetype(i) + 1;
    return -1;
}

// The opcode of an operation line ("OP", blanks, the opcode, a blank) written in plain decimal
// digits; -1 for any other line, which is then read the long way.
static int PlainOpcode(const QString& line) {
    // "  OP 12 x" gives 12. "OP12", "OP $0C" and a line that ends right after the digits all give
    // -1. At most 9 digits are read so the value fits an int; a tenth digit is then not a blank,
    // which also gives -1.
    const QChar* c = line.constData();
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && c[i].unicode() <= 0x20) ++i;
    if (n - i < 2 || c[i] != u'O' || c[i + 1] != u'P') return -1;
    i += 2;
    if (i == n || c[i].unicode() > 0x20) return -1;
    while (i < n && c[i].unicode() <= 0x20) ++i;
    const qsizetype start = i;
    int value = 0;
    while (i < n && i - start < 9 && c[i] >= u'0' && c[i] <= u'9') value = value * 10 + (c[i++].unicode() - u'0');
    if (i == start || i == n || c[i].unicode() > 0x20) return -1;
    return value;
}

// Reads the RAM-table sections (opcode 133) that follow ';BLOCOS'. Each section gets a block
// record, and each that declares a type-1 table also gets a RAM table with its address and rows.
bool TAeeIsolatedCompiler::ReadRamTables(const std::vector<QString>& lines) {
    const qsizetype first = AfterBlocksMark(lines);
    if (first < 0) {
        AeeError(kCorrupt);
        return false;
    }

    // One RAM-table section: from its operation line to the next operation line. The rows
    // ("C1R" + row + "=" + value) are taken wherever they stand in the section, before or after
    // the parameter line that names the table.
    int tableBytes = 0;
    bool inSection = false, named = false;
    TAeeRamTable table;
    bool opened = false;
    QStringList rows;
    // Rows that do not convert are reported by ReadTableRows; the reading goes on.
    auto closeSection = [&] {
        inSection = false;
        if (opened) ReadTableRows(table, rows);
    };
    QStringList tokens;
    // Outside a section an operation line only matters when it opens one (opcode 133); the
    // others just leave their identities behind, and only the last one's stay. Those with a
    // plain opcode are passed over unread, and the last of them is read at the end.
    std::vector<std::size_t> passedOver;
    for (std::size_t at = std::size_t(first); at < lines.size(); ++at) {
        const QString& line = lines[at];
        const QStringView trimmed = QStringView(line).trimmed();
        // Only operation lines and the lines of a section matter here.
        if (!inSection && !trimmed.startsWith(QLatin1String("OP"))) continue;
        // Only the low byte is the opcode, so 0x0285 still counts as 133 and is read in full.
        if (const int opcode = PlainOpcode(line); !inSection && opcode >= 0 && (opcode & 0xFF) != 133) {
            passedOver.push_back(at);
            continue;
        }
        // Only OP and PAR lines are tokenised; the other lines of a section are matched on their
        // trimmed text.
        const bool mayTokenize = trimmed.startsWith(QLatin1String("OP")) || trimmed.startsWith(QLatin1String("PAR"));
        const int last = mayTokenize ? AeeTokenize(line, tokens) : 0;
        const bool opLine = last >= 3 && tokens[0] == QLatin1String("OP");
        if (opLine) {
            // A section must reach the parameter line that names its table before the next
            // operation line starts.
            if (inSection && !named) {
                AeeError(QStringLiteral("ERRO ZLP Tab RAM. Falha de construção do arquivo ZLP."));
                return false;
            }
            if (inSection) {
                closeSection();
                if (opened) m_tables.push_back(table);
            }
            TZlpOperation op;
            ZlpReadOperation(tokens, last, op);
            m_pageId = op.PageId;
            m_blockId = op.BlockId;
            // An operation line read in full sets the identities, so the lines passed over before
            // it no longer count.
            passedOver.clear();
            if ((op.Opcode & 0xFF) == 133) {
                // A RAM-table section counts as a block against the 4501-block limit.
                if (int(m_blocks.size()) >= kAeeMaxBlocks) {
                    AeeError(QStringLiteral("Excedeu limite de blocos (4501)."));
                    return false;
                }
                TAeeBlock record;
                record.Opcode = 133;
                record.PageId = op.PageId;
                record.BlockId = op.BlockId;
                // The name is the last token without its ';', or empty when the last token has no
                // ';'.
                record.Name = tokens[last].startsWith(u';') ? tokens[last].mid(1) : QString();
                m_blocks.push_back(record);
                inSection = true;
                named = opened = false;
                table = {};
                rows.clear();
            }
            continue;
        }
        if (!inSection) continue;
        if (trimmed.startsWith(QLatin1String("C1R"))) {
            rows << trimmed.toString();
            continue;
        }
        // Once the naming line is read, only rows are taken; any TIPO, ESP or NUMROWS line after
        // it is ignored.
        if (named) continue;
        // Only a TIPO line ending in 1 opens a table. Without one, the section stays a block
        // record with no RAM table.
        if (trimmed.startsWith(QLatin1String("TIPO")) && trimmed.endsWith(u'1')) {
            if (int(m_tables.size()) >= kAeeMaxRamTables) {
                AeeError(QStringLiteral("Excedeu limite de tabelas em RAM (64)."));
                return false;
            }
            opened = true;
        } else if (trimmed.startsWith(QLatin1String("ESP")) && !trimmed.isEmpty()) {
            // The item type is the last character of the ESP line, such as '5'.
            table.ItemType = trimmed.back().toLatin1();
        } else if (trimmed.startsWith(QLatin1String("NUMROWS="))) {
            const auto rowsValue = AeeParseNumber(trimmed.mid(8).toString());
            // A missing, zero, negative or larger-than-0xFFFF row count becomes 0.
            table.Rows = rowsValue && *rowsValue > 0 && *rowsValue <= 0xFFFF ? std::int32_t(*rowsValue) : 0;
        } else if (trimmed.startsWith(QLatin1String("PAR")) && line.mid(5, 6) == QLatin1String("Tabela")) {
            TZlpSocketLine socket;
            if (ZlpReadSocketLine(tokens, last, socket)) table.Name = socket.Value;
            named = true;
            // Sizes are only worked out for an opened table, and only item types '2' to '7' are
            // accepted.
            if (!opened) continue;
            if (table.ItemType < '2' || table.ItemType > '7') {
                AeeError(QStringLiteral("Erro. Tipo de tabela não suportado."));
                opened = false;
                continue;
            }
            // A table takes 2 bytes per row, 4 for types 5 and 7, and 1 for types 2 and 6 rounded
            // up to an even count. So 5 rows take 6 bytes as type 2 and 20 bytes as type 7.
            int bytes = table.Rows * 2;
            if (table.ItemType == '5' || table.ItemType == '7') bytes = table.Rows * 4;
            if (table.ItemType == '2' || table.ItemType == '6') bytes = table.Rows + (table.Rows & 1);
            tableBytes += bytes;
            if (tableBytes > m_layout.RamTableSpace) {
                AeeError(QStringLiteral("Limite de espaço para tabelas em RAM excedido."));
                return false;
            }
            // Tables stack down from RamTop in the order they are named. With RamTop T, a first
            // table of 6 bytes sits at T - 6 and a next one of 20 bytes at T - 26.
            table.Address = std::uint16_t(m_layout.RamTop - tableBytes);
            m_tableBytes = tableBytes;
        }
    }
    // The last section ends with the text and is closed the same way as the others.
    if (inSection) {
        if (!named) {
            AeeError(QStringLiteral("ERRO ZLP Tab RAM. Falha de construção do arquivo ZLP."));
            return false;
        }
        closeSection();
        if (opened) m_tables.push_back(table);
    }
    // The last passed-over line that reads as an operation sets the identities left for later
    // messages. Earlier lines are only tried when a later one fails to read.
    for (auto at = passedOver.rbegin(); at != passedOver.rend(); ++at) {
        TZlpOperation op;
        if (!ZlpReadOperation(tokens, AeeTokenize(lines[*at], tokens), op)) continue;
        m_pageId = op.PageId;
        m_blockId = op.BlockId;
        break;
    }
    return true;
}

// Rows are numbered from 1 and may come in any order. A row absent from the text stays 0, and a
// repeated row keeps its last value.
bool TAeeIsolatedCompiler::ReadTableRows(TAeeRamTable& table, const QStringList& rows) {
    const int n = table.Rows;
    std::vector<std::int64_t> values(std::size_t(n), 0);
    std::vector<std::uint32_t> longs(std::size_t(n), 0);
    bool ok = true;
    for (const QString& row : rows) {
        const qsizetype eq = row.indexOf(u'=');
        bool indexOk = false;
        // The row number lies between "C1R" and '=': "C1R3=10" is row 3 with the value 10.
        const int r = eq > 3 ? row.mid(3, eq - 3).toInt(&indexOk) : 0;
        if (!indexOk || r < 1 || r > n) {
            AeeError(QStringLiteral("Linha de tabela fora do limite: ") + row);
            ok = false;
            continue;
        }
        QString text = row.mid(eq + 1).trimmed();
        // A quoted single character, such as 'A', stands for its 8-bit code.
        if (text.size() == 3 && text[0] == u'\'' && text[2] == u'\'')
            text = QString::number(static_cast<unsigned char>(ToAnsiChar(text[1])));
        const std::size_t at = std::size_t(r - 1);
        // Type 5 rows are reals kept as their 32-bit float bits; they fill only longs.
        if (table.ItemType == '5') {
            bool realOk = false;
            const double v = text.toDouble(&realOk);
            if (!realOk || !ZkRealFitsFloat(v)) {
                AeeError(QStringLiteral("Constante Real rejeitada(") + text + u')');
                ok = false;
                continue;
            }
            longs[at] = ZkRealToFloat(v);
            continue;
        }
        const auto v = AeeParseNumber(text);
        const bool isLong = table.ItemType == '7';
        // Long rows accept -2147483648 to 4294967295 and the others -32768 to 65535, so both the
        // signed and unsigned forms fit.
        const bool fits = v && (isLong ? (*v >= -2147483648LL && *v <= 4294967295LL) : (*v >= -32768 && *v <= 65535));
        if (!fits) {
            AeeError((isLong ? QStringLiteral("Constante Longint rejeitada(")
                             : QStringLiteral("Constante Inteiro/Word rejeitada(")) +
                     text + u')');
            ok = false;
            continue;
        }
        values[at] = *v;
        longs[at] = std::uint32_t(*v);
    }
    // Types 2 and 6 pack two rows per word, with the even-numbered row in the high byte: rows 1
    // and 2 holding 0x12 and 0x34 give 0x3412. Types 5 and 7 take two words per row, high half
    // first. The others take one word per row.
    table.Words.clear();
    for (int i = 0; i < n; ++i) {
        const std::size_t at = std::size_t(i);
        switch (table.ItemType) {
        case '2':
        case '6':
            if (i % 2 == 0)
                table.Words.push_back(std::uint16_t(values[at] & 0xFF));
            else
                table.Words.back() = std::uint16_t(table.Words.back() | ((values[at] & 0xFF) << 8));
            break;
        case '5':
        case '7':
            table.Words.push_back(std::uint16_t(longs[at] >> 16));
            table.Words.push_back(std::uint16_t(longs[at]));
            break;
        default: table.Words.push_back(std::uint16_t(values[at])); break;
        }
    }
    // Returns false when any row was rejected, but the words are built anyway with 0 in those
    // rows.
    return ok;
}

// Every operation line outside a RAM-table section starts a block record, and the lines after it,
// up to the next operation line, fill that block.
bool TAeeIsolatedCompiler::ReadBlocks(const std::vector<QString>& lines) {
    const qsizetype first = AfterBlocksMark(lines);
    if (first < 0) {
        AeeError(kCorrupt);
        return false;
    }
    QStringList tokens;
    bool skipping = true; // before the first operation line and inside RAM-table sections
    for (std::size_t at = std::size_t(first); at < lines.size(); ++at) {
        const int last = AeeTokenize(lines[at], tokens);
        if (last == 0) continue;
        if (last >= 3 && tokens[0] == QLatin1String("OP")) {
            TZlpOperation op;
            ZlpReadOperation(tokens, last, op);
            m_pageId = op.PageId;
            m_blockId = op.BlockId;
            // The low byte is the opcode and the next byte the variant: 0x0205 is opcode 5,
            // variant 2.
            const auto opcode = std::uint8_t(op.Opcode & 0xFF);
            // Opcode-133 sections were already read by ReadRamTables, so their lines are skipped
            // until the next operation line.
            skipping = opcode == 133;
            if (skipping) continue;
            if (!NewBlock(opcode, std::uint16_t((op.Opcode >> 8) & 0xFF), tokens, last)) return false;
            m_blocks.back().PageId = op.PageId;
            m_blocks.back().BlockId = op.BlockId;
            continue;
        }
        if (skipping || m_blocks.empty()) continue;
        if (!ReadBlockLine(m_blocks.back(), tokens, last)) return false;
    }
    return true;
}

bool TAeeIsolatedCompiler::NewBlock(std::uint8_t opcode, std::uint16_t variant, const QStringList& tokens, int last) {
    if (int(m_blocks.size()) >= kAeeMaxBlocks) {
        AeeError(QStringLiteral("Excedeu limite de blocos (4501)."));
        return false;
    }
    // Opcode 46 marks the program as using the card and opcode 54 the display. Opcode 54 is
    // reported as an error under models other than 201 and 300, but the display is still recorded.
    if (opcode == 46) m_card = true;
    if (opcode == 54) {
        if (Model != mdl201 && Model != mdl300)
            AeeError(QStringLiteral("Blocos de IHM não são suportados por controlador Zlk200."));
        m_display = true;
    }
    TAeeBlock record;
    // A variable by number is kept in the form its pins are read in.
    record.Opcode = opcode == 136 ? 134 : opcode;
    record.Variant = variant;
    if (tokens[last].startsWith(u';')) record.Name = tokens[last].mid(1);
    m_blocks.push_back(std::move(record));
    return true;
}

bool TAeeIsolatedCompiler::ReadBlockLine(TAeeBlock& block, const QStringList& tokens, int last) {
    const QString& key = tokens[0];
    // TIPO gives the device name of an opcode-131 block, and its third token may replace the
    // variant taken from the operation line.
    if (key == QLatin1String("TIPO")) {
        if (last >= 1 && block.Opcode == 131) block.Device = tokens[1];
        if (last >= 2)
            if (const auto v = AeeParseNumber(tokens[2])) block.Variant = std::uint16_t(*v);
        return true;
    }
    auto addConnection = [&](const QString& name, const QString& node) {
        if (int(block.Connections.size()) >= kAeeMaxConnections) {
            AeeError(QStringLiteral("Excedeu limite de conexões em um bloco (21)."));
            return false;
        }
        block.Connections.push_back({name, node, -1});
        return true;
    };
    auto addParameter = [&](TAeeParameter p) {
        if (int(block.Parameters.size()) >= kAeeMaxParameters) {
            AeeError(QStringLiteral("Excedeu limite de parâmetros em um bloco (261)."));
            return false;
        }
        block.Parameters.push_back(std::move(p));
        return true;
    };
    if (key == QLatin1String("PAR") || key == QLatin1String("CON")) {
        TZlpSocketLine s;
        if (!ZlpReadSocketLine(tokens, last, s)) return true;
        const bool par = key == QLatin1String("PAR");
        // The "Controle" parameter is dropped.
        if (par && s.Name == QLatin1String("Controle")) return true;
        const TZkDataType type = AeeTypeFromName(s.TypeName);
        if (block.Opcode == 134 && !par) {
            // A variable by number: each pin names the variable of the block's variant word.
            const int n = block.Variant > 511 ? block.Variant / 2 - 256 : block.Variant;
            TAeeParameter p;
            p.Name = s.Name;
            p.TypeName = QStringLiteral("Variável");
            p.Value = QStringLiteral("V%1").arg(n);
            p.Node = s.Node;
            return addParameter(std::move(p));
        }
        // Logic pins become connections, except the logic parameters of opcode-132 blocks, which
        // stay parameters. CON lines of any other type become parameters with no value.
        if (type == dtLogic && (!par || block.Opcode != 132)) return addConnection(s.Name, s.Node);
        TAeeParameter p;
        p.Name = s.Name;
        p.TypeName = s.TypeName;
        p.Type = type;
        p.Value = par ? s.Value : QString();
        p.Node = s.Node;
        return addParameter(std::move(p));
    }
    if (key == QLatin1String("ESP")) {
        // Specials past the limit, and ESP lines with no type, are dropped without an error.
        if (int(block.Specials.size()) >= kAeeMaxSpecials || last < 1) return true;
        TAeeSpecial sp;
        sp.Type = tokens[1];
        if ((sp.Type == QLatin1String("3") || sp.Type == QLatin1String("13")) && last >= 2) sp.Text = tokens[2];
        // For type 6, a fifth token "s" gives the text "1000"; otherwise the fourth token is the
        // text.
        if (sp.Type == QLatin1String("6")) {
            if (last >= 4 && tokens[4] == QLatin1String("s"))
                sp.Text = QStringLiteral("1000");
            else if (last >= 3)
                sp.Text = tokens[3];
        }
        block.Specials.push_back(sp);
        return true;
    }
    if (key == QLatin1String("LUT")) {
        TAeeParameter p;
        p.Name = QStringLiteral("LUT");
        p.TypeName = QStringLiteral("Word");
        p.Type = dtWord;
        p.Value = last >= 2 ? tokens[2] : QString();
        // Each LUT line gets its own node, numbered across the whole program as "#1", "#2" and so
        // on.
        p.Node = QStringLiteral("#%1").arg(++m_lutCount);
        return addParameter(std::move(p));
    }
    // Any other line is ignored.
    return true;
}
