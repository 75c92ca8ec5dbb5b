/*
 * Reads and writes page and macro-page source files: a fixed page header, then for macro pages the
 * macro info and, in newer versions, an extra record, then the object tree through the base
 * source. The expected magic comes from Kind, so only these two kinds can load or save. A settable
 * provider supplies the default paper format and author for new headers. Each header change goes
 * through UpdatePageSize, which normalizes the format and recomputes the page size in page units.
 */
#include "model/files/page_source.h"

#include "model/base/byte_io.h"
#include "model/base/message_boxes.h"
#include "model/base/rounding.h"
#include "model/diagram/element_colors.h"
#include "model/stream/source_stream.h"
#include "platform/clock.h"

#include <exception>
#include <new>

namespace {

const QString kNotOriginal = QStringLiteral("O arquivo de fonte não é original deste editor ou está corrompido.");
const QString kIncompatible = QStringLiteral("Arquivo fonte de versão incompatível com este editor.");
const QString kOldFormatQuestion = QStringLiteral(
    "Esse arquivo fonte está em formato de versão anterior.\r\nPara utilizá-lo nesse editor será preciso "
    "adaptá-lo ao novo formato.\r\nDeseja fazer isso agora?");

// A function-local static, empty until SetPageDefaultsProvider is called.
std::function<TZkPageDefaults()>& DefaultsProvider() {
    static std::function<TZkPageDefaults()> provider;
    return provider;
}

// Reads exactly Size bytes of a record from the device (EReadPastEnd when they are not there).
QByteArray ReadRecord(QIODevice& device, int size) {
    QByteArray bytes = device.read(size);
    // A short read throws EReadPastEnd instead of handing a partial record to a reader.
    if (bytes.size() != size) throw EReadPastEnd();
    return bytes;
}

} // namespace

void TZkPageHeader::write(ByteWriter& out) const {
    out.u32(Magic);
    out.u16(Version);
    PageFormat.write(out);
    // The text fields have fixed widths (101, 21, 51 and 101 bytes), so the header has the same
    // size whatever the texts.
    out.fixedText(Description, 101);
    out.fixedText(VersionText, 21);
    out.bytes(Reserved.leftJustified(6, '\0', true));
    out.f64(CreationTime);
    out.fixedText(Author, 51);
    out.fixedText(Comments, 101);
}

void TZkPageHeader::read(ByteReader& in) {
    in.need(Size);
    Magic = in.u32();
    Version = in.u16();
    PageFormat.read(in);
    Description = in.fixedText(101);
    VersionText = in.fixedText(21);
    Reserved = in.bytes(6);
    CreationTime = in.f64();
    Author = in.fixedText(51);
    Comments = in.fixedText(101);
}

QByteArray TZkPageHeader::toBytes() const {
    QByteArray bytes;
    ByteWriter out(bytes);
    write(out);
    return bytes;
}

void TZkMacroPageInfo::write(ByteWriter& out) const {
    out.u32(std::uint32_t(MacroColour));
    out.fixedText(MacroNotes, 401);
    out.fixedText(MacroName, 65);
}

void TZkMacroPageInfo::read(ByteReader& in) {
    in.need(Size);
    MacroColour = TColor(in.u32());
    MacroNotes = in.fixedText(401);
    MacroName = in.fixedText(65);
}

void TZkMacroPageExtra::write(ByteWriter& out) const {
    out.fixedText(MacroGroup, 21);
    out.bytes(Reserved.leftJustified(256, '\0', true));
}

void TZkMacroPageExtra::read(ByteReader& in) {
    in.need(Size);
    MacroGroup = in.fixedText(21);
    Reserved = in.bytes(256);
}

void SetPageDefaultsProvider(std::function<TZkPageDefaults()> provider) { DefaultsProvider() = std::move(provider); }

TZkPageDefaults PageDefaults() {
    // Without a provider the defaults are value-initialized.
    if (const auto& provider = DefaultsProvider()) return provider();
    return {};
}

double DateTimeToDayCount(const QDateTime& time) {
    // Days since 30 Dec 1899, with the time of day as the fraction: 31 Dec 1899 at 18:00 gives 1 +
    // 0.75 = 1.75.
    static const QDate kEpoch(1899, 12, 30);
    return double(kEpoch.daysTo(time.date())) + double(time.time().msecsSinceStartOfDay()) / 86400000.0;
}

// ---------------------------------------------------------------------------------------
// TZkPageSource

TZkPageSource::TZkPageSource(TZkSourceObject* owner) : TZkSource(owner) {
    InitPageHeader(Header);
    MacroInfo.MacroColour = ElementColorScheme1(ekBody, true);
    UpdatePageSize();
    // CreationTime is set after InitPageHeader, which zeroes it.
    Header.CreationTime = DateTimeToDayCount(SystemClockInUse().now());
}

void TZkPageSource::InitPageHeader(TZkPageHeader& header) {
    const TZkPageDefaults defaults = PageDefaults();
    header.Description.clear();
    header.VersionText.clear();
    header.Reserved = QByteArray(6, '\0');
    header.CreationTime = 0;
    header.Comments.clear();
    header.PageFormat = defaults.PageFormat;
    // The author is cut to 50 characters, one less than its 51-byte field.
    header.Author = defaults.Author.left(50);
}

