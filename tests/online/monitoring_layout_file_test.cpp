// Monitoring layouts (.zlg): the bytes written against a writer of the test's own, the round
// trip, the merge into another version of the program, the sort orders and damaged files.
#include "online/monitoring_layout_file.h"
#include "platform/file_saver.h"
#include "tests/support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// A program word as the enumerator reports it: name, address and data type.
struct FakeWord {
    QString name;
    int address;
    TZkDataType type;
};
// A program bit as the enumerator reports it: name and bit index.
struct FakeBit {
    QString name;
    int index;
};

// A compiled program as its enumerators report it.
struct FakeProgram {
    std::vector<FakeWord> words; // listed as variables
    std::vector<FakeBit> bits;   // listed as nodes
    // Returns enumerators that read the lists when called. The lambdas capture this, so the
    // FakeProgram must outlive every TZLGFile built from them. Words go out through EnumNodes with
    // address and type, and bits through EnumVariables with their index.
    TZLGProgram Enumerators() const {
        TZLGProgram p;
        p.EnumNodes = [this](const TZkEnumNodeEvent& e) {
            for (const auto& w : words) e(w.name, w.address, w.type);
        };
        p.EnumVariables = [this](const TZkEnumVariableEvent& e) {
            for (const auto& b : bits) e(b.name, b.index);
        };
        return p;
    }
};

// The test's own writer of the file format.
struct GoldenEntry {
    // Fields in the order and widths an entry takes on disk. In the expected lists below, kinds 0
    // and 1 are built-in and program nodes, and kinds 2 and 3 are built-in and program variables.
    std::uint8_t kind;
    QByteArray name;
    std::uint8_t type;
    std::uint8_t hidden;
    std::int32_t address;
    QByteArray shortName;
    std::uint8_t size;
};

// Appends v little-endian, lowest byte first: Le(out, 0x0100, 2) adds 00 01.
void Le(QByteArray& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}
// Pads text with zero bytes up to width; text must not be longer than width.
QByteArray Padded(const QByteArray& text, int width) {
    QByteArray b = text;
    b.append(QByteArray(width - text.size(), '\0'));
    return b;
}
// Writes magic 4, version 2, CRC 2, description 33, 130 zero bytes and comments 200, then two
// order bytes. This puts the node count at offset 373 and the first node at 375. Each list is a
// two-byte count followed by 86-byte entries (1 + 65 + 1 + 1 + 4 + 13 + 1).
QByteArray GoldenFile(std::uint16_t crc, const QByteArray& description, const QByteArray& comments, std::uint8_t nodeOrder,
                      std::uint8_t varOrder, const std::vector<GoldenEntry>& nodes, const std::vector<GoldenEntry>& vars) {
    QByteArray out;
    Le(out, 0xDFA8671D, 4);
    Le(out, 0x0100, 2);
    Le(out, crc, 2);
    out += Padded(description, 33);
    out += QByteArray(130, '\0');
    out += Padded(comments, 200);
    out.append(char(nodeOrder));
    out.append(char(varOrder));
    // Nodes first, then variables, each list with its own count.
    for (const auto* list : {&nodes, &vars}) {
        Le(out, list->size(), 2);
        for (const GoldenEntry& e : *list) {
            out.append(char(e.kind));
            out += Padded(e.name, 65);
            out.append(char(e.type));
            out.append(char(e.hidden));
            Le(out, std::uint32_t(e.address), 4);
            out += Padded(e.shortName, 13);
            out.append(char(e.size));
        }
    }
    return out;
}

// Returns an empty array when the file cannot be opened, so a missing file never equals a nonempty
// expectation.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Succeeds only when every byte is written.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Item names in their current order, from the node list or the variable list.
QStringList Names(const TZLGFile& f, bool nodes) {
    QStringList out;
    const int n = nodes ? f.NodeItemCount() : f.VariableItemCount();
    for (int i = 0; i < n; ++i) out << (nodes ? f.NodeItemAt(i) : f.VariableItemAt(i))->Name;
    return out;
}

