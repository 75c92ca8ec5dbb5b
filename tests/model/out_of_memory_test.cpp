// A load that runs out of memory: the user is told so (not that the file is damaged), and the
// page, library or container is left exactly as it was before the load, with nothing half
// read in it. A save that runs out of memory fails and leaves the page working.

#include "model/diagram/text_box.h"
#include "model/files/library_source.h"
#include "model/files/page_source.h"
#include "model/stream/class_registry.h"
#include "model/stream/source_stream.h"
#include "tests/model/page_fixtures.h"
#include "tests/support/allocation/failing_allocation.h"
#include "tests/support/scripted_prompter.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <new>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define VEXA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXA_TEST_ASAN 1
#endif
#endif

namespace {

using namespace pagefix;

const QString kNoMemory = QStringLiteral("Memória insuficiente para carregar o fonte Zlk.");
const QString kSaveFailed = QStringLiteral("Ocorreu um erro inespecífico ao salvar o fonte Zlk");
const QString kOldLayoutQuestion = QStringLiteral(
    "Esse arquivo fonte está em formato de versão anterior.\r\nPara utilizá-lo nesse editor será preciso adaptá-lo ao "
    "novo formato.\r\nDeseja fazer isso agora?");

// A block whose record, once read, finds no memory left for what follows.
class TOutOfMemoryBlock : public TZkBlock {
public:
    ZK_SOURCE_CLASS("TSemMemoria")
    using TZkBlock::TZkBlock;
    void LoadFromStream(TZkSourceStream& stream) override {
        TZkBlock::LoadFromStream(stream);
        throw std::bad_alloc();
    }
};

// What a load must leave as it found it: every byte the container saves (its header, its own
// record, its children and their wiring), its version and file name, and the very objects it
// holds.
struct TState {
    QByteArray Bytes;
    std::int32_t Version = 0;
    QString FileName;
    std::vector<const TZkSourceObject*> Children;
    bool operator==(const TState&) const = default;
};

template <class Container>
TState StateOf(Container& c) {
    TState s;
    s.Version = c.Version;
    s.FileName = c.FileName;
    for (const auto& child : c.Children.Items()) s.Children.push_back(child.get());
    s.Bytes = Saved(c);
    c.Version = s.Version; // saving sets the current version
    return s;
}

// A page the user has open: three wired blocks and a title.
void FillOpenPage(TZkPageSource& page, std::uint8_t kind) {
    page.Kind = kind;
    TZkBlock* a = AddBlock(page, QStringLiteral("A"), 10, 10);
    TZkBlock* b = AddBlock(page, QStringLiteral("B"), 30, 10);
    AddBlock(page, QStringLiteral("C"), 30, 30);
    Wire(PinOf(a, 1), PinOf(b, 0));
    page.Header.Description = QStringLiteral("Aberta");
    page.MacroInfo.MacroName = QStringLiteral("Aberta");
    page.FileName = QStringLiteral("/projeto/aberta.zkg");
    (void)Saved(page);
}

// A page of Blocks wired blocks, then one whose load runs out of memory, then a text box.
void FillLargePage(TZkSrcContainer& page, int blocks) {
    TZkBlock* previous = nullptr;
    for (int i = 0; i < blocks; ++i) {
        TZkBlock* block = AddBlock(page, QStringLiteral("G%1").arg(i), 10 * (i % 100), 10 * (i / 100));
        if (previous) Wire(PinOf(previous, 1), PinOf(block, 0));
        previous = block;
    }
    page.AddNewChild<TOutOfMemoryBlock>()->Name = QStringLiteral("Z");
    page.AddNewChild<TZkTextBox>();
}

QByteArray LargePageFile(std::uint8_t kind, int blocks) {
    TZkPageSource page;
    page.Kind = kind;
    page.Header.Description = QStringLiteral("Grande");
    page.MacroInfo.MacroName = QStringLiteral("Grande");
    FillLargePage(page, blocks);
    return Saved(page);
}

// The same page in the layout of version 0x0100: header, tagged objects, two unread bytes.
QByteArray LargeOldFormatFile(int blocks) {
    TZkPageSource page;
    FillLargePage(page, blocks);
    QByteArray objects;
    {
        QBuffer buffer(&objects);
        buffer.open(QIODevice::WriteOnly);
        TZkSourceStream stream(&page, buffer);
        stream.SetVersion(0x0100);
        for (const auto& child : page.Children.Items()) stream.WriteObject(child.get());
    }
    QByteArray header = Saved(page).left(TZkPageHeader::Size);
    header[4] = 0x00;
    header[5] = 0x01;
    return header + objects + QByteArray(2, '\0');
}

class LoadOutOfMemory : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSourceClasses();
        TZkClassRegistry::Register<TOutOfMemoryBlock>();
    }
};

