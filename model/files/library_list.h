#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The header of a block library file (.dlx): 541 bytes kept exactly as in the file.
struct TDLXHeader {
    static constexpr int kSize = 541;
    static constexpr std::uint32_t kMagic = 0xDFC29A06;
    static constexpr std::uint16_t kVersion = 0x0101;

    std::uint32_t magic = 0;
    std::uint16_t version = 0;
    QString name;                            // at most 64 bytes
    std::array<std::uint16_t, 32> targets{}; // model codes, 0 = empty slot
    std::uint8_t unused = 0;
    QString notes; // at most 400 bytes
    std::int32_t referenceCount = 0;

    QByteArray toBytes() const;
    // Reads exactly kSize bytes; false when fewer are given.
    bool fromBytes(const QByteArray& bytes);
};

// One palette entry of a block library: the block's name and tab, a value carried for the
// palette, and a text. 196 bytes in the file; each text field is 64 bytes: the text, a NUL and
// "-" up to the end, or 64 characters with no NUL.
struct TDLXBlockRefer {
    static constexpr int kSize = 196;
    static constexpr int kTextSize = 64;

    QString name;
    QString category;
    std::int32_t value = 0;
    QString text;

    QByteArray toBytes() const;
    // Reads exactly kSize bytes; false when fewer are given.
    bool fromBytes(const QByteArray& bytes);
};

// The full path of a stored library path. Stored paths may come from another system: "\" is a
// separator, a drive letter and colon ("C:\Lib\x.dlx") mark an absolute path (the drive is
// dropped), and so does a leading "/"; any other path is taken from the library folder.
void ExpandLibraryPath(const QString& path, QString& fullPath);
QString ExpandLibraryPath(const QString& path);
// The library folder relative paths are taken from (the configured LibPath); until one is set,
// "Lib" beside the program folder. An empty folder restores that default.
void SetLibraryFolder(const QString& folder);
QString LibraryFolder();

// True for a library header this program can read; with showMessages a refusal is told.
bool CheckLibraryHeader(const TDLXHeader& header, bool showMessages);
// Reads and checks the header of a library file, silently.
bool ReadLibraryHeader(const QString& fileName, TDLXHeader& header);

// The library list (zkstdpk.dld): per controller model 1, 2 and 3, the paths of its libraries.
class TDLDPackage {
public:
    static constexpr std::uint32_t kMagic = 0xDF218906;
    static constexpr std::uint16_t kVersion = 0x0101;

    struct Entry {
        int target;
        QString text; // paths, each followed by CR LF
    };

    TDLDPackage();

    QString FileName;
    std::uint32_t magic = kMagic;
    std::uint16_t version = kVersion;

    bool LoadFromFile();
    bool SaveToFile();
    void Clear();
    // Appends the library paths of the target to list (not cleared first).
    bool GetLibraries(int target, QStringList& list) const;
    // Replaces the target's paths and writes the file.
    bool SetLibraries(int target, const QStringList& list);

    const std::array<Entry, 3>& entries() const { return m_entries; }

private:
    Entry* find(int target);
    const Entry* find(int target) const;
    std::array<Entry, 3> m_entries;
};