// Finds the first item whose name matches exactly in case, and whose address matches too when one
// is given; -1 ignores the address.
const TZLGVarNodeItem* Find(const TZLGFile& f, bool nodes, const QString& name, int address = -1) {
    const int n = nodes ? f.NodeItemCount() : f.VariableItemCount();
    for (int i = 0; i < n; ++i) {
        const TZLGVarNodeItem* it = nodes ? f.NodeItemAt(i) : f.VariableItemAt(i);
        if (it->Name == name && (address < 0 || it->Address == address)) return it;
    }
    return nullptr;
}

// Each test gets a fresh temporary directory and a scripted prompter that records the message
// boxes and answers them from its list.
class Zlg : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
    ScopedPrompter prompter;
};

} // namespace

// Builds a layout from a program, saves it, compares every byte with GoldenFile and loads it back.
// One bit and two words give 8 built-in nodes plus Motor, and 17 built-in variables plus Nível and
// Total.
TEST_F(Zlg, SavedBytesMatchTheFormatAndLoadBack) {
    FakeProgram program;
    program.words = {{"Nível", 40, dtInteger}, {"Total", 44, dtLongInt}};
    program.bits = {{"Motor", 40}};
    TZLGFile layout(0xBEEF, program.Enumerators());
    layout.BuildFromProgram();
    ASSERT_EQ(layout.NodeItemCount(), 9);
    ASSERT_EQ(layout.VariableItemCount(), 19);
    layout.SetDescription(QStringLiteral("Descrição muito comprida, passa de 32 bytes")); // cut when stored
    layout.SetComments(QString(210, QLatin1Char('c')));
    layout.NodeItemAt(1)->SetHidden(true); // E10
    ASSERT_TRUE(layout.SortVariables(zlgOrderType));
    // A name ending in .txt is stored with .zlg in its place.
    layout.SetFileName(Path(QStringLiteral("maquina.txt")));
    EXPECT_EQ(layout.FileName(), Path(QStringLiteral("maquina.zlg")));
    ASSERT_TRUE(layout.SaveToFile());
    EXPECT_FALSE(layout.Modified());
    // The description is cut to 32 characters of one byte each, so Padded to 33 leaves a zero
    // after it. The 210 comment characters are cut to exactly 200.
    EXPECT_EQ(layout.Description(), QStringLiteral("Descrição muito comprida, passa "));

    // Built-ins first; within them by type (Inteiro 4 before Longint 7), then by name in natural
    // order; then the program's: Nível (Inteiro) before Total (Longint).
    std::vector<GoldenEntry> nodes = {
        {0, "E9", 1, 0, 6, "", 0},   {0, "E10", 1, 1, 7, "", 0},  {0, "RTS", 1, 0, 12, "", 0},
        {0, "CTS", 1, 0, 13, "", 0}, {0, "DTR", 1, 0, 11, "", 0}, {0, "DSR", 1, 0, 10, "", 0},
        {0, "DCD", 1, 0, 9, "", 0},  {0, "RI", 1, 0, 8, "", 0},   {1, "Motor", 1, 0, 40, "", 0}};
    std::vector<GoldenEntry> vars;
    const char* inteiros[] = {"E1", "E2",  "E3", "E4", "E5", "E6", "E7", "E8",
                              "E9", "E10", "S1", "S2", "S3", "S4", "S5", "S6"};
    // Word index of each built-in in the type-and-name order above. An entry's address is twice
    // its index and its short name is V plus the index, so E9 at word 14 has address 28 and short
    // name V14.
    const int shorts[] = {0, 1, 2, 3, 4, 5, 6, 7, 14, 15, 8, 9, 10, 11, 12, 13};
    for (int i = 0; i < 16; ++i)
        vars.push_back({2, inteiros[i], 4, 0, 2 * shorts[i], "V" + QByteArray::number(shorts[i]), 2});
    vars.push_back({2, "E9+E10", 7, 0, 32, "V16", 4});
    // Program variables follow the same rule: Nível at 40 is V20 and Total at 44 is V22. Names are
    // stored one byte per character.
    vars.push_back({3, "N\xEDvel", 4, 0, 40, "V20", 1});
    vars.push_back({3, "Total", 7, 0, 44, "V22", 2});
    const QByteArray expected =
        GoldenFile(0xBEEF, "Descri\xE7\xE3o muito comprida, passa ", QByteArray(200, 'c'), 0, 2, nodes, vars);
    const QByteArray saved = ReadAll(layout.FileName());
    // 375 bytes of header and node count, 9 nodes of 86, the 2-byte variable count and 19
    // variables of 86 make 2785 bytes.
    ASSERT_EQ(saved.size(), 375 + 9 * 86 + 2 + 19 * 86);
    EXPECT_EQ(saved, expected);

    TZLGFile again(0xBEEF);
    bool isNew = true;
    // With prompts on, a file with a matching CRC loads without a box, and isNew turns false
    // because the file existed.
    ASSERT_TRUE(again.LoadFromFile(layout.FileName(), true, isNew));
    EXPECT_FALSE(isNew);
    EXPECT_FALSE(again.Modified());
    EXPECT_TRUE(prompter->boxes.empty()) << prompter->texts().join('|').toStdString();
    EXPECT_EQ(again.Description(), layout.Description());
    EXPECT_EQ(again.Comments(), QString(200, QLatin1Char('c')));
    EXPECT_EQ(again.VariableOrder(), zlgOrderType);
    ASSERT_EQ(again.NodeItemCount(), layout.NodeItemCount());
    ASSERT_EQ(again.VariableItemCount(), layout.VariableItemCount());
    for (int i = 0; i < layout.NodeItemCount(); ++i) EXPECT_EQ(*again.NodeItemAt(i), *layout.NodeItemAt(i));
    for (int i = 0; i < layout.VariableItemCount(); ++i) EXPECT_EQ(*again.VariableItemAt(i), *layout.VariableItemAt(i));
    // Visibility lookups match kind, name and address together. The hidden E10 gives false, and so
    // does Total asked at 46 instead of its 44.
    EXPECT_FALSE(again.IsNodeVisible(zlgBuiltInNode, QStringLiteral("E10"), 7));
    EXPECT_TRUE(again.IsNodeVisible(zlgProgramNode, QStringLiteral("Motor"), 40));
    EXPECT_FALSE(again.IsNodeVisible(zlgProgramNode, QStringLiteral("motor"), 40)) << "names match exactly";
    EXPECT_FALSE(again.IsVariableVisible(zlgProgramVariable, QStringLiteral("Total"), 46));

    // Save overwrites in place: a changed layout replaces the old bytes.
    again.NodeItemAt(1)->SetHidden(false);
    again.SetFileName(layout.FileName());
    ASSERT_TRUE(again.SaveToFile());
    // Unhiding E10 changes one byte in the expected file; nothing else moves.
    nodes[1].hidden = 0;
    EXPECT_EQ(ReadAll(layout.FileName()),
              GoldenFile(0xBEEF, "Descri\xE7\xE3o muito comprida, passa ", QByteArray(200, 'c'), 0, 2, nodes, vars));
}

