/*
 * Reads and writes the fixed-size byte records of block library files, resolves library paths, and
 * keeps the per-target lists of libraries in a package file. TDLXHeader and TDLXBlockRefer turn
 * their fields into bytes and back in one fixed order, and each fromBytes refuses input shorter
 * than kSize. ReadLibraryHeader parses a header and checks it without showing boxes. Library paths
 * are tried in the configured folder first and then in the folder of shipped libraries beside the
 * program. TDLDPackage keeps one text per target (1, 2 and 3), and SetLibraries writes the whole
 * package file again on each change.
 */
#include "model/files/library_list.h"

#include "model/base/byte_io.h"
#include "model/base/logging.h"
#include "model/base/message_boxes.h"
#include "model/base/text_codec.h"
#include "platform/file_saver.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Empty means unset, and LibraryFolder then answers the program's library folder.
QString g_libraryFolder;

// "a\r\nb\r\n" gives ["a", "b"] because the one empty piece left by the final newline is dropped.
// An empty text gives an empty list rather than [""].
QStringList SplitLines(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}
// A 64-byte text field of a block reference: the text, a NUL and "-" fill; a text of 64 bytes
// fills the field with no NUL.
void WriteDashedText(ByteWriter& w, const QString& text) {
    // A 10-byte text writes its 10 bytes, a NUL and 53 dashes, 64 bytes in all. A longer text is
    // cut to 64 bytes by left.
    const QByteArray bytes = ToAnsi(text).left(TDLXBlockRefer::kTextSize);
    w.bytes(bytes);
    if (bytes.size() < TDLXBlockRefer::kTextSize) {
        w.u8(0);
        w.bytes(QByteArray(TDLXBlockRefer::kTextSize - 1 - bytes.size(), '-'));
    }
}
} // namespace

// The field order is name, category, value, text, and fromBytes must read them in the same order.
QByteArray TDLXBlockRefer::toBytes() const {
    QByteArray out;
    ByteWriter w(out);
    WriteDashedText(w, name);
    WriteDashedText(w, category);
    w.i32(value);
    WriteDashedText(w, text);
    return out;
}

// Only the first kSize bytes are read and any beyond them are ignored. Short input answers false
// and leaves every field as it was.
bool TDLXBlockRefer::fromBytes(const QByteArray& bytes) {
    if (bytes.size() < kSize) return false;
    ByteReader r(bytes.constData(), kSize);
    name = r.fixedText(kTextSize);
    category = r.fixedText(kTextSize);
    value = r.i32();
    text = r.fixedText(kTextSize);
    return true;
}

// Name takes 65 bytes and notes 401, and the layout matches fromBytes field by field.
QByteArray TDLXHeader::toBytes() const {
    QByteArray out;
    ByteWriter w(out);
    w.u32(magic);
    w.u16(version);
    w.fixedText(name, 65);
    for (std::uint16_t t : targets) w.u16(t);
    w.u8(unused);
    w.fixedText(notes, 401);
    w.i32(referenceCount);
    return out;
}

bool TDLXHeader::fromBytes(const QByteArray& bytes) {
    if (bytes.size() < kSize) return false;
    ByteReader r(bytes.constData(), kSize);
    magic = r.u32();
    version = r.u16();
    name = r.fixedText(65);
    for (std::uint16_t& t : targets) t = r.u16();
    unused = r.u8();
    notes = r.fixedText(401);
    referenceCount = r.i32();
    return true;
}

void SetLibraryFolder(const QString& folder) { g_libraryFolder = folder; }
QString LibraryFolder() {
    // Until the configuration sets it: "Lib" beside the program folder, as the configuration's default.
    if (g_libraryFolder.isEmpty()) return ProgramLibraryFolder();
    return g_libraryFolder;
}

void ExpandLibraryPath(const QString& path, QString& fullPath) {
    QString p = path;
    p.replace(u'\\', u'/');
    // A drive path is reduced to its rooted part, so "C:\x\y.dlx" becomes "/x/y.dlx". The size
    // check keeps p[1] inside the string.
    if (p.size() >= 3 && p[1] == u':') {
        fullPath = QDir::cleanPath(p.mid(2));
    } else if (p.startsWith(u'/')) {
        fullPath = QDir::cleanPath(p);
    } else {
        QString folder = LibraryFolder();
        folder.replace(u'\\', u'/');
        if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
        fullPath = QDir::cleanPath(QDir(folder).absoluteFilePath(p));
        // The standard libraries ship read-only beside the program; the library folder is the
        // user's own. A name not found there is one of the shipped ones when it exists there.
        if (!QFileInfo::exists(fullPath)) {
            const QString shipped = QDir::cleanPath(QDir(ProgramLibraryFolder()).absoluteFilePath(p));
            if (QFileInfo::exists(shipped)) fullPath = shipped;
        }
    }
}

QString ExpandLibraryPath(const QString& path) {
    QString full;
    ExpandLibraryPath(path, full);
    return full;
}