bool TZkPageSource::GetFileSignature(std::uint32_t& magic, std::uint16_t& version) const {
    // Pages and macro pages differ only in magic. Any other Kind has no signature, and load and
    // save then return false at once.
    switch (Kind) {
    case KindPage: magic = kPageMagic; break;
    case KindMacroPage: magic = kMacroPageMagic; break;
    default: return false;
    }
    version = kPageVersion;
    return true;
}

void TZkPageSource::SetPageFormat(std::uint8_t paperKind, std::uint8_t orientation, double paperLength, double paperWidth) {
    Header.PageFormat.PaperKind = paperKind;
    Header.PageFormat.Orientation = orientation;
    Header.PageFormat.PaperLength = paperLength;
    Header.PageFormat.PaperWidth = paperWidth;
    UpdatePageSize();
}

void TZkPageSource::SetHeader(const TZkPageHeader& header) {
    Header = header;
    UpdatePageSize();
}

void TZkPageSource::UpdatePageSize() {
    TZkPageFormat& format = Header.PageFormat;
    UpdatePageFormat(format);
    const bool portrait = format.Orientation == 0;
    const double across = portrait ? format.PaperWidth : format.PaperLength;
    const double down = portrait ? format.PaperLength : format.PaperWidth;
    // 12 mm comes off each side before scaling: A4 portrait at scale 8 gives 8 x 198 = 1584 across
    // and 8 x 285 = 2280 down. Landscape swaps the two.
    format.PageWidth = std::int32_t(RoundHalfEven(format.Scale * (across - 12.0)));
    format.PageHeight = std::int32_t(RoundHalfEven(format.Scale * (down - 12.0)));
}

bool TZkPageSource::LoadFromStream(QIODevice& device) {
    std::uint32_t magic = 0;
    std::uint16_t current = 0;
    if (!GetFileSignature(magic, current)) return false;
    // What the load replaces, put back with the tree when memory runs out (LoadTree).
    const TZkPageHeader keptHeader = Header;
    const TZkMacroPageInfo keptInfo = MacroInfo;
    const TZkMacroPageExtra keptExtra = MacroExtra;
    const std::int32_t keptVersion = Version;
    const QString keptFileName = FileName;
    try {
        // A file shorter than its header is not a page.
        if (device.size() - device.pos() < TZkPageHeader::Size) {
            ShowError(kNotOriginal);
            return false;
        }
        const QByteArray headerBytes = ReadRecord(device, TZkPageHeader::Size);
        ByteReader header(headerBytes);
        Header.read(header);
        // The expected magic depends on Kind, so a macro-page file does not load as a plain page,
        // nor a page as a macro page.
        if (Header.Magic != magic) {
            ShowError(kNotOriginal);
            return false;
        }
        Version = Header.Version;
        // Older versions are accepted and kept in Version for the loaders; only newer ones are
        // refused.
        if (Version > current) {
            ShowError(kIncompatible);
            return false;
        }
        bool loaded = false;
        if (Kind == KindPage) {
            if (Version == kZkOldFlatVersion) {
                // Only plain pages may be in the old flat layout, and reading one needs the user's
                // consent first.
                if (!Ask(kOldFormatQuestion)) return false;
                FileName.clear();
                loaded = LoadOldTree(device);
            } else {
                loaded = LoadTree(device);
            }
        } else {
            const QByteArray infoBytes = ReadRecord(device, TZkMacroPageInfo::Size);
            ByteReader info(infoBytes);
            MacroInfo.read(info);
            MacroExtra = TZkMacroPageExtra();
            // Versions up to kLastVersionWithoutExtra have no extra record; MacroExtra was reset
            // just above, so those keep an empty group and not a previous one.
            if (Version > kLastVersionWithoutExtra) {
                const QByteArray extraBytes = ReadRecord(device, TZkMacroPageExtra::Size);
                ByteReader extra(extraBytes);
                MacroExtra.read(extra);
            }
            loaded = LoadTree(device);
        }
        // The page size is recomputed from the loaded format only when the tree loaded.
        if (loaded) UpdatePageSize();
        return loaded;
    } catch (const std::bad_alloc& e) {
        Header = keptHeader;
        MacroInfo = keptInfo;
        MacroExtra = keptExtra;
        Version = keptVersion;
        FileName = keptFileName;
        return ShowLoadFailure(kNotOriginal, e);
    } catch (const std::exception& e) {
        return ShowLoadFailure(kNotOriginal, e);
    }
}

bool TZkPageSource::SaveToStream(QIODevice& device) {
    std::uint32_t magic = 0;
    std::uint16_t current = 0;
    if (!GetFileSignature(magic, current)) return false;
    try {
        Version = current;
        Header.Magic = magic;
        Header.Version = current;
        QByteArray bytes;
        ByteWriter out(bytes);
        Header.write(out);
        // A macro page always gets both records after the header, as its current version requires.
        if (Kind == KindMacroPage) {
            MacroInfo.write(out);
            MacroExtra.write(out);
        }
        if (device.write(bytes) != bytes.size()) return false;
        return TZkSource::SaveToStream(device);
    } catch (const std::exception&) {
        return false;
    }
}