// Saves a layout for a program with CRC 0x1111 and loads it under a program with CRC 0x2222, which
// makes the loader ask before merging.
TEST_F(Zlg, LayoutOfAnotherProgramIsMergedWhenTheUserAgrees) {
    FakeProgram old;
    old.words = {{"Nivel", 40, dtInteger}, {"Velho", 42, dtInteger}, {"(interna)", 50, dtWord}, {"(interna)", 52, dtWord}};
    old.bits = {{"Motor", 40}, {"Bomba", 41}};
    TZLGFile layout(0x1111, old.Enumerators());
    layout.BuildFromProgram();
    // Find returns a const pointer into the layout's own items, so const_cast is used to set their
    // hidden flags in place.
    const_cast<TZLGVarNodeItem*>(Find(layout, false, "Nivel"))->SetHidden(true);
    // Two internal words share a name, so the address picks the one at 52.
    const_cast<TZLGVarNodeItem*>(Find(layout, false, "(interna)", 52))->SetHidden(true);
    const_cast<TZLGVarNodeItem*>(Find(layout, true, "Bomba"))->SetHidden(true);
    const_cast<TZLGVarNodeItem*>(Find(layout, false, "E3"))->SetHidden(true);
    ASSERT_TRUE(layout.SortNodes(zlgOrderAlpha));
    ASSERT_TRUE(layout.SortVariables(zlgOrderAlpha));
    layout.SetFileName(Path(QStringLiteral("velho.zlg")));
    ASSERT_TRUE(layout.SaveToFile());

    // The new version renamed nothing but case, dropped "Velho", moved one internal word, changed
    // Motor's address and added a word and a bit.
    FakeProgram now;
    now.words = {{"NIVEL", 60, dtInteger},  {"(interna)", 52, dtWord}, {"(interna)", 54, dtWord},
                 {"(interna)", 50, dtWord}, {"Novo", 62, dtReal},      {"Extra", 64, dtInteger}};
    now.bits = {{"Motor", 45}, {"Bomba", 46}, {"Valvula", 47}};

    {
        TZLGFile refused(0x2222, now.Enumerators());
        bool isNew = false;
        prompter->answers = {IDNO};
        // Answering No fails the load after the single warning, whose default is the second
        // button, and leaves the layout empty.
        EXPECT_FALSE(refused.LoadFromFile(layout.FileName(), true, isNew));
        ASSERT_EQ(prompter->boxes.size(), 1u) << "No ends without a message";
        EXPECT_EQ(prompter->boxes[0].box.style & (MB_ICONMASK | MB_DEFMASK), unsigned(MB_ICONWARNING | MB_DEFBUTTON2));
        EXPECT_TRUE(prompter->boxes[0].box.text.startsWith(
            "O arquivo de configuração de layout indicado foi gerado para outro programa"));
        EXPECT_EQ(refused.NodeItemCount(), 0);
    }
    prompter->boxes.clear();

    TZLGFile merged(0x2222, now.Enumerators());
    bool isNew = false;
    prompter->answers = {IDYES};
    // Answering Yes merges. The second box is the report, which counts one new node, Valvula, and
    // two new variables.
    ASSERT_TRUE(merged.LoadFromFile(layout.FileName(), true, isNew));
    ASSERT_EQ(prompter->boxes.size(), 2u);
    EXPECT_EQ(prompter->boxes[1].box.text,
              "O arquivo de layout foi combinado com sucesso com o programa carregado no compilador.\r\n"
              "Foi incluído um nodo do layout.\r\nForam incluídas 2 variáveis do layout.");
    // The merged layout differs from the file and takes the running program's CRC, both in the
    // object and in its header, while the saved node order is kept.
    EXPECT_TRUE(merged.Modified());
    EXPECT_EQ(merged.ProgramCrc(), 0x2222);
    EXPECT_EQ(merged.Header().ProgramCrc, 0x2222);
    EXPECT_EQ(merged.NodeOrder(), zlgOrderAlpha);

    // Dropped entries are gone, new ones listed, old hidden states kept (name ignoring case).
    EXPECT_EQ(Find(merged, false, "Velho"), nullptr);
    EXPECT_TRUE(Find(merged, false, "NIVEL")->IsHidden());
    EXPECT_EQ(Find(merged, false, "NIVEL")->Address, 60);
    EXPECT_FALSE(Find(merged, false, "Novo")->IsHidden());
    EXPECT_TRUE(Find(merged, true, "Bomba")->IsHidden());
    EXPECT_FALSE(Find(merged, true, "Valvula")->IsHidden());
    EXPECT_TRUE(Find(merged, false, "E3")->IsHidden());
    // Internal words by address: 52 was hidden, 50 listed, 54 is new and no old one has it.
    EXPECT_TRUE(Find(merged, false, "(interna)", 52)->IsHidden());
    EXPECT_FALSE(Find(merged, false, "(interna)", 50)->IsHidden());
    EXPECT_TRUE(Find(merged, false, "(interna)", 54)->IsHidden());
    // The saved alphabetical orders are applied again, built-ins first.
    EXPECT_EQ(Names(merged, true),
              (QStringList{"CTS", "DCD", "DSR", "DTR", "E9", "E10", "RI", "RTS", "Bomba", "Motor", "Valvula"}));
    // Program variables start at index 17, after the 17 built-ins, with the three internal words
    // first.
    EXPECT_EQ(Names(merged, false).mid(17), (QStringList{"(interna)", "(interna)", "(interna)", "Extra", "NIVEL", "Novo"}));
    EXPECT_EQ(Find(merged, false, "(interna)", 50), merged.VariableItemAt(17)) << "equal names by address";

    // A layout with nothing new says so.
    TZLGFile same(0x2222, now.Enumerators());
    // Built from the running program itself, so merging finds nothing to add.
    same.BuildFromProgram();
    prompter->boxes.clear();
    ASSERT_TRUE(same.Merge());
    EXPECT_EQ(prompter->texts(), QStringList{"O arquivo de layout foi combinado com sucesso com o programa carregado no "
                                             "compilador.\r\nNenhum item foi modificado no layout."});
}