// The magic is checked before the version. Any version up to kVersion is accepted, so older files
// pass.
bool CheckLibraryHeader(const TDLXHeader& header, bool showMessages) {
    if (header.magic != TDLXHeader::kMagic) {
        if (showMessages) ShowError(QStringLiteral("Arquivo de biblioteca corrompido !"));
        return false;
    }
    if (header.version > TDLXHeader::kVersion) {
        if (showMessages) ShowError(QStringLiteral("Arquivo de biblioteca de versão incompatível com este editor."));
        return false;
    }
    return true;
}

// The header is parsed into a local first, so on any failure the caller's header stays unchanged.
bool ReadLibraryHeader(const QString& fileName, TDLXHeader& header) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    TDLXHeader h;
    if (!h.fromBytes(file.read(TDLXHeader::kSize)) || !CheckLibraryHeader(h, false)) return false;
    header = h;
    return true;
}

// There are three entries, for targets 1, 2 and 3. find answers nullptr for any other target, and
// GetLibraries and SetLibraries report that as an unsupported device.
TDLDPackage::TDLDPackage() : m_entries{{{1, {}}, {2, {}}, {3, {}}}} {}

TDLDPackage::Entry* TDLDPackage::find(int target) {
    for (Entry& e : m_entries)
        if (e.target == target) return &e;
    return nullptr;
}

// Shares the search with the non-const overload, which changes nothing.
const TDLDPackage::Entry* TDLDPackage::find(int target) const { return const_cast<TDLDPackage*>(this)->find(target); }

void TDLDPackage::Clear() {
    for (Entry& e : m_entries) e.text.clear();
}

// The layout is u32 magic, u16 version, i32 count (at most 3), then per entry an i32 target, an
// i32 length and that many ANSI bytes. A file under 6 bytes fails without a box. Clear runs only
// after the header passed, so a rejected header keeps the old lists. A later failure leaves some
// entries read and others cleared. A repeated target overwrites the earlier text.
bool TDLDPackage::LoadFromFile() {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("O arquivo de lista de bibliotecas de componentes não foi encontrado!"));
        return false;
    }
    const QByteArray data = file.readAll();
    if (data.size() < 6) return false;
    try {
        ByteReader r(data);
        magic = r.u32();
        version = r.u16();
        if (magic != kMagic) {
            ShowError(QStringLiteral("O arquivo de lista de bibliotecas não é original deste editor ou está corrompido."));
            return false;
        }
        if (version > kVersion) {
            ShowError(
                QStringLiteral("A versão indicada no arquivo de lista de bibliotecas não é compatível com este editor."));
            return false;
        }
        Clear();
        // A negative count reads no entries and leaves all three lists empty.
        const std::int32_t count = r.i32();
        if (count > 3) {
            ShowError(QStringLiteral("A versão do arquivo de lista de bibliotecas não é compatível com este editor."));
            return false;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            Entry* entry = find(r.i32());
            if (!entry) {
                ShowError(QStringLiteral("O arquivo de lista de bibliotecas não é suportada por este editor."));
                return false;
            }
            const std::int32_t length = r.i32();
            entry->text = FromAnsi(r.bytes(length));
        }
        return true;
    } catch (const EZkError&) {
        ShowError(QStringLiteral("Erro ao carregar lista de bibliotecas de componentes."));
        return false;
    }
}

// Count 3 and every entry are always written, in entry order, matching what LoadFromFile reads.
bool TDLDPackage::SaveToFile() {
    QByteArray out;
    ByteWriter w(out);
    w.u32(kMagic);
    w.u16(kVersion);
    w.i32(3);
    for (const Entry& e : m_entries) {
        const QByteArray text = ToAnsi(e.text);
        w.i32(e.target);
        w.i32(std::int32_t(text.size()));
        w.bytes(text);
    }
    FileSaver file(FileName);
    if (!file.open()) {
        qCWarning(lcModel) << "cannot create" << FileName << file.errorString();
        ShowError(
            WithReason(QStringLiteral("Uma falha impede que o arquivo de lista de bibliotecas de componentes seja gravado."),
                       file.errorString()));
        return false;
    }
    if (!file.write(out) || !file.commit()) {
        qCWarning(lcModel) << "cannot write" << FileName << file.errorString();
        ShowError(WithReason(QStringLiteral("Erro ao gravar lista de bibliotecas de componentes."), file.errorString()));
        return false;
    }
    return true;
}

// The lines are appended to List, not put in its place.
bool TDLDPackage::GetLibraries(int target, QStringList& list) const {
    const Entry* entry = find(target);
    if (!entry) {
        ShowError(QStringLiteral("Esta versão do Editor Vexa não suporta o dispositivo alvo indicado."));
        return false;
    }
    list << SplitLines(entry->text);
    return true;
}

// Every line ends in CRLF, so GetLibraries splits the text back into the same list. The entry
// changes in memory before the save, even when the save then fails.
bool TDLDPackage::SetLibraries(int target, const QStringList& list) {
    Entry* entry = find(target);
    if (!entry) {
        ShowError(QStringLiteral("Esta versão do Editor Vexa não suporta o dispositivo alvo indicado."));
        return false;
    }
    QString text;
    for (const QString& line : list) text += line + QStringLiteral("\r\n");
    entry->text = text;
    return SaveToFile();
}