TEST_F(LoadOutOfMemory, TheUserIsToldAndNothingHalfReadStays) {
    struct Case {
        const char* name;
        std::uint8_t kind;
        QByteArray file;
        bool old;
    };
    const Case cases[] = {
        {"page", TZkPageSource::KindPage, LargePageFile(TZkPageSource::KindPage, 300), false},
        {"macro page", TZkPageSource::KindMacroPage, LargePageFile(TZkPageSource::KindMacroPage, 300), false},
        {"page of version 0x0100", TZkPageSource::KindPage, LargeOldFormatFile(300), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedPrompter p;
        if (c.old) p->answers.push_back(IDYES);
        TZkPageSource page;
        FillOpenPage(page, c.kind);
        const TZkPageHeader header = page.Header;
        const TState before = StateOf(page);
        EXPECT_FALSE(LoadBytes(page, c.file));
        const QStringList boxes = c.old ? QStringList{kOldLayoutQuestion, kNoMemory} : QStringList{kNoMemory};
        EXPECT_EQ(p->texts(), boxes);
        EXPECT_EQ(page.Header.Description, header.Description);
        EXPECT_EQ(page.Header.CreationTime, header.CreationTime);
        EXPECT_EQ(StateOf(page), before);
        // The page still works: its wiring is whole and it reloads its own file.
        const TZkBlock* a = page.FindBlock(QStringLiteral("A"));
        const TZkBlock* b = page.FindBlock(QStringLiteral("B"));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(PinOf(a, 1)->ConnectedTo.GetConnection(0), PinOf(b, 0));
        p->boxes.clear();
        ASSERT_TRUE(LoadBytes(page, before.Bytes));
        EXPECT_TRUE(p->texts().isEmpty());
        EXPECT_EQ(page.Count(), 3);
    }

    // A page's tree alone, as undo and the page clipboard load it.
    {
        ScopedPrompter p;
        TZkPageSource page;
        FillOpenPage(page, TZkPageSource::KindPage);
        TZkPageSource large;
        FillLargePage(large, 300);
        QByteArray tree;
        QBuffer buffer(&tree);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(large.TZkSrcContainer::SaveToStream(buffer));
        const TState before = StateOf(page);
        QBuffer input(&tree);
        input.open(QIODevice::ReadOnly);
        EXPECT_FALSE(page.TZkSrcContainer::LoadFromStream(input));
        EXPECT_EQ(p->texts(), QStringList{kNoMemory});
        EXPECT_EQ(StateOf(page), before);
    }

    // A block library keeps its header and references too.
    {
        ScopedPrompter p;
        TDLXSource large;
        large.Header.name = QStringLiteral("Grande");
        large.Header.targets[0] = 1;
        TDLXBlockRefer reference;
        reference.name = QStringLiteral("G0");
        large.References = {reference};
        FillLargePage(large, 300);
        const QByteArray file = Saved(large);
        TDLXSource library;
        library.Header.name = QStringLiteral("Aberta");
        library.Header.targets[0] = 1;
        reference.name = QStringLiteral("A");
        library.References = {reference, reference};
        AddBlock(library, QStringLiteral("A"), 0, 0);
        const TState before = StateOf(library);
        EXPECT_FALSE(LoadBytes(library, file));
        EXPECT_EQ(p->texts(), QStringList{kNoMemory});
        EXPECT_EQ(StateOf(library), before);
        EXPECT_EQ(library.Header.name, QStringLiteral("Aberta"));
        EXPECT_EQ(library.References.size(), 2u);
    }
}

#ifndef VEXA_TEST_ASAN
// The process's address space in bytes.
std::size_t AddressSpace() {
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return std::size_t(pages) * std::size_t(::sysconf(_SC_PAGESIZE));
}

// The bytes the heap has handed out and not taken back.
std::size_t HeapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Leaves the process Room bytes of memory to allocate: no more address space than that, and
// the room left free inside the heap by earlier tests taken up first (never given back: this
// runs in a child process that ends soon). The heap grows by no more than each allocation
// asks. Answers the limit that was in force.
bool LeaveRoom(std::size_t room, rlimit& old) {
    if (::getrlimit(RLIMIT_AS, &old) != 0) return false;
    rlimit now = old;
    now.rlim_cur = AddressSpace();
    if (now.rlim_cur == 0 || ::setrlimit(RLIMIT_AS, &now) != 0) return false;
    ::mallopt(M_TOP_PAD, 0);
    // The blocks are chained through their first bytes and the chain kept where the compiler
    // cannot see it unused, or it would leave the allocations out.
    static void* volatile taken = nullptr;
    for (const std::size_t size : {64 * 1024, 4096, 512, 64})
        for (int i = 0; i < 1000000; ++i) {
            void* block = std::malloc(size);
            if (!block) break;
            *static_cast<void**>(block) = taken;
            taken = block;
        }
    now.rlim_cur = AddressSpace() + room;
    return ::setrlimit(RLIMIT_AS, &now) == 0;
}

// Runs Body in a child process and answers what it reported ("" when all went well).
std::string InChildProcess(const std::function<std::string()>& body) {
    int results[2];
    if (::pipe(results) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no child process";
    if (child == 0) {
        ::close(results[0]);
        const std::string report = body();
        if (::write(results[1], report.data(), report.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(results[1]);
    std::string report;
    char piece[256];
    for (ssize_t n; (n = ::read(results[0], piece, sizeof piece)) > 0;) report.append(piece, std::size_t(n));
    ::close(results[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return "lost the child process";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child process ended with status " + std::to_string(status) + ": " + report;
    return report;
}
#endif

// The real thing: a child process left far less memory than the page it loads needs. Under
// the address sanitizer a failed allocation ends the process instead of throwing, so this runs
// in the other builds; the test above covers the same paths there.
TEST_F(LoadOutOfMemory, APageLargerThanTheMemoryLeftIsNotLoadedHalf) {
#ifdef VEXA_TEST_ASAN
    GTEST_SKIP() << "an address-space limit ends a process under the address sanitizer";
#else
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.zkg"));
    {
        TZkPageSource large;
        TZkBlock* previous = nullptr;
        for (int i = 0; i < 10000; ++i) {
            TZkBlock* block = AddBlock(large, QStringLiteral("G%1").arg(i), 10 * (i % 200), 10 * (i / 200));
            if (previous) Wire(PinOf(previous, 1), PinOf(block, 0));
            previous = block;
        }
        ScopedPrompter p;
        ASSERT_TRUE(large.SaveToFile(path));
    }
    // What the page takes once loaded (about 16 MB); the child is left a quarter of it.
    std::size_t needed = 0;
    {
        ScopedPrompter p;
        TZkPageSource page;
        const std::size_t before = HeapInUse();
        ASSERT_TRUE(page.LoadFromFile(path));
        needed = HeapInUse() - before;
    }
    ASSERT_GT(needed, std::size_t(4) << 20);
    const std::string childReport = InChildProcess([&] {
        std::string report;
        ScopedPrompter p;
        TZkPageSource page;
        FillOpenPage(page, TZkPageSource::KindPage);
        const TState before = StateOf(page);
        rlimit old{};
        const bool limited = LeaveRoom(needed / 4, old);
        const bool loaded = limited && page.LoadFromFile(path);
        ::setrlimit(RLIMIT_AS, &old);
        if (!limited) report += "no limit set; ";
        if (loaded) report += "the page loaded whole; ";
        if (p->texts() != QStringList{kNoMemory})
            report += "boxes: " + p->texts().join(QStringLiteral(" | ")).toStdString() + "; ";
        page.FileName = before.FileName; // set after the attempt, as after any load
        if (!(StateOf(page) == before)) report += "the page changed: " + std::to_string(page.Count()) + " children; ";
        return report;
    });
    EXPECT_EQ(childReport, "");
#endif
}

// A save that finds no memory for the object stream fails and says so; the page goes on as
// before: it is edited, saved and closed, and its file holds the edits.
TEST(SaveOutOfMemory, ThePageIsEditedSavedAndClosedAfterwards) {
#ifdef VEXA_TEST_ASAN
    GTEST_SKIP() << "an address-space limit ends a process under the address sanitizer";
#else
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("aberta.zkg"));
    const std::string childReport = InChildProcess([&] {
        std::string report;
        ScopedPrompter p;
        {
            TZkPageSource page;
            FillOpenPage(page, TZkPageSource::KindPage);
            if (!page.SaveToFile(path)) return std::string("the first save failed");
            const QByteArray saved = FileBytes(path);
            const std::size_t open = TZkSourceStream::OpenStreams();
            // Room for the small things a save makes, not for the block the object stream
            // writes a file through (64 KB).
            rlimit old{};
            const bool limited = LeaveRoom(16 * 1024, old);
            const bool savedAgain = limited && page.SaveToFile(path);
            ::setrlimit(RLIMIT_AS, &old);
            if (!limited) report += "no limit set; ";
            if (savedAgain) report += "saved without memory; ";
            if (TZkSourceStream::OpenStreams() != open) report += "the stream that was not made is still open; ";
            if (p->texts() != QStringList{kSaveFailed})
                report += "boxes: " + p->texts().join(QStringLiteral(" | ")).toStdString() + "; ";
            if (FileBytes(path) != saved) report += "the file changed; ";
            p->boxes.clear();

            // Edits: a block goes, another comes and is wired.
            std::unique_ptr<TZkSourceObject> gone = page.Remove(page.FindBlock(QStringLiteral("C")), true);
            gone.reset();
            TZkBlock* d = AddBlock(page, QStringLiteral("D"), 50, 50);
            Wire(PinOf(page.FindBlock(QStringLiteral("B")), 1), PinOf(d, 0));
            if (!page.SaveToFile(path)) report += "the save after it failed; ";
        }
        TZkPageSource reopened;
        if (!reopened.LoadFromFile(path)) report += "the saved page does not load; ";
        const TZkBlock* b = reopened.FindBlock(QStringLiteral("B"));
        const TZkBlock* d = reopened.FindBlock(QStringLiteral("D"));
        if (reopened.Count() != 3 || reopened.FindBlock(QStringLiteral("C")) || !b || !d ||
            PinOf(b, 1)->ConnectedTo.GetConnection(0) != PinOf(d, 0))
            report += "the file lacks the edits; ";
        if (!p->texts().isEmpty()) report += "boxes: " + p->texts().join(QStringLiteral(" | ")).toStdString() + "; ";
        return report;
    });
    EXPECT_EQ(childReport, "");
#endif
}

// The allocations a load of a page file makes before it reads the file (the file object, its
// open), each failing in turn: the load gives its message for a lack of memory and leaves the
// page as it was. The load's own reading fails the same way in the tests above.
TEST_F(LoadOutOfMemory, TheFileNotOpenedForLackOfMemoryIsTold) {
    // A page that stops the failures once its file is open and the reading begins.
    class TPageReadFrom : public TZkPageSource {
    public:
        using TZkPageSource::LoadFromStream;
        bool Reached = false;
        std::optional<FailingAllocation> Failure;
        bool LoadFromStream(QIODevice& device) override {
            Reached = true;
            Failure.reset();
            return TZkPageSource::LoadFromStream(device);
        }
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("aberta.zkg"));
    {
        ScopedPrompter p;
        TZkPageSource page;
        FillOpenPage(page, TZkPageSource::KindPage);
        ASSERT_TRUE(page.SaveToFile(path));
    }
    int failedLoads = 0;
    for (long failing = 1;; ++failing) {
        ASSERT_LT(failing, 10000) << "the load never reached its file";
        SCOPED_TRACE(failing);
        ScopedPrompter p;
        TPageReadFrom page;
        FillOpenPage(page, TZkPageSource::KindPage);
        page.AddNewChild<TZkTextBox>(); // not in the file
        const TState before = StateOf(page);
        bool loaded = false;
        page.Failure.emplace(failing);
        EXPECT_NO_THROW(loaded = page.LoadFromFile(path));
        page.Failure.reset();
        if (page.Reached) {
            // No allocation before the reading failed: the page loads.
            EXPECT_TRUE(loaded);
            EXPECT_EQ(page.Count(), 3);
            EXPECT_EQ(page.FileName, path);
            EXPECT_TRUE(p->texts().isEmpty());
            break;
        }
        ++failedLoads;
        EXPECT_FALSE(loaded);
        EXPECT_EQ(p->texts(), QStringList{kNoMemory});
        EXPECT_EQ(StateOf(page), before);
    }
    EXPECT_GE(failedLoads, 2) << "the file object and its open allocate";
}

} // namespace
