#pragma once

// Pages: TZkPageSource, an ordinary page (.zkg) or a macro page (.zkm), with the fixed binary
// header that holds the paper format and the title-block texts.
//
// Page file:        the 334-byte header, then the object stream with the page as root
//                   (version 0x0100: the old flat layout instead, after asking the user).
// Macro page file:  the header, TZkMacroPageInfo (470 bytes), TZkMacroPageExtra (277 bytes;
//                   only in files of version above 258), then the object stream.

#include "model/base/color.h"
#include "model/files/container.h"
#include "model/files/page_format.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

class ByteReader;
class ByteWriter;

// The page header: 334 bytes, little-endian, no padding.
struct TZkPageHeader {
    std::uint32_t Magic = 0;                   // 0
    std::uint16_t Version = 0;                 // 4
    TZkPageFormat PageFormat;                  // 6, 40 bytes
    QString Description;                       // 46: char[101], at most 100 characters
    QString VersionText;                       // 147: char[21], at most 20 characters
    QByteArray Reserved = QByteArray(6, '\0'); // 168
    double CreationTime = 0;                   // 174: days since 30 December 1899, fraction = time of day
    QString Author;                            // 182: char[51], at most 50 characters
    QString Comments;                          // 233: char[101], at most 100 characters

    static constexpr int Size = 334;
    void write(ByteWriter& out) const;
    // Reads Size bytes (EReadPastEnd when fewer are there).
    void read(ByteReader& in);
    QByteArray toBytes() const;
};

// The macro information of a macro page: 470 bytes.
struct TZkMacroPageInfo {
    TColor MacroColour = 0; // 0
    QString MacroNotes;     // 4: char[401], at most 400 characters
    QString MacroName;      // 405: char[65], at most 64 characters

    static constexpr int Size = 470;
    void write(ByteWriter& out) const;
    void read(ByteReader& in);
};

// The extra macro record of a macro page: 277 bytes.
struct TZkMacroPageExtra {
    QString MacroGroup;                          // 0: char[21], at most 20 characters
    QByteArray Reserved = QByteArray(256, '\0'); // 21

    static constexpr int Size = 277;
    void write(ByteWriter& out) const;
    void read(ByteReader& in);
};

// What a new page takes from the editor preferences: the default page format and author.
struct TZkPageDefaults {
    TZkPageFormat PageFormat; // A4 portrait until the preferences say otherwise
    QString Author;
};
// The shell hands the model its preferences through this provider; without one, new pages are
// A4 portrait with no author.
void SetPageDefaultsProvider(std::function<TZkPageDefaults()> provider);
TZkPageDefaults PageDefaults();

// Days since 30 December 1899 with the time of day as the fraction.
double DateTimeToDayCount(const QDateTime& time);

class TZkPageSource : public TZkSource {
public:
    ZK_SOURCE_CLASS("TZkPageSource")
    static constexpr std::uint8_t KindPage = 0;
    static constexpr std::uint8_t KindMacroPage = 1;
    static constexpr std::uint32_t kPageMagic = 0xDF345606;
    static constexpr std::uint32_t kMacroPageMagic = 0xDFD26B06;
    static constexpr std::uint16_t kPageVersion = 0x0105;
    // Macro page files above this version hold the extra macro record.
    static constexpr std::uint16_t kLastVersionWithoutExtra = 258;

    // A new page: the header from the preferences, created now; macro information zeroed
    // with the macro scheme's body colour; Kind 0; the page size worked out.
    explicit TZkPageSource(TZkSourceObject* owner = nullptr);

    TZkPageHeader Header;
    TZkMacroPageInfo MacroInfo;
    TZkMacroPageExtra MacroExtra;
    std::uint8_t Kind = KindPage;

    // The magic and current version of the page's kind; false for an unknown kind.
    bool GetFileSignature(std::uint32_t& magic, std::uint16_t& version) const;
    void SetPageFormat(std::uint8_t paperKind, std::uint8_t orientation, double paperLength, double paperWidth);
    void GetPageFormat(TZkPageFormat& format) const { format = Header.PageFormat; }
    void SetHeader(const TZkPageHeader& header);
    // The paper from its kind, then PageWidth and PageHeight: 8 units per mm of the paper
    // less 12 mm of margin, by orientation (A4 portrait: 1584 x 2280).
    void UpdatePageSize();

    // Bytes 46 to 333 zeroed; the page format and the author from the preferences.
    static void InitPageHeader(TZkPageHeader& header);

    // The page file formats above. Errors show their box and answer false; a file of fewer
    // than 334 bytes, or one that ends inside its records, shows the not-original box.
    using TZkSource::LoadFromStream;
    using TZkSource::SaveToStream;
    bool LoadFromStream(QIODevice& device) override;
    bool SaveToStream(QIODevice& device) override;
};