// A count of one gives the singular wording, a larger count the plural, and a zero count adds no
// line.
TEST_F(Zlg, MergeReportCountsAddedItems) {
    const QString head = "O arquivo de layout foi combinado com sucesso com o programa carregado no compilador.";
    EXPECT_EQ(ZLGMergeReport(3, 0), head + "\r\nForam incluídos 3 nodos do layout.");
    EXPECT_EQ(ZLGMergeReport(0, 1), head + "\r\nFoi incluída uma variável do layout.");
}

// Default order goes by address, and alphabetical order is natural and ignores case, so B2 comes
// before b10. Type order puts Inteiro before Longint and then sorts by name. e2 at 34 and E2 at 35
// have equal names and come out by address in every order.
TEST_F(Zlg, SortOrdersKeepBuiltInsFirst) {
    FakeProgram program;
    program.words = {{"b10", 48, dtInteger}, {"B2", 40, dtLongInt}, {"a", 44, dtInteger}};
    program.bits = {{"E10", 33}, {"E2", 35}, {"e2", 34}};
    TZLGFile layout(1, program.Enumerators());
    layout.BuildFromProgram();

    struct Case {
        std::uint8_t order;
        QStringList nodes;     // program nodes after the 8 built-ins
        QStringList variables; // program variables after the 17 built-ins
    };
    const Case cases[] = {
        {zlgOrderAlpha, {"e2", "E2", "E10"}, {"a", "B2", "b10"}},
        {zlgOrderType, {"e2", "E2", "E10"}, {"a", "b10", "B2"}},
        {zlgOrderDefault, {"E10", "e2", "E2"}, {"B2", "a", "b10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.order));
        // Clearing the flag first lets the check below show that each sort sets it.
        layout.SetModified(false);
        ASSERT_TRUE(layout.SortNodes(c.order));
        ASSERT_TRUE(layout.SortVariables(c.order));
        EXPECT_TRUE(layout.Modified());
        EXPECT_EQ(layout.NodeOrder(), c.order);
        EXPECT_EQ(Names(layout, true).mid(8), c.nodes);
        EXPECT_EQ(Names(layout, false).mid(17), c.variables);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(layout.NodeItemAt(i)->Kind, zlgBuiltInNode);
    }
    // After the last case, the default one, the built-in nodes sit by address, from E9 at 6 to CTS
    // at 13.
    EXPECT_EQ(Names(layout, true).mid(0, 8), (QStringList{"E9", "E10", "RI", "DCD", "DSR", "DTR", "RTS", "CTS"}));
    // Built-in variables alphabetically: E2 before E10.
    ASSERT_TRUE(layout.SortVariables(zlgOrderAlpha));
    EXPECT_EQ(Names(layout, false).mid(0, 4), (QStringList{"E1", "E2", "E3", "E4"}));
    // E9+E10 falls between E9 and E10 under natural order.
    EXPECT_EQ(Names(layout, false).mid(8, 3), (QStringList{"E9", "E9+E10", "E10"}));

    layout.SetModified(false);
    // An order value the layout does not know is refused, and it changes neither the order nor the
    // flag.
    EXPECT_FALSE(layout.SortNodes(3));
    EXPECT_EQ(layout.NodeOrder(), zlgOrderDefault);
    EXPECT_FALSE(layout.Modified());
}

// A valid file with 8 nodes and 18 variables is damaged one way per case. Each load must fail with
// one error box and leave the layout empty.
TEST_F(Zlg, DamagedOrForeignFilesGiveTheirMessage) {
    FakeProgram program;
    program.words = {{"Nivel", 40, dtInteger}};
    TZLGFile good(7, program.Enumerators());
    good.BuildFromProgram();
    good.SetFileName(Path("bom.zlg"));
    ASSERT_TRUE(good.SaveToFile());
    const QByteArray bytes = ReadAll(good.FileName());
    // 8 nodes of 86 bytes after the first 375 bytes put the variable count at 1063.
    const int variableCountAt = 375 + 8 * 86;

    const QString notOriginal =
        "O arquivo de configuração de layout indicado não é original do editor, está corrompido "
        "ou possui versão incompatível.";
    const QString loadError = "Erro ao carregar configurações de layout.";
    // Copies the good bytes and overwrites patch.size() bytes at offset.
    auto with = [&](int offset, QByteArray patch) { return QByteArray(bytes).replace(offset, patch.size(), patch); };
    struct Case {
        const char* name;
        QByteArray data;
        QString message;
    };
    // Fewer than 171 bytes or a changed magic read as a file that is not a layout, and version
    // 0x0101 gets its own message. 171 bytes cover magic, version, CRC, description and the
    // 130-byte gap, so a file that long but cut before its counts are met is a load error.
    // Variable count 0x13 is 19, one more than the file holds.
    const Case cases[] = {
        {"empty", QByteArray(), notOriginal},
        {"170 bytes", bytes.left(170), notOriginal},
        {"wrong magic", with(0, QByteArray("\x1E\x67\xA8\xDF", 4)), notOriginal},
        {"newer version", with(4, QByteArray("\x01\x01", 2)),
         "A versão indicada no arquivo de configuração de layout "
         "não é compatível com este editor."},
        {"header only", bytes.left(171), loadError},
        {"comments cut", bytes.left(300), loadError},
        {"node count past the end", with(373, QByteArray("\xFF\xFF", 2)), loadError},
        {"entry cut", bytes.left(375 + 3 * 86 + 40), loadError},
        {"no variable count", bytes.left(variableCountAt), loadError},
        {"variable count past the end", with(variableCountAt, QByteArray("\x13\x00", 2)), loadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QStringLiteral("ruim.zlg"));
        ASSERT_TRUE(WriteAll(path, c.data));
        prompter->boxes.clear();
        TZLGFile layout(7, program.Enumerators());
        bool isNew = true;
        EXPECT_FALSE(layout.LoadFromFile(path, true, isNew));
        EXPECT_FALSE(isNew);
        EXPECT_EQ(prompter->texts(), QStringList{c.message});
        EXPECT_EQ(prompter->boxes.front().box.style & MB_ICONMASK, unsigned(MB_ICONERROR));
        EXPECT_EQ(layout.NodeItemCount() + layout.VariableItemCount(), 0) << "a failed load keeps nothing";
    }

    // A file that is not there.
    const QString missing = Path(QStringLiteral("nada.zlg"));
    TZLGFile layout(7);
    bool isNew = false;
    prompter->boxes.clear();
    EXPECT_FALSE(layout.LoadFromFile(missing, true, isNew));
    EXPECT_EQ(prompter->texts(),
              QStringList{"O arquivo de configurações de layout não foi encontrado.\r\n(" + missing + ")"});
    prompter->boxes.clear();
    // With prompts off, a missing file is not an error: the load succeeds, marks the layout new
    // and shows nothing.
    EXPECT_TRUE(layout.LoadFromFile(missing, false, isNew));
    EXPECT_TRUE(isNew);
    EXPECT_TRUE(prompter->boxes.empty());
}

// A directory that does not exist makes the save fail. The flag stays set, and the message ends
// with the system's text for ENOENT.
TEST_F(Zlg, SaveFailureIsReportedAndKeepsTheFlag) {
    TZLGFile layout(7);
    layout.BuildFromProgram();
    layout.SetModified(true);
    const QString path = Path(QStringLiteral("nao/existe/layout.zlg"));
    layout.SetFileName(path);
    EXPECT_FALSE(layout.SaveToFile());
    EXPECT_TRUE(layout.Modified());
    EXPECT_EQ(prompter->texts(), QStringList{"Não é possível gravar o arquivo de configuração de layout.\r\n(" + path +
                                             ")\r\n" + SystemErrorText(ENOENT)});
}

// The extension of the last path part is replaced by .zlg, and a dot in a directory does not
// count. A name already ending in .zlg is kept, and an empty name stays empty.
TEST_F(Zlg, FileNameTakesTheLayoutExtension) {
    const std::pair<QString, QString> cases[] = {
        {"/a/b/prog.zlp", "/a/b/prog.zlg"},
        {"/a/b.d/prog", "/a/b.d/prog.zlg"},
        {"prog.v2.zlg", "prog.v2.zlg"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        TZLGFile layout(0);
        layout.SetFileName(in);
        EXPECT_EQ(layout.FileName(), out) << in.toStdString();
    }
}

// Assign copies the items themselves, as changing the source afterwards shows, along with CRC and
// description. ZLGListEntries flattens the copy into plain entries carrying hidden flag, short
// name, size, type, name and address.
TEST_F(Zlg, AssignCopiesDeeplyAndEntriesCarryTheHiddenFlag) {
    FakeProgram program;
    program.words = {{"Nivel", 40, dtReal}};
    program.bits = {{"Motor", 40}};
    TZLGFile layout(9, program.Enumerators());
    layout.BuildFromProgram();
    layout.SetDescription("Linha 1");
    layout.NodeItemAt(0)->SetHidden(true);      // E9
    layout.VariableItemAt(17)->SetHidden(true); // Nivel

    TZLGFile copy(0);
    copy.Assign(layout);
    layout.NodeItemAt(1)->SetHidden(true);
    EXPECT_FALSE(copy.NodeItemAt(1)->IsHidden()) << "the copy owns its own items";
    EXPECT_EQ(copy.ProgramCrc(), 9);
    EXPECT_EQ(copy.Description(), "Linha 1");

    const TZLGListEntries e = ZLGListEntries(copy);
    ASSERT_EQ(e.Nodes.size(), 9u);
    ASSERT_EQ(e.Variables.size(), 18u);
    EXPECT_EQ(e.SystemNodeCount, 7);
    EXPECT_EQ(e.SystemVariableCount, 17);
    EXPECT_TRUE(e.Nodes[0].Hidden);
    EXPECT_TRUE(e.Variables[17].Hidden);
    EXPECT_EQ(e.Variables[17].ShortName, "V20");
    EXPECT_EQ(e.Variables[17].Size, 2);
    EXPECT_EQ(e.Variables[17].DataType, dtReal);
    EXPECT_EQ(e.Variables[16].Size, 4);
    EXPECT_EQ(e.Nodes[8].Name, "Motor");
    EXPECT_EQ(e.Nodes[8].Address, 40);
}
